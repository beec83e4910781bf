#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace game {

// An amount of money in whole cents: every sum of the evening is counted in integers, so that
// no cent appears or vanishes by rounding.
using Cents = std::int64_t;

// A share of the prize pool in hundredths of a percent: 10 % is 1000, the whole pool 10000.
using BasisPoints = std::int32_t;
inline constexpr BasisPoints wholePool = 10000;

// The largest amount the evening counts, a billion euro: far beyond any evening, and far from
// overflowing when multiplied by a share.
inline constexpr Cents largestAmount = Cents{100'000'000'000};

// The highest price of a card, 10.000,00 €: with at most 2^32 cards, the takings stay far
// within 64 bits.
inline constexpr Cents largestPrice = Cents{1'000'000};

// An amount that cannot be counted: what() says why, for the organiser.
class MoneyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The amount in euro as Italians write it: "25,00 €", "1.234,50 €", "-0,05 €", with a no-break
// space (U+00A0) before the sign, so that no line ever parts them.
std::string euroText(Cents amount);

// The amount as a field shows it to be changed: "1234,50", without the thousands apart, so
// that centsFromText() reads it back. Not negative.
std::string editableEuroText(Cents amount);

// The cents that a text in euro gives: digits with at most two decimals after a comma or a
// period ("1", "0,50", "2.5"), blanks around it and an optional "€" after it, with a blank or
// the no-break space of euroText() before it. Nothing for any other text, or for more than
// largestAmount.
std::optional<Cents> centsFromText(std::string_view text);

// The share as Italians write it: "25 %", "12,5 %", "0,25 %".
std::string shareText(BasisPoints share);

// The basis points that a text in percent gives: digits with at most two decimals, and an
// optional "%" after them; at most 100 %. Nothing otherwise.
std::optional<BasisPoints> shareFromText(std::string_view text);

// The takings of `cards` cards at `price` each. Throws MoneyError for a negative count or
// price, a price above largestPrice, or takings beyond 64 bits.
Cents takings(std::int64_t cards, Cents price);

// The part of `amount` that `share` (0 to wholePool) of it is, rounded down to the cent; exact
// for any amount of 64 bits.
Cents partOf(Cents amount, BasisPoints share);

// An amount shared by `winners` cards: each gets the same whole cents, and what does not
// divide is the remainder, never lost. `winners` is at least 1.
struct Split {
    Cents each = 0;
    Cents remainder = 0;
};
Split splitAmong(Cents amount, int winners);

} // namespace game
