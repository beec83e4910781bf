#include "print/cups_sink.h"
#include "print/test_page.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

namespace {

// A TMPDIR that only its owner may enter, as libpam-tmpdir gives one (/tmp/user/0), set before
// the scheduler is made.
struct ClosedTmpdir {
    ClosedTmpdir() { qputenv("TMPDIR", folder.path().toLocal8Bit()); }
    QTemporaryDir folder;
};

const QString genericPdfPpd =
    QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");

} // namespace

// The tests' own scheduler where the machine is not the developer's: under a TMPDIR closed to
// the filters' user, and telling what it saw when a test gives up waiting on it.
class TestPrivateScheduler : public QObject {
    Q_OBJECT

private slots:
    void filtersReachTheirFilesUnderAClosedTmpdir();
    void givingUpTellsTheJobAndWhatTheSchedulerSaid();

private:
    ClosedTmpdir closed;
    PrivateScheduler scheduler;
};

// A job through a driver queue, whose filters a scheduler of root runs as lp, ends printed.
void TestPrivateScheduler::filtersReachTheirFilesUnderAClosedTmpdir() {
    QVERIFY2(QFile::exists(genericPdfPpd), "cups-filters' PPDs are not installed");
    QCOMPARE(QFileInfo(closed.folder.path()).permissions() &
                 (QFile::ExeGroup | QFile::ExeOther | QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    const QString started = scheduler.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    if (geteuid() == 0) {
        QVERIFY2(!scheduler.filePath(QString()).startsWith(closed.folder.path()),
                 qPrintable(scheduler.filePath(QString())));
    }
    QVERIFY(scheduler.addDriverQueue(QStringLiteral("Ufficio"), genericPdfPpd, {}).isEmpty());
    QVERIFY(scheduler.makeDefault(QStringLiteral("Ufficio")).isEmpty());

    print::CupsSink sink;
    print::printTestPage(sink);

    QCOMPARE(scheduler.lastJobWhenDone().value("job-state"), QStringLiteral("completed"));
    QCOMPARE(pdfPageCount(scheduler.deviceFile(QStringLiteral("Ufficio"))), 1);
}

// A job that waits on a paused queue: the wait gives up at its bound, saying which job it waited
// for, how it stood, the scheduler's jobs and queues, and its error log's last lines.
void TestPrivateScheduler::givingUpTellsTheJobAndWhatTheSchedulerSaid() {
    QVERIFY(scheduler.addQueue(QStringLiteral("ferma"), false).isEmpty());
    QVERIFY(scheduler.pauseQueue(QStringLiteral("ferma")).isEmpty());
    QVERIFY(scheduler
                .runCommand("lp", {"-d", "ferma", "-o", "raw",
                                   scheduler.filePath(QStringLiteral("cupsd.conf"))})
                .isEmpty());
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral(R"(^gave up after 500 ms waiting for job (\d+) to end: )"
                                          R"(it was pending \(.+\)\n.*is running.*\n)"
                                          R"(  job \1 on «ferma»: pending \(.+\)\n.*)"
                                          R"(  «ferma»: stopped \(paused\).*)"
                                          R"(The last lines of its error log:\n  [EWI] \[)"),
                           QRegularExpression::DotMatchesEverythingOption));

    const QMap<QString, QString> job = scheduler.lastJobWhenDone(500);

    QCOMPARE(job.value("job-state"), QStringLiteral("pending"));
    QVERIFY(scheduler.runCommand("cancel", {"-a", "ferma"}).isEmpty());
}

QTEST_MAIN(TestPrivateScheduler)
#include "tst_private_scheduler.moc"
