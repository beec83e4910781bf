#include "verifica/board_file.h"
#include "verifica/verifica_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/stat.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// The file that keeps the drawn numbers through a crash or a power cut.
class TestBoardFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noFileIsAnEmptyBoard();
    void savedBoardReadsBack();
    void crashBetweenTwoWritesLeavesTheLastCompleteBoard();
    void unreadableFileIsSetAsideAndReported_data();
    void unreadableFileIsSetAsideAndReported();
    void pipeInPlaceOfTheFileIsSetAside();
    void unwritableFolderIsReported();
    void saveOnAFullDiskKeepsThePreviousBoard();
    void secondOpenerFindsTheBoardTaken();
    void startOnAFullDiskShowsTheEveningAndSavesLater_data();
    void startOnAFullDiskShowsTheEveningAndSavesLater();
    void damagedBoardThatCannotBeMovedIsNeverOverwritten();

private:
    // A tmpfs of 64 KiB of the test's own; empty where it cannot be mounted (without root).
    QString mountSmall(const char* name);
    // Fills the file system that `filler` is on; the file is left open, to be emptied later.
    static void fill(QFile& filler);
    // What the boxes shown while `action` runs say, each closed as soon as it is up.
    static QStringList boxesDuring(const std::function<void()>& action);

    QString path() const { return folder->filePath(QStringLiteral("dati/tabellone.txt")); }

    std::unique_ptr<QTemporaryDir> folder;
    QString mounted;
};

void TestBoardFile::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY2(folder->isValid(), qPrintable(folder->errorString()));
}

void TestBoardFile::cleanup() {
    if (!mounted.isEmpty()) {
        umount2(qPrintable(mounted), MNT_DETACH);
        mounted.clear();
    }
}

void TestBoardFile::fill(QFile& filler) {
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, 'x')) == 4096) {
    }
}

QStringList TestBoardFile::boxesDuring(const std::function<void()>& action) {
    QStringList said;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, &poll, [&said] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said << box->text();
            box->reject();
        }
    });
    poll.start();
    action();
    return said;
}

QString TestBoardFile::mountSmall(const char* name) {
    const QString small = folder->filePath(QString::fromLatin1(name));
    if (geteuid() != 0 || !QDir().mkpath(small) ||
        mount("tmpfs", qPrintable(small), "tmpfs", 0, "size=64k") != 0) {
        return {};
    }
    mounted = small;
    return small;
}

void TestBoardFile::noFileIsAnEmptyBoard() {
    BoardFile file(path());
    const BoardFile::Loaded loaded = file.load();
    QCOMPARE(loaded.evening.current().board().count(), 0);
    QVERIFY(loaded.problem.isEmpty());
}

void TestBoardFile::savedBoardReadsBack() {
    game::Evening board;
    for (int number : {90, 1, 45}) {
        board.current().mark(number, 1734500000);
    }
    BoardFile(path()).save(board); // the folder is made as well
    BoardFile again(path());
    const BoardFile::Loaded loaded = again.load();
    QVERIFY2(loaded.problem.isEmpty(), qPrintable(loaded.problem));
    QCOMPARE(loaded.evening, board);
    QCOMPARE(loaded.evening.current().board().last(), std::optional<int>(45));
}

// The file is replaced whole or not at all: a save that dies half way (its temporary file
// written in part, never renamed) leaves the board of the save before.
void TestBoardFile::crashBetweenTwoWritesLeavesTheLastCompleteBoard() {
    game::Evening board;
    board.current().mark(12, 1734500000);
    BoardFile file(path());
    file.save(board);
    {
        QSaveFile interrupted(path());
        QVERIFY(interrupted.open(QIODevice::WriteOnly));
        interrupted.write("Verifica cartelle: tabellone 1\n12\n3"); // and the power goes
    }
    const BoardFile::Loaded loaded = file.load();
    QVERIFY2(loaded.problem.isEmpty(), qPrintable(loaded.problem));
    QCOMPARE(loaded.evening, board);
}

void TestBoardFile::unreadableFileIsSetAsideAndReported_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    QTest::newRow("damaged") << QByteArray("Verifica cartelle: tabellone 1\n12\nxyz\n")
                             << "la riga 3 («xyz») non è un numero estratto valido";
    QTest::newRow("another program's file")
        << QByteArray("<html></html>\n") << "il file non è un tabellone di Verifica cartelle";
    QTest::newRow("a value beyond its range, which must not be saved back wrapped")
        << QByteArray("Verifica cartelle: serata 2\npartita\nprogramma ambo\n"
                      "vendute 1 2147483648\n")
        << "la riga 4";
    QTest::newRow("a line longer than any the program writes, refused before it is read")
        << "Verifica cartelle: serata 2\nluogo " + QByteArray(600000, 'x') +
               "\npartita\nprogramma ambo\n"
        << "la riga 2 è più lunga di qualsiasi riga che il programma scriva";
}

void TestBoardFile::unreadableFileIsSetAsideAndReported() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    QFile damaged(path());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(content);
    damaged.close();

    BoardFile file(path());
    const BoardFile::Loaded loaded = file.load();

    QCOMPARE(loaded.evening.current().board().count(), 0);
    QVERIFY2(loaded.problem.contains(reason), qPrintable(loaded.problem));
    const QStringList aside = QDir(QFileInfo(path()).absolutePath())
                                  .entryList({QStringLiteral("tabellone.txt.danneggiato-*")});
    QCOMPARE(aside.size(), 1);
    QVERIFY2(loaded.problem.contains(aside.first()), qPrintable(loaded.problem));
    QFile kept(QFileInfo(path()).absolutePath() + '/' + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content); // kept as it was
    QVERIFY(!QFile::exists(path()));
}

// A pipe where the evening is kept would stall the program as it starts.
void TestBoardFile::pipeInPlaceOfTheFileIsSetAside() {
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    QCOMPARE(mkfifo(QFile::encodeName(path()).constData(), 0600), 0);

    BoardFile file(path());
    const BoardFile::Loaded loaded = file.load();

    QVERIFY2(loaded.problem.contains(QStringLiteral("non è un file")), qPrintable(loaded.problem));
    QVERIFY(!QFile::exists(path()));
}

void TestBoardFile::unwritableFolderIsReported() {
    const QString blocked = folder->filePath(QStringLiteral("file"));
    QFile plain(blocked);
    QVERIFY(plain.open(QIODevice::WriteOnly)); // a file where the folder should be
    plain.close();
    try {
        BoardFile(blocked + QStringLiteral("/tabellone.txt")).save(game::Evening{});
        QFAIL("an error was expected");
    } catch (const std::runtime_error& error) {
        QVERIFY2(QString::fromUtf8(error.what())
                     .startsWith(QStringLiteral("Impossibile salvare il tabellone in ")),
                 error.what());
    }
}

// The board's folder on a small file system that fills up: the save fails, says so, and the
// file still holds the board saved before.
void TestBoardFile::saveOnAFullDiskKeepsThePreviousBoard() {
    const QString small = mountSmall("piccolo");
    if (small.isEmpty()) {
        QSKIP("a small file system needs root, to mount a tmpfs");
    }
    const QString boardPath = small + QStringLiteral("/tabellone.txt");
    game::Evening board;
    for (int number : {5, 50, 89}) {
        board.current().mark(number, 1734500000);
    }
    BoardFile file(boardPath);
    file.save(board);
    QFile filler(small + QStringLiteral("/riempitivo"));
    fill(filler);

    game::Evening more = board;
    more.current().mark(7, 1734500001);
    try {
        file.save(more);
        QFAIL("the save on a full disk reported no error");
    } catch (const std::runtime_error& error) {
        QVERIFY2(QString::fromUtf8(error.what()).startsWith("Impossibile salvare il tabellone in "),
                 error.what());
    }
    QCOMPARE(BoardFile(boardPath).load().evening, board);
}

// One board, one window: a second program on the same board finds it taken while the first
// holds it, and takes it once the first has let it go.
void TestBoardFile::secondOpenerFindsTheBoardTaken() {
    auto first = std::make_unique<BoardFile>(path());
    QCOMPARE(first->take().outcome, BoardFile::Taking::taken);
    BoardFile second(path());
    const BoardFile::Taking refused = second.take();
    QCOMPARE(refused.outcome, BoardFile::Taking::heldElsewhere);
    QVERIFY2(refused.problem.startsWith(QStringLiteral("Il tabellone è già aperto")),
             qPrintable(refused.problem));
    QVERIFY(!second.isTaken());
    // The program started on it says so in a box, and opens no window.
    std::unique_ptr<VerificaWindow> window;
    const QStringList boxes = boxesDuring([&] { window = VerificaWindow::openEvening(path()); });
    QVERIFY(!window);
    QCOMPARE(boxes, QStringList{refused.problem});
    first.reset();
    QCOMPARE(second.take().outcome, BoardFile::Taking::taken);
}

void TestBoardFile::startOnAFullDiskShowsTheEveningAndSavesLater_data() {
    QTest::addColumn<bool>("firstStart"); // nothing saved yet, not even the board's folder
    QTest::addColumn<bool>("crashed");
    QTest::newRow("a first start") << true << false;
    QTest::newRow("after a clean close") << false << false;
    QTest::newRow("after a crash, its lock left") << false << true;
}

// A start on a full disk: the lock cannot be written, nor a dead program's lock taken over,
// which is the full disk and not another window. The evening is shown, never a box, the window
// says why it is not saved, and the marks made meanwhile are all saved by the first save that
// succeeds.
void TestBoardFile::startOnAFullDiskShowsTheEveningAndSavesLater() {
    QFETCH(bool, firstStart);
    QFETCH(bool, crashed);
    const QString small = mountSmall("pieno");
    if (small.isEmpty()) {
        QSKIP("a small file system needs root, to mount a tmpfs");
    }
    const QString boardPath = small + QStringLiteral("/cartelle-verifica/tabellone.txt");
    game::Evening saved;
    if (!firstStart) {
        saved.current().mark(5, 1734500000);
        BoardFile(boardPath).save(saved);
    }
    if (crashed) {
        // A program that takes the board and dies without a word, its lock left behind.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            BoardFile dying(boardPath);
            _exit(dying.take().outcome == BoardFile::Taking::taken ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFile::exists(boardPath + QStringLiteral(".lock")));
    }
    QFile filler(small + QStringLiteral("/riempitivo"));
    fill(filler);

    std::unique_ptr<VerificaWindow> window;
    const QStringList boxes = boxesDuring([&] { window = VerificaWindow::openEvening(boardPath); });
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
    QVERIFY(window);
    window->show();
    const auto* message = window->findChild<QLabel*>(QStringLiteral("messaggio"));
    QVERIFY2(message->text().contains(QStringLiteral("il disco è pieno")),
             qPrintable(message->text()));
    const auto number = [&](int drawn) {
        return window->findChild<QPushButton*>(QStringLiteral("numero%1").arg(drawn));
    };
    QCOMPARE(number(5)->isChecked(), !firstStart); // the evening is there

    QTest::mouseClick(number(6), Qt::LeftButton);
    QVERIFY2(message->text().contains(QStringLiteral("il disco è pieno")),
             qPrintable(message->text()));
    filler.resize(0);
    QTest::mouseClick(number(7), Qt::LeftButton);
    QCOMPARE(message->text(), QStringLiteral("Il tabellone ora si salva di nuovo: la serata è "
                                             "salvata per intero."));
    const std::vector<int> marked = firstStart ? std::vector<int>{6, 7} : std::vector<int>{5, 6, 7};
    QCOMPARE(BoardFile(boardPath).load().evening.current().board().order(), marked);
}

// A damaged board on a disk that cannot take the renaming (read-only at start): it stays as
// it is, and no later save, on a disk writable again, goes over it.
void TestBoardFile::damagedBoardThatCannotBeMovedIsNeverOverwritten() {
    const QString small = mountSmall("sola-lettura");
    if (small.isEmpty()) {
        QSKIP("a file system made read-only needs root, to mount a tmpfs");
    }
    const QString boardPath = small + QStringLiteral("/tabellone.txt");
    const QByteArray damaged("Verifica cartelle: tabellone 1\n12\nxyz\n");
    QFile file(boardPath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(damaged) == damaged.size());
    file.close();
    QCOMPARE(mount("tmpfs", qPrintable(small), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);

    BoardFile board(boardPath);
    const BoardFile::Loaded loaded = board.load();
    QVERIFY2(loaded.problem.contains(QStringLiteral("non si è potuto spostarlo")),
             qPrintable(loaded.problem));
    QCOMPARE(mount("tmpfs", qPrintable(small), "tmpfs", MS_REMOUNT, "size=64k"), 0);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, board.save(loaded.evening));

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), damaged);
}

QTEST_MAIN(TestBoardFile)
#include "tst_board_file.moc"
