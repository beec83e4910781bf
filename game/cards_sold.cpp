/*
 * Turns the text of the cards sold into ranges, checks them, and answers questions about them.
 * fromText() splits the list at commas, rangeFromText() reads each part, and the constructor,
 * which explicitly given ranges pass through too, sorts them and refuses overlaps. contains()
 * relies on that order and separation for its binary search, and count() on the separation so that
 * no card counts twice. An empty list means no limit: contains() accepts any card, yet count()
 * gives 0.
 */
#include "game/cards_sold.h"

#include "cards/card_state.h"
#include "game/ascii_text.h"
#include "game/card_number.h"

#include <algorithm>

namespace game {

namespace {

constexpr std::string_view hyphen = "-";
constexpr std::string_view enDash = "\xe2\x80\x93";

[[noreturn]] void goesBackwards(const std::string& range) {
    throw CardsSoldError("Nelle cartelle vendute «" + range +
                         "» va all'indietro: scrivere prima la cartella più bassa");
}

std::string rangeText(const CardRange& range) {
    return range.first == range.last
               ? std::to_string(range.first)
               : std::to_string(range.first) + std::string(enDash) + std::to_string(range.last);
}

// One part of the list: a card, or a range. Its first number ends with its digits, so that
// the dash after it joins two numbers even when both are negative ("-10--5").
CardRange rangeFromText(std::string_view part) {
    // The search for the first digit steps over a sign. In "-10--5" the first number ends after
    // "-10", the next hyphen is taken as the joining dash, and "-5" is left as the last card.
    const auto digits = part.find_first_of("0123456789");
    if (digits == std::string_view::npos) {
        // Without a digit this call always throws, so below this point `digits` is a real
        // position.
        parseCardNumber(part); // says what the part is, as a card number's field does
    }
    auto end = digits;
    while (end < part.size() && isDigit(part[end])) {
        ++end;
    }
    const std::int32_t first = parseCardNumber(part.substr(0, end));
    std::string_view rest = trimmed(part.substr(end));
    if (rest.empty()) {
        return {first, first};
    }
    if (rest.starts_with(hyphen)) {
        rest.remove_prefix(hyphen.size());
    } else if (rest.starts_with(enDash)) {
        rest.remove_prefix(enDash.size());
    } else {
        throw CardsSoldError("«" + std::string(part) +
                             "» non è una cartella né un intervallo: scrivere per esempio 1-200, "
                             "301-350, 360");
    }
    // The whole remainder must be one number, so "1-200-300" fails here on "200-300".
    const std::int32_t last = parseCardNumber(rest);
    if (last < first) {
        goesBackwards(std::string(part)); // as typed
    }
    return {first, last};
}

} // namespace

CardsSold::CardsSold(std::vector<CardRange> ranges)
    : sorted(std::move(ranges)) {
    if (sorted.size() > mostRanges) {
        throw CardsSoldError("Le cartelle vendute sono più di " + std::to_string(mostRanges) +
                             " intervalli: unire quelli vicini");
    }
    for (const CardRange& range : sorted) {
        if (range.last < range.first) {
            goesBackwards(rangeText(range));
        }
        // Checking `last` is enough, since `first` is already known not to exceed it.
        if (range.last > cards::CardState::highestCardNumber) {
            throw CardsSoldError("La cartella " + std::to_string(range.last) +
                                 " non esiste: i numeri vanno fino a " +
                                 std::to_string(cards::CardState::highestCardNumber));
        }
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const CardRange& one, const CardRange& other) { return one.first < other.first; });
    // Once sorted, with none reversed, ranges overlap somewhere only if two neighbours do. 1–200
    // and 200–300 are refused over card 200; 1–200 and 201–300 pass and stay two ranges.
    for (std::size_t index = 1; index < sorted.size(); ++index) {
        const CardRange& before = sorted[index - 1];
        const CardRange& after = sorted[index];
        if (after.first <= before.last) {
            throw CardsSoldError("Nelle cartelle vendute «" + rangeText(before) + "» e «" +
                                 rangeText(after) + "» si sovrappongono: la cartella " +
                                 std::to_string(after.first) + " è in tutti e due");
        }
    }
}

CardsSold CardsSold::fromText(std::string_view text) {
    std::vector<CardRange> ranges;
    // A comma at the very end leaves `start` equal to the size: one more empty part is read and
    // skipped, then `start` passes the size and the loop ends.
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find(',', start), text.size());
        const std::string_view part = trimmed(text.substr(start, end - start));
        if (!part.empty()) { // a comma too many, at the end or doubled, says nothing
            ranges.push_back(rangeFromText(part));
        }
        start = end + 1;
    }
    if (ranges.empty()) {
        throw CardsSoldError("Scrivere le cartelle vendute: per esempio 1-200, 301-350, 360");
    }
    return CardsSold(std::move(ranges));
}

bool CardsSold::contains(std::int32_t card) const {
    if (sorted.empty()) {
        return true;
    }
    // The last range that starts at or before the card.
    const auto after = std::upper_bound(
        sorted.begin(), sorted.end(), card,
        [](std::int32_t number, const CardRange& range) { return number < range.first; });
    // With 1–200 and 301–350, card 250 finds 1–200 and is refused, being above 200. A card below
    // the first range has no range before it, hence the test against begin().
    return after != sorted.begin() && card <= std::prev(after)->last;
}

std::int64_t CardsSold::count() const {
    std::int64_t cards = 0;
    for (const CardRange& range : sorted) {
        // Widened before subtracting: the range from the lowest card to the highest holds
        // 4294958423 cards, more than 32 bits can count with a sign.
        cards += std::int64_t{range.last} - range.first + 1;
    }
    return cards;
}

std::string CardsSold::text() const {
    std::string list;
    for (const CardRange& range : sorted) {
        list += (list.empty() ? "" : ", ") + rangeText(range);
    }
    return list;
}

std::string CardsSold::described() const {
    constexpr std::size_t listed = 4;
    if (sorted.size() == 1) {
        return "dalla " + std::to_string(sorted.front().first) + " alla " +
               std::to_string(sorted.front().last);
    }
    if (sorted.size() <= listed) {
        return text();
    }
    std::string list;
    // Four ranges are listed in full; from five on, only the first three appear, then the total,
    // as in "… (5 intervalli)".
    for (std::size_t index = 0; index + 1 < listed; ++index) {
        list += rangeText(sorted[index]) + ", ";
    }
    return list + "… (" + std::to_string(sorted.size()) + " intervalli)";
}

std::string soldCount(std::int64_t cards) {
    return std::to_string(cards) + (cards == 1 ? " cartella venduta" : " cartelle vendute");
}

} // namespace game
