#include "print/document_sink.h"

#include "print/print_error.h"

#include <QFileDevice>
#include <QStorageInfo>

namespace print {

void throwOnWriteError(const QFileDevice& file, const QString& folder) {
    switch (file.error()) {
    case QFileDevice::NoError:
        return;
    case QFileDevice::ResourceError: // what a full disk gives
        throw PrintError("Spazio esaurito in " + folder.toStdString() +
                         ": la stampa non è stata inviata (" + file.errorString().toStdString() +
                         ")");
    default:
        throw PrintError("Impossibile scrivere la stampa in " + folder.toStdString() +
                         ": la stampa non è stata inviata (" + file.errorString().toStdString() +
                         ")");
    }
}

FreeSpace freeSpaceIn(const QString& folder) {
    const QStorageInfo storage(folder);
    return {folder, storage.isValid() ? storage.bytesAvailable() : -1};
}

} // namespace print
