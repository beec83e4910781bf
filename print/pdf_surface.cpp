#include "print/pdf_surface.h"

#include "print/print_error.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextLayout>

#include <string>

namespace print {

namespace {

// Vector output; the resolution only fixes the unit of the painter's coordinates.
constexpr int dotsPerInch = 1200;

QFont defaultFont() {
    QFont font;
    font.setStyleHint(QFont::Serif); // the closest serif where the named face is missing
    return font;
}

} // namespace

PdfSurface::PdfSurface(std::unique_ptr<DocumentSink> sink)
    : sink(std::move(sink))
    , font(defaultFont()) {}

// Out of line, where QPdfWriter is complete. An open document is abandoned.
PdfSurface::~PdfSurface() = default;

void PdfSurface::setScaleMode(std::int16_t unit) {
    if (unit != millimetres) {
        throw PrintError("Unità di misura non supportata: codice " + std::to_string(unit) +
                         " (la stampante accetta solo 6, millimetri)");
    }
}

void PdfSurface::setFontName(const std::string& face) {
    const QString family = QString::fromStdString(face);
    if (font.family() != family) {
        QFont changed = font;
        changed.setFamily(family);
        changeFont(changed);
    }
}

void PdfSurface::setFontSize(float points) {
    if (!(points > 0)) {
        throw PrintError("Dimensione del carattere non valida: " + std::to_string(points));
    }
    if (font.pointSizeF() != points) {
        QFont changed = font;
        changed.setPointSizeF(points);
        changeFont(changed);
    }
}

void PdfSurface::changeFont(const QFont& changed) {
    font = changed;
    shapes.clear();
}

void PdfSurface::setFontTransparent(bool transparent) {
    fontTransparent = transparent;
}

// This surface draws numbers only, and numbers are not lines: the width has nothing to apply to.
void PdfSurface::setDrawWidth(std::int16_t) {}

void PdfSurface::setCurrentX(float x) {
    currentX = x;
}

void PdfSurface::setCurrentY(float y) {
    currentY = y;
}

void PdfSurface::printNumber(std::int16_t number) {
    beginDocumentIfNone();
    if (pageBreakPending) {
        if (!writer->newPage()) {
            throw PrintError("Impossibile iniziare una nuova pagina");
        }
        pageBreakPending = false;
    }
    const ShapedNumber& shape = shaped(number);
    const QPointF topLeft(currentX * deviceUnitsPerMillimetre, currentY * deviceUnitsPerMillimetre);
    if (!fontTransparent) {
        painter.fillRect(QRectF(topLeft, shape.size), Qt::white);
    }
    for (const QGlyphRun& glyphs : shape.glyphs) {
        painter.drawGlyphRun(topLeft, glyphs);
    }
}

void PdfSurface::newPage() {
    if (writer) {
        pageBreakPending = true;
    }
}

void PdfSurface::endDoc() {
    if (!writer) {
        return;
    }
    const bool ended = painter.end();
    closeDocument();
    if (!ended) {
        throw PrintError("Impossibile completare il documento di stampa");
    }
    sink->endDocument();
}

void PdfSurface::beginDocumentIfNone() {
    if (writer) {
        return;
    }
    auto pdf = std::make_unique<QPdfWriter>(&sink->beginDocument());
    pdf->setCreator(QStringLiteral("Cartelle"));
    pdf->setTitle(QStringLiteral("Cartelle"));
    pdf->setResolution(dotsPerInch);
    // No margins: the painter's origin is the paper's top left corner.
    const QPageLayout a4Portrait(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    if (!pdf->setPageLayout(a4Portrait) || !painter.begin(pdf.get())) {
        throw PrintError("Impossibile iniziare il documento di stampa");
    }
    deviceUnitsPerMillimetre = pdf->resolution() / 25.4;
    writer = std::move(pdf);
}

void PdfSurface::closeDocument() {
    writer.reset();
    shapes.clear();
    pageBreakPending = false;
}

const PdfSurface::ShapedNumber& PdfSurface::shaped(std::int16_t number) {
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
