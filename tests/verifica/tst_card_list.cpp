/*
 * Runs the built program as a child process and judges it by its exit status, standard output and
 * standard error. The list, help and refused-argument tests go through run(), which waits for the
 * end and hands back the three together. The failed write and the window tests start a QProcess of
 * their own, one because its output goes to a device, the other because the program is expected
 * not to end. Listed cards are compared with game::cardFor() called in the test itself.
 */
#include "game/prizes.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// cartelle-verifica from the command line, as a spreadsheet user runs it.
class TestCardList : public QObject {
    Q_OBJECT

private slots:
    void listedCardsParseBackToTheSameCards();
    void badArgumentsAreRefused_data();
    void badArgumentsAreRefused();
    void helpAndVersion();
    void fullWidthDigitsReadAsThePrintersFields();
    void failedWriteIsAnError();
    void qtOptionsOpenTheWindow_data();
    void qtOptionsOpenTheWindow();

private:
    // An exitCode of -1 stands for a program that crashed, could not be started or was still
    // running after 30 seconds.
    struct Run {
        int exitCode;
        QByteArray out;
        QString error;
    };
    // The program's messages compared here are its own: in the C.UTF-8 locale, where Qt adds
    // none of its own on standard error (Qt 6.8 warns of the plain C locale there).
    static QProcessEnvironment environment() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return environment;
    }
    static Run run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(VERIFICA_PROGRAM), arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            return {-1, {}, QStringLiteral("did not end")};
        }
        // QProcess gives no meaningful exit code after a crash, so the exit status is asked first;
        // both outputs are whole here, as the process has ended.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
    }
};

void TestCardList::listedCardsParseBackToTheSameCards() {
    const Run listed = run({"--elenco", "--", "-3", "2000"}); // "--": -3 is no option
    QCOMPARE(listed.exitCode, 0);
    QVERIFY(listed.error.isEmpty());
    QList<QByteArray> lines = listed.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray()); // the last line ends too
    QVERIFY(lines.takeFirst().startsWith("cartella,r1c1,r1c2,"));
    // Both ends count, and so does card 0: 2000 - (-3) + 1 = 2004 lines after the header.
    QCOMPARE(lines.size(), 2004);
    std::int32_t expectedNumber = -3;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(',');
        QCOMPARE(fields.size(), 28);
        QCOMPARE(fields[0].toInt(), expectedNumber);
        const game::Card card = game::cardFor(expectedNumber);
        for (int cell = 0; cell < 27; ++cell) {
            // Cells run row by row: cell 13 is row 1, column 4, counted from 0, and stands in
            // field 14, after the card's number. A blank cell is 0 in the card, and toInt() gives
            // 0 for an empty field too.
            QCOMPARE(fields[cell + 1].toInt(), int(card[cell / 9][cell % 9]));
        }
        ++expectedNumber;
    }
}

void TestCardList::badArgumentsAreRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no range") << QStringList{"--elenco"}
                              << "uso: cartelle-verifica --elenco PRIMA ULTIMA";
    QTest::newRow("one number") << QStringList{"--elenco", "5"}
                                << "uso: cartelle-verifica --elenco PRIMA ULTIMA";
    QTest::newRow("not a number") << QStringList{"--elenco", "uno", "5"}
                                  << "«uno» non è un numero di cartella";
    QTest::newRow("first above last")
        << QStringList{"--elenco", "9", "5"} << "la prima cartella (9) supera l'ultima (5)";
    QTest::newRow("beyond the highest card")
        << QStringList{"--elenco", "1", "2147474775"} << "La cartella 2147474775 non esiste";
    // Quoted as typed: never as another number, nor with its digits converted.
    QTest::newRow("a thousand digits") << QStringList{"--elenco", "1", QString(1000, '9')}
                                       << "La cartella " + QString(23, '9') + "… non esiste";
    // Ten wide digits are typed and seven are quoted before the ellipsis, where the row above has
    // 23 plain ones. Seven take 21 bytes in UTF-8, and an eighth would make 24.
    QTest::newRow("wide digits beyond the highest card")
        << QStringList{"--elenco", "1",
                       "\uFF19\uFF19\uFF19\uFF19\uFF19\uFF19\uFF19\uFF19\uFF19\uFF19"}
        << "La cartella \uFF19\uFF19\uFF19\uFF19\uFF19\uFF19\uFF19… non esiste";
    QTest::newRow("unknown option")
        << QStringList{"--stampa"} << "argomento non riconosciuto «--stampa»";
    QTest::newRow("numbers without --elenco")
        << QStringList{"1", "2"} << "argomento non riconosciuto «1»";
    // Qt's option takes Fusion as its value, so the first argument left to refuse is «extra».
    QTest::newRow("a Qt option, then another argument")
        << QStringList{"-style", "Fusion", "extra"} << "argomento non riconosciuto «extra»";
}

void TestCardList::badArgumentsAreRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const Run refused = run(arguments);
    QVERIFY(refused.exitCode != 0);
    // run() gives -1 for a crash too, which also differs from 0; the message is what shows that
    // the program refused the arguments itself.
    QVERIFY2(refused.error.contains(message), qPrintable(refused.error));
    QVERIFY(refused.out.isEmpty());
}

void TestCardList::helpAndVersion() {
    const Run help = run({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.contains("--elenco"), help.out.constData());
    // In Italian throughout, Qt's own words too.
    QVERIFY2(help.out.contains("Utilizzo:") && help.out.contains("Mostra questo aiuto."),
             help.out.constData());
    const Run version = run({"--version"});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out.trimmed(), QByteArray("cartelle-verifica 1.0.0"));
}

void TestCardList::fullWidthDigitsReadAsThePrintersFields() {
    const Run listed = run({"--elenco", "\uFF11", "\uFF12"});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out, run({"--elenco", "1", "2"}).out);
}

// A full disk behind the redirection: the list is not whole, and the exit status says so.
void TestCardList::failedWriteIsAnError() {
    QProcess process;
    process.setProcessEnvironment(environment());
    // Linux fails each write to this device with "no space left", so no disk has to be filled.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    // A hundred thousand lines of at least 27 commas pass 2.7 MB, far more than an output buffer
    // usually holds, so writing fails well before the end.
    process.start(QStringLiteral(VERIFICA_PROGRAM), {"--elenco", "1", "100000"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(process.readAllStandardError().contains("scrittura dell'elenco interrotta"),
             "no message on a failed write");
}

void TestCardList::qtOptionsOpenTheWindow_data() {
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("-platform") << QStringList{"-platform", "offscreen"};
    QTest::newRow("--platform=, -style, -reverse")
        << QStringList{"--platform=offscreen", "-style", "Fusion", "-reverse"};
}

// A window runs until it is closed: still running after a second and a half, with nothing said,
// it opened. Its board goes to a data folder of the test's own.
void TestCardList::qtOptionsOpenTheWindow() {
    QFETCH(QStringList, arguments);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QProcess process;
    QProcessEnvironment inData = environment();
    inData.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    process.setProcessEnvironment(inData);
    process.start(QStringLiteral(VERIFICA_PROGRAM), arguments);
    QVERIFY(process.waitForStarted());

    // Here a timeout is the success: waitForFinished() returns false while the window is still
    // open.
    QVERIFY2(!process.waitForFinished(1500), process.readAllStandardError().constData());
    process.kill();
    process.waitForFinished();
}

// QProcess needs no display, and the windows open in the child processes, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestCardList)
#include "tst_card_list.moc"
