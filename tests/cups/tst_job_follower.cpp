#include "cups/job_follower.h"
#include "print/card_printer.h"
#include "print/system_printer.h"
#include "tests/support/private_scheduler.h"
#include "tests/support/server_out_of_reach.h"
#include "tests/support/test_backend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QTest>

#include <cups/cups.h>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(print::JobStatus)

// What becomes of a job after the scheduler took it, as the follower tells it: from the states
// the scheduler reports, and against a real scheduler whose printer is a backend of the test's
// own that prints, runs out of paper, fails, or takes its time.
class TestJobFollower : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void verdictFromWhatTheSchedulerSays_data();
    void verdictFromWhatTheSchedulerSays();
    void newsFromSuccessiveLooks_data();
    void newsFromSuccessiveLooks();
    void eachJobIsToldOnceWithItsReason_data();
    void eachJobIsToldOnceWithItsReason();
    void jobCancelledWhilePendingIsToldAndTheOtherIsNot();
    void firstLookIsTakenAtOnce();
    void looksAtASilentSchedulerEndWithinTheBound();
    void destroyingTheFollowerDoesNotWaitForTheScheduler_data();
    void destroyingTheFollowerDoesNotWaitForTheScheduler();

private:
    // Adds a queue printing on the test's backend in `mode`, with lpadmin's `options`.
    void addTestQueue(const QString& name, const QString& mode, const QStringList& options = {});
    // Prints first..last on `queue`, made the default, with jobs handed to `follower`; returns
    // the job's number.
    int printOn(const QString& queue, print::JobFollower& follower, int first, int last);
    // How many messages the follower has given so far.
    qsizetype toldSoFar() {
        const QMutexLocker guard(&lock);
        return messages.size();
    }
    // What the follower said until it stopped following, within the bound.
    QStringList messagesOnceDone(print::JobFollower& follower);

    PrivateScheduler scheduler;
    QMutex lock;
    QStringList messages;
};

namespace {

print::JobStatus status(int jobState, std::vector<std::string> jobReasons, int printerState,
                        std::string printerMessage, std::vector<std::string> printerReasons) {
    return {jobState,     std::move(jobReasons),     {},
            printerState, std::move(printerMessage), std::move(printerReasons)};
}

} // namespace

void TestJobFollower::initTestCase() {
    const QString started = scheduler.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString installed =
        scheduler.installBackend(QStringLiteral("cartelle-test"), testBackend);
    QVERIFY2(installed.isEmpty(), qPrintable(installed));
}

// A test that gave up waiting tells what the scheduler then said.
void TestJobFollower::cleanup() {
    if (QTest::currentTestFailed()) {
        qWarning("%s", qPrintable(scheduler.report()));
    }
}

void TestJobFollower::addTestQueue(const QString& name, const QString& mode,
                                   const QStringList& options) {
    QStringList arguments{"-p", name, "-E", "-v", "cartelle-test:" + mode};
    for (const QString& option : options) {
        arguments << "-o" << option;
    }
    const QString added = scheduler.runCommand(QStringLiteral("lpadmin"), arguments);
    QVERIFY2(added.isEmpty(), qPrintable(added));
}

int TestJobFollower::printOn(const QString& queue, print::JobFollower& follower, int first,
                             int last) {
    // Each way out says why, so that a failure under load can be told from a fault.
    if (const QString refused = scheduler.makeDefault(queue); !refused.isEmpty()) {
        qWarning("the queue was not made the default: %s", qPrintable(refused));
        return 0;
    }
    const std::size_t before = follower.following();
    const auto surface = print::makeSystemPrinter(5s, &follower);
    print::CardPrinter printer(*surface);
    try {
        printer.printRange(std::to_string(first), std::to_string(last));
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
        return 0;
    }
    if (follower.following() != before + 1) {
        qWarning("the job was not handed to the follower");
        return 0;
    }
    cups_job_t* jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, qPrintable(queue), 0, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int index = 0; index < count; ++index) {
        newest = std::max(newest, jobs[index].id);
    }
    cupsFreeJobs(count, jobs);
    return newest;
}

QStringList TestJobFollower::messagesOnceDone(print::JobFollower& follower) {
    QElapsedTimer clock;
    clock.start();
    while (follower.following() > 0 && clock.elapsed() < 20000) {
        QTest::qWait(50);
    }
    const QMutexLocker guard(&lock);
    return std::exchange(messages, {});
}

void TestJobFollower::verdictFromWhatTheSchedulerSays_data() {
    QTest::addColumn<print::JobStatus>("status");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("message");

    QTest::newRow("printing") << status(IPP_JSTATE_PROCESSING, {"job-printing"},
                                        IPP_PSTATE_PROCESSING, "", {"none"})
                              << false << QString();
    QTest::newRow("pending, toner low")
        << status(IPP_JSTATE_PENDING, {"job-queued"}, IPP_PSTATE_IDLE, "", {"toner-low-warning"})
        << false << QString();
    // Reasons that only inform, though their keyword is known or sounds like a fault.
    QTest::newRow("pending, paper running low")
        << status(IPP_JSTATE_PENDING, {"job-queued"}, IPP_PSTATE_IDLE, "", {"media-empty-warning"})
        << false << QString();
    QTest::newRow("printing, connecting to a network printer")
        << status(IPP_JSTATE_PROCESSING, {"job-printing"}, IPP_PSTATE_PROCESSING,
                  "Connecting to printer.", {"connecting-to-device"})
        << false << QString();
    QTest::newRow("completed") << status(IPP_JSTATE_COMPLETED, {"job-completed-successfully"},
                                         IPP_PSTATE_IDLE, "", {"none"})
                               << true << QString();
    QTest::newRow("forgotten") << status(0, {}, IPP_PSTATE_IDLE, "", {}) << true << QString();
    QTest::newRow("stopped, jammed")
        << status(IPP_JSTATE_PENDING, {}, IPP_PSTATE_STOPPED, "Inceppamento",
                  {"media-jam-error", "paused"})
        << false
        << "La stampante «Ufficio» è ferma: carta inceppata, fermata da un amministratore "
           "(«Inceppamento»). Il lavoro 7 aspetta in coda e sarà stampato quando la stampante "
           "riparte: controllare la stampante (accesa, collegata, con la carta) e riattivarla "
           "dalle impostazioni delle stampanti.\nPer chi gestisce il computer: «cupsenable "
           "Ufficio».";
    QTest::newRow("stopped, unknown reason")
        << status(IPP_JSTATE_PROCESSING, {}, IPP_PSTATE_STOPPED, "", {"fuser-over-temp-error"})
        << false
        << "La stampante «Ufficio» è ferma: fuser-over-temp-error. Il lavoro 7 aspetta in coda e "
           "sarà stampato quando la stampante riparte: controllare la stampante (accesa, "
           "collegata, con la carta) e riattivarla dalle impostazioni delle stampanti.\nPer chi "
           "gestisce il computer: «cupsenable Ufficio».";
    QTest::newRow("door open while printing")
        << status(IPP_JSTATE_PROCESSING, {}, IPP_PSTATE_PROCESSING, "", {"door-open"}) << false
        << "La stampante «Ufficio» segnala un problema durante il lavoro 7: sportello aperto.";
    QTest::newRow("out of toner while pending")
        << status(IPP_JSTATE_PENDING, {}, IPP_PSTATE_IDLE, "", {"toner-empty-error"}) << false
        << "La stampante «Ufficio» segnala un problema durante il lavoro 7: toner esaurito.";
    QTest::newRow("cancelled by someone")
        << status(IPP_JSTATE_CANCELED, {"job-canceled-by-user"}, IPP_PSTATE_IDLE, "", {}) << true
        << "Il lavoro 7 sulla stampante «Ufficio» è stato annullato: annullato da un utente.";
    QTest::newRow("aborted") << status(IPP_JSTATE_ABORTED, {"aborted-by-system"}, IPP_PSTATE_IDLE,
                                       "", {})
                             << true
                             << "Il lavoro 7 sulla stampante «Ufficio» è stato interrotto: "
                                "interrotto dal sistema di stampa. Le sue cartelle non sono "
                                "state stampate, o non tutte.";
    QTest::newRow("held") << status(IPP_JSTATE_HELD, {"job-hold-until-specified"}, IPP_PSTATE_IDLE,
                                    "", {})
                          << false
                          << "Il lavoro 7 sulla stampante «Ufficio» è trattenuto in coda: in "
                             "attesa di essere rilasciato. Per stamparlo, rilasciarlo dalla coda "
                             "della stampante nelle impostazioni delle stampanti.\nPer chi "
                             "gestisce il computer: «lp -i 7 -H resume».";
}

void TestJobFollower::verdictFromWhatTheSchedulerSays() {
    QFETCH(print::JobStatus, status);
    QFETCH(bool, done);
    QFETCH(QString, message);

    const print::JobVerdict verdict = print::assessJob({7, "Ufficio"}, status);

    QCOMPARE(verdict.done, done);
    QCOMPARE(verdict.message ? QString::fromStdString(*verdict.message) : QString(), message);
}

void TestJobFollower::newsFromSuccessiveLooks_data() {
    QTest::addColumn<QList<print::JobStatus>>("looks");
    // How each message told, in order, begins.
    QTest::addColumn<QStringList>("told");

    const print::JobStatus printing =
        status(IPP_JSTATE_PROCESSING, {"job-printing"}, IPP_PSTATE_PROCESSING, "", {"none"});
    const print::JobStatus completed =
        status(IPP_JSTATE_COMPLETED, {"job-completed-successfully"}, IPP_PSTATE_IDLE, "", {});
    // A backend's report read in the middle: the reason without the printer's words yet.
    const print::JobStatus paperHalfReported = status(
        IPP_JSTATE_PROCESSING, {"job-printing"}, IPP_PSTATE_PROCESSING, "", {"media-empty-error"});
    const print::JobStatus paperReported =
        status(IPP_JSTATE_PROCESSING, {"job-printing"}, IPP_PSTATE_PROCESSING, "Cassetto 1 vuoto",
               {"media-empty-error"});
    const print::JobStatus stoppedForPaper =
        status(IPP_JSTATE_PENDING, {"printer-stopped"}, IPP_PSTATE_STOPPED, "Cassetto 1 vuoto",
               {"media-empty-error", "paused"});
    const print::JobStatus doorOpen =
        status(IPP_JSTATE_PROCESSING, {"job-printing"}, IPP_PSTATE_PROCESSING, "", {"door-open"});
    const QString paperWaits = "La stampante «Ufficio» segnala un problema durante il lavoro 7: "
                               "carta esaurita («Cassetto 1 vuoto»).";
    const QString doorWaits =
        "La stampante «Ufficio» segnala un problema durante il lavoro 7: sportello aperto.";
    const QString stopped = "La stampante «Ufficio» è ferma: carta esaurita, fermata da un "
                            "amministratore («Cassetto 1 vuoto»). Il lavoro 7 aspetta";
    const QString printed = "Il lavoro 7 sulla stampante «Ufficio» ora è stato stampato.";

    QTest::newRow("fault while printing, then stopped for it: told once, stopped")
        << QList{printing, paperHalfReported, stoppedForPaper, stoppedForPaper}
        << QStringList{stopped};
    QTest::newRow("fault that stands while printing, told at its second look")
        << QList{printing, doorOpen, doorOpen, doorOpen, completed}
        << QStringList{doorWaits, printed};
    QTest::newRow("fault met at one look only: the job prints unannounced")
        << QList{doorOpen, printing, doorOpen, printing, completed} << QStringList{};
    QTest::newRow("printer's words at the next look, then stopped: told once, stopped")
        << QList{paperHalfReported, paperReported, stoppedForPaper} << QStringList{stopped};
    QTest::newRow("report completed between looks: told as it stands")
        << QList{paperHalfReported, paperReported, paperReported, stoppedForPaper}
        << QStringList{paperWaits, stopped};
    QTest::newRow("stopped at the first look, told at once")
        << QList{stoppedForPaper, printing, doorOpen, completed} << QStringList{stopped, printed};
}

// What the operator hears of job 7 after each look in turn: a printer's state is told once it
// has settled, never in the middle of a change.
void TestJobFollower::newsFromSuccessiveLooks() {
    QFETCH(QList<print::JobStatus>, looks);
    QFETCH(QStringList, told);

    const print::DeliveredJob job{7, "Ufficio"};
    print::JobNewsLog log;
    QStringList said;
    for (const print::JobStatus& look : looks) {
        if (const auto news = log.take(job, print::assessJob(job, look))) {
            QCOMPARE(news->job, 7);
            QCOMPARE(news->printed, news->message.ends_with("ora è stato stampato."));
            said << QString::fromStdString(news->message);
        }
    }

    QCOMPARE(said.size(), told.size());
    for (qsizetype index = 0; index < said.size(); ++index) {
        QVERIFY2(said[index].startsWith(told[index]), qPrintable(said[index]));
    }
}

void TestJobFollower::eachJobIsToldOnceWithItsReason_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("disableWith");
    QTest::addColumn<QStringList>("words");
    // What is done once the operator is told, and what the news of the job then says.
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("afterwards");

    QTest::newRow("printed") << "print" << QStringList() << QString() << QStringList() << QString()
                             << QString();
    QTest::newRow("stopped at delivery, then printed")
        << "print" << QStringList() << "carta inceppata"
        << QStringList{"è ferma: fermata da un amministratore («carta inceppata»)",
                       "aspetta in coda", "«cupsenable %1»"}
        << "cupsenable"
        << "Il lavoro %2 sulla stampante «%1» ora è stato stampato.";
    // The scheduler knows the queue, not the instance: the job is followed on the queue.
    QTest::newRow("stopped at delivery, sent to an instance")
        << "print" << QStringList() << "carta inceppata"
        << QStringList{"La stampante «%1» è ferma", "aspetta in coda"} << "cupsenable"
        << "Il lavoro %2 sulla stampante «%1» ora è stato stampato.";
    QTest::newRow("runs out of paper during the job")
        << "media-empty" << QStringList()
        << QString()
        // A printer met with the fault as the scheduler stops it for that fault is told once,
        // stopped; one that stays printing with it (CUPS 2.4.10 may) is told at the second look.
        // Either way the first news has the paper and the printer's own words.
        << QStringList{"carta esaurita", "Cassetto 1 vuoto"} << "cancel"
        << "Il lavoro %2 sulla stampante «%1» è stato annullato: ";
    QTest::newRow("held by the queue")
        << "print" << QStringList{"job-hold-until-default=indefinite"} << QString()
        << QStringList{"è trattenuto in coda", "-H resume"} << "release"
        << "Il lavoro %2 sulla stampante «%1» ora è stato stampato.";
    QTest::newRow("aborted") << "fail" << QStringList{"printer-error-policy=abort-job"} << QString()
                             << QStringList{"è stato interrotto", "Guasto del motore"} << QString()
                             << QString();
}

// The operator hears of a job once, with its reason; once more, in words of its own, when what
// follows changes it.
void TestJobFollower::eachJobIsToldOnceWithItsReason() {
    QFETCH(QString, mode);
    QFETCH(QStringList, options);
    QFETCH(QString, disableWith);
    QFETCH(QStringList, words);
    QFETCH(QString, then);
    QFETCH(QString, afterwards);

    const QString queue =
        QStringLiteral("q%1").arg(QTest::currentDataTag()).remove(' ').remove(',');
    addTestQueue(queue, mode, options);
    if (!disableWith.isEmpty()) {
        QVERIFY(scheduler.runCommand("cupsdisable", {"-r", disableWith, queue}).isEmpty());
    }
    if (QByteArray(QTest::currentDataTag()).contains("instance")) {
        qputenv("LPDEST", (queue + "/cartoncino").toUtf8());
    }
    const auto unset = qScopeGuard([] { qunsetenv("LPDEST"); });
    print::JobFollower follower(100ms, 5s);
    QList<int> jobs;
    follower.setHandler([&](const print::JobNews& news) {
        const QMutexLocker guard(&lock);
        messages << QString::fromStdString(news.message);
        jobs << news.job;
    });

    const int job = printOn(queue, follower, 1, 8);
    QVERIFY(job > 0);
    if (!then.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(toldSoFar() > 0, 20000);
        // A few more looks at the job as it stands, which must not tell it again.
        const std::size_t looks = follower.looksTaken();
        QTRY_VERIFY_WITH_TIMEOUT(follower.looksTaken() >= looks + 3, 20000);
        const QStringList arguments = then == "cupsenable" ? QStringList{queue}
                                      : then == "cancel"
                                          ? QStringList{QString::number(job)}
                                          : QStringList{"-i", QString::number(job), "-H", "resume"};
        QVERIFY(scheduler.runCommand(then == "release" ? "lp" : then, arguments).isEmpty());
    }
    const QStringList said = messagesOnceDone(follower);

    QCOMPARE(follower.following(), std::size_t{0});
    if (words.isEmpty()) {
        QCOMPARE(said, QStringList());
        return;
    }
    // Told again only when its news change: CUPS 2.4.10 shows a printer that runs out of paper
    // printing with the fault, then stopped, two news before the job's end.
    QVERIFY2(afterwards.isEmpty() ? said.size() == 1 : said.size() >= 2,
             qPrintable(said.join('\n')));
    for (qsizetype index = 1; index < said.size(); ++index) {
        QVERIFY2(said[index] != said[index - 1], qPrintable(said[index]));
    }
    QCOMPARE(jobs, QList<int>(said.size(), job));
    QVERIFY2(said.first().contains(QStringLiteral("lavoro %1").arg(job)), qPrintable(said.first()));
    QVERIFY2(said.first().contains("«" + queue + "»"), qPrintable(said.first()));
    for (const QString& word : words) {
        QVERIFY2(said.first().contains(word.contains("%1") ? word.arg(queue) : word),
                 qPrintable(said.first()));
    }
    if (!afterwards.isEmpty()) {
        QVERIFY2(said.last().startsWith(afterwards.arg(queue).arg(job)), qPrintable(said.last()));
    }
}

// A slow printer keeps the second job pending behind the first; someone cancels it.
void TestJobFollower::jobCancelledWhilePendingIsToldAndTheOtherIsNot() {
    addTestQueue(QStringLiteral("lenta"), QStringLiteral("slow"));
    print::JobFollower follower(100ms, 5s);
    follower.setHandler([this](const print::JobNews& news) {
        const QMutexLocker guard(&lock);
        messages << QString::fromStdString(news.message);
    });

    const int first = printOn(QStringLiteral("lenta"), follower, 1, 4);
    const int second = printOn(QStringLiteral("lenta"), follower, 5, 8);
    QVERIFY(first > 0 && second > first);
    QVERIFY(scheduler.runCommand("cancel", {QString::number(second)}).isEmpty());
    const QStringList said = messagesOnceDone(follower);

    QCOMPARE(said, QStringList{QStringLiteral("Il lavoro %1 sulla stampante «lenta» è stato "
                                              "annullato: annullato da un utente o alla "
                                              "stampante.")
                                   .arg(second)});
}

// A follower that looks once an hour still looks at a job as it is delivered: a printer that
// was already stopped is told at once.
void TestJobFollower::firstLookIsTakenAtOnce() {
    addTestQueue(QStringLiteral("spenta"), QStringLiteral("print"));
    QVERIFY(scheduler.runCommand("cupsdisable", {"spenta"}).isEmpty());
    print::JobFollower follower(1h, 5s);
    follower.setHandler([this](const print::JobNews& news) {
        const QMutexLocker guard(&lock);
        messages << QString::fromStdString(news.message);
    });
    QVERIFY(printOn(QStringLiteral("spenta"), follower, 1, 4) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(toldSoFar() == 1, 20000);
    QVERIFY(scheduler.runCommand("cancel", {"-a", "spenta"}).isEmpty());
}

// A scheduler that has stopped answering holds no look longer than the stall timeout: looks go
// on, so that the jobs are told once it answers again.
void TestJobFollower::looksAtASilentSchedulerEndWithinTheBound() {
    addTestQueue(QStringLiteral("ferma"), QStringLiteral("slow"));
    print::JobFollower follower(100ms, 500ms);
    QVERIFY(printOn(QStringLiteral("ferma"), follower, 1, 4) > 0);
    scheduler.freeze();
    const auto thaw = qScopeGuard([this] { scheduler.thaw(); });
    const std::size_t looks = follower.looksTaken();
    QTRY_VERIFY_WITH_TIMEOUT(follower.looksTaken() >= looks + 3, 20000);
}

namespace {

qsizetype threadsOfThisProcess() {
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

} // namespace

void TestJobFollower::destroyingTheFollowerDoesNotWaitForTheScheduler_data() {
    QTest::addColumn<bool>("outOfReach");
    QTest::newRow("a scheduler that has stopped answering") << false;
    QTest::newRow("a print server out of reach, being connected to") << true;
}

// Thirty jobs followed, and a look waiting for a scheduler that has stopped answering, or for a
// connection to a print server out of reach: the follower ends at once all the same, and its
// thread with it, so that nothing of it outlives the program's end.
void TestJobFollower::destroyingTheFollowerDoesNotWaitForTheScheduler() {
    QFETCH(bool, outOfReach);
    ServerOutOfReach server;
    std::unique_ptr<print::JobFollower> follower;
    if (outOfReach) {
        QVERIFY(server.listeningPort() != 0);
        // The follower's thread reads where the server is as it first looks.
        const QByteArray scheduler = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", server.cupsServer());
        const auto back = qScopeGuard([&] { qputenv("CUPS_SERVER", scheduler); });
        follower = std::make_unique<print::JobFollower>(100ms, 20s);
        for (int job = 1; job <= 30; ++job) {
            follower->follow({job, "muta"});
        }
        QTRY_VERIFY_WITH_TIMEOUT(server.someoneIsConnecting(), 10000);
    } else {
        addTestQueue(QStringLiteral("muta"), QStringLiteral("slow"));
        follower = std::make_unique<print::JobFollower>(100ms, 20s);
        const int job = printOn(QStringLiteral("muta"), *follower, 1, 4);
        QVERIFY(job > 0);
        for (int more = 1; more < 30; ++more) {
            follower->follow({job, "muta"});
        }
        scheduler.freeze();
        QTest::qWait(300); // a look is now waiting for the scheduler
    }
    const auto thaw = qScopeGuard([&] {
        if (!outOfReach) {
            scheduler.thaw();
        }
    });
    const qsizetype threadsWithTheFollower = threadsOfThisProcess();

    QElapsedTimer clock;
    clock.start();
    follower.reset();
    // A look left to its stall timeout would take 20 s; libcups alone waits a second.
    QVERIFY2(clock.elapsed() < 900, qPrintable(QString::number(clock.elapsed()) + " ms"));
    QCOMPARE(threadsOfThisProcess(), threadsWithTheFollower - 1);
}

QTEST_MAIN(TestJobFollower)
#include "tst_job_follower.moc"
