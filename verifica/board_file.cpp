#include "verifica/board_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

#include <stdexcept>

BoardFile::BoardFile(QString path)
    : filePath(std::move(path)) {}

QString BoardFile::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("tabellone.txt"));
}

// A missing file is an ordinary first start: empty evening, no message. Only a format error is
// caught around the parsing; other exceptions reach the caller.
BoardFile::Loaded BoardFile::load() {
    QFile file(filePath);
    if (!file.exists()) {
        return {};
    }
    // A pipe would stall the reading, and a device feed it without end.
    const QFileInfo about(filePath);
    if (!about.isFile()) {
        return {{}, setAside(QStringLiteral("non è un file"))};
    }
    constexpr qint64 largestEvening = 16 * 1024 * 1024;
    // Checked before reading, so that an oversized file never fills memory: 16777216 bytes are
    // still read, one more is set aside.
    if (about.size() > largestEvening) {
        return {
            {},
            setAside(QStringLiteral("occupa %1 byte, troppi per una serata").arg(about.size()))};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return {{}, setAside(file.errorString())};
    }
    const QByteArray text = file.readAll();
    // Closed before parsing because a format error leads to a rename, which Windows refuses while
    // the file is open.
    file.close();
    try {
        return {game::Evening::fromText(text.toStdString()), {}};
    } catch (const game::BoardFormatError& error) {
        return {{}, setAside(QString::fromUtf8(error.what()))};
    }
}

QString BoardFile::setAside(const QString& reason) {
    const QString aside =
        filePath + QStringLiteral(".danneggiato-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // Both values go into one arg call, so a "%2" inside the path is not taken for a placeholder.
    const QString problem = QStringLiteral("Il tabellone salvato in %1 non si può leggere (%2)")
                                .arg(QDir::toNativeSeparators(filePath), reason);
    // The rename never overwrites an existing file; the milliseconds in the name keep successive
    // damaged boards apart.
    if (!QFile::rename(filePath, aside)) {
        keepOff = true;
        return problem + QStringLiteral(" e non si è potuto spostarlo: si parte da un tabellone "
                                        "vuoto, che non verrà salvato sopra di esso.");
    }
    return problem + QStringLiteral(": è stato messo da parte in %1 e si parte da un tabellone "
                                    "vuoto.")
                         .arg(QDir::toNativeSeparators(aside));
}

void BoardFile::save(const game::Evening& evening) const {
    // Always throws, so the checks below need no return after calling it.
    const auto fail = [this](const QString& reason) {
        throw std::runtime_error(QStringLiteral("Impossibile salvare il tabellone in %1: %2")
                                     .arg(QDir::toNativeSeparators(filePath), reason)
                                     .toStdString());
    };
    if (keepOff) {
        fail(QStringLiteral("il file danneggiato che vi si trova non è stato spostato"));
    }
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath())) {
        fail(QStringLiteral("la cartella non si può creare"));
    }
    // Writes go to a temporary file that replaces the board only at commit; any earlier exit
    // leaves the old board as it was.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(file.errorString());
    }
    // The write is only buffered: a full disk shows at the flush, and a board that did not
    // reach the disk must not be renamed over the one that did.
    const QByteArray text = QByteArray::fromStdString(evening.toText());
    if (file.write(text) != text.size() || !file.flush()) {
        // Copied first, since cancelling puts its own error text in place of the cause.
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    if (!file.commit()) {
        fail(file.errorString());
    }
}

namespace {

// A lock is another window's while the program that wrote it runs. One left by a program that
// died, which Qt could not take over (on a full disk it cannot write even the lock of its
// take-over), is no one's: the start goes on as on any disk it cannot write.
bool heldByALiveProgram(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application)) {
        return true; // being written by a program starting now
    }
    if (host != QSysInfo::machineHostName() || pid <= 0) {
        return true;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

} // namespace

// A lock that cannot be written is not someone else's: most often the disk is full, which the
// operator can mend.
BoardFile::Taking BoardFile::take() {
    const QString folder = QFileInfo(filePath).absolutePath();
    const QString cannotSave = QStringLiteral("Impossibile salvare il tabellone in %1: ")
                                   .arg(QDir::toNativeSeparators(filePath));
    if (!QDir().mkpath(folder)) {
        return {Taking::cannotWrite, cannotSave + QStringLiteral("la cartella non si può creare.")};
    }
    auto taken = std::make_unique<QLockFile>(filePath + QStringLiteral(".lock"));
    if (taken->tryLock()) {
        lock = std::move(taken);
        return {Taking::taken, {}};
    }
    if (taken->error() == QLockFile::LockFailedError && heldByALiveProgram(*taken)) {
        return {
            Taking::heldElsewhere,
            QStringLiteral("Il tabellone è già aperto in un'altra finestra di Verifica "
                           "cartelle: una serata, un tabellone. Continuare in quella finestra.")};
    }
    const QStorageInfo disk(folder);
    const bool full = disk.isValid() && disk.bytesAvailable() < 4096;
    return {Taking::cannotWrite,
            cannotSave +
                (full ? QStringLiteral("il disco è pieno.")
                      : QStringLiteral("la cartella non si può scrivere.")) +
                QStringLiteral(" La serata è qui, ma i numeri segnati non si salvano finché non "
                               "%1; poi il primo segno salva tutto.")
                    .arg(full ? QStringLiteral("si libera spazio sul disco")
                              : QStringLiteral("la cartella torna scrivibile"))};
}
