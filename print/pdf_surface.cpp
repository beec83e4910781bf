#include "print/pdf_surface.h"

#include "layout/print_error.h"
#include "layout/tenths_text.h"

#include <cmath>
#include <iterator>
#include <string>

namespace print {

namespace {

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
    return tenthsText(std::llround(value * 10), ',') + " " + units[unit];
}

// The size of a document of that many pages, estimated from above: a page of four cards takes
// about 690 bytes and the embedded font about 2 kB, so the estimate leaves a wide margin.
std::int64_t estimatedBytes(std::int64_t pages) {
    constexpr std::int64_t bytesPerPage = 1300;
    constexpr std::int64_t bytesPerDocument = 64 * 1024;
    return bytesPerDocument + pages * bytesPerPage;
}

} // namespace

PdfSurface::PdfSurface(std::unique_ptr<DocumentSink> sink)
    : sink(std::move(sink)) {}

// An open document is abandoned.
PdfSurface::~PdfSurface() = default;

void PdfSurface::setScaleMode(std::int16_t unit) {
    if (unit != millimetres) {
        throw PrintError("Unità di misura non supportata: codice " + std::to_string(unit) +
                         " (la stampante accetta solo 6, millimetri)");
    }
}

void PdfSurface::setFontName(const std::string& face) {
    fontFace = QString::fromStdString(face);
}

void PdfSurface::setFontSize(float points) {
    if (!(points > 0)) {
        throw PrintError("Dimensione del carattere non valida: " + std::to_string(points));
    }
    fontPoints = points;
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
        pages->setFont(fontFace, fontPoints);
        pages->drawNumber(number, currentX, currentY, !fontTransparent);
    });
}

// A write error of the spool stops the run at the next page, not at the end of a long run.
void PdfSurface::breakPageIfPending() {
    if (!pageBreakPending) {
        return;
    }
    const bool started = pages->newPage();
    sink->checkWrites();
    if (!started) {
        throw PrintError("Impossibile iniziare una nuova pagina");
    }
    pageBreakPending = false;
}

void PdfSurface::newPage() {
    if (pages) {
        pageBreakPending = true;
    }
}

void PdfSurface::endDoc() {
    if (!pages) {
        return;
    }
    onDocument([&] {
        const bool ended = pages->finish();
        pages.reset();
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
    // A run is not started blind: it could fill the disk before its end.
    if (room.bytesAvailable < 0) {
        throw PrintError("Impossibile conoscere lo spazio libero in " + room.folder.toStdString() +
                         " (" + room.unknownBecause +
                         "): la stampa non è stata iniziata. Indicare con TMPDIR una cartella "
                         "scrivibile.");
    }
    if (needed > room.bytesAvailable) {
        throw PrintError("Spazio insufficiente in " + room.folder.toStdString() + " per " +
                         std::to_string(cards) + " cartelle (" + std::to_string(pages) +
                         " pagine): servono circa " + sizeText(needed) + ", liberi " +
                         sizeText(room.bytesAvailable) +
                         ". Stampare un intervallo più piccolo o liberare spazio.");
    }
}

void PdfSurface::beginDocumentIfNone() {
    if (pages) {
        return;
    }
    QIODevice& device = sink->beginDocument();
    pages = std::make_unique<NumberPages>(device, sink->target().correction);
}

void PdfSurface::closeDocument() {
    pages.reset();
    pageBreakPending = false;
}

void PdfSurface::abandonDocument() noexcept {
    closeDocument();
    sink->abandonDocument();
}

} // namespace print
