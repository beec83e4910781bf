#pragma once

#include <cstdint>
#include <deque>
#include <functional>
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

// The last place in a document that a cross-reference table can give an object, in its ten
// digits: a document past 10 GB cannot be addressed.
inline constexpr std::int64_t largestObjectOffset = 9'999'999'999;

// Throws PrintError when an object would begin at `offset`, past largestObjectOffset.
void checkObjectOffset(std::int64_t offset);

// The cross-reference table of the objects 0 to offsets.size() - 1, each other than 0 (the head
// of the list of free objects) written at its offset, handed to `write` in pieces of some
// kilobytes. Each entry is exactly 20 bytes long, as readers seek them. Throws PrintError for an
// offset past largestObjectOffset, before anything is handed on.
void writeCrossReference(const std::deque<std::int64_t>& offsets,
                         const std::function<void(std::string_view)>& write);

// The bytes compressed with zlib, for a stream with /Filter /FlateDecode. Throws PrintError
// when zlib cannot.
std::string deflated(std::string_view bytes);

} // namespace print
