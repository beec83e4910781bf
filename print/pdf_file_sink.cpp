/*
 * Writes a document through a QSaveFile, which collects the bytes apart from the target and puts
 * them in its place on commit. beginDocument() opens it, and endDocument() commits only after a
 * flush and a check of the writes.
 */
#include "print/pdf_file_sink.h"

#include "layout/print_error.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace print {

PdfFileSink::PdfFileSink(const QString& path)
    : path(path)
    , folder(QFileInfo(path).absolutePath()) {}

QIODevice& PdfFileSink::beginDocument() {
    abandonDocument();
    file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        // Taken before the reset, which destroys the object that holds the error.
        const std::string reason = file->errorString().toStdString();
        file.reset();
        throw PrintError("Impossibile scrivere il file " + path.toStdString() + ": " + reason);
    }
    return *file;
}

PrintTarget PdfFileSink::target() const {
    return {path.toStdString(), {}};
}

void PdfFileSink::checkWrites() const {
    if (file) {
        throwOnWriteError(*file, folder);
    }
}

void PdfFileSink::endDocument() {
    if (!file) {
        return;
    }
    const auto release = qScopeGuard([this] { abandonDocument(); });
    // Pushes out the buffered bytes, so that a failure to write them is seen by the check that
    // follows.
    file->flush();
    checkWrites();
    if (!file->commit()) {
        throw PrintError("Impossibile scrivere il file " + path.toStdString() + ": " +
                         file->errorString().toStdString());
    }
}

void PdfFileSink::abandonDocument() noexcept {
    if (file) {
        file->cancelWriting(); // the file keeps what it held
        file.reset();
    }
}

FreeSpace PdfFileSink::freeSpace() const {
    return freeSpaceIn(folder);
}

} // namespace print
