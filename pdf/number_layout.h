#pragma once

#include <QGlyphRun>
#include <QList>
#include <QSizeF>

#include <cstdint>

class QFont;
class QPaintDevice;

namespace print {

// The resolution of the PDF writers' coordinates: numbers are laid out by Qt as for a PDF at
// this resolution, so both writers put every glyph at the same point.
inline constexpr int layoutDotsPerInch = 1200;

// A number's decimal digits as Qt lays them out, in the device's units: the glyphs positioned
// from the top left corner of their line, and the size of that line.
struct NumberLayout {
    QList<QGlyphRun> glyphs;
    QSizeF size;
};

// The number laid out in `font` for `device`, with the line's top left corner at the origin.
NumberLayout layOutNumber(std::int16_t number, const QFont& font, QPaintDevice* device);

} // namespace print
