#pragma once

#include "print/document_sink.h"

#include <QTemporaryFile>

#include <chrono>
#include <memory>

namespace print {

// Sends each document as a PDF job to the system's default printer through the CUPS scheduler
// (the one libcups reaches: CUPS_SERVER, client.conf, or the local scheduler), and confirms that
// the scheduler holds the job with its whole document. The PDF is spooled in a temporary file
// until then, so a long run does not hold its document in memory.
//
// No exchange with the scheduler waits longer than `stallTimeout` for progress: a scheduler
// that stops reading or answering is an error, while a slow upload that keeps moving is not cut
// off.
class CupsSink final : public DocumentSink {
public:
    static constexpr std::chrono::milliseconds defaultStallTimeout{30000};

    explicit CupsSink(std::chrono::milliseconds stallTimeout = defaultStallTimeout);
    ~CupsSink() override;

    QIODevice& beginDocument() override;
    void checkWrites() const override;
    void endDocument() override;
    void abandonDocument() noexcept override;
    FreeSpace freeSpace() const override;

private:
    std::chrono::milliseconds stallTimeout;
    std::unique_ptr<QTemporaryFile> spool; // while a document is open
};

} // namespace print
