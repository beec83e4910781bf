#include "print/test_page.h"

#include "layout/print_error.h"
#include "pdf/pdf_pages.h"
#include "print/card_printer.h"

#include <QIODevice>

#include <cmath>

namespace print {

namespace {

constexpr double lineWidthPoints = 0.25;
constexpr double noteFontPoints = 8;
// The rulers' labels: over 2 mm high, and at three quarters of the face's width so that two
// labels 2 mm apart ("−4", "−2") stay apart.
constexpr double labelFontPoints = 6;
constexpr int labelStretch = 75;
// The white between a label and the ticks beside it.
constexpr double labelClearance = 0.3;
constexpr double noteX = 10;
constexpr double noteY = 6;

// The highest number that the column holds on a card: 9, 19, ..., 79, 90.
std::int16_t sampleNumber(std::int16_t column) {
    return static_cast<std::int16_t>(column == 9 ? 90 : column * 10 - 1);
}

void drawSampleNumbers(PdfPages& pages) {
    pages.setFont(QString::fromLatin1(cardFontFace), cardFontPoints);
    for (std::int16_t slot = 1; slot <= CardPrinter::slotsPerPage; ++slot) {
        for (std::int16_t row = 1; row <= cards::CardState::rowCount; ++row) {
            for (std::int16_t column = 1; column <= cards::CardState::columnCount; ++column) {
                const Position at = numberPosition(row, column, slot);
                pages.drawNumber(sampleNumber(column), at.x, at.y, false);
            }
        }
    }
}

// The ticks from the crosshair to either end of a ruler.
const int rulerSteps = static_cast<int>(std::lround(rulerReach / rulerStep));

// A tick's length: longest at 0 and at the rulers' ends, long at each millimetre.
double tickLength(int step) {
    if (step == 0 || std::abs(step) == rulerSteps) {
        return 2.5;
    }
    return step % 2 == 0 ? 1.5 : 0.8;
}

// The ruler's label of a millimetre: "+2", "−4", so that its sign says which way is positive.
QString rulerLabel(int millimetres) {
    return (millimetres > 0 ? QStringLiteral("+") : QString(QChar(0x2212))) +
           QString::number(std::abs(millimetres));
}

// The crosshair on a cell's point, with its rulers above the horizontal arm and left of the
// vertical one, where no number of the card stands; every second millimetre is numbered, right
// and down positive.
void drawMark(PdfPages& pages, Position at) {
    const double x = at.x;
    const double y = at.y;
    const double arm = rulerReach + 1;
    pages.drawLine(x - arm, y, x + arm, y, lineWidthPoints);
    pages.drawLine(x, y - arm, x, y + arm, lineWidthPoints);
    for (int step = -rulerSteps; step <= rulerSteps; ++step) {
        const double offset = step * rulerStep;
        pages.drawLine(x + offset, y, x + offset, y - tickLength(step), lineWidthPoints);
        pages.drawLine(x, y + offset, x - tickLength(step), y + offset, lineWidthPoints);
    }
    // On the positive side each ruler has its arm to itself, and the labels stand just beyond
    // its longest ticks. The negative halves share the corner above and left of the crosshair,
    // where each ruler's ticks cross the other's labels; there the labels stand beyond the other
    // ruler's reach. At the bottom mark this also keeps every label in the white between the
    // card's columns and rows.
    for (const int millimetres : rulerLabels) {
        const double beyond = (millimetres < 0 ? rulerReach : tickLength(0)) + labelClearance;
        pages.drawLabel(rulerLabel(millimetres), x + millimetres, y - beyond,
                        Qt::AlignHCenter | Qt::AlignBottom);
        pages.drawLabel(rulerLabel(millimetres), x - beyond, y + millimetres,
                        Qt::AlignRight | Qt::AlignVCenter);
    }
}

QString noteText(const PrintTarget& target) {
    return QStringLiteral("Pagina di prova — stampante «%1» — %2 — righelli in mm, + verso "
                          "destra e verso il basso")
        .arg(QString::fromStdString(target.printer),
             QString::fromStdString(correctionText(target.correction)));
}

void drawPage(QIODevice& device, const PrintTarget& target, DocumentSink& sink) {
    PdfPages pages(device, target.correction);
    drawSampleNumbers(pages);
    pages.setFont(QString::fromLatin1(cardFontFace), labelFontPoints, labelStretch);
    drawMark(pages, numberPosition(1, 1, 1));
    drawMark(pages, numberPosition(cards::CardState::rowCount, cards::CardState::columnCount,
                                   CardPrinter::slotsPerPage));
    pages.setFont(QString::fromLatin1(cardFontFace), noteFontPoints);
    pages.drawNote(noteText(target), noteX, noteY);
    const bool finished = pages.finish();
    sink.checkWrites();
    if (!finished) {
        throw PrintError("Impossibile completare il documento di stampa");
    }
}

} // namespace

PrintTarget printTestPage(DocumentSink& sink) {
    QIODevice& device = sink.beginDocument();
    const PrintTarget target = sink.target();
    try {
        drawPage(device, target, sink);
    } catch (...) {
        sink.abandonDocument();
        throw;
    }
    sink.endDocument();
    return target;
}

} // namespace print
