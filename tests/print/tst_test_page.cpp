#include "layout/correction.h"
#include "print/card_printer.h"
#include "print/cups_sink.h"
#include "print/test_page.h"
#include "tests/support/expected_cards.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"

#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

// The alignment test page as the device of a driver queue receives it, with a correction set
// for the printer: its sample numbers read back with pdftotext, its crosshairs found in a
// rendering of the page by pdftoppm.
class TestTestPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void marksStandWhereTheCellsAreCorrected();
    void rulerLabelsAreLargeAndClearOfTheCrossingTicks();

private:
    PrivateScheduler scheduler;
};

namespace {

const QString genericPdfPpd =
    QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");
constexpr int dotsPerInch = 600;
constexpr double millimetresPerDot = 25.4 / dotsPerInch;

// The correction set for the queue, and the lpoptions line that sets it, in mixed capitals.
const print::Correction correction{13, -8, 60, -45};
const QString correctionLine =
    QStringLiteral("Dest Ufficio Cartelle-Offset-X=1.3 cartelle-offset-y=-0.8 "
                   "cartelle-stretch-x=6 CARTELLE-STRETCH-Y=-4.5\n");

// The points of the two crosshairs, before the correction: the first cell of the top card and
// the last of the bottom one.
const std::pair<double, double> markPoints[] = {{40.0, 18.0}, {176.0, 269.0}};

const QRegularExpression rulerLabel(QStringLiteral("^[+−][24]$"));

// The longest ticks of a ruler, at 0 and at its ends.
constexpr double longestTick = 2.5;

// Where the ticks between two corners reach on the page, as the correction moves them, with half
// the width of their lines.
QRectF tickArea(double left, double top, double right, double bottom) {
    const double halfLine = 0.25 * 25.4 / 72 / 2;
    return QRectF(QPointF(correction.x(left), correction.y(top)),
                  QPointF(correction.x(right), correction.y(bottom)))
        .adjusted(-halfLine, -halfLine, halfLine, halfLine);
}

// The box of the label `text` centred on `middle` (across, or down) within 0.1 mm, before the
// arm at `arm` (above it, or left of it); a null box when there is none.
QRectF labelBox(const QList<PdfWord>& labels, const QString& text, double middle, bool across,
                double arm) {
    for (const PdfWord& word : labels) {
        const QRectF box(word.xMillimetres, word.yMillimetres, word.widthMillimetres,
                         word.heightMillimetres);
        const double centre = across ? box.center().x() : box.center().y();
        const double end = across ? box.bottom() : box.right();
        if (word.text == text && std::abs(centre - middle) < 0.1 && end < arm) {
            return box;
        }
    }
    return {};
}

// The sample number of each cell: the highest its column holds.
int sampleNumber(int column) {
    return column == 9 ? 90 : column * 10 - 1;
}

// A square of the PDF's first page, `size` dots wide from the dot `corner`, in grey, rendered by
// poppler; a null image when it cannot.
QImage renderSquare(const QString& pdf, QPoint corner, int size, const QString& folder) {
    const QString output = folder + QStringLiteral("/mark");
    QProcess poppler;
    poppler.start(QStringLiteral("pdftoppm"),
                  {"-r", QString::number(dotsPerInch), "-gray", "-singlefile", "-f", "1", "-x",
                   QString::number(corner.x()), "-y", QString::number(corner.y()), "-W",
                   QString::number(size), "-H", QString::number(size), pdf, output});
    if (!poppler.waitForFinished(60000) || poppler.exitCode() != 0) {
        return {};
    }
    return QImage(output + QStringLiteral(".pgm"));
}

// Where the longest dark line of the image runs, in dots from its edge: across the rows for a
// horizontal line, down the columns for a vertical one. The centre of the rows (or columns)
// that hold nearly as many dark dots as the darkest.
double lineAt(const QImage& image, bool horizontal) {
    const int lines = horizontal ? image.height() : image.width();
    const int along = horizontal ? image.width() : image.height();
    std::vector<int> dark(static_cast<std::size_t>(lines));
    for (int line = 0; line < lines; ++line) {
        for (int dot = 0; dot < along; ++dot) {
            const QPoint at = horizontal ? QPoint(dot, line) : QPoint(line, dot);
            dark[static_cast<std::size_t>(line)] += qGray(image.pixel(at)) < 128;
        }
    }
    const int darkest = *std::max_element(dark.begin(), dark.end());
    double sum = 0;
    int count = 0;
    for (int line = 0; line < lines; ++line) {
        if (dark[static_cast<std::size_t>(line)] >= darkest * 9 / 10) {
            sum += line + 0.5;
            ++count;
        }
    }
    return sum / count;
}

} // namespace

void TestTestPage::initTestCase() {
    QVERIFY2(QFile::exists(genericPdfPpd), "cups-filters' PPDs are not installed");
    const QString started = scheduler.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // A queue whose own defaults would move the page, as in the card runs' tests.
    QVERIFY(scheduler
                .addDriverQueue(QStringLiteral("Ufficio"), genericPdfPpd,
                                {"PageSize=Letter", "fit-to-page-default=true"})
                .isEmpty());
    QVERIFY(scheduler.makeDefault(QStringLiteral("Ufficio")).isEmpty());
}

void TestTestPage::marksStandWhereTheCellsAreCorrected() {
    QVERIFY(scheduler.writeUserOptions(correctionLine).isEmpty());

    print::CupsSink sink;
    print::printTestPage(sink);
    const QString output = scheduler.deviceFile(QStringLiteral("Ufficio"));
    const QMap<QString, QString> job = scheduler.lastJobWhenDone();
    QCOMPARE(job.value("job-state"), QStringLiteral("completed"));
    // The program's own options, in whatever capitals, never reach the scheduler.
    for (const QString& attribute : job.keys()) {
        QVERIFY2(!attribute.startsWith(QStringLiteral("cartelle-"), Qt::CaseInsensitive),
                 qPrintable(attribute));
    }

    // One A4 page: the 108 sample numbers where the correction puts the cells, and the note.
    QCOMPARE(pdfPageCount(output), 1);
    const QList<PdfPage> pages = readPdf(output);
    std::vector<ExpectedNumber> samples;
    for (int slot = 1; slot <= 4; ++slot) {
        for (int row = 1; row <= 3; ++row) {
            for (int column = 1; column <= 9; ++column) {
                samples.push_back(
                    {1, sampleNumber(column), expectedX(column), expectedY(row, slot)});
            }
        }
    }
    QList<PdfPage> numbersOnly = pages;
    QStringList note;
    numbersOnly[0].words.removeIf([&](const PdfWord& word) {
        const bool isNumber = word.heightMillimetres > 10;
        if (!isNumber && !rulerLabel.match(word.text).hasMatch()) {
            note << word.text;
        }
        return !isNumber;
    });
    const QString difference =
        compareWithExpected(numbersOnly, corrected(samples, correction), 0.05);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(note.join(' '),
             QStringLiteral("Pagina di prova — stampante «Ufficio» — spostamento x +1,3 mm, y "
                            "-0,8 mm; allungamento x +6 ‰, y -4,5 ‰ — righelli in mm, + verso "
                            "destra e verso il basso"));

    // The crosshairs on the point of the first cell of the top card and the last of the bottom.
    for (const auto& [x, y] : markPoints) {
        const double markX = correction.x(x);
        const double markY = correction.y(y);
        // 8 mm about the mark, which reaches 6 mm.
        const QPoint corner(static_cast<int>((markX - 8) / millimetresPerDot),
                            static_cast<int>((markY - 8) / millimetresPerDot));
        const QImage image = renderSquare(output, corner, static_cast<int>(16 / millimetresPerDot),
                                          scheduler.filePath(QStringLiteral(".")));
        QVERIFY2(!image.isNull(), "pdftoppm did not render the page");
        const double foundX = (corner.x() + lineAt(image, false)) * millimetresPerDot;
        const double foundY = (corner.y() + lineAt(image, true)) * millimetresPerDot;
        QVERIFY2(std::abs(foundX - markX) < 0.1 && std::abs(foundY - markY) < 0.1,
                 qPrintable(QStringLiteral("the crosshair of (%1, %2) is at (%3, %4) mm, not at "
                                           "(%5, %6)")
                                .arg(x)
                                .arg(y)
                                .arg(foundX)
                                .arg(foundY)
                                .arg(markX)
                                .arg(markY)));
    }
}

// Each ruler numbered at −4, −2, +2 and +4 mm, each label centred on its millimetre, over 2 mm
// high, apart from the other labels across, and its box clear of the ticks of the ruler that
// crosses its own, as poppler reads the page the device received.
void TestTestPage::rulerLabelsAreLargeAndClearOfTheCrossingTicks() {
    QVERIFY(scheduler.writeUserOptions(correctionLine).isEmpty());
    print::CupsSink sink;
    print::printTestPage(sink);
    QCOMPARE(scheduler.lastJobWhenDone().value("job-state"), QStringLiteral("completed"));
    const QList<PdfPage> pages = readPdf(scheduler.deviceFile(QStringLiteral("Ufficio")));
    QCOMPARE(pages.size(), 1);
    QList<PdfWord> labels = pages[0].words;
    labels.removeIf([](const PdfWord& word) { return !rulerLabel.match(word.text).hasMatch(); });
    QCOMPARE(labels.size(), 16);

    for (const auto& [x, y] : markPoints) {
        const QRectF acrossTicks =
            tickArea(x - print::rulerReach, y - longestTick, x + print::rulerReach, y);
        const QRectF downTicks =
            tickArea(x - longestTick, y - print::rulerReach, x, y + print::rulerReach);
        QList<QRectF> acrossLabels;
        for (const int millimetres : print::rulerLabels) {
            const QString text = (millimetres > 0 ? QStringLiteral("+") : QStringLiteral("−")) +
                                 QString::number(std::abs(millimetres));
            const QString where = QStringLiteral("%1 at (%2, %3)").arg(text).arg(x).arg(y);
            const QRectF across =
                labelBox(labels, text, correction.x(x + millimetres), true, correction.y(y));
            const QRectF down =
                labelBox(labels, text, correction.y(y + millimetres), false, correction.x(x));
            QVERIFY2(!across.isNull(), qPrintable(where + ", across: not found"));
            QVERIFY2(!down.isNull(), qPrintable(where + ", down: not found"));
            QVERIFY2(across.height() >= 2 && down.height() >= 2,
                     qPrintable(QStringLiteral("%1: %2 and %3 mm high")
                                    .arg(where)
                                    .arg(across.height())
                                    .arg(down.height())));
            QVERIFY2(!across.intersects(downTicks), qPrintable(where + ", across: on the ticks"));
            QVERIFY2(!down.intersects(acrossTicks), qPrintable(where + ", down: on the ticks"));
            for (const QRectF& other : acrossLabels) {
                QVERIFY2(!across.intersects(other), qPrintable(where + ", across: on a label"));
            }
            acrossLabels << across;
        }
    }
}

QTEST_MAIN(TestTestPage)
#include "tst_test_page.moc"
