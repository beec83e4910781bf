#include "print/document_sink.h"

#include "layout/print_error.h"

#include <QFile>
#include <QFileDevice>

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace print {

namespace {

// Less room than one block of the file system.
constexpr qint64 fullBelowBytes = 4096;

[[noreturn]] void throwFull(const QString& folder, const std::string& reason) {
    throw PrintError("Spazio esaurito in " + folder.toStdString() +
                     ": la stampa non è stata inviata (" + reason + ")");
}

} // namespace

void throwOnWriteError(const QFileDevice& file, const QString& folder) {
    switch (file.error()) {
    case QFileDevice::NoError:
        return;
    case QFileDevice::ResourceError: // what a full disk gives
        throwFull(folder, file.errorString().toStdString());
    default:
        // A write that went in part leaves the file without a reason of its own: a full disk
        // says it is full.
        if (const qint64 room = freeSpaceIn(folder).bytesAvailable;
            room >= 0 && room < fullBelowBytes) {
            throwFull(folder, std::strerror(ENOSPC));
        }
        throw PrintError("Impossibile scrivere la stampa in " + folder.toStdString() +
                         ": la stampa non è stata inviata (" + file.errorString().toStdString() +
                         ")");
    }
}

// Asked of the file system that holds the folder, whatever is mounted where: the mount table
// does not know the root of a chroot or of some containers.
FreeSpace freeSpaceIn(const QString& folder) {
    struct statvfs space = {};
    if (statvfs(QFile::encodeName(folder).constData(), &space) != 0) {
        return {folder, -1, std::strerror(errno)};
    }
    return {folder, static_cast<qint64>(space.f_bavail) * static_cast<qint64>(space.f_frsize), {}};
}

} // namespace print
