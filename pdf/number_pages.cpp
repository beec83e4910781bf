#include "pdf/number_pages.h"

#include "layout/print_error.h"
#include "pdf/pdf_syntax.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QPageSize>
#include <QPdfWriter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace print {

namespace {

constexpr double pointsPerDot = 72.0 / layoutDotsPerInch;
constexpr double pointsPerMillimetre = 72 / 25.4;

// Objects that stand before the pages. The page tree and the resources are written last, when
// the pages and the fonts are known.
constexpr int catalogObject = 1;
constexpr int pageTreeObject = 2;
constexpr int resourcesObject = 3;
constexpr int infoObject = 4;
// Then each page: its content stream, and the page itself.
constexpr int firstPageObject = infoObject + 2;

// Glyphs closer than this to where the previous one's advance leaves off go in the same piece.
constexpr double sameOriginPoints = 1e-4;

} // namespace

NumberPages::NumberPages(QIODevice& device, const Correction& correction)
    : device(device)
    , correction(correction)
    // Whole points, as Qt's own PDFs have it.
    , pageSize(QPageSize(QPageSize::A4).sizePoints())
    , layoutDevice(std::make_unique<QPdfWriter>(&layoutSink))
    , pendingAtMost(2 * static_cast<std::size_t>(QThreadPool::globalInstance()->maxThreadCount())) {
    layoutDevice->setResolution(layoutDotsPerInch);
    font.setStyleHint(QFont::Serif);
    setFont(font.family(), font.pointSizeF());
    offsets.assign(infoObject + 1, 0);

    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    writeObject(catalogObject, "<</Type/Catalog/Pages " + reference(pageTreeObject) + ">>");
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    writeObject(infoObject, "<</Creator(Cartelle)/Producer(Cartelle)/Title(Cartelle)"
                            "/CreationDate(D:" +
                                now.toStdString() + "Z)>>");
}

// The pages being compressed point into this object's shapes.
NumberPages::~NumberPages() {
    for (PendingPages& pages : pending) {
        pages.compressed.waitForFinished();
    }
}

// Runs on the thread pool, where nothing may be thrown across.
NumberPages::CompressedPages
NumberPages::compress(const std::vector<std::vector<PlacedNumber>>& pages, double pageHeight) {
    CompressedPages compressed;
    try {
        for (const std::vector<PlacedNumber>& numbers : pages) {
            compressed.contents.push_back(deflated(pageContent(numbers, pageHeight)));
        }
    } catch (const std::exception& error) {
        compressed.error = error.what();
    }
    return compressed;
}

void NumberPages::setFont(const QString& face, double points) {
    if (shapes && fontFace == face && fontPoints == points) {
        return;
    }
    fontFace = face;
    fontPoints = points;
    font.setFamily(face);
    font.setPointSizeF(points);
    shapes = &shapesByFont[{face, points}];
}

void NumberPages::drawNumber(std::int16_t number, double x, double y, bool blankBehind) {
    page.push_back({&shaped(number), correction.x(x) * pointsPerMillimetre,
                    correction.y(y) * pointsPerMillimetre, blankBehind});
}

bool NumberPages::newPage() {
    endPage();
    return !writeFailed;
}

bool NumberPages::finish() {
    endPage();
    submitPages();
    writePendingPages(0, true);

    writeFonts();

    writePageTree();
    const qint64 crossReference = written;
    writeCrossReference();
    write("trailer\n<</Size " + std::to_string(offsets.size()) + "/Root " +
          reference(catalogObject) + "/Info " + reference(infoObject) + ">>\nstartxref\n" +
          std::to_string(crossReference) + "\n%%EOF\n");
    return !writeFailed;
}

void NumberPages::endPage() {
    finishedObjects.push_back(newObject());
    newObject();
    ++pageCount;
    const std::size_t numbersOnPage = page.size();
    finishedPages.push_back(std::move(page));
    page.clear();
    // The next page likely holds as many numbers: grown one by one, it would be copied a few
    // times over.
    page.reserve(numbersOnPage);
    if (finishedPages.size() == pagesPerTask) {
        submitPages();
        writePendingPages(0, false);
        writePendingPages(pendingAtMost, true);
    }
}

void NumberPages::submitPages() {
    if (finishedPages.empty()) {
        return;
    }
    pending.push_back(
        {std::move(finishedObjects),
         QtConcurrent::run([pages = std::move(finishedPages), height = pageSize.height()] {
             return compress(pages, height);
         })});
    finishedObjects.clear();
    finishedPages.clear();
}

// Writes the pages at the front that are compressed, or, when `waiting`, waits for them, until
// no more than `keptAtMost` are held.
void NumberPages::writePendingPages(std::size_t keptAtMost, bool waiting) {
    while (pending.size() > keptAtMost && (waiting || pending.front().compressed.isFinished())) {
        PendingPages pages = std::move(pending.front());
        pending.pop_front();
        writePages(pages);
    }
}

void NumberPages::writePages(PendingPages& pages) {
    const CompressedPages compressed = pages.compressed.takeResult();
    if (!compressed.error.empty()) {
        throw PrintError(compressed.error);
    }
    for (std::size_t page = 0; page < compressed.contents.size(); ++page) {
        writePage(pages.contentObjects[page], compressed.contents[page]);
    }
}

void NumberPages::writePage(int contentObject, const std::string& compressed) {
    writeObject(contentObject, flateStream("", compressed));
    std::string dictionary = "<</Type/Page/Parent " + reference(pageTreeObject) + "/MediaBox[0 0 ";
    appendReal(dictionary, pageSize.width());
    dictionary += ' ';
    appendReal(dictionary, pageSize.height());
    dictionary += "]/Resources " + reference(resourcesObject) + "/Contents " +
                  reference(contentObject) + ">>";
    writeObject(contentObject + 1, dictionary);
}

void NumberPages::writeFonts() {
    std::string entries;
    for (std::size_t index = 0; index < fonts.size(); ++index) {
        const int first = static_cast<int>(offsets.size());
        offsets.resize(offsets.size() + EmbeddedFont::objectCount);
        const std::vector<std::string> bodies = fonts[index]->objects(first);
        for (std::size_t object = 0; object < bodies.size(); ++object) {
            writeObject(first + static_cast<int>(object), bodies[object]);
        }
        entries += fontResourceName(index) + " " + reference(first);
    }
    writeObject(resourcesObject, "<</Font<<" + entries + ">>>>");
}

// Long lists are written a piece at a time, so that the end of a long document takes no more
// memory than its beginning.
constexpr std::size_t writtenPiece = 16 * 1024;

void NumberPages::writePageTree() {
    beginObject(pageTreeObject);
    write("<</Type/Pages/Count " + std::to_string(pageCount) + "/Kids[");
    std::string kids;
    for (std::size_t page = 0; page < pageCount; ++page) {
        kids += reference(firstPageObject + 2 * static_cast<int>(page)) + " ";
        if (kids.size() >= writtenPiece) {
            write(kids);
            kids.clear();
        }
    }
    write(kids + "]>>");
    endObject();
}

void NumberPages::writeCrossReference() {
    print::writeCrossReference(offsets, [this](std::string_view piece) { write(piece); });
}

void NumberPages::writeObject(int number, std::string_view body) {
    beginObject(number);
    write(body);
    endObject();
}

void NumberPages::beginObject(int number) {
    // Refused as soon as it is known, rather than once 10 GB are written.
    checkObjectOffset(written);
    offsets[static_cast<std::size_t>(number)] = written;
    write(std::to_string(number) + " 0 obj\n");
}

void NumberPages::endObject() {
    write("\nendobj\n");
}

// A write may take part of the bytes; the rest is written again, so that a failure that
// follows is the device's own, with its reason.
void NumberPages::write(std::string_view bytes) {
    written += static_cast<qint64>(bytes.size());
    while (!bytes.empty() && !writeFailed) {
        const qint64 taken = device.write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (taken <= 0) {
            writeFailed = true;
        } else {
            bytes.remove_prefix(static_cast<std::size_t>(taken));
        }
    }
}

int NumberPages::newObject() {
    offsets.push_back(0);
    return static_cast<int>(offsets.size() - 1);
}

std::size_t NumberPages::fontIndexOf(const QRawFont& raw) {
    const QString key = raw.familyName() + QLatin1Char('\n') + raw.styleName();
    for (std::size_t index = 0; index < fontKeys.size(); ++index) {
        if (fontKeys[index] == key) {
            return index;
        }
    }
    fonts.push_back(std::make_unique<EmbeddedFont>(raw));
    fontKeys.push_back(key);
    return fonts.size() - 1;
}

const ShapedNumber& NumberPages::shaped(std::int16_t number) {
    auto found = shapes->find(number);
    if (found == shapes->end()) {
        found = shapes->emplace(number, shape(number)).first;
    }
    return found->second;
}

ShapedNumber NumberPages::shape(std::int16_t number) {
    const NumberLayout laidOut = layOutNumber(number, font, layoutDevice.get());
    const QList<QGlyphRun>& runs = laidOut.glyphs;
    ShapedNumber drawn{
        {}, laidOut.size.width() * pointsPerDot, laidOut.size.height() * pointsPerDot};
    const QString text = QString::number(number);
    // Digits and the minus sign shape one glyph each, in the order of the text.
    const bool glyphPerCharacter = [&] {
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : runs) {
            glyphs += run.glyphIndexes().size();
        }
        return glyphs == text.size();
    }();
    qsizetype character = 0;
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        const std::size_t index = fontIndexOf(raw);
        EmbeddedFont& embedded = *fonts[index];
        const double points = raw.pixelSize() * pointsPerDot;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        double nextX = 0;
        for (qsizetype at = 0; at < glyphs.size(); ++at, ++character) {
            const double x = positions[at].x() * pointsPerDot;
            const double y = positions[at].y() * pointsPerDot;
            GlyphPiece* last = drawn.pieces.empty() ? nullptr : &drawn.pieces.back();
            if (!last || last->font != index || last->points != points || last->y != y ||
                std::abs(nextX - x) > sameOriginPoints) {
                drawn.pieces.push_back({index, points, x, y, {}});
                last = &drawn.pieces.back();
            }
            last->glyphs += hex4(glyphs[at]);
            nextX = x + embedded.advance(glyphs[at]) * points / 1000;
            embedded.use(glyphs[at], glyphPerCharacter ? text[character].unicode() : 0xFFFD);
        }
    }
    return drawn;
}

} // namespace print
