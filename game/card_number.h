#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace game {

// A text that is not the number of a card; what() says why, for the operator.
class CardNumberError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The card number that a text gives, read strictly: a whole number in decimal digits, with an
// optional sign and blanks around it, between the lowest card number and the highest
// (2147474774, the last whose card can be generated). Throws CardNumberError otherwise; its
// message quotes `asTyped` when given (the text before any conversion of its digits), else
// `text`, shortened with "…" when long.
std::int32_t parseCardNumber(std::string_view text, std::string_view asTyped = {});

} // namespace game
