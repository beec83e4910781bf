#include "layout/print_error.h"
#include "print/card_printer.h"
#include "print/system_printer.h"
#include "tests/support/expected_cards.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// The program's print surface against a real CUPS scheduler of the test's own: the jobs it
// receives are read back with poppler. The slots run in this order, the scheduler losing its
// queue's goodwill, then the queue, then its life.
class TestCupsPrinting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void runArrivesAsOneJob_data();
    void runArrivesAsOneJob();
    void runWithNothingPrintedSendsNoJob();
    void documentTooLargeForTheSchedulerIsNamed_data();
    void documentTooLargeForTheSchedulerIsNamed();
    void queueRefusingJobsIsAnError();
    void queueRefusingTheDocumentIsAnError();
    void noDefaultPrinterIsAnError();
    void silentSchedulerIsAnError();

private:
    // Runs first..last on the system printer; returns the error message, empty when none.
    QString printRange(const char* from, const char* to);

    PrivateScheduler scheduler;
};

void TestCupsPrinting::initTestCase() {
    // A scheduler that takes requests of 2 MB at most: about 6,500 cards.
    const QString started = scheduler.start(QStringLiteral("LimitRequestBody 2000000\n"));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString added = scheduler.addQueue(QStringLiteral("cartelle"), true);
    QVERIFY2(added.isEmpty(), qPrintable(added));
}

QString TestCupsPrinting::printRange(const char* from, const char* to) {
    const auto surface = print::makeSystemPrinter();
    print::CardPrinter printer(*surface);
    try {
        printer.printRange(from, to);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

void TestCupsPrinting::runArrivesAsOneJob_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("pages");

    QTest::newRow("1 to 4") << 1 << 4 << 1;
    QTest::newRow("1 to 5") << 1 << 5 << 2;
}

// Each run arrives whole as one job, and leaves nothing of its spool in the temporary folder.
void TestCupsPrinting::runArrivesAsOneJob() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, pages);
    const QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const auto unset = qScopeGuard([] { qunsetenv("TMPDIR"); });

    const qsizetype before = scheduler.receivedDocuments().size();
    // The printer lives as the window's does, from one run to the next.
    const auto surface = print::makeSystemPrinter();
    print::CardPrinter(*surface).printRange(std::to_string(first), std::to_string(last));
    // Qt's temporary files have no name in the folder: an open one shows among the descriptors.
    QStringList spool = QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& descriptor : QDir(QStringLiteral("/proc/self/fd")).entryInfoList()) {
        if (descriptor.symLinkTarget().startsWith(temporary.path())) {
            spool << descriptor.symLinkTarget();
        }
    }
    QCOMPARE(spool, QStringList());

    const QStringList documents = scheduler.receivedDocuments();
    QCOMPARE(documents.size(), before + 1);
    QCOMPARE(pdfPageCount(documents.last()), pages);
    const QString difference =
        compareWithExpected(readPdf(documents.last()), expectedNumbers(first, last));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCupsPrinting::runWithNothingPrintedSendsNoJob() {
    const qsizetype before = scheduler.receivedDocuments().size();
    QCOMPARE(printRange("3", "2"), QString());
    QCOMPARE(scheduler.receivedDocuments().size(), before);
}

void TestCupsPrinting::queueRefusingJobsIsAnError() {
    // The administrator's reason is what the operator reads.
    const QString rejected = scheduler.rejectJobs(QStringLiteral("cartelle"),
                                                  QStringLiteral("Stampante in manutenzione"));
    QVERIFY2(rejected.isEmpty(), qPrintable(rejected));
    const qsizetype before = scheduler.receivedDocuments().size();

    QCOMPARE(printRange("1", "1"),
             QStringLiteral("La stampante «cartelle» non accetta stampe: «Stampante in "
                            "manutenzione». Riattivarla dalle impostazioni delle stampanti, o "
                            "chiedere a chi la gestisce.\nPer chi gestisce il computer: "
                            "«cupsaccept cartelle»."));
    QCOMPARE(scheduler.receivedDocuments().size(), before);
}

// A queue that takes jobs but only text: the job is created, and its document refused.
void TestCupsPrinting::queueRefusingTheDocumentIsAnError() {
    const QString ppd = QFINDTESTDATA("text-only.ppd");
    QVERIFY(!ppd.isEmpty());
    QVERIFY(scheduler.addDriverQueue(QStringLiteral("testo"), ppd, {}).isEmpty());
    QVERIFY(scheduler.makeDefault(QStringLiteral("testo")).isEmpty());
    const auto restore = qScopeGuard([this] { scheduler.makeDefault(QStringLiteral("cartelle")); });
    const qsizetype before = scheduler.receivedDocuments().size();

    QCOMPARE(printRange("1", "1"),
             QStringLiteral("La stampante «testo» non ha accettato la stampa: Unsupported "
                            "document-format \"application/pdf\"."));
    QCOMPARE(scheduler.receivedDocuments().size(), before);
    QCOMPARE(scheduler.lastJobWhenDone().value("job-state"), QStringLiteral("canceled"));
}

// The scheduler answers a document just past its limit as it ends, and one far past it while
// the rest is still coming, breaking the upload.
void TestCupsPrinting::documentTooLargeForTheSchedulerIsNamed_data() {
    QTest::addColumn<QByteArray>("last");

    QTest::newRow("just past the limit") << QByteArray("12000");
    QTest::newRow("far past the limit") << QByteArray("40000");
}

void TestCupsPrinting::documentTooLargeForTheSchedulerIsNamed() {
    QFETCH(QByteArray, last);
    const qsizetype before = scheduler.receivedDocuments().size();

    QCOMPARE(printRange("1", last.constData()),
             QStringLiteral("La stampante «cartelle» non ha accettato la stampa: il sistema di "
                            "stampa non accetta documenti così grandi (HTTP 413: il suo limite è "
                            "LimitRequestBody in cupsd.conf). Stampare un intervallo più "
                            "piccolo."));
    QCOMPARE(scheduler.receivedDocuments().size(), before);
    QCOMPARE(scheduler.lastJobWhenDone().value("job-state"), QStringLiteral("canceled"));
}

void TestCupsPrinting::noDefaultPrinterIsAnError() {
    const QString removed = scheduler.removeQueue(QStringLiteral("cartelle"));
    QVERIFY2(removed.isEmpty(), qPrintable(removed));
    QVERIFY2(scheduler.addQueue(QStringLiteral("other"), false).isEmpty(), "queue not added");

    QCOMPARE(printRange("1", "1"),
             QStringLiteral("Nessuna stampante predefinita: aggiungere una stampante e sceglierla "
                            "come predefinita nelle impostazioni del sistema (Stampanti).\nPer chi "
                            "gestisce il computer: «lpadmin -d NOME» (lpstat -p elenca le "
                            "stampanti); per stampare su file PDF:\n«sudo apt-get install "
                            "printer-driver-cups-pdf»."));
}

void TestCupsPrinting::silentSchedulerIsAnError() {
    scheduler.stop();
    const QString error = printRange("1", "1");
    QVERIFY2(error.startsWith(QStringLiteral("Il sistema di stampa non risponde")),
             qPrintable(error));
    // The scheduler is on this machine: the message says what a volunteer can do, then what to
    // install or start.
    QVERIFY2(error.startsWith(QStringLiteral("Il sistema di stampa non risponde: il servizio di "
                                             "stampa di questo computer è spento o non è "
                                             "installato. Riavviare il computer")) &&
                 error.contains(QStringLiteral("\nPer chi gestisce il computer: «sudo apt-get "
                                               "install cups», poi «sudo systemctl start cups»")),
             qPrintable(error));
}

QTEST_MAIN(TestCupsPrinting)
#include "tst_cups_printing.moc"
