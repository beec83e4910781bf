#include "print/card_printer.h"
#include "print/correction.h"
#include "print/cups_sink.h"
#include "print/test_page.h"
#include "tests/support/expected_cards.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"

#include <QImage>
#include <QProcess>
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

private:
    PrivateScheduler scheduler;
};

namespace {

const QString genericPdfPpd =
    QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");
constexpr int dotsPerInch = 600;
constexpr double millimetresPerDot = 25.4 / dotsPerInch;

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
    const print::Correction correction{13, -8, 60, -45};
    QVERIFY(scheduler
                .writeUserOptions("Dest Ufficio Cartelle-Offset-X=1.3 cartelle-offset-y=-0.8 "
                                  "cartelle-stretch-x=6 CARTELLE-STRETCH-Y=-4.5\n")
                .isEmpty());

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
    QList<PdfWord> labels;
    const QRegularExpression rulerLabel(QStringLiteral("^[+−][24]$"));
    numbersOnly[0].words.removeIf([&](const PdfWord& word) {
        const bool isNumber = word.heightMillimetres > 10;
        if (!isNumber && rulerLabel.match(word.text).hasMatch()) {
            labels << word;
        } else if (!isNumber) {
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
    // Each ruler numbered at −4, −2, +2 and +4 mm, the labels where the correction puts those
    // millimetres: across above the horizontal arm, down left of the vertical ruler's reach.
    QCOMPARE(labels.size(), 16);
    for (const auto& [x, y] : {std::pair{40.0, 18.0}, std::pair{176.0, 269.0}}) {
        for (int millimetres : {-4, -2, 2, 4}) {
            const QString text = (millimetres > 0 ? QStringLiteral("+") : QStringLiteral("−")) +
                                 QString::number(std::abs(millimetres));
            const auto across = std::find_if(labels.begin(), labels.end(), [&](const PdfWord& w) {
                return w.text == text &&
                       std::abs(w.xMillimetres - correction.x(x + millimetres)) < 1 &&
                       w.yMillimetres < correction.y(y) && w.yMillimetres > correction.y(y) - 6;
            });
            QVERIFY2(across != labels.end(), qPrintable(text));
            const auto down = std::find_if(labels.begin(), labels.end(), [&](const PdfWord& w) {
                return w.text == text &&
                       std::abs(w.yMillimetres - correction.y(y + millimetres)) < 1 &&
                       w.xMillimetres < correction.x(x) - print::rulerReach &&
                       w.xMillimetres > correction.x(x) - 9;
            });
            QVERIFY2(down != labels.end(), qPrintable(text));
        }
    }

    // The crosshairs on the point of the first cell of the top card and the last of the bottom.
    for (const auto& [x, y] : {std::pair{40.0, 18.0}, std::pair{176.0, 269.0}}) {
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

QTEST_MAIN(TestTestPage)
#include "tst_test_page.moc"
