#pragma once

#include <string>
#include <string_view>

namespace print {

// Pieces of PDF syntax shared by the writers of this library's PDFs.

// Appends `value` as a PDF real with at most three decimals and no trailing zeros: a
// thousandth of a point is 0.00035 mm, far below what a printer places. Throws PrintError for
// a value that is not finite or lies a thousand kilometres away.
void appendReal(std::string& out, double value);

// Four hexadecimal digits, as glyph numbers and UTF-16 units stand in PDF strings.
std::string hex4(unsigned value);

// "12 0 R": a reference to the object of that number.
std::string reference(int object);

// The body of a stream object whose `compressed` bytes came from deflated(), with its
// dictionary's further `entries`.
std::string flateStream(std::string_view entries, std::string_view compressed);

// The bytes compressed with zlib, for a stream with /Filter /FlateDecode. Throws PrintError
// when zlib cannot.
std::string deflated(std::string_view bytes);

} // namespace print
