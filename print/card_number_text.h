#pragma once

#include <cstdint>
#include <string_view>

namespace print {

// The card number that a field's text stands for: the number the text begins with, rounded to
// the nearest whole number, halves away from zero; 0 when the text begins with no number.
//
// The text is UTF-8. The number may follow blanks (any Unicode white space: spaces, tabs, line
// breaks, non-breaking spaces; and the invisible format characters that a paste may bring, such
// as a zero-width space or a direction mark) and consists of an optional sign, decimal digits
// and an optional fraction after a period, with at least one digit; it ends at the first
// character that cannot continue it. A digit is a decimal digit of any script, read as its
// value, so that what a field shows is what is read: "３" and "٣" are 3. There is no exponent,
// no other base and no other decimal separator, whatever the language settings: "7 abc" and
// "7e3" read as 7, "2,5" as 2, ".5" as 1.
//
// Throws std::overflow_error, naming the field, when the rounded value does not fit in 32 bits.
std::int32_t cardNumberFromText(std::string_view text, std::string_view fieldName);

} // namespace print
