#pragma once

#include "print/document_sink.h"

#include <QFile>
#include <QString>

namespace print {

// Writes each document to the same PDF file, replacing what the file held.
class PdfFileSink final : public DocumentSink {
public:
    explicit PdfFileSink(const QString& path);

    QIODevice& beginDocument() override;
    void endDocument() override;

private:
    QFile file;
};

} // namespace print
