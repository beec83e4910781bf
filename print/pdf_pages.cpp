/*
 * Draws numbers, lines and notes on A4 pages of a PDF that goes to the given device. Callers give
 * positions in millimetres from the paper's top left corner, and these become device units here.
 * Numbers are laid out once per font and then drawn from a cache, so setFont() comes before the
 * numbers it applies to, and finish() comes last.
 */
#include "print/pdf_pages.h"

#include "print/print_error.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextLayout>

namespace print {

namespace {

// Vector output; the resolution only fixes the unit of the painter's coordinates.
constexpr int dotsPerInch = 1200;
constexpr double millimetresPerPoint = 25.4 / 72;

} // namespace

PdfPages::PdfPages(QIODevice& device, const Correction& correction)
    : writer(std::make_unique<QPdfWriter>(&device))
    , correction(correction) {
    writer->setCreator(QStringLiteral("Cartelle"));
    writer->setTitle(QStringLiteral("Cartelle"));
    writer->setResolution(dotsPerInch);
    // No margins: the painter's origin is the paper's top left corner.
    const QPageLayout a4Portrait(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    // The layout is set before the painter begins, because beginning opens the first page.
    if (!writer->setPageLayout(a4Portrait) || !painter.begin(writer.get())) {
        throw PrintError("Impossibile iniziare il documento di stampa");
    }
    // At 1200 dots per inch this is about 47.24 units, so x = 10 mm lands near 472.
    deviceUnitsPerMillimetre = writer->resolution() / 25.4;
    font.setStyleHint(QFont::Serif);
}

PdfPages::~PdfPages() {
    // Ending the painter completes the PDF, so it happens while the writer still exists. After
    // finish() the painter is inactive and nothing is left to do.
    if (painter.isActive()) {
        painter.end();
    }
}

void PdfPages::setFont(const QString& face, double points) {
    if (font.family() == face && font.pointSizeF() == points) {
        return;
    }
    font.setFamily(face);
    font.setPointSizeF(points);
    // The cache is keyed by number alone, so shapes of the former font must go.
    shapes.clear();
}

QPointF PdfPages::corrected(double x, double y) const {
    // The correction works in millimetres, so it is applied before the scaling.
    return QPointF(correction.x(x) * deviceUnitsPerMillimetre,
                   correction.y(y) * deviceUnitsPerMillimetre);
}

void PdfPages::drawNumber(std::int16_t number, double x, double y, bool blankBehind) {
    const ShapedNumber& shape = shaped(number);
    const QPointF topLeft = corrected(x, y);
    // The blank goes first, or it would cover the digits.
    if (blankBehind) {
        painter.fillRect(QRectF(topLeft, shape.size), Qt::white);
    }
    for (const QGlyphRun& glyphs : shape.glyphs) {
        painter.drawGlyphRun(topLeft, glyphs);
    }
}

void PdfPages::drawLine(double x1, double y1, double x2, double y2, double points) {
    // A width of 1 point is 0.3528 mm, or about 16.7 units.
    painter.setPen(QPen(Qt::black, points * millimetresPerPoint * deviceUnitsPerMillimetre,
                        Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(corrected(x1, y1), corrected(x2, y2));
}

void PdfPages::drawNote(const QString& text, double x, double y) {
    const QFont onPage(font, writer.get());
    painter.setFont(onPage);
    // Unlike numbers and lines, a note is placed without the correction.
    const QPointF topLeft(x * deviceUnitsPerMillimetre, y * deviceUnitsPerMillimetre);
    // drawText() places the baseline, so the ascent is added to make y the top of the text.
    painter.drawText(topLeft + QPointF(0, QFontMetricsF(onPage, writer.get()).ascent()), text);
}

bool PdfPages::newPage() {
    return writer->newPage();
}

bool PdfPages::finish() {
    return painter.end();
}

const PdfPages::ShapedNumber& PdfPages::shaped(std::int16_t number) {
    auto found = shapes.find(number);
    if (found != shapes.end()) {
        return found->second;
    }
    // Laid out at the document's resolution, with the line's top left corner at the origin.
    QTextLayout layout(QString::number(number), QFont(font, writer.get()), writer.get());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    ShapedNumber shape{layout.glyphRuns(), QSizeF(line.naturalTextWidth(), line.height())};
    return shapes.emplace(number, std::move(shape)).first->second;
}

} // namespace print
