#pragma once

#include <string>
#include <string_view>

namespace print {

// Pieces of PDF syntax shared by the writers of this library's PDFs.

// Appends `value` as a PDF real with at most three decimals and no trailing zeros: a
// thousandth of a point is 0.00035 mm, far below what a printer places. Throws PrintError for
// a value that is not finite or lies a thousand kilometres away.
void appendReal(std::string& out, double value);

// The bytes compressed with zlib, for a stream with /Filter /FlateDecode. Throws PrintError
// when zlib cannot.
std::string deflated(std::string_view bytes);

} // namespace print
