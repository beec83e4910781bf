/*
 * Shapes the number as one line of text; the layout must be ended before its glyph runs and line
 * size are read.
 */
#include "pdf/number_layout.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

namespace print {

NumberLayout layOutNumber(std::int16_t number, const QFont& font, QPaintDevice* device) {
    QTextLayout layout(QString::number(number), QFont(font, device), device);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return {layout.glyphRuns(), QSizeF(line.naturalTextWidth(), line.height())};
}

} // namespace print
