/*
 * Spools one PDF at a time in a temporary file and hands it to the default printer.
 * beginDocument() finds the printer and then opens the spool; endDocument() flushes, checks and
 * rewinds it, delivers it, and gives the job number to the follower. The spool is created after
 * the printer is set and dropped before it, so an open spool implies a printer.
 */
#include "print/cups_sink.h"

#include "cups/cups_delivery.h"
#include "layout/print_error.h"

#include <QDir>
#include <QScopeGuard>

namespace print {

namespace {

// TMPDIR, else /tmp. Qt's own answer is empty for a folder that does not exist, which would
// put the spool in the current folder.
QString temporaryFolder() {
    const QString path = QDir::tempPath();
    return path.isEmpty() ? QDir::cleanPath(qEnvironmentVariable("TMPDIR")) : path;
}

} // namespace

CupsSink::CupsSink(std::chrono::milliseconds stallTimeout, JobFollower* follower)
    : stallTimeout(stallTimeout)
    , follower(follower) {}

CupsSink::~CupsSink() {
    abandonDocument();
}

QIODevice& CupsSink::beginDocument() {
    abandonDocument();
    PrinterDestination found = PrinterDestination::findDefault(stallTimeout);
    // Read before the move below, which takes the destination's contents.
    correction = found.correction();
    printer.emplace(std::move(found));
    spool = std::make_unique<QTemporaryFile>(
        QDir(temporaryFolder()).filePath(QStringLiteral("cartelle-XXXXXX.pdf")));
    if (!spool->open()) {
        // Copied first, because abandonDocument() destroys the spool that holds the error text.
        const std::string reason = spool->errorString().toStdString();
        abandonDocument();
        throw PrintError("Impossibile creare il file temporaneo di stampa in " +
                         temporaryFolder().toStdString() + ": " + reason);
    }
    return *spool;
}

PrintTarget CupsSink::target() const {
    return {printer ? printer->name() : std::string(), correction};
}

void CupsSink::checkWrites() const {
    if (spool) {
        throwOnWriteError(*spool, temporaryFolder());
    }
}

void CupsSink::endDocument() {
    if (!spool) {
        return;
    }
    // Runs on return and on throw alike, once the steps below are done with the spool and the
    // printer.
    const auto release = qScopeGuard([this] { abandonDocument(); });
    spool->flush();
    checkWrites();
    // Writing left the position at the end of the file.
    if (!spool->seek(0)) {
        throw PrintError("Impossibile rileggere il documento di stampa: " +
                         spool->errorString().toStdString());
    }
    const int job = deliver(*spool, *printer, stallTimeout);
    if (follower) {
        follower->follow({job, printer->get().name});
    }
}

// Removing the temporary file gives its space back at once.
void CupsSink::abandonDocument() noexcept {
    spool.reset();
    printer.reset();
    correction = {};
}

FreeSpace CupsSink::freeSpace() const {
    return freeSpaceIn(temporaryFolder());
}

} // namespace print
