#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace print {

// Glyphs of one font that follow each other by their advances: where the first one's origin
// lies from the top left corner of the line, in points, and the glyphs' numbers in hexadecimal,
// four digits each.
struct GlyphPiece {
    std::size_t font; // the document's font, from 0
    double points;
    double x;
    double y;
    std::string glyphs;
};

// A number as it is drawn: its pieces, and the size of its line's box, in points.
struct ShapedNumber {
    std::vector<GlyphPiece> pieces;
    double width;
    double height;
};

// A shaped number with the top left corner of its line at (left, top) points from the page's
// top left corner.
struct PlacedNumber {
    const ShapedNumber* shape;
    double left;
    double top;
    bool blankBehind; // the line's box filled white first
};

// The content stream of a page that shows these numbers, in their order, in black. The fonts are
// named /F1, /F2, ... in the order of the document's fonts.
std::string pageContent(const std::vector<PlacedNumber>& numbers, double pageHeight);

// The name of the document's font `index` in a page's resources.
std::string fontResourceName(std::size_t index);

} // namespace print
