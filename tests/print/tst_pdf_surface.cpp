/*
 * Prints bingo cards and single numbers through the PDF file surface into a temporary folder, then
 * judges the files left on disk. Card runs go through a CardPrinter, and the pages read back are
 * compared with numbers and positions computed by expectedNumbers. Other tests drive the surface
 * directly, to check overprinting, units and errors. A file is read only after its run or endDoc
 * has finished it. Fonts and rendered pixels are checked with the external programs pdffonts and
 * pdftoppm.
 */
#include "layout/print_error.h"
#include "print/card_printer.h"
#include "print/system_printer.h"
#include "tests/support/expected_cards.h"
#include "tests/support/pdf_reader.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Print runs rendered into real PDF files and read back with poppler.
class TestPdfSurface : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void runLandsOnA4AtTheCardPositions_data();
    void runLandsOnA4AtTheCardPositions();
    void runWithNothingPrintedWritesNothing();
    void eachRunIsADocumentOfItsOwn();
    void numbersAreSetInTimesNewRomanOrItsMetricTwin();
    void opaqueTextBlanksWhatLiesUnderIt();
    void otherUnitsAreRefused();
    void unwritableFileIsReported();

private:
    QString pdfPath(const QString& name) const { return folder.filePath(name); }
    void printRange(const QString& path, const char* from, const char* to);
    // Prints the numbers one over the other at (40, 18) mm and returns the page as poppler
    // renders it.
    QImage renderOverprint(const QString& name, bool transparent, QList<std::int16_t> numbers);

    // Holds the PDFs and PNGs of all the tests and is deleted with the test object, so tests use
    // different file names to keep their output apart.
    QTemporaryDir folder;
};

void TestPdfSurface::initTestCase() {
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
}

// A run that throws fails its row, and the rows after it still run.
void TestPdfSurface::printRange(const QString& path, const char* from, const char* to) {
    const auto surface = print::makePdfFilePrinter(path);
    print::CardPrinter printer(*surface);
    try {
        printer.printRange(from, to);
    } catch (const std::exception& error) {
        // QFAIL returns from this helper only; the calling test goes on to its own checks with the
        // failure already recorded.
        QFAIL(error.what());
    }
}

void TestPdfSurface::runLandsOnA4AtTheCardPositions_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("pages");

    QTest::newRow("1 card") << 1 << 1 << 1;
    // The printer asks for a new page after every fourth card, so here that request comes just
    // before endDoc and must not add a sheet.
    QTest::newRow("4 cards: no blank last page") << 1 << 4 << 1;
    // The fifth card has index 4, and 4 / 4 + 1 puts it on page 2, in the top slot.
    QTest::newRow("5 cards") << 1 << 5 << 2;
    QTest::newRow("8 cards") << 1 << 8 << 2;
    // Four cards, -2, -1, 0 and 1, so the run crosses zero and still fills exactly one page.
    QTest::newRow("negative cards") << -2 << 1 << 1;
}

void TestPdfSurface::runLandsOnA4AtTheCardPositions() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, pages);

    const QString path = pdfPath(QStringLiteral("run.pdf"));
    printRange(path, std::to_string(first).c_str(), std::to_string(last).c_str());

    QCOMPARE(pdfPageCount(path), pages);
    const QString difference = compareWithExpected(readPdf(path), expectedNumbers(first, last));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPdfSurface::runWithNothingPrintedWritesNothing() {
    const QString path = pdfPath(QStringLiteral("empty.pdf"));
    // First above last makes an empty range, so the run reaches endDoc with no number printed.
    printRange(path, "3", "2");
    QVERIFY(!QFile::exists(path));
}

void TestPdfSurface::eachRunIsADocumentOfItsOwn() {
    const QString path = pdfPath(QStringLiteral("twice.pdf"));
    const auto surface = print::makePdfFilePrinter(path);
    print::CardPrinter printer(*surface);
    printer.printRange("1", "6");
    // Same surface and same path: card 9 must replace the two-page run, standing alone in the
    // first slot of page 1.
    printer.printRange("9", "9");

    const QString difference = compareWithExpected(readPdf(path), expectedNumbers(9, 9));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPdfSurface::numbersAreSetInTimesNewRomanOrItsMetricTwin() {
    const QString path = pdfPath(QStringLiteral("font.pdf"));
    printRange(path, "1", "1");

    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    QVERIFY(fonts.waitForFinished());
    const QString listing = QString::fromUtf8(fonts.readAllStandardOutput());
    // A substring is enough, since pdffonts may put a subset prefix before the font name.
    QVERIFY2(listing.contains(QStringLiteral("LiberationSerif")) ||
                 listing.contains(QStringLiteral("TimesNewRoman")),
             qPrintable(listing));
}

QImage TestPdfSurface::renderOverprint(const QString& name, bool transparent,
                                       QList<std::int16_t> numbers) {
    const QString path = pdfPath(name + QStringLiteral(".pdf"));
    const auto surface = print::makePdfFilePrinter(path);
    surface->setFontName("Times New Roman");
    surface->setFontSize(30.0f);
    surface->setFontTransparent(transparent);
    for (std::int16_t number : numbers) {
        // The position is set again for each number, so that they overlap wherever printing leaves
        // it.
        surface->setCurrentX(40.0f);
        surface->setCurrentY(18.0f);
        surface->printNumber(number);
    }
    surface->endDoc();

    const QString image = pdfPath(name);
    QProcess render;
    // With -singlefile, pdftoppm adds no page number, so the output is exactly the given name plus
    // .png.
    render.start(QStringLiteral("pdftoppm"),
                 {"-r", "50", "-gray", "-png", "-singlefile", path, image});
    if (!render.waitForFinished() || render.exitCode() != 0) {
        return {};
    }
    return QImage(image + QStringLiteral(".png"));
}

void TestPdfSurface::opaqueTextBlanksWhatLiesUnderIt() {
    const QImage oneAlone = renderOverprint(QStringLiteral("one"), true, {1});
    // Two null images compare equal, so a failed reference rendering has to stop the test here.
    QVERIFY(!oneAlone.isNull());
    QVERIFY(renderOverprint(QStringLiteral("transparent"), true, {8, 1}) != oneAlone);
    // The 1 printed last must hide the 8 completely, leaving the same pixels as a 1 printed alone.
    QCOMPARE(renderOverprint(QStringLiteral("opaque"), false, {8, 1}), oneAlone);
}

void TestPdfSurface::otherUnitsAreRefused() {
    const auto surface = print::makePdfFilePrinter(pdfPath(QStringLiteral("unit.pdf")));
    surface->setScaleMode(print::PrintSurface::millimetres);
    QVERIFY_THROWS_EXCEPTION(print::PrintError, surface->setScaleMode(1));
}

void TestPdfSurface::unwritableFileIsReported() {
    const QString path = pdfPath(QStringLiteral("no/such/folder/cards.pdf"));
    const auto surface = print::makePdfFilePrinter(path);
    try {
        // The file is opened by the first print, not when the surface is made, so the error is
        // expected here.
        surface->printNumber(12);
        QFAIL("a print error was expected");
    } catch (const print::PrintError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(path), error.what());
    }
    surface->endDoc(); // the failed document was never begun: nothing to finish
}

QTEST_MAIN(TestPdfSurface)
#include "tst_pdf_surface.moc"
