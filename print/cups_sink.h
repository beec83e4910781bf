#pragma once

#include "print/document_sink.h"

#include <QTemporaryFile>

namespace print {

// Sends each document as a PDF job to the system's default printer through the CUPS scheduler
// (the one libcups reaches: CUPS_SERVER, client.conf, or the local scheduler), and confirms that
// the scheduler accepted the job. The PDF is kept in a temporary file until then, so a long run
// does not hold its document in memory.
class CupsSink final : public DocumentSink {
public:
    QIODevice& beginDocument() override;
    void endDocument() override;

private:
    QTemporaryFile pdf;
};

} // namespace print
