#pragma once

#include "layout/correction.h"
#include "pdf/embedded_font.h"
#include "pdf/number_layout.h"
#include "pdf/page_content.h"

#include <QBuffer>
#include <QFont>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QIODevice;
class QPdfWriter;

namespace print {

// A PDF of A4 portrait pages that hold numbers only, written onto a device page by page. The
// numbers stand where PdfPages draws them: in millimetres from the paper's top left corner,
// every position moved by the printer's correction, each number shaped by Qt as PdfPages shapes
// it. The fonts are embedded as subsets of their files.
//
// Finished pages are turned into compressed content on Qt's thread pool while the next ones are
// drawn, and are written in their order as they come back, a few at most being held; the fonts
// follow the last page. So the document takes the same memory whatever its length, and its
// rendering as many cores as the machine has.
//
// The document begins with its first page at construction.
class NumberPages {
public:
    NumberPages(QIODevice& device, const Correction& correction);
    NumberPages(const NumberPages&) = delete;
    NumberPages& operator=(const NumberPages&) = delete;
    // Waits for the pages being compressed, and drops them; the device is left as it is.
    ~NumberPages();

    // The face and size of later numbers; a face the system lacks becomes its closest serif.
    void setFont(const QString& face, double points);
    // The number's decimal digits with the top left corner of their line at (x, y). Where
    // `blankBehind`, the box of that line is filled white first. Throws PrintError when the
    // font's file cannot be embedded.
    void drawNumber(std::int16_t number, double x, double y, bool blankBehind);
    // Finish the current page and begin the next; false when a write to the device failed.
    // Throws PrintError when a page could not be compressed, or the document grows past what
    // a PDF can address.
    bool newPage();
    // Finish the document; false when a write to the device failed. Throws as newPage() does.
    bool finish();

private:
    struct CompressedPages {
        std::vector<std::string> contents;
        std::string error;
    };
    // Pages go to the thread pool a few at once: one task a page would cost more in waking
    // threads than the compression saves.
    struct PendingPages {
        std::vector<int> contentObjects;
        QFuture<CompressedPages> compressed;
    };
    static constexpr std::size_t pagesPerTask = 16;
    using Shapes = std::unordered_map<std::int16_t, ShapedNumber>;

    static CompressedPages compress(const std::vector<std::vector<PlacedNumber>>& pages,
                                    double pageHeight);
    const ShapedNumber& shaped(std::int16_t number);
    ShapedNumber shape(std::int16_t number);
    std::size_t fontIndexOf(const QRawFont& font);
    void endPage();
    void submitPages();
    void writePendingPages(std::size_t keptAtMost, bool waiting);
    void writePages(PendingPages& pages);
    void writePage(int contentObject, const std::string& compressed);
    void writeFonts();
    void writePageTree();
    void writeCrossReference();
    void writeObject(int number, std::string_view body);
    void beginObject(int number);
    void endObject();
    void write(std::string_view bytes);
    int newObject();

    QIODevice& device;
    Correction correction;
    QSizeF pageSize; // in points

    // Numbers are laid out by Qt for a PDF at the resolution of PdfPages, as PdfPages lays them.
    QBuffer layoutSink;
    std::unique_ptr<QPdfWriter> layoutDevice;
    QString fontFace;
    double fontPoints = 0;
    QFont font;
    // Shaped numbers by face and size, kept as long as the document: the pages being compressed
    // point into them.
    std::map<std::pair<QString, double>, Shapes> shapesByFont;
    Shapes* shapes = nullptr; // of the current font

    std::vector<std::unique_ptr<EmbeddedFont>> fonts;
    std::vector<QString> fontKeys; // family and style of each

    std::vector<PlacedNumber> page;                       // the open page's numbers
    std::vector<std::vector<PlacedNumber>> finishedPages; // not yet handed to the thread pool
    std::vector<int> finishedObjects;
    std::deque<PendingPages> pending; // compressed, or being compressed, in page order
    std::size_t pendingAtMost = 0;
    std::size_t pageCount = 0;
    // Where each object was written, by its number: a deque grows without copying itself.
    std::deque<std::int64_t> offsets;
    qint64 written = 0;
    bool writeFailed = false;
};

} // namespace print
