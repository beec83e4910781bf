#include "layout/print_error.h"
#include "pdf/embedded_font.h"
#include "pdf/number_pages.h"
#include "pdf/pdf_pages.h"
#include "pdf/pdf_syntax.h"
#include "print/card_printer.h"
#include "print/system_printer.h"
#include "tests/support/expected_cards.h"
#include "tests/support/pdf_reader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>

#include <cmath>

Q_DECLARE_METATYPE(print::Correction)

// The cards' own PDF writer against Qt's: the same numbers on the same pages, drawn with the
// same glyphs of the same font, and long runs whose pages, compressed side by side, come out
// in card order.
class TestNumberPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void numbersStandAndLookAsQtDrawsThem_data();
    void numbersStandAndLookAsQtDrawsThem();
    void fontIsASubsetOfTheCardFontFile();
    void longRunComesOutInCardOrder();
    void overflowInABlockDeliversTheCardsBeforeIt();
    void anotherReaderTakesTheNumbersOneByOne();
    void fontIsDescribedByItsOwnMetrics();
    void subsetsOfOtherGlyphsHaveOtherNames();
    void anotherFileOfTheSameFamilyIsNeverEmbedded();
    void deviceThatTakesPartOfEachWriteGetsTheWholeDocument();
    void pagesInHandAreBoundedWhenThePoolFallsBehind();
    void crossReferenceAddressesTenGigabytesAndNoMore_data();
    void crossReferenceAddressesTenGigabytesAndNoMore();

private:
    QString pathOf(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
};

namespace {

struct Drawn {
    std::int16_t number;
    double x;
    double y;
    bool blankBehind;
};

// Two pages: numbers of one and two digits, negative ones, at the cards' points and between
// them, one over another in the opaque rows.
const QList<QList<Drawn>> samplePages = {
    {{1, 40, 18, false},
     {9, 57, 18, false},
     {10, 40.3, 34.7, false},
     {45, 108, 50, false},
     {90, 176, 237, false},
     {-5, 12.5, 280, false},
     {88, 91, 91, true},
     {17, 91, 91, true}},
    {{-32768, 20, 20, false}, {32767, 120, 250, false}, {0, 105, 148.5, false}},
};

template <typename Pages> void drawSamples(Pages& pages, const QString& face, double points) {
    pages.setFont(face, points);
    for (qsizetype page = 0; page < samplePages.size(); ++page) {
        if (page > 0) {
            QVERIFY(pages.newPage());
        }
        for (const Drawn& drawn : samplePages[page]) {
            pages.drawNumber(drawn.number, drawn.x, drawn.y, drawn.blankBehind);
        }
    }
    QVERIFY(pages.finish());
}

template <typename Pages>
void writeSamples(const QString& path, const print::Correction& correction, const QString& face,
                  double points) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Pages pages(file, correction);
    drawSamples(pages, face, points);
}

QImage rendered(const QString& pdf, int page) {
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {"-r", "150", "-gray", "-png", "-singlefile", "-f",
                                              QString::number(page), pdf, pdf + "-render"});
    if (!render.waitForFinished(60000) || render.exitCode() != 0) {
        return {};
    }
    return QImage(pdf + QStringLiteral("-render.png"));
}

// The largest difference of grey between the two pictures, over squares of `side` pixels. Qt
// writes each glyph's outline anew, a little off the font's own, which the cards' PDF embeds
// as it is: their edges differ by a pixel here and there, a wrong glyph by whole squares.
int largestSquareDifference(const QImage& first, const QImage& second, int side) {
    int largest = 0;
    for (int top = 0; top + side <= first.height(); top += side) {
        for (int left = 0; left + side <= first.width(); left += side) {
            int difference = 0;
            for (int y = top; y < top + side; ++y) {
                for (int x = left; x < left + side; ++x) {
                    difference += qGray(first.pixel(x, y)) - qGray(second.pixel(x, y));
                }
            }
            largest = std::max(largest, std::abs(difference) / (side * side));
        }
    }
    return largest;
}

// A device that takes at most a few bytes of each write, as a file on a filling disk may.
class TricklingDevice final : public QBuffer {
protected:
    qint64 writeData(const char* data, qint64 length) override {
        return QBuffer::writeData(data, std::min<qint64>(length, 7));
    }
};

// The document without its date of creation, which is the only part that changes.
QByteArray undated(QByteArray pdf) {
    static const QRegularExpression date(QStringLiteral(R"re(/CreationDate\(D:\d{14}Z\))re"));
    return QString::fromLatin1(pdf).remove(date).toLatin1();
}

QString pdffonts(const QString& path) {
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    fonts.waitForFinished(60000);
    return QString::fromUtf8(fonts.readAllStandardOutput());
}

} // namespace

void TestNumberPages::initTestCase() {
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
}

void TestNumberPages::numbersStandAndLookAsQtDrawsThem_data() {
    QTest::addColumn<print::Correction>("correction");
    QTest::addColumn<QString>("face");
    QTest::addColumn<double>("points");

    const QString cardFace = QString::fromLatin1(print::cardFontFace);
    QTest::newRow("the cards' font") << print::Correction{} << cardFace << 30.0;
    QTest::newRow("corrected") << print::Correction{-37, 58, 153, -200} << cardFace << 30.0;
    QTest::newRow("smaller") << print::Correction{} << cardFace << 11.5;
    QTest::newRow("sans serif") << print::Correction{} << QStringLiteral("DejaVu Sans") << 30.0;
}

// Within 0.01 mm of where Qt puts each number and its box, and the same pixels once rendered.
void TestNumberPages::numbersStandAndLookAsQtDrawsThem() {
    QFETCH(print::Correction, correction);
    QFETCH(QString, face);
    QFETCH(double, points);

    const QString byQt = pathOf(QStringLiteral("qt.pdf"));
    const QString byCards = pathOf(QStringLiteral("cards.pdf"));
    writeSamples<print::PdfPages>(byQt, correction, face, points);
    writeSamples<print::NumberPages>(byCards, correction, face, points);
    if (QTest::currentTestFailed()) {
        return;
    }

    const QList<PdfPage> expected = readPdf(byQt);
    const QList<PdfPage> actual = readPdf(byCards);
    QCOMPARE(actual.size(), samplePages.size());
    QCOMPARE(expected.size(), samplePages.size());
    for (qsizetype page = 0; page < actual.size(); ++page) {
        QCOMPARE(actual[page].sizeMillimetres, expected[page].sizeMillimetres);
        QCOMPARE(actual[page].words.size(), expected[page].words.size());
        for (qsizetype at = 0; at < actual[page].words.size(); ++at) {
            const PdfWord& is = actual[page].words[at];
            const PdfWord& was = expected[page].words[at];
            const QString where = QStringLiteral("page %1, %2 at (%3, %4) mm, was %5 at (%6, %7)")
                                      .arg(page + 1)
                                      .arg(is.text)
                                      .arg(is.xMillimetres)
                                      .arg(is.yMillimetres)
                                      .arg(was.text)
                                      .arg(was.xMillimetres)
                                      .arg(was.yMillimetres);
            QVERIFY2(is.text == was.text, qPrintable(where));
            QVERIFY2(std::abs(is.xMillimetres - was.xMillimetres) <= 0.01, qPrintable(where));
            QVERIFY2(std::abs(is.yMillimetres - was.yMillimetres) <= 0.01, qPrintable(where));
            QVERIFY2(std::abs(is.heightMillimetres - was.heightMillimetres) <= 0.01,
                     qPrintable(where));
        }
        // Text read back says nothing of the glyphs drawn: the pictures do.
        const QImage qtPicture = rendered(byQt, int(page) + 1);
        const QImage cardsPicture = rendered(byCards, int(page) + 1);
        QVERIFY(!qtPicture.isNull() && qtPicture.size() == cardsPicture.size());
        const int difference = largestSquareDifference(qtPicture, cardsPicture, 5);
        QVERIFY2(difference < 64, qPrintable(QString::number(difference)));
    }
}

void TestNumberPages::fontIsASubsetOfTheCardFontFile() {
    const QString path = pathOf(QStringLiteral("font.pdf"));
    writeSamples<print::NumberPages>(path, {}, QString::fromLatin1(print::cardFontFace), 30);

    // name, type, encoding, embedded, subset, with a map to Unicode
    const QString listing = pdffonts(path);
    static const QRegularExpression line(QStringLiteral(
        R"re(\n[A-Z]{6}\+LiberationSerif\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes\s)re"));
    QVERIFY2(line.match(listing).hasMatch(), qPrintable(listing));
    QCOMPARE(listing.count(QStringLiteral("CID TrueType")), 1);

    // Eleven glyphs of the font's several thousand, and its .notdef.
    const qint64 bytes = QFileInfo(path).size();
    QVERIFY2(bytes < 12000, qPrintable(QString::number(bytes)));
}

void TestNumberPages::longRunComesOutInCardOrder() {
    const QString path = pathOf(QStringLiteral("run.pdf"));
    const auto surface = print::makePdfFilePrinter(path);
    print::CardPrinter printer(*surface);
    // 4,000 pages: many tasks of the thread pool at once, each card its own, and lists at the
    // end longer than a piece of a write.
    printer.printRange("1", "16000");

    QCOMPARE(pdfPageCount(path), 4000);
    const QString difference = compareWithExpected(readPdf(path), expectedNumbers(1, 16000), 0.01);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Readers repair a broken file in silence; qpdf checks every object, offset and length.
    QProcess check;
    check.start(QStringLiteral("qpdf"), {"--check", path});
    QVERIFY(check.waitForFinished(60000));
    const QString report =
        QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
    QVERIFY2(check.exitCode() == 0 && report.contains("No syntax or stream encoding errors"),
             qPrintable(report));
    // Readers seek entry n of the cross-reference table at 20 × n bytes: each entry must be
    // exactly 20 bytes long, its end of line included.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const qsizetype table = pdf.lastIndexOf("\nxref\n");
    QVERIFY(table > 0);
    const qsizetype header = table + 6;
    const qsizetype entries = pdf.indexOf('\n', header) + 1;
    const int count = pdf.mid(header, entries - header).split(' ').value(1).trimmed().toInt();
    QVERIFY2(count > 2 * 4000, qPrintable(QString::number(count))); // two objects a page, and more
    static const QRegularExpression entry(QStringLiteral(R"(^\d{10} \d{5} [nf](\r\n| \n| \r)$)"));
    for (int index = 0; index < count; ++index) {
        const QString text = QString::fromLatin1(pdf.mid(entries + 20 * index, 20));
        QVERIFY2(entry.match(text).hasMatch(), qPrintable(QString::number(index) + ": " + text));
    }
    QCOMPARE(pdf.mid(entries + 20 * count, 7), QByteArray("trailer"));
}

// As the window does after an overflow: the document is ended, and holds the cards before the
// one that overflowed, its last page half filled, and nothing after them. The overflow falls in
// the middle of the run's second block.
void TestNumberPages::overflowInABlockDeliversTheCardsBeforeIt() {
    const QString path = pathOf(QStringLiteral("overflow.pdf"));
    const auto surface = print::makePdfFilePrinter(path);
    print::CardPrinter printer(*surface);
    constexpr std::int32_t highest = cards::CardState::highestCardNumber;
    constexpr std::int32_t first = highest - 301; // 302 cards: two on the last page
    QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                             printer.printRange(std::to_string(first), "2147483647"));
    surface->endDoc();

    QCOMPARE(pdfPageCount(path), 76);
    const QString difference =
        compareWithExpected(readPdf(path), expectedNumbers(first, highest), 0.01);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

namespace {

// The cards from `first` to `last` as the program prints them, in a PDF file at `path`.
void printCards(const QString& path, int first, int last) {
    const auto surface = print::makePdfFilePrinter(path);
    print::CardPrinter(*surface).printRange(std::to_string(first), std::to_string(last));
}

// What a Python program prints about the PDF at `path`, with Debian's own Python and pypdf.
QString python(const QString& program, const QString& path) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {"-c", program, path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return QStringLiteral("(failed: %1)")
            .arg(QString::fromUtf8(process.readAllStandardError()));
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The PDF made readable: qpdf's uncompressed, object by object form.
QString uncompressed(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("qpdf"), {"--qdf", "--object-streams=disable", path, "-"});
    process.waitForFinished(60000);
    return QString::fromLatin1(process.readAllStandardOutput());
}

} // namespace

// pypdf, a reader that puts a space between glyphs only where the widths leave a gap, finds the
// numbers of a page one by one, in the order the cards give them.
void TestNumberPages::anotherReaderTakesTheNumbersOneByOne() {
    const QString path = pathOf(QStringLiteral("text.pdf"));
    printCards(path, 1, 4);

    const QString text = python(
        QStringLiteral(
            "import pypdf, sys; print(pypdf.PdfReader(sys.argv[1]).pages[0].extract_text())"),
        path);
    QStringList expected;
    for (const ExpectedNumber& number : expectedNumbers(1, 4)) {
        expected << QString::number(number.number);
    }
    QCOMPARE(text.simplified().split(' '), expected);
}

// The descriptor gives the font's own metrics: a descent below the baseline, the cap height of
// its capitals, a box that holds every glyph; and a width for glyphs the widths do not name.
void TestNumberPages::fontIsDescribedByItsOwnMetrics() {
    const QString path = pathOf(QStringLiteral("metrics.pdf"));
    printCards(path, 1, 4);
    const QString pdf = uncompressed(path);

    const auto value = [&pdf](const QString& key) {
        const QRegularExpression pattern(QStringLiteral("/%1 (-?[0-9.]+)").arg(key));
        const QRegularExpressionMatch match = pattern.match(pdf);
        return match.hasMatch() ? match.captured(1).toDouble() : qQNaN();
    };
    // Liberation Serif: ascent 891, descent -216, capitals 1341 of 2048 units tall.
    QCOMPARE(qRound(value(QStringLiteral("Ascent"))), 891);
    QCOMPARE(qRound(value(QStringLiteral("Descent"))), -216);
    QCOMPARE(qRound(value(QStringLiteral("CapHeight"))), 655);
    QCOMPARE(qRound(value(QStringLiteral("DW"))), 250);
    // Its head box, -1114 -621 2618 2010 in units, at 1000/2048, rounded out.
    static const QRegularExpression box(
        QStringLiteral(R"(/FontBBox\s*\[\s*(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s*\])"));
    const QRegularExpressionMatch corners = box.match(pdf);
    QCOMPARE(corners.capturedTexts().mid(1), (QStringList{"-544", "-304", "1279", "982"}));
}

// Card 1 alone needs fewer digits than cards 1 to 30: the two subsets carry two names.
void TestNumberPages::subsetsOfOtherGlyphsHaveOtherNames() {
    const QString few = pathOf(QStringLiteral("few.pdf"));
    const QString all = pathOf(QStringLiteral("all.pdf"));
    const QString again = pathOf(QStringLiteral("again.pdf"));
    printCards(few, 1, 1);
    printCards(all, 1, 30);
    printCards(again, 1, 30);
    static const QRegularExpression tag(QStringLiteral(R"(\n([A-Z]{6})\+LiberationSerif)"));
    const QString fewTag = tag.match(pdffonts(few)).captured(1);
    const QString allTag = tag.match(pdffonts(all)).captured(1);
    QVERIFY(!fewTag.isEmpty() && !allTag.isEmpty());
    QVERIFY2(fewTag != allTag, qPrintable(fewTag));
    QCOMPARE(tag.match(pdffonts(again)).captured(1), allTag);
}

// Qt draws with a font that is not the file the system names for its family (here the card
// font with another date in its header): embedding the system's file would put other glyphs on
// the cards, so it is refused.
void TestNumberPages::anotherFileOfTheSameFamilyIsNeverEmbedded() {
    const QRawFont system = QRawFont::fromFont(QFont(QString::fromLatin1(print::cardFontFace)));
    QProcess match;
    match.start(QStringLiteral("fc-match"),
                {"-f", "%{file}", QString::fromLatin1(print::cardFontFace)});
    QVERIFY(match.waitForFinished(10000));
    QFile file(QString::fromUtf8(match.readAllStandardOutput()));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QByteArray data = file.readAll();
    // The table directory, after 12 bytes: tag, checksum, offset, length, 16 bytes each.
    const int tables = (uchar(data[4]) << 8) | uchar(data[5]);
    qsizetype head = -1;
    for (int index = 0; index < tables; ++index) {
        if (data.mid(12 + 16 * index, 4) == "head") {
            const QByteArray at = data.mid(12 + 16 * index + 8, 4);
            head = (qsizetype(uchar(at[0])) << 24) | (uchar(at[1]) << 16) | (uchar(at[2]) << 8) |
                   uchar(at[3]);
        }
    }
    QVERIFY(head > 0);
    data[head + 35] = char(data[head + 35] ^ 1); // the date it was last modified
    const QRawFont changed(data, system.pixelSize());
    QVERIFY(changed.isValid());
    QCOMPARE(changed.familyName(), system.familyName());

    QVERIFY_THROWS_EXCEPTION(print::PrintError, print::EmbeddedFont{changed});
    print::EmbeddedFont same(system); // the system's own file is taken
}

void TestNumberPages::deviceThatTakesPartOfEachWriteGetsTheWholeDocument() {
    QBuffer whole;
    TricklingDevice trickling;
    for (QBuffer* device : {&whole, static_cast<QBuffer*>(&trickling)}) {
        QVERIFY(device->open(QIODevice::WriteOnly));
        print::NumberPages pages(*device, {});
        drawSamples(pages, QString::fromLatin1(print::cardFontFace), 30);
    }
    QVERIFY(whole.size() > 1000);
    QCOMPARE(undated(trickling.data()), undated(whole.data()));
}

// Every thread of the pool is busy elsewhere: the run does not pile its pages up in memory for
// the pool to take later, but compresses them itself and writes them as it goes.
void TestNumberPages::pagesInHandAreBoundedWhenThePoolFallsBehind() {
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    QSemaphore release;
    QList<QFuture<void>> busy;
    for (int thread = 0; thread < threads; ++thread) {
        busy << QtConcurrent::run([&release] { release.acquire(); });
    }
    const auto free = qScopeGuard([&] {
        release.release(threads);
        for (QFuture<void>& task : busy) {
            task.waitForFinished();
        }
    });
    QTRY_COMPARE(pool.activeThreadCount(), threads);

    QBuffer device;
    QVERIFY(device.open(QIODevice::WriteOnly));
    print::NumberPages pages(device, {});
    pages.setFont(QString::fromLatin1(print::cardFontFace), 30);
    // Many more pages than the pool may hold: two tasks a thread, 16 pages a task.
    const int count = (2 * threads + 8) * 16;
    for (int page = 0; page < count; ++page) {
        QVERIFY(page == 0 || pages.newPage());
        pages.drawNumber(static_cast<std::int16_t>(page % 90 + 1), 40, 18, false);
    }
    // All but the tasks the pool may hold, and the pages of the task being filled, are in the
    // device already, long before the run ends.
    const qsizetype written = device.data().count("/Type/Page/");
    QVERIFY2(written >= count - (2 * threads + 1) * 16, qPrintable(QString::number(written)));
    release.release(threads);
    QVERIFY(pages.finish());
}

void TestNumberPages::crossReferenceAddressesTenGigabytesAndNoMore_data() {
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("entry"); // empty where the document is refused

    QTest::newRow("a small document") << qint64(15) << QByteArray("0000000015 00000 n \n");
    QTest::newRow("the last place ten digits give")
        << qint64(9'999'999'999) << QByteArray("9999999999 00000 n \n");
    QTest::newRow("one byte past it") << qint64(10'000'000'000) << QByteArray();
    QTest::newRow("far past it") << qint64(123'456'789'012'345) << QByteArray();
}

// The table gives each object's place in ten digits: the last place it can give is written in
// full, one past it refuses the document rather than write a place that readers misread. The
// offsets are given to the table's writer directly, so that no test writes 10 GB.
void TestNumberPages::crossReferenceAddressesTenGigabytesAndNoMore() {
    QFETCH(qint64, offset);
    QFETCH(QByteArray, entry);

    QByteArray table;
    try {
        print::writeCrossReference({0, 9, offset}, [&](std::string_view piece) {
            table.append(piece.data(), static_cast<qsizetype>(piece.size()));
        });
        QVERIFY2(!entry.isEmpty(), table.constData());
    } catch (const print::PrintError& error) {
        QVERIFY2(entry.isEmpty(), error.what());
        QVERIFY2(QString::fromUtf8(error.what()).contains("supera i 10 GB"), error.what());
        QCOMPARE(table, QByteArray());
        return;
    }
    QCOMPARE(table, "xref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n" + entry);
}

QTEST_MAIN(TestNumberPages)
#include "tst_number_pages.moc"
