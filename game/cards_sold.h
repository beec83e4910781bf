#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Cards from `first` to `last`, both included.
struct CardRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
    bool operator==(const CardRange&) const = default;
};

// Cards sold that cannot be: ranges reversed or overlapping, a card that does not exist, a text
// that is no list of cards. what() says which, for the operator.
class CardsSoldError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The cards sold of a game, as sellers sell them: several ranges from several blocks, with the
// cards that came back unsold in the gaps. None set means any card.
class CardsSold {
public:
    // The most ranges a game's cards sold may hold: far more than sellers and returns make.
    static constexpr std::size_t mostRanges = 1000;

    CardsSold() = default;
    // The ranges in ascending order. Throws CardsSoldError when one is reversed, two overlap, a
    // card is beyond the highest card number, or there are more than mostRanges.
    explicit CardsSold(std::vector<CardRange> ranges);
    CardsSold(std::int32_t first, std::int32_t last)
        : CardsSold(std::vector<CardRange>{{first, last}}) {}

    // The cards a text lists: ranges apart by commas, each a card ("360") or its first and last
    // card joined by "-" or "–" ("1-200", "-10 – -5"), with blanks anywhere between them. Throws
    // CardsSoldError, or CardNumberError for a number that is no card, saying which part is
    // wrong; an empty text lists no cards and is an error too.
    static CardsSold fromText(std::string_view text);

    bool isSet() const { return !sorted.empty(); }
    // Whether the card is among them; any card is while none are set.
    bool contains(std::int32_t card) const;
    // How many cards they are; 0 while none are set.
    std::int64_t count() const;
    const std::vector<CardRange>& ranges() const { return sorted; }

    // "1–200, 301–350, 360": every range, as fromText() reads it back.
    std::string text() const;
    // For a message: "dalla 1 alla 200" for one range, else its ranges as text() lists them,
    // the first few of a long list and how many there are in all.
    std::string described() const;

    bool operator==(const CardsSold&) const = default;

private:
    std::vector<CardRange> sorted;
};

// "1 cartella venduta", "250 cartelle vendute".
std::string soldCount(std::int64_t cards);

} // namespace game
