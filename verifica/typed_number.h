#pragma once

#include <QString>

#include <string>

// A card number as typed, for game::parseCardNumber: every decimal digit of any script becomes
// its ASCII digit and every blank (Unicode white space, or an invisible format character that
// a paste brings) a space, so that a field reads what it shows, as the printer's fields do:
// "３" is 3. Any other character stays as it is, and is refused by the reading.
std::string typedNumber(const QString& text);
