#include "print/pdf_surface.h"

#include "print/print_error.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>
#include <iterator>
#include <string>

namespace print {

namespace {

// Vector output; the resolution only fixes the unit of the painter's coordinates.
constexpr int dotsPerInch = 1200;

// A size in decimal units, with one decimal where it is below 100: "657 GB", "1,5 MB".
std::string sizeText(std::int64_t bytes) {
    static const char* const units[] = {"byte", "kB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1000 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    if (unit == 0 || value >= 100) {
        return std::to_string(std::llround(value)) + " " + units[unit];
    }
    const auto tenths = std::llround(value * 10);
    return std::to_string(tenths / 10) + (tenths % 10 ? "," + std::to_string(tenths % 10) : "") +
           " " + units[unit];
}

// The size of a document of that many pages, estimated from above: about 1,220 bytes a page of
// four cards were measured, and the embedded font once.
std::int64_t estimatedBytes(std::int64_t pages) {
    constexpr std::int64_t bytesPerPage = 1300;
    constexpr std::int64_t bytesPerDocument = 64 * 1024;
    return bytesPerDocument + pages * bytesPerPage;
}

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

template <typename Operation> void PdfSurface::onDocument(Operation operation) {
    try {
        operation();
    } catch (...) {
        abandonDocument();
        throw;
    }
}

void PdfSurface::printNumber(std::int16_t number) {
    onDocument([&] {
        beginDocumentIfNone();
        breakPageIfPending();
        const ShapedNumber& shape = shaped(number);
        const QPointF topLeft(currentX * deviceUnitsPerMillimetre,
                              currentY * deviceUnitsPerMillimetre);
        if (!fontTransparent) {
            painter.fillRect(QRectF(topLeft, shape.size), Qt::white);
        }
        for (const QGlyphRun& glyphs : shape.glyphs) {
            painter.drawGlyphRun(topLeft, glyphs);
        }
    });
}

// A write error of the spool stops the run at the next page, not at the end of a long run.
void PdfSurface::breakPageIfPending() {
    if (!pageBreakPending) {
        return;
    }
    const bool started = writer->newPage();
    sink->checkWrites();
    if (!started) {
        throw PrintError("Impossibile iniziare una nuova pagina");
    }
    pageBreakPending = false;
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
    onDocument([&] {
        const bool ended = painter.end();
        writer.reset();
        if (!ended) {
            sink->checkWrites();
            throw PrintError("Impossibile completare il documento di stampa");
        }
        closeDocument();
        sink->endDocument();
    });
}

void PdfSurface::reserveRun(std::int64_t cards, std::int64_t pages) {
    const FreeSpace room = sink->freeSpace();
    const std::int64_t needed = estimatedBytes(pages);
    if (room.bytesAvailable >= 0 && needed > room.bytesAvailable) {
        throw PrintError("Spazio insufficiente in " + room.folder.toStdString() + " per " +
                         std::to_string(cards) + " cartelle (" + std::to_string(pages) +
                         " pagine): servono circa " + sizeText(needed) + ", liberi " +
                         sizeText(room.bytesAvailable) +
                         ". Stampare un intervallo più piccolo o liberare spazio.");
    }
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

void PdfSurface::abandonDocument() noexcept {
    if (painter.isActive()) {
        painter.end();
    }
    closeDocument();
    sink->abandonDocument();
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
