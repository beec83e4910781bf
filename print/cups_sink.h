#pragma once

#include "cups/job_follower.h"
#include "cups/printer_destination.h"
#include "print/document_sink.h"

#include <QTemporaryFile>

#include <chrono>
#include <memory>
#include <optional>

namespace print {

// Sends each document as a PDF job to the system's default printer through the CUPS scheduler
// (the one libcups reaches: CUPS_SERVER, client.conf, or the local scheduler), and confirms that
// the scheduler holds the job with its whole document. The PDF is spooled in a temporary file
// until then, so a long run does not hold its document in memory.
//
// The default printer is looked up when a document begins, and the document goes to that one:
// its correction is what the document's positions were drawn with. A correction that is not
// valid refuses the document before anything is drawn. Each job the scheduler took is handed to
// the follower, if there is one, which tells what becomes of it.
//
// No exchange with the scheduler waits longer than `stallTimeout` for progress: a scheduler
// that stops reading or answering is an error, while a slow upload that keeps moving is not cut
// off.
class CupsSink final : public DocumentSink {
public:
    static constexpr std::chrono::milliseconds defaultStallTimeout{30000};

    explicit CupsSink(std::chrono::milliseconds stallTimeout = defaultStallTimeout,
                      JobFollower* follower = nullptr);
    ~CupsSink() override;

    QIODevice& beginDocument() override;
    PrintTarget target() const override;
    void checkWrites() const override;
    void endDocument() override;
    void abandonDocument() noexcept override;
    FreeSpace freeSpace() const override;

private:
    std::chrono::milliseconds stallTimeout;
    JobFollower* follower;
    // While a document is open: its printer, its correction, and its spool.
    std::optional<PrinterDestination> printer;
    Correction correction;
    std::unique_ptr<QTemporaryFile> spool;
};

} // namespace print
