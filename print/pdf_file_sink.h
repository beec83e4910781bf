#pragma once

#include "print/document_sink.h"

#include <QSaveFile>
#include <QString>

#include <memory>

namespace print {

// Writes each document to the same PDF file. The file is replaced only by a document whose
// every write succeeded; until then it keeps what it held.
class PdfFileSink final : public DocumentSink {
public:
    explicit PdfFileSink(const QString& path);

    QIODevice& beginDocument() override;
    // The file, with no correction.
    PrintTarget target() const override;
    void checkWrites() const override;
    void endDocument() override;
    void abandonDocument() noexcept override;
    FreeSpace freeSpace() const override;

private:
    QString path;
    QString folder;
    std::unique_ptr<QSaveFile> file; // while a document is open
};

} // namespace print
