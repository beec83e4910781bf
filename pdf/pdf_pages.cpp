/*
 * Draws numbers, lines and text onto A4 PDF pages through one painter, open from construction
 * until finish() or destruction. Positions arrive in millimetres and are scaled to the writer's
 * device units, passing through the correction first except for notes. Numbers are drawn from
 * cached glyph runs that hold for the current font alone, so a change of font empties the cache.
 */
#include "pdf/pdf_pages.h"

#include "layout/print_error.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace print {

namespace {

constexpr double millimetresPerPoint = 25.4 / 72;

} // namespace

PdfPages::PdfPages(QIODevice& device, const Correction& correction)
    : writer(std::make_unique<QPdfWriter>(&device))
    , correction(correction) {
    writer->setCreator(QStringLiteral("Cartelle"));
    writer->setTitle(QStringLiteral("Cartelle"));
    // Vector output; the resolution only fixes the unit of the painter's coordinates.
    writer->setResolution(layoutDotsPerInch);
    // No margins: the painter's origin is the paper's top left corner.
    const QPageLayout a4Portrait(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    // The layout is set before the painter begins, since beginning opens the first page; if the
    // layout is refused, the painter is never started.
    if (!writer->setPageLayout(a4Portrait) || !painter.begin(writer.get())) {
        throw PrintError("Impossibile iniziare il documento di stampa");
    }
    deviceUnitsPerMillimetre = writer->resolution() / 25.4;
    font.setStyleHint(QFont::Serif);
}

PdfPages::~PdfPages() {
    if (painter.isActive()) {
        painter.end();
    }
}

void PdfPages::setFont(const QString& face, double points, int stretch) {
    // Asking for the same font again keeps the shapes already laid out.
    if (font.family() == face && font.pointSizeF() == points && font.stretch() == stretch) {
        return;
    }
    font.setFamily(face);
    font.setPointSizeF(points);
    font.setStretch(stretch);
    // The cache is keyed by number alone, so old entries would be drawn in the previous font.
    shapes.clear();
}

QPointF PdfPages::corrected(double x, double y) const {
    return QPointF(correction.x(x) * deviceUnitsPerMillimetre,
                   correction.y(y) * deviceUnitsPerMillimetre);
}

void PdfPages::drawNumber(std::int16_t number, double x, double y, bool blankBehind) {
    const NumberLayout& shape = shaped(number);
    const QPointF topLeft = corrected(x, y);
    if (blankBehind) {
        // Only the corner is corrected; the box keeps the size that the layout gave it.
        painter.fillRect(QRectF(topLeft, shape.size), Qt::white);
    }
    for (const QGlyphRun& glyphs : shape.glyphs) {
        painter.drawGlyphRun(topLeft, glyphs);
    }
}

void PdfPages::drawLine(double x1, double y1, double x2, double y2, double points) {
    // Points become millimetres, then device units: at 10 units per millimetre, 2 points give
    // about 7.1. Flat caps keep the line from reaching past its end points.
    painter.setPen(QPen(Qt::black, points * millimetresPerPoint * deviceUnitsPerMillimetre,
                        Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(corrected(x1, y1), corrected(x2, y2));
}

void PdfPages::drawNote(const QString& text, double x, double y) {
    // Bound to the writer, the font takes its size from the PDF's resolution and not the screen's.
    const QFont onPage(font, writer.get());
    painter.setFont(onPage);
    const QPointF topLeft(x * deviceUnitsPerMillimetre, y * deviceUnitsPerMillimetre);
    // drawText places the baseline, so the ascent is added to make y the top of the text.
    painter.drawText(topLeft + QPointF(0, QFontMetricsF(onPage, writer.get()).ascent()), text);
}

void PdfPages::drawLabel(const QString& text, double x, double y, Qt::Alignment alignment) {
    const QFont onPage(font, writer.get());
    painter.setFont(onPage);
    const QFontMetricsF metrics(onPage, writer.get());
    QPointF at = corrected(x, y);
    const double width = metrics.horizontalAdvance(text);
    if (alignment & Qt::AlignRight) {
        at.rx() -= width;
    } else if (alignment & Qt::AlignHCenter) {
        at.rx() -= width / 2;
    }
    // The baseline, from the top, the bottom or the middle of the box.
    if (alignment & Qt::AlignTop) {
        at.ry() += metrics.ascent();
    } else if (alignment & Qt::AlignBottom) {
        at.ry() -= metrics.descent();
    } else if (alignment & Qt::AlignVCenter) {
        // With ascent 90 and descent 20 the baseline goes 35 below y, and the box reaches 55
        // either way.
        at.ry() += (metrics.ascent() - metrics.descent()) / 2;
    }
    painter.drawText(at, text);
}

bool PdfPages::newPage() {
    return writer->newPage();
}

bool PdfPages::finish() {
    return painter.end();
}

const NumberLayout& PdfPages::shaped(std::int16_t number) {
    auto found = shapes.find(number);
    if (found == shapes.end()) {
        found = shapes.emplace(number, layOutNumber(number, font, writer.get())).first;
    }
    // The reference survives later insertions into the map, but not the clearing in setFont.
    return found->second;
}

} // namespace print
