#pragma once

#include <QString>

#include <cstdint>
#include <string>

// A card number as typed, for game::parseCardNumber: every decimal digit of any script becomes
// its ASCII digit and every blank (Unicode white space, or an invisible format character that
// a paste brings) a space, so that a field reads what it shows, as the printer's fields do:
// "３" is 3. Any other character stays as it is, and is refused by the reading.
std::string typedNumber(const QString& text);

// The card number that a field or an argument gives, read as game::parseCardNumber reads
// typedNumber(text); its messages quote the text as it was typed.
std::int32_t typedCardNumber(const QString& text);
