#include "cups/lpoptions_file.h"
#include "layout/print_error.h"
#include "tests/support/without_file_override.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What this process asks of the file system to make a save last: every fsync and rename of the
// process passes through the definitions below on its way to the kernel. A test records their
// order (no power cut can be staged to show it), or acts at the moment of a rename, as another
// program or a kill would.
class FileSystemWatch {
public:
    void startRecording() {
        const std::lock_guard guard(lock);
        steps.clear();
        recording = true;
    }
    std::vector<std::string> stopRecording() {
        const std::lock_guard guard(lock);
        recording = false;
        return std::exchange(steps, {});
    }
    void record(std::string step) {
        const std::lock_guard guard(lock);
        if (recording) {
            steps.push_back(std::move(step));
        }
    }
    // `action` runs once, just before the next rename is made.
    void atNextRename(std::function<void()> action) {
        const std::lock_guard guard(lock);
        beforeRename = std::move(action);
    }
    std::function<void()> takeRenameAction() {
        const std::lock_guard guard(lock);
        return std::exchange(beforeRename, nullptr);
    }

private:
    std::mutex lock;
    bool recording = false;
    std::vector<std::string> steps; // "fsync PATH", "rename FROM TO"
    std::function<void()> beforeRename;
};

FileSystemWatch& watch() {
    static FileSystemWatch theWatch;
    return theWatch;
}

std::string pathOf(int fd) {
    char path[PATH_MAX];
    const ssize_t length =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "(unknown)";
}

} // namespace

extern "C" int fsync(int fd) {
    watch().record("fsync " + pathOf(fd));
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    watch().record("fsync " + pathOf(fd));
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (const std::function<void()> action = watch().takeRenameAction()) {
        action();
    }
    watch().record(std::string("rename ") + from + " " + to);
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

const std::vector<std::string> correctionOptions{"cartelle-offset-x=1.5", "cartelle-offset-y=-2"};

// An lpoptions file of 202 destinations, as a busy office's grows: printers, their instances and
// their trays, each its own line.
std::string manyDestinations() {
    std::string text;
    for (int printer = 0; printer < 101; ++printer) {
        text += "Dest Stampante" + std::to_string(printer) + " media-source=tray-2\n";
        text += "Dest Stampante" + std::to_string(printer) + "/copia sides=two-sided\n";
    }
    return text;
}

struct User {
    uid_t uid;
    gid_t gid;
};

// A user other than the one running the tests, for files that are not this user's own.
std::optional<User> anotherUser() {
    const passwd* nobody = getpwnam("nobody");
    return nobody ? std::optional(User{nobody->pw_uid, nobody->pw_gid}) : std::nullopt;
}

int destinationLines(const QByteArray& text) {
    return static_cast<int>(text.count("\nDest ") + text.startsWith("Dest "));
}

} // namespace

// The program's own reading and editing of lpoptions files: one destination's line changed and
// every other byte kept, files that cannot be read safely refused, links and modes respected,
// and saves at the same time, its own or another program's, never losing either.
class TestLpoptionsFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void editingOneDestination_data();
    void editingOneDestination();
    void readingOneDestinationsOptions();
    void fileThatCannotBeReadSafelyIsRefused_data();
    void fileThatCannotBeReadSafelyIsRefused();
    void replacingKeepsTheLinkAndTheMode();
    void replacingThroughALinkToSomethingElseIsRefused();
    void replacingAReadOnlyFileIsRefused_data();
    void replacingAReadOnlyFileIsRefused();
    void aChangeWhileTheSaveIsWrittenIsKept_data();
    void aChangeWhileTheSaveIsWrittenIsKept();
    void aFileCaughtHalfWrittenIsReadWhole();
    void aSecondSaveWaitsForTheFirst();
    void twoSavesAtOnceBothSurvive();
    void aSaveWhileAnotherProgramRewritesTheFileInPlace();
    void aSaveIsOnTheDiskBeforeItEnds();
    void aLeftoverOfAKilledSaveIsRemovedByTheNext();
    void aUsersFileSavedByRootStaysTheirs();

private:
    QString path(const char* name) const { return folder->filePath(QString::fromLatin1(name)); }
    std::string pathText(const char* name) const { return path(name).toStdString(); }
    QByteArray contents(const char* name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    void write(const char* name, const QByteArray& text) const {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    std::unique_ptr<QTemporaryDir> folder;
};

void TestLpoptionsFile::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestLpoptionsFile::editingOneDestination_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("no file yet") << QByteArray() << QByteArray("Ufficio")
                                 << QByteArray("Dest Ufficio cartelle-offset-x=1.5 "
                                               "cartelle-offset-y=-2\n");
    QTest::newRow("appended after a last line without its line feed")
        << QByteArray("Dest Sala sides=one-sided") << QByteArray("Ufficio")
        << QByteArray("Dest Sala sides=one-sided\n"
                      "Dest Ufficio cartelle-offset-x=1.5 cartelle-offset-y=-2\n");
    QTest::newRow("old values replaced, in any capitals, others kept in place")
        << QByteArray("Default Ufficio  CARTELLE-OFFSET-X=3 media-source=tray-2\t"
                      "cartelle-offset-y=1 sides=two-sided\n")
        << QByteArray("Ufficio")
        << QByteArray("Default Ufficio cartelle-offset-x=1.5 cartelle-offset-y=-2 "
                      "media-source=tray-2 sides=two-sided\n");
    QTest::newRow("names compared without regard to case, as libcups does")
        << QByteArray("dest UFFICIO/Cartoncino cartelle-offset-x=3\n")
        << QByteArray("Ufficio/cartoncino")
        << QByteArray("dest UFFICIO/Cartoncino cartelle-offset-x=1.5 cartelle-offset-y=-2\n");
    QTest::newRow("quoted values that look like options left alone")
        << QByteArray("Dest Ufficio job-name=\"a cartelle-offset-x=9 b\" "
                      "note='x cartelle-offset-y=9' c={cartelle-offset-x=9 d} "
                      "title=\"say \\\" cartelle-offset-x=9 \\\" b\"\n")
        << QByteArray("Ufficio")
        << QByteArray("Dest Ufficio cartelle-offset-x=1.5 cartelle-offset-y=-2 "
                      "job-name=\"a cartelle-offset-x=9 b\" note='x cartelle-offset-y=9' "
                      "c={cartelle-offset-x=9 d} title=\"say \\\" cartelle-offset-x=9 \\\" b\"\n");
    QTest::newRow("a later line of the same destination loses the old values")
        << QByteArray("Dest Ufficio a=1\nDest Sala b=2\nDest Ufficio cartelle-offset-x=3 c=3\n")
        << QByteArray("Ufficio")
        << QByteArray("Dest Ufficio cartelle-offset-x=1.5 cartelle-offset-y=-2 a=1\n"
                      "Dest Sala b=2\nDest Ufficio c=3\n");
    QTest::newRow("comments, other lines and an instance of the same printer kept")
        << QByteArray("# mine\n  \nDest Ufficio/copia cartelle-offset-x=3\n"
                      "Dest Ufficio a=1 # cartelle-offset-x=3\n")
        << QByteArray("Ufficio")
        << QByteArray("# mine\n  \nDest Ufficio/copia cartelle-offset-x=3\n"
                      "Dest Ufficio cartelle-offset-x=1.5 cartelle-offset-y=-2 a=1 "
                      "# cartelle-offset-x=3\n");
    QTest::newRow("a new instance starts with its printer's options, not its correction")
        << QByteArray("Dest Ufficio media-source=tray-2 cartelle-offset-x=3\n")
        << QByteArray("Ufficio/cartoncino")
        << QByteArray("Dest Ufficio media-source=tray-2 cartelle-offset-x=3\n"
                      "Dest Ufficio/cartoncino cartelle-offset-x=1.5 cartelle-offset-y=-2 "
                      "media-source=tray-2\n");
}

void TestLpoptionsFile::editingOneDestination() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, after);

    QCOMPARE(QByteArray::fromStdString(print::withDestinationOptions(
                 before.toStdString(), name.toStdString(), correctionOptions)),
             after);
}

// The first line of a destination holds its options, however long it is: libcups' reader stops
// at 8 kB and would never see the last ones.
void TestLpoptionsFile::readingOneDestinationsOptions() {
    const std::string longValue(20000, 'x');
    const std::string text = "Dest Sala a=1\n"
                             "DEST ufficio note=" +
                             longValue +
                             " cartelle-offset-x=2 tag=a\\#b # said\n"
                             "Dest Ufficio cartelle-offset-x=5\n";
    QCOMPARE(print::destinationOptions(text, "Ufficio"),
             " note=" + longValue + " cartelle-offset-x=2 tag=a#b ");
    QCOMPARE(print::destinationOptions(text, "Ufficio/cartoncino"), std::string());
}

void TestLpoptionsFile::fileThatCannotBeReadSafelyIsRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");

    QTest::newRow("a pipe") << "fifo"
                            << "non sono un file ma una pipe";
    QTest::newRow("a link to /dev/zero") << "zero"
                                         << "non sono un file ma un dispositivo";
    QTest::newRow("a folder") << "folder"
                              << "non sono un file ma una cartella";
    QTest::newRow("too large") << "large"
                               << "occupano 2097152 byte";
    QTest::newRow("unreadable") << "unreadable"
                                << "non si possono leggere: Permission denied";
}

// Each is refused at once with a message that names the file; none stalls the reader.
void TestLpoptionsFile::fileThatCannotBeReadSafelyIsRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, said);

    const std::string file = pathText("lpoptions");
    if (kind == "fifo") {
        QCOMPARE(mkfifo(file.c_str(), 0644), 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path("lpoptions")));
    } else if (kind == "folder") {
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("lpoptions")));
    } else if (kind == "large") {
        write("lpoptions", "Dest Ufficio cartelle-offset-x=1\n");
        QCOMPARE(truncate(file.c_str(), 2 * 1024 * 1024), 0);
    } else {
        write("lpoptions", "Dest Ufficio cartelle-offset-x=1\n");
        QCOMPARE(chmod(file.c_str(), 0), 0);
    }
    const WithoutFileOverride asAUser;
    try {
        print::readOptionsFile(file);
        QFAIL("read");
    } catch (const print::PrintError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(path("lpoptions")) && message.contains(said), error.what());
    }
    QCOMPARE(print::readOptionsFile(pathText("absent")), std::optional<std::string>());
}

// A link to a regular file is followed and kept; the file keeps the mode the user gave it.
void TestLpoptionsFile::replacingKeepsTheLinkAndTheMode() {
    write("private", "Dest Sala a=1\n");
    QCOMPARE(chmod(pathText("private").c_str(), 0600), 0);
    QVERIFY(QFile::link(path("private"), path("lpoptions")));

    print::replaceOptionsFile(pathText("lpoptions"), [](std::string_view text) {
        return print::withDestinationOptions(text, "Ufficio", correctionOptions);
    });

    QVERIFY(QFileInfo(path("lpoptions")).isSymLink());
    QCOMPARE(
        contents("private"),
        QByteArray("Dest Sala a=1\nDest Ufficio cartelle-offset-x=1.5 cartelle-offset-y=-2\n"));
    struct stat about = {};
    QCOMPARE(stat(pathText("private").c_str(), &about), 0);
    QCOMPARE(about.st_mode & 07777, 0600u);
    QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"lpoptions", "private"}));

    // A new file, in a folder that is not there yet, is readable by all, as libcups makes it.
    const std::string fresh = path("cups/lpoptions").toStdString();
    print::replaceOptionsFile(fresh, [](std::string_view) { return std::string("Dest A b=1\n"); });
    QCOMPARE(stat(fresh.c_str(), &about), 0);
    QCOMPARE(about.st_mode & 07777, 0644u);
}

// A link to a pipe (or to /dev/null) is refused, and what it leads to is left alone; so is a
// link that leads nowhere.
void TestLpoptionsFile::replacingThroughALinkToSomethingElseIsRefused() {
    QCOMPARE(mkfifo(pathText("pipe").c_str(), 0640), 0);
    QVERIFY(QFile::link(path("pipe"), path("lpoptions")));
    QVERIFY(QFile::link(path("nothing"), path("dangling")));
    for (const char* name : {"lpoptions", "dangling"}) {
        try {
            print::replaceOptionsFile(pathText(name),
                                      [](std::string_view) { return std::string("Dest A\n"); });
            QFAIL("replaced");
        } catch (const print::PrintError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains("collegamento simbolico"),
                     error.what());
        }
    }
    struct stat about = {};
    QCOMPARE(stat(pathText("pipe").c_str(), &about), 0);
    QVERIFY(S_ISFIFO(about.st_mode));
    QCOMPARE(about.st_mode & 07777, 0640u);
    QVERIFY(!QFile::exists(path("nothing")));
}

void TestLpoptionsFile::replacingAReadOnlyFileIsRefused_data() {
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("ownedByAnother");
    QTest::addColumn<bool>("asRoot");
    QTest::addColumn<QString>("said");

    QTest::newRow("read-only, as a user")
        << 0444u << false << false << "di sola lettura (permessi 0444)";
    QTest::newRow("read-only, as root")
        << 0444u << false << true << "di sola lettura (permessi 0444)";
    QTest::newRow("readable by its owner only, as root")
        << 0400u << false << true << "di sola lettura (permessi 0400)";
    QTest::newRow("another user's, as a user") << 0644u << true << false << "Permission denied";
}

// A file the user made read-only is not replaced, though its folder could take a new one, and
// root is no exception; nor is another user's file that this user may not write.
void TestLpoptionsFile::replacingAReadOnlyFileIsRefused() {
    QFETCH(uint, mode);
    QFETCH(bool, ownedByAnother);
    QFETCH(bool, asRoot);
    QFETCH(QString, said);

    if ((asRoot || ownedByAnother) && geteuid() != 0) {
        QSKIP("root is needed to save as root, or to give the file to another user");
    }
    write("lpoptions", "Dest Sala a=1\n");
    QCOMPARE(chmod(pathText("lpoptions").c_str(), mode), 0);
    if (ownedByAnother) {
        const std::optional<User> other = anotherUser();
        QVERIFY2(other, "no user «nobody» on this machine");
        QCOMPARE(chown(pathText("lpoptions").c_str(), other->uid, other->gid), 0);
    }
    std::optional<WithoutFileOverride> asAUser;
    if (!asRoot) {
        asAUser.emplace();
    }
    try {
        print::replaceOptionsFile(pathText("lpoptions"),
                                  [](std::string_view) { return std::string("Dest A\n"); });
        QFAIL("replaced");
    } catch (const print::PrintError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(path("lpoptions") + " non si possono salvare") &&
                     message.contains(said),
                 error.what());
    }
    QCOMPARE(contents("lpoptions"), QByteArray("Dest Sala a=1\n"));
    QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"lpoptions"});
}

namespace {

// Writes `text` into the file in place, as libcups does: emptied, then written.
void writeInPlace(const std::string& path, std::string_view text) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
}

} // namespace

void TestLpoptionsFile::aChangeWhileTheSaveIsWrittenIsKept_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("atTheRename");
    QTest::newRow("in place, as lpoptions writes") << true << false;
    QTest::newRow("by a new file renamed over it, as an editor writes") << false << false;
    QTest::newRow("in place, as the save's rename is made") << true << true;
}

// Another program writes the file after the save has read it, or into the old file while the
// new one is renamed over it: the save starts again from what that program wrote, both are
// kept, and no temporary file is left.
void TestLpoptionsFile::aChangeWhileTheSaveIsWrittenIsKept() {
    QFETCH(bool, inPlace);
    QFETCH(bool, atTheRename);
    write("lpoptions", "Dest Sala a=1\n");
    const std::string file = pathText("lpoptions");
    bool renamed = true;
    const auto otherProgram = [&] {
        if (inPlace) {
            writeInPlace(file, "Dest Sala a=1\nDest Casa b=2\n");
        } else {
            write("edited", "Dest Sala a=1\nDest Casa b=2\n");
            renamed = rename(pathText("edited").c_str(), file.c_str()) == 0;
        }
    };
    if (atTheRename) {
        watch().atNextRename(otherProgram);
    }
    const auto disarm = qScopeGuard([] { watch().atNextRename(nullptr); });
    int edits = 0;
    print::replaceOptionsFile(file, [&](std::string_view text) {
        if (edits++ == 0 && !atTheRename) {
            otherProgram();
        }
        return print::withDestinationOptions(text, "Ufficio", correctionOptions);
    });
    QVERIFY(renamed);
    QCOMPARE(edits, 2);
    QCOMPARE(contents("lpoptions"), QByteArray("Dest Sala a=1\nDest Casa b=2\nDest Ufficio "
                                               "cartelle-offset-x=1.5 cartelle-offset-y=-2\n"));
    QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"lpoptions"});
}

// The other program is caught halfway through its writing: the save waits for the whole text
// rather than keep the half and lose the rest.
void TestLpoptionsFile::aFileCaughtHalfWrittenIsReadWhole() {
    write("lpoptions", "Dest Sala a=1\n");
    const std::string file = pathText("lpoptions");
    std::thread rest;
    print::replaceOptionsFile(file, [&](std::string_view text) {
        if (!rest.joinable()) {
            writeInPlace(file, "Dest Sala a=1\nDest Ca");
            rest = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2)); // its next piece
                const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
                QCOMPARE(::write(fd, "sa b=2\n", 7), 7);
                close(fd);
            });
        }
        return print::withDestinationOptions(text, "Ufficio", correctionOptions);
    });
    rest.join();
    QCOMPARE(contents("lpoptions"), QByteArray("Dest Sala a=1\nDest Casa b=2\nDest Ufficio "
                                               "cartelle-offset-x=1.5 cartelle-offset-y=-2\n"));
}

// A second save while the first is being written (another window of the program) waits for it;
// one that cannot wait long enough is refused, and nothing of either is lost.
void TestLpoptionsFile::aSecondSaveWaitsForTheFirst() {
    write("lpoptions", "Dest Sala a=1\n");
    const std::string file = pathText("lpoptions");
    QString second;
    print::replaceOptionsFile(file, [&](std::string_view text) {
        if (second.isEmpty()) {
            try {
                print::replaceOptionsFile(file, [](std::string_view) { return std::string(); });
                second = QStringLiteral("saved");
            } catch (const print::PrintError& error) {
                second = QString::fromUtf8(error.what());
            }
        }
        return print::withDestinationOptions(text, "Ufficio", correctionOptions);
    });
    QVERIFY2(second.contains(QStringLiteral("è in corso")), qPrintable(second));
    QCOMPARE(contents("lpoptions"), QByteArray("Dest Sala a=1\nDest Ufficio "
                                               "cartelle-offset-x=1.5 cartelle-offset-y=-2\n"));
}

// Two windows saving the corrections of two printers, each twenty times as fast as it can, on a
// file of 202 destinations: every save is in the file, and no other line is lost.
void TestLpoptionsFile::twoSavesAtOnceBothSurvive() {
    write("lpoptions", QByteArray::fromStdString(manyDestinations()));
    const std::string file = pathText("lpoptions");
    std::atomic<int> failures = 0;
    const auto saveTwenty = [&](std::string printer) {
        for (int save = 1; save <= 20; ++save) {
            try {
                print::replaceOptionsFile(file, [&](std::string_view text) {
                    return print::withDestinationOptions(
                        text, printer, {"cartelle-offset-x=" + std::to_string(save)});
                });
            } catch (const print::PrintError&) {
                ++failures;
            }
        }
    };
    std::thread first(saveTwenty, "Stampante1");
    std::thread second(saveTwenty, "Stampante2");
    first.join();
    second.join();

    const std::string saved = contents("lpoptions").toStdString();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(destinationLines(contents("lpoptions")), 202);
    QCOMPARE(print::destinationOptions(saved, "Stampante1"),
             std::string(" cartelle-offset-x=20 media-source=tray-2"));
    QCOMPARE(print::destinationOptions(saved, "Stampante2"),
             std::string(" cartelle-offset-x=20 media-source=tray-2"));
}

// Another program that rewrites the file in place, as libcups does (emptied, then written in
// pieces), every few milliseconds while a window saves: no save ever starts from a file cut short,
// so no line is ever lost. (The other program, which takes no lock, may still write back a text it
// read before a save, as libcups does to any program.)
void TestLpoptionsFile::aSaveWhileAnotherProgramRewritesTheFileInPlace() {
    const QByteArray original = QByteArray::fromStdString(manyDestinations());
    write("lpoptions", original);
    const std::string file = pathText("lpoptions");
    std::atomic<bool> stop = false;
    std::atomic<int> rewrites = 0;
    std::thread rewriter([&] {
        while (!stop) {
            std::string text = print::readOptionsFile(file).value_or("");
            const int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
            for (std::size_t at = 0; at < text.size(); at += 4096) {
                const std::string_view piece = std::string_view(text).substr(at, 4096);
                if (::write(fd, piece.data(), piece.size()) < 0) {
                    break;
                }
                std::this_thread::yield();
            }
            close(fd);
            ++rewrites;
            // About as often as lpoptions can be run, each run asking the scheduler.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int refused = 0;
    for (int save = 1; save <= 50; ++save) {
        try {
            print::replaceOptionsFile(file, [&](std::string_view text) {
                return print::withDestinationOptions(text, "Ufficio",
                                                     {"cartelle-offset-x=" + std::to_string(save)});
            });
        } catch (const print::PrintError&) {
            ++refused; // said, and so not lost
        }
    }
    stop = true;
    rewriter.join();

    const QByteArray saved = contents("lpoptions");
    qInfo("%d rewrites by the other program, %d of 50 saves refused", rewrites.load(), refused);
    QVERIFY(rewrites > 0);
    QVERIFY2(saved.startsWith(original), saved.right(80).constData());
    const QByteArray added = saved.mid(original.size());
    QVERIFY2(added.isEmpty() || (added.startsWith("Dest Ufficio cartelle-offset-x=") &&
                                 added.count('\n') == 1 && added.endsWith('\n')),
             added.constData());
}

// A save is on the disk before it is said: the new text is flushed before the rename puts it
// in place, and the folder after the rename, so that a power cut leaves neither an empty file
// nor the old one. The new file is made beside the old one: /tmp is often another file system,
// and a rename does not cross file systems.
void TestLpoptionsFile::aSaveIsOnTheDiskBeforeItEnds() {
    write("lpoptions", "Dest Sala a=1\n");
    const QString here = QDir(folder->path()).canonicalPath();
    watch().startRecording();
    const auto stop = qScopeGuard([] { watch().stopRecording(); });
    print::replaceOptionsFile(pathText("lpoptions"), [](std::string_view text) {
        return print::withDestinationOptions(text, "Ufficio", correctionOptions);
    });
    QStringList steps;
    for (const std::string& step : watch().stopRecording()) {
        steps << QString::fromStdString(step);
    }

    static const QRegularExpression renamed(QStringLiteral("^rename (.*) (.*)$"));
    const QRegularExpressionMatch rename = renamed.match(steps.filter(renamed).value(0));
    QVERIFY2(rename.hasMatch(), qPrintable(steps.join('\n')));
    const QString temporary = rename.captured(1);
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(here) + "/\\.lpoptions-\\w{6}$")
                 .match(temporary)
                 .hasMatch(),
             qPrintable(temporary));
    QCOMPARE(steps,
             (QStringList{"fsync " + temporary, "rename " + temporary + " " + here + "/lpoptions",
                          "fsync " + here}));
}

// A save killed between its temporary file and the rename leaves that file, a whole copy of the
// new text, in the folder; the next save takes it away, and leaves alone every other file of
// the folder, of a name like it or not.
void TestLpoptionsFile::aLeftoverOfAKilledSaveIsRemovedByTheNext() {
    write("lpoptions", "Dest Sala a=1\n");
    const std::string file = pathText("lpoptions");
    const pid_t saver = fork();
    QVERIFY(saver >= 0);
    if (saver == 0) {
        watch().atNextRename([] { raise(SIGKILL); });
        try {
            print::replaceOptionsFile(file, [](std::string_view text) {
                return print::withDestinationOptions(text, "Ufficio", correctionOptions);
            });
        } catch (const print::PrintError& error) {
            std::fprintf(stderr, "the save to be killed: %s\n", error.what());
        }
        _exit(1); // the save was not killed at its rename
    }
    int status = 0;
    QCOMPARE(waitpid(saver, &status, 0), saver);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
             qPrintable(QString::number(status)));
    const QDir here(folder->path());
    const QStringList leftovers =
        here.entryList({QStringLiteral(".lpoptions-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers.size(), 1);
    QCOMPARE(
        contents(leftovers.first().toLatin1().constData()),
        QByteArray("Dest Sala a=1\nDest Ufficio cartelle-offset-x=1.5 cartelle-offset-y=-2\n"));
    QCOMPARE(contents("lpoptions"), QByteArray("Dest Sala a=1\n"));

    const QStringList others{".lpoptions-12345", ".lpoptions-1234567", ".lpoptions-12_456",
                             "lpoptions-123456", ".lpoptions.bak"};
    for (const QString& name : others) {
        write(name.toLatin1().constData(), "Dest Sala a=1\n");
    }
    QVERIFY(here.mkdir(QStringLiteral(".lpoptions-folder")));
    QVERIFY(QFile::link(path(".lpoptions.bak"), path(".lpoptions-linked")));
    print::replaceOptionsFile(file, [](std::string_view text) {
        return print::withDestinationOptions(text, "Casa", correctionOptions);
    });

    QStringList expected = others;
    expected << ".lpoptions-folder"
             << ".lpoptions-linked"
             << "lpoptions";
    expected.sort();
    QCOMPARE(here.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             expected);
    QCOMPARE(contents("lpoptions"),
             QByteArray("Dest Sala a=1\nDest Casa cartelle-offset-x=1.5 cartelle-offset-y=-2\n"));
}

// A user's file saved by root (through sudo) stays the user's, with its mode, so that the user's
// own next save, in a process of that user, is not refused.
void TestLpoptionsFile::aUsersFileSavedByRootStaysTheirs() {
    if (geteuid() != 0) {
        QSKIP("root is needed to save another user's file");
    }
    const std::optional<User> user = anotherUser();
    QVERIFY2(user, "no user «nobody» on this machine");
    write("lpoptions", "Dest Sala a=1\n");
    const std::string file = pathText("lpoptions");
    QCOMPARE(chmod(file.c_str(), 0600), 0);
    QCOMPARE(chown(file.c_str(), user->uid, user->gid), 0);
    QCOMPARE(chown(folder->path().toLocal8Bit().constData(), user->uid, user->gid), 0);

    print::replaceOptionsFile(file, [](std::string_view text) {
        return print::withDestinationOptions(text, "Ufficio", correctionOptions);
    });
    struct stat about = {};
    QCOMPARE(stat(file.c_str(), &about), 0);
    QCOMPARE(about.st_uid, user->uid);
    QCOMPARE(about.st_gid, user->gid);
    QCOMPARE(about.st_mode & 07777, 0600u);

    // The user's save, from the folder itself: the folders above it may be closed to that user.
    const pid_t saver = fork();
    QVERIFY(saver >= 0);
    if (saver == 0) {
        if (chdir(folder->path().toLocal8Bit().constData()) != 0 || setgroups(0, nullptr) != 0 ||
            setgid(user->gid) != 0 || setuid(user->uid) != 0) {
            _exit(2);
        }
        try {
            print::replaceOptionsFile("lpoptions", [](std::string_view text) {
                return print::withDestinationOptions(text, "Casa", correctionOptions);
            });
        } catch (const print::PrintError& error) {
            std::fprintf(stderr, "the user's save: %s\n", error.what());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(saver, &status, 0), saver);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
    QCOMPARE(contents("lpoptions"), QByteArray("Dest Sala a=1\n"
                                               "Dest Ufficio cartelle-offset-x=1.5 "
                                               "cartelle-offset-y=-2\n"
                                               "Dest Casa cartelle-offset-x=1.5 "
                                               "cartelle-offset-y=-2\n"));
}

QTEST_GUILESS_MAIN(TestLpoptionsFile)
#include "tst_lpoptions_file.moc"
