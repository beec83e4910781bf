#pragma once

#include "layout/correction.h"

#include <QString>
#include <QtGlobal>

#include <string>

class QFileDevice;
class QIODevice;

namespace print {

// A folder that documents are written into, and the room left there: -1 bytes when it cannot
// be known, with the reason.
struct FreeSpace {
    QString folder;
    qint64 bytesAvailable;
    std::string unknownBecause;
};

// Where an open document goes, and the correction of its positions that the printer needs.
struct PrintTarget {
    std::string printer;
    Correction correction;
};

// Where the PDF of a finished document goes: a file, or a printer queue. Every operation but
// abandonDocument() may throw PrintError.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;

    // A device, open for writing, that receives the PDF of a new document.
    virtual QIODevice& beginDocument() = 0;

    // Where the open document goes.
    virtual PrintTarget target() const = 0;

    // Throws when a write to the open document failed, naming the disk and the reason. The
    // PDF writer does not report such failures itself.
    virtual void checkWrites() const = 0;

    // The PDF on the device is complete: delivers it, unless a write of it failed. The space the
    // document took is given back whether it was delivered or not.
    virtual void endDocument() = 0;

    // Drops the open document, if any, without delivering it, and gives its space back.
    virtual void abandonDocument() noexcept = 0;

    // Where documents are written before they are delivered.
    virtual FreeSpace freeSpace() const = 0;
};

// The checks that file-backed sinks share. `folder` is the one the file is written into.
void throwOnWriteError(const QFileDevice& file, const QString& folder);
FreeSpace freeSpaceIn(const QString& folder);

} // namespace print
