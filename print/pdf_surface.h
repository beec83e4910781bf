#pragma once

#include "pdf/number_pages.h"
#include "print/document_sink.h"
#include "print/print_surface.h"

#include <QString>

#include <memory>

namespace print {

// A print surface that renders A4 portrait pages into a PDF, with positions measured from the
// paper's top left corner, and hands each finished document to a sink.
//
// A document begins with the first number printed. A new page is only started when something
// is printed on it, so no document ends on a blank page, and ending a document in which nothing
// was printed delivers nothing. Every position is moved by the correction of the printer that
// the sink names for the document.
//
// When an operation on the open document fails (a write of the sink's device among them, which
// is checked at every page), the document is abandoned: nothing of it is delivered, and its
// space is given back at once. A run is refused before it starts when its estimated size does
// not fit in the sink's free space.
class PdfSurface final : public PrintSurface {
public:
    explicit PdfSurface(std::unique_ptr<DocumentSink> sink);
    ~PdfSurface() override;

    void setScaleMode(std::int16_t unit) override;
    void setFontName(const std::string& face) override;
    void setFontSize(float points) override;
    void setFontTransparent(bool transparent) override;
    void setDrawWidth(std::int16_t points) override;
    void setCurrentX(float x) override;
    void setCurrentY(float y) override;
    void printNumber(std::int16_t number) override;
    void newPage() override;
    void endDoc() override;
    void reserveRun(std::int64_t cards, std::int64_t pages) override;

private:
    void beginDocumentIfNone();
    void breakPageIfPending();
    void closeDocument();
    void abandonDocument() noexcept;
    // Runs `operation` on the open document, abandoning the document when it throws.
    template <typename Operation> void onDocument(Operation operation);

    std::unique_ptr<DocumentSink> sink;
    std::unique_ptr<NumberPages> pages; // present while a document is open
    bool pageBreakPending = false;

    QString fontFace;
    double fontPoints = 12;
    bool fontTransparent = true;
    float currentX = 0;
    float currentY = 0;
};

} // namespace print
