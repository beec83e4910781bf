/*
 * Checks how a printer's correction, two offsets in mm and two stretches in ‰ held as tenths,
 * passes between the lpoptions files and the code that prints. Tests write option files through
 * the PrivateScheduler they share, pick a destination by LPDEST or by name, then print, look up
 * the default or save. Where printing must be refused, they expect an exception with a known text
 * and an unchanged count of received documents. Files and environment outlast a test, so scope
 * guards empty the options and unset LPDEST on the way out, also when a check fails.
 */
#include "cups/printer_destination.h"
#include "layout/correction.h"
#include "print/card_printer.h"
#include "print/cups_sink.h"
#include "print/system_printer.h"
#include "print/test_page.h"
#include "tests/support/private_scheduler.h"
#include "tests/support/without_file_override.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <optional>

#include <sys/stat.h>

using namespace std::chrono_literals;

// A printer's correction: how its values are read from lpoptions, what a run does with values
// that are not valid, and how it is saved among the other settings of the file.
class TestCorrection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void valueText_data();
    void valueText();
    void badValueRefusesRunAndTestPageBeforeAnythingIsPrinted_data();
    void badValueRefusesRunAndTestPageBeforeAnythingIsPrinted();
    void optionsFileThatCannotBeReadRefusesEverything_data();
    void optionsFileThatCannotBeReadRefusesEverything();
    void userValuesAreReadOverTheMachinesAsLibcupsReadsThem();
    void savingKeepsEveryOtherDestinationAndOption();
    void savingAnInstanceThatIsNotInTheFileYet();
    void savingForAMissingPrinterIsRefused();
    void correctionReadOverTheSavedOneIsSaid();

private:
    // The options of the line of the saved lpoptions that begins with `start` ("Dest Sala"),
    // sorted; "(missing)" when there is none.
    QStringList savedLine(const QString& start) const;
    // The whole text of the file the last save went to.
    QString savedText() const;
    // The file the last save went to, as the save says.
    QString savedIn;

    // One scheduler serves the whole class, so its queues and received documents carry over from
    // test to test. That is why tests compare the count of documents with one taken earlier in the
    // same test, not with zero.
    PrivateScheduler scheduler;
};

// Qt Test runs this before the other slots. Setting savedIn here gives savedLine a file to look in
// before a save has returned one, as when savingForAMissingPrinterIsRefused is run alone.
void TestCorrection::initTestCase() {
    const QString started = scheduler.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(scheduler.addQueue(QStringLiteral("Ufficio"), true).isEmpty());
    QVERIFY(scheduler.addQueue(QStringLiteral("Sala"), false).isEmpty());
    savedIn = QString::fromStdString(print::savedOptionsFile());
}

QStringList TestCorrection::savedLine(const QString& start) const {
    QFile file(savedIn);
    if (!file.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("(no file)")};
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // The blank after the name keeps "Dest Ufficio" from matching "Dest Ufficio/cartoncino".
        // It also means that a line with a name and no options is not found.
        if (line.startsWith(start + ' ')) {
            // Drops the keyword and the name, so "Dest Sala b=2 a=1" gives a=1, b=2. Splitting at
            // blanks would cut a quoted value that contains one; savedText serves for such lines.
            QStringList options = line.split(' ').mid(2);
            options.sort();
            return options;
        }
    }
    return {QStringLiteral("(missing)")};
}

// Keeps the order, blanks and comments of the file, which savedLine loses by splitting and
// sorting.
QString TestCorrection::savedText() const {
    QFile file(savedIn);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("(no file)");
}

void TestCorrection::valueText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<std::int32_t>>("tenths");

    // A row's value must have exactly the type of its column, so std::nullopt itself would not do.
    const std::optional<std::int32_t> none;
    // The results are in tenths: 2 becomes 20, and -0.3 becomes -3.
    QTest::newRow("whole") << "2" << std::optional<std::int32_t>(20);
    QTest::newRow("one decimal") << "1.5" << std::optional<std::int32_t>(15);
    QTest::newRow("decimal comma") << "1,5" << std::optional<std::int32_t>(15);
    QTest::newRow("negative") << "-0.3" << std::optional<std::int32_t>(-3);
    QTest::newRow("plus sign") << "+10.0" << std::optional<std::int32_t>(100);
    QTest::newRow("zero") << "0" << std::optional<std::int32_t>(0);
    QTest::newRow("empty") << "" << none;
    QTest::newRow("sign alone") << "-" << none;
    QTest::newRow("letters") << "abc" << none;
    // A second decimal is refused, not rounded: 1.25 gives neither 12 nor 13.
    QTest::newRow("two decimals") << "1.25" << none;
    QTest::newRow("point without decimal") << "1." << none;
    QTest::newRow("decimal without digits before") << ".5" << none;
    QTest::newRow("trailing blank") << "1.5 " << none;
    QTest::newRow("exponent") << "1e1" << none;
    QTest::newRow("far too many digits") << "99999999999" << none;
}

void TestCorrection::valueText() {
    QFETCH(QString, text);
    QFETCH(std::optional<std::int32_t>, tenths);

    QCOMPARE(print::tenthsFromText(text.toStdString()), tenths);
    if (tenths) {
        // What the program writes reads back as the same value.
        QCOMPARE(print::tenthsFromText(print::tenthsText(*tenths)), tenths);
    }
}

void TestCorrection::badValueRefusesRunAndTestPageBeforeAnythingIsPrinted_data() {
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("range");

    QTest::newRow("not a number") << "Ufficio"
                                  << "cartelle-offset-x"
                                  << "abc"
                                  << "da -10 a 10 mm";
    // The hint names the instance, whose own options are the ones to mend.
    QTest::newRow("an instance's") << "Ufficio/cartoncino"
                                   << "cartelle-offset-x"
                                   << "abc"
                                   << "da -10 a 10 mm";
    // One tenth past the limit, so that the edge itself is tested; 20.1 does the same for the
    // stretch.
    QTest::newRow("beyond the offset limit") << "Ufficio"
                                             << "cartelle-offset-y"
                                             << "-10.1"
                                             << "da -10 a 10 mm";
    // 1.25 lies well within -20 to 20, so it is the second decimal that gets it refused.
    QTest::newRow("finer than a tenth") << "Ufficio"
                                        << "cartelle-stretch-x"
                                        << "1.25"
                                        << "da -20 a 20 ‰";
    QTest::newRow("beyond the stretch limit") << "Ufficio"
                                              << "cartelle-stretch-y"
                                              << "20.1"
                                              << "da -20 a 20 ‰";
}

// In the rows for cartelle-offset-x the line holds that option twice, the valid 1 and then the
// row's value, and the refusal must still name the latter. The run and the test page have to give
// the same message.
void TestCorrection::badValueRefusesRunAndTestPageBeforeAnythingIsPrinted() {
    QFETCH(QString, destination);
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, range);
    // A valid value beside the bad one changes nothing.
    QVERIFY(scheduler
                .writeSavedOptions("Dest " + destination + " cartelle-offset-x=1 " + option + '=' +
                                   value + '\n')
                .isEmpty());
    // CUPS takes the default destination from LPDEST before it looks at a Default line, and the
    // variable may name an instance. The row's destination is thus the one printed to.
    qputenv("LPDEST", destination.toUtf8());
    const auto forget = qScopeGuard([this] {
        scheduler.writeSavedOptions(QString());
        qunsetenv("LPDEST");
    });
    // All four texts go in at once. For the row beyond the offset limit, %1=%2 becomes
    // cartelle-offset-y=-10.1, %3 becomes the range, and %4 becomes Ufficio in both places.
    const QString expected =
        QStringLiteral("La correzione della stampante «%4» non è valida: %1=%2 (serve un "
                       "numero %3, con al più un decimale). Correggerla con Allineamento "
                       "cartelle.\nPer chi gestisce il computer: «lpoptions -p %4 -o %1=0».")
            .arg(option, value, range, destination);
    const qsizetype before = scheduler.receivedDocuments().size();

    // Made outside the try block, as is the sink below: making them must not fail on the bad
    // value. The refusal has to come from the run and from the test page themselves.
    const auto surface = print::makeSystemPrinter();
    print::CardPrinter printer(*surface);
    try {
        printer.printRange("1", "8");
        QFAIL("the run printed");
    } catch (const std::exception& error) {
        QCOMPARE(QString::fromUtf8(error.what()), expected);
    }
    print::CupsSink sink;
    try {
        print::printTestPage(sink);
        QFAIL("the test page printed");
    } catch (const std::exception& error) {
        QCOMPARE(QString::fromUtf8(error.what()), expected);
    }
    QCOMPARE(scheduler.receivedDocuments().size(), before);
}

void TestCorrection::optionsFileThatCannotBeReadRefusesEverything_data() {
    QTest::addColumn<bool>("users");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");

    QTest::newRow("the user's, unreadable") << true << "unreadable"
                                            << "non si possono leggere: Permission denied";
    QTest::newRow("the user's, a pipe") << true << "fifo"
                                        << "non sono un file ma una pipe";
    QTest::newRow("the machine's, a link to /dev/zero") << false << "zero"
                                                        << "non sono un file ma un dispositivo";
}

// A correction that may be in a file that cannot be read is not taken for no correction: the
// run, the test page and a save refuse at once, naming the file, and nothing is printed.
void TestCorrection::optionsFileThatCannotBeReadRefusesEverything() {
    QFETCH(bool, users);
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const std::string path = users ? print::userOptionsFile() : print::machineOptionsFile();
    QVERIFY(scheduler.writeSavedOptions("Dest Ufficio cartelle-offset-x=1\n").isEmpty());
    // The name must be free, as mkfifo and link fail on one that is in use. The removal is
    // checked, so a file has to be at this path by now whether it is the user's or the machine's.
    QVERIFY(QFile::remove(QString::fromStdString(path)));
    // The removal comes before the writing because the path may still be a pipe, where opening for
    // writing can wait for a reader, or a link that leads to /dev/zero.
    const auto forget = qScopeGuard([&] {
        QFile::remove(QString::fromStdString(path));
        scheduler.writeSavedOptions(QString());
    });
    if (kind == "unreadable") {
        QVERIFY(scheduler.writeUserOptions("Dest Ufficio cartelle-offset-x=1\n").isEmpty());
        // Done after the content is written, since mode 0 would also keep an ordinary user from
        // writing it.
        QCOMPARE(chmod(path.c_str(), 0), 0);
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(path.c_str(), 0644), 0);
    } else {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QString::fromStdString(path)));
    }
    // Mode 0 does not stop a process that may override file modes, as root's usually can. Declared
    // after forget, this object is destroyed before it, so the cleanup runs outside its scope.
    const WithoutFileOverride asAUser;
    const qsizetype before = scheduler.receivedDocuments().size();
    // QFAIL and QVERIFY2 return from the lambda, not from the test, so when one action goes wrong
    // the others are still tried. A message passes if it holds both the path of the file and the
    // reason.
    const auto refuses = [&](const char* what, const std::function<void()>& action) {
        try {
            action();
            QFAIL(what);
        } catch (const std::exception& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(QString::fromStdString(path)) && message.contains(said),
                     error.what());
        }
    };
    refuses("the run printed", [&] {
        // Here the surface is made inside the action, so a refusal while making it counts as well.
        const auto surface = print::makeSystemPrinter();
        print::CardPrinter(*surface).printRange("1", "8");
    });
    refuses("the test page printed", [] {
        print::CupsSink sink;
        print::printTestPage(sink);
    });
    // The save has to refuse whichever of the two files is the bad one, even when it would write
    // to the other.
    refuses("saved", [] { print::saveCorrection("Ufficio", {}, 5s); });
    QCOMPARE(scheduler.receivedDocuments().size(), before);
}

// The program reads the files itself, and as libcups does: the machine's, then the user's over
// it, value by value; a line of another destination, or of the printer for its instance, counts
// for nothing.
void TestCorrection::userValuesAreReadOverTheMachinesAsLibcupsReadsThem() {
    QVERIFY(scheduler
                .writeSystemOptions("Dest Ufficio cartelle-offset-x=5 cartelle-offset-y=1\n"
                                    "Dest Ufficio/cartoncino cartelle-stretch-y=3\n")
                .isEmpty());
    QVERIFY(scheduler
                .writeUserOptions("Dest Sala cartelle-stretch-x=9\n"
                                  "Dest Ufficio cartelle-offset-x=2\n")
                .isEmpty());
    const auto forget = qScopeGuard([this] { scheduler.writeSavedOptions(QString()); });
    qputenv("LPDEST", "Ufficio");
    const auto unset = qScopeGuard([] { qunsetenv("LPDEST"); });

    const print::PrinterDestination found = print::PrinterDestination::findDefault(5s);

    // Offset x is the user's 2 over the machine's 5, so 20 tenths; offset y is the machine's 1, so
    // 10. Both stretches stay 0, because the 9 belongs to Sala and the 3 to the instance
    // Ufficio/cartoncino.
    QCOMPARE(found.correction(), (print::Correction{20, 10, 0, 0}));
    // Worked out again from the option list of the CUPS destination, the correction must be the
    // same.
    QCOMPARE(print::correctionOf("Ufficio", found.get().num_options, found.get().options),
             found.correction());
}

// Only the saved destination's line changes: a printer the scheduler does not know now, a
// comment, a long line and the user's default stay as they were, byte for byte, with LPDEST set.
void TestCorrection::savingKeepsEveryOtherDestinationAndOption() {
    // Makes a line of more than 20,000 characters, which reading through a short fixed buffer
    // would cut or split.
    const QString longOption = QStringLiteral(" note=") + QString(20000, 'x');
    const QString before = "Dest Sala media-source=tray-3 cartelle-offset-y=-2\n"
                           "# the office's printers\n"
                           "Dest Casa media-source=tray-9 cartelle-offset-x=3" +
                           longOption +
                           "\n"
                           "dest ufficio  job-priority=80\tCartelle-Stretch-X=4.5 "
                           "title=\"cartelle-offset-x=9 here\"  # kept\n"
                           "Dest Ufficio cartelle-offset-x=7\n"
                           "Default Ufficio/cartoncino\n";
    QVERIFY(scheduler.writeSavedOptions(before).isEmpty());
    const auto forget = qScopeGuard([this] { scheduler.writeSavedOptions(QString()); });
    qputenv("LPDEST", "Ufficio");
    const auto unset = qScopeGuard([] { qunsetenv("LPDEST"); });

    // The tenths 15, -3, 0 and 12 are written as 1.5, -0.3, 0 and 1.2. The zero is written out
    // too: if it were left out, a value in the machine's file would show through.
    savedIn = QString::fromStdString(print::saveCorrection("Ufficio", {15, -3, 0, 12}, 5s));

    // The first line for the printer, matched whatever its case, gets the four values right after
    // the name and loses its old Cartelle-Stretch-X. The same words inside the quoted title are
    // text and stay. The second line loses its cartelle-offset-x=7, which could otherwise replace
    // the 1.5 on reading.
    QCOMPARE(savedText(), QString("Dest Sala media-source=tray-3 cartelle-offset-y=-2\n"
                                  "# the office's printers\n"
                                  "Dest Casa media-source=tray-9 cartelle-offset-x=3" +
                                  longOption +
                                  "\n"
                                  "dest ufficio cartelle-offset-x=1.5 cartelle-offset-y=-0.3 "
                                  "cartelle-stretch-x=0 cartelle-stretch-y=1.2  job-priority=80 "
                                  "title=\"cartelle-offset-x=9 here\"  # kept\n"
                                  "Dest Ufficio\n"
                                  "Default Ufficio/cartoncino\n"));
    QCOMPARE(print::PrinterDestination::findDefault(5s).correction(),
             (print::Correction{15, -3, 0, 12}));
    // Without LPDEST the Default line decides again. It must still name the instance, which shows
    // that saving with LPDEST set did not make that printer the saved default.
    qunsetenv("LPDEST");
    QCOMPARE(print::PrinterDestination::findDefault(5s).name(), std::string("Ufficio/cartoncino"));
}

// The instance takes the options of its printer's line when it is first written, then its own
// correction.
void TestCorrection::savingAnInstanceThatIsNotInTheFileYet() {
    QVERIFY(scheduler.writeSavedOptions("Dest Ufficio media-source=tray-2\n").isEmpty());
    const auto forget = qScopeGuard([this] { scheduler.writeSavedOptions(QString()); });

    savedIn =
        QString::fromStdString(print::saveCorrection("Ufficio/cartoncino", {0, 20, 0, -5}, 5s));

    // The copying goes one way: the printer's own line must not gain the instance's correction.
    QCOMPARE(savedLine("Dest Ufficio"), QStringList{"media-source=tray-2"});
    // In the sorted order savedLine returns: 20 tenths read 2, -5 read -0.5, and media-source
    // comes from the printer's line.
    QCOMPARE(savedLine("Dest Ufficio/cartoncino"),
             (QStringList{"cartelle-offset-x=0", "cartelle-offset-y=2", "cartelle-stretch-x=0",
                          "cartelle-stretch-y=-0.5", "media-source=tray-2"}));
}

// The save is for an instance, but the message names the printer alone, as that is what the print
// system does not have. The refusal must come before anything is written, so no line for the
// instance may turn up in the file.
void TestCorrection::savingForAMissingPrinterIsRefused() {
    try {
        print::saveCorrection("Nessuna/cartoncino", {}, 5s);
        QFAIL("saved");
    } catch (const std::exception& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("La stampante «Nessuna» non esiste nel sistema di stampa (lpstat "
                                "-p elenca le stampanti)"));
    }
    QCOMPARE(savedLine("Dest Nessuna/cartoncino"), QStringList{"(missing)"});
}

// Root's own lpoptions, which libcups reads over the machine's file where it saves root's: the
// correction saved is not the one read, and the save says so instead of saying it was saved.
void TestCorrection::correctionReadOverTheSavedOneIsSaid() {
    // The two paths are the same when saves go to the machine's file, the one case where the
    // user's file is read over what was saved.
    if (print::savedOptionsFile() != print::machineOptionsFile()) {
        QSKIP("libcups saves this user's options in the user's own file: nothing is read over it");
    }
    QVERIFY(scheduler.writeSavedOptions(QString()).isEmpty());
    // The save writes 1.5, but this 9 is read over it: 90 tenths come back instead of 15, and
    // saveCorrection must throw.
    QVERIFY(scheduler.writeUserOptions("Dest Ufficio cartelle-offset-x=9\n").isEmpty());
    const auto forget = qScopeGuard([this] { scheduler.writeSavedOptions(QString()); });
    try {
        print::saveCorrection("Ufficio", {15, 0, 0, 0}, 5s);
        QFAIL("said saved");
    } catch (const std::exception& error) {
        QVERIFY2(QString::fromUtf8(error.what())
                     .contains(QStringLiteral("un altro file lpoptions la sostituisce")),
                 error.what());
    }
}

QTEST_MAIN(TestCorrection)
#include "tst_correction.moc"
