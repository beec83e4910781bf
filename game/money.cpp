#include "game/money.h"

#include "game/ascii_text.h"

#include <cstdlib>

namespace game {

namespace {

// A number with at most two decimals after a comma or a period, in hundredths; nothing for any
// other text or beyond `largest` hundredths.
std::optional<std::int64_t> hundredthsFromText(std::string_view text, std::int64_t largest) {
    std::int64_t whole = 0;
    std::size_t at = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        whole = whole * 10 + (text[at] - '0');
        if (whole > largest / 100) {
            return std::nullopt;
        }
    }
    if (at == 0) {
        return std::nullopt;
    }
    std::int64_t hundredths = whole * 100;
    if (at < text.size() && (text[at] == ',' || text[at] == '.')) {
        const std::string_view decimals = text.substr(at + 1);
        if (decimals.empty() || decimals.size() > 2 || !isDigit(decimals[0]) ||
            (decimals.size() == 2 && !isDigit(decimals[1]))) {
            return std::nullopt;
        }
        hundredths += (decimals[0] - '0') * 10 + (decimals.size() == 2 ? decimals[1] - '0' : 0);
        at = text.size();
    }
    if (at != text.size() || hundredths > largest) {
        return std::nullopt;
    }
    return hundredths;
}

// U+00A0 in UTF-8, between an amount and its sign.
constexpr std::string_view noBreakSpace = "\u00a0";

std::string_view withoutSuffix(std::string_view text, std::string_view suffix) {
    text = trimmed(text);
    if (text.ends_with(suffix)) {
        text.remove_suffix(suffix.size());
    }
    return trimmed(text);
}

// "1.234.567": the thousands apart, as Italians write them. Built a character at a time:
// GCC 12 at -O3 takes an insert into the string for an overlap.
std::string grouped(std::int64_t whole) {
    const std::string digits = std::to_string(whole);
    std::string text;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % 3 == 0) {
            text += '.';
        }
        text += digits[at];
    }
    return text;
}

std::string twoDigits(std::int64_t value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

} // namespace

std::string euroText(Cents amount) {
    const Cents magnitude = std::llabs(amount);
    std::string text(amount < 0 ? "-" : "");
    text.append(grouped(magnitude / 100)).append(",").append(twoDigits(magnitude % 100));
    return text.append(noBreakSpace).append("€");
}

std::string editableEuroText(Cents amount) {
    return std::to_string(amount / 100) + "," + twoDigits(amount % 100);
}

std::optional<Cents> centsFromText(std::string_view text) {
    // An amount as euroText() writes it, copied from the record, reads back too.
    std::string_view amount = withoutSuffix(text, "€");
    if (text != amount && amount.ends_with(noBreakSpace)) {
        amount.remove_suffix(noBreakSpace.size());
    }
    return hundredthsFromText(amount, largestAmount);
}

std::string shareText(BasisPoints share) {
    std::string text = std::to_string(share / 100);
    if (share % 100 != 0) {
        text.append(",").append(twoDigits(share % 100));
        if (text.back() == '0') {
            text.pop_back();
        }
    }
    return text + " %";
}

std::optional<BasisPoints> shareFromText(std::string_view text) {
    const std::optional<std::int64_t> share =
        hundredthsFromText(withoutSuffix(text, "%"), wholePool);
    return share ? std::optional(static_cast<BasisPoints>(*share)) : std::nullopt;
}

Cents takings(std::int64_t cards, Cents price) {
    Cents total = 0;
    if (price < 0 || price > largestPrice) {
        throw MoneyError("Il prezzo di una cartella va da " + euroText(0) + " a " +
                         euroText(largestPrice) + ", non " + euroText(price));
    }
    if (cards < 0 || __builtin_mul_overflow(cards, price, &total)) {
        throw MoneyError("L'incasso di " + std::to_string(cards) + " cartelle a " +
                         euroText(price) + " non si può contare");
    }
    return total;
}

// Split so that no product leaves 64 bits: whole parts of the pool, then the rest.
Cents partOf(Cents amount, BasisPoints share) {
    return amount / wholePool * share + amount % wholePool * share / wholePool;
}

Split splitAmong(Cents amount, int winners) {
    return {amount / winners, amount % winners};
}

} // namespace game
