#include "layout/print_error.h"
#include "print/card_printer.h"
#include "print/system_printer.h"
#include "tests/support/faulty_proxy.h"
#include "tests/support/forwarding_surface.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"
#include "tests/support/test_backend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <functional>
#include <limits>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

// Delivery against a scheduler that misbehaves, through a proxy in front of a real one, and
// against a temporary folder that is full or fills up during a run. Every failure must be an
// error within the bound that names what happened, and nothing may be reported as printed.
class TestDeliveryFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void misbehavingSchedulerIsAnErrorWithinTheBound_data();
    void misbehavingSchedulerIsAnErrorWithinTheBound();
    void slowUploadThatKeepsMovingIsNotCutOff();
    void schedulerThatNeverTakesTheConnectionIsAnErrorWithinTheBound();
    void lostConfirmationOfAPrintedJobSaysItPrinted();
    void lostConfirmationOfAnAbortedJobNeverSaysItPrinted();
    void confirmationOfAnIncompleteJobIsAnError_data();
    void confirmationOfAnIncompleteJobIsAnError();
    void successWithIgnoredAttributesIsSuccess_data();
    void successWithIgnoredAttributesIsSuccess();
    void missingNamedDefaultIsNamed_data();
    void missingNamedDefaultIsNamed();
    void runThatCannotFitIsRefusedBeforeItStarts();
    void spoolThatFillsUpIsReportedAndNothingIsSent_data();
    void spoolThatFillsUpIsReportedAndNothingIsSent();
    void pageThatFailsInTheMiddleOfTheRunIsReportedAndNothingIsSent();

private:
    // Prints first..last on the system printer, running `atDelivery` when the document is
    // rendered and about to be delivered; returns the error, empty when none.
    QString printRange(int first, int last, std::function<void()> atDelivery = {});
    // A small tmpfs as the temporary folder; skips the test where it cannot be mounted.
    bool useSmallTemporaryFolder(const char* size);

    static constexpr std::chrono::milliseconds stallTimeout = 500ms;
    // What a failure may take: a few stalled waits, and the cancel on a connection of its own.
    static constexpr qint64 boundMilliseconds = 6000;

    PrivateScheduler scheduler;
    std::unique_ptr<FaultyProxy> proxy;
    QString mountPoint;
    qint64 deliveryMilliseconds = 0; // of the last printRange()
};

void TestDeliveryFaults::initTestCase() {
    const QString started = scheduler.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString added = scheduler.addQueue(QStringLiteral("cartelle"), true);
    QVERIFY2(added.isEmpty(), qPrintable(added));
    proxy = std::make_unique<FaultyProxy>(scheduler.filePath(QStringLiteral("proxy.sock")),
                                          scheduler.socketPath());
    const QString listening = proxy->start();
    QVERIFY2(listening.isEmpty(), qPrintable(listening));
}

void TestDeliveryFaults::init() {
    proxy->passThrough();
    cupsSetServer(qPrintable(proxy->socketPath()));
}

void TestDeliveryFaults::cleanup() {
    cupsSetServer(qPrintable(scheduler.socketPath()));
    qunsetenv("LPDEST");
    qunsetenv("TMPDIR");
    QVERIFY(scheduler.writeSystemOptions(QString()).isEmpty());
    QVERIFY(scheduler.writeUserOptions(QString()).isEmpty());
    if (!mountPoint.isEmpty()) {
        QCOMPARE(umount2(qPrintable(mountPoint), MNT_DETACH), 0);
        mountPoint.clear();
    }
}

namespace {

// Starts a clock when the run asks for the end of its document, where delivery begins, so that
// the time a failure takes is not mixed with the time the pages take to render; and runs a hook
// there, after the printer was looked up at the document's start.
class DeliveryClock final : public ForwardingSurface {
public:
    DeliveryClock(std::unique_ptr<print::PrintSurface> surface, std::function<void()> atDelivery)
        : ForwardingSurface(std::move(surface))
        , atDelivery(std::move(atDelivery)) {}

    void endDoc() override {
        if (atDelivery) {
            atDelivery();
        }
        clock.start();
        ForwardingSurface::endDoc();
    }

    QElapsedTimer clock;

private:
    std::function<void()> atDelivery;
};

} // namespace

// The files under `folder` that this process holds open: a spool that was only unlinked, as
// Qt's temporary files are at once, still takes its space while it is open.
QStringList openFilesIn(const QString& folder) {
    QStringList open;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::System | QDir::Files)) {
        const QString target = descriptor.symLinkTarget();
        if (target.startsWith(folder + '/')) {
            open << target;
        }
    }
    return open;
}

QString TestDeliveryFaults::printRange(int first, int last, std::function<void()> atDelivery) {
    DeliveryClock surface(print::makeSystemPrinter(stallTimeout), std::move(atDelivery));
    print::CardPrinter printer(surface);
    QString error;
    try {
        printer.printRange(std::to_string(first), std::to_string(last));
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    deliveryMilliseconds = surface.clock.isValid() ? surface.clock.elapsed() : 0;
    return error;
}

bool TestDeliveryFaults::useSmallTemporaryFolder(const char* size) {
    const QString folder = scheduler.filePath(QStringLiteral("small-tmp"));
    if (geteuid() != 0 || !QDir().mkpath(folder) ||
        mount("tmpfs", qPrintable(folder), "tmpfs", 0, (std::string("size=") + size).c_str())) {
        return false;
    }
    mountPoint = folder;
    qputenv("TMPDIR", folder.toLocal8Bit());
    return true;
}

void TestDeliveryFaults::misbehavingSchedulerIsAnErrorWithinTheBound_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("jobCancelled");

    QTest::newRow("accepts and never answers")
        << "never" << 0 << 1 << "durante la ricerca della stampante predefinita" << false;
    QTest::newRow("no answer to the printer lookup")
        << "swallow" << int(IPP_OP_CUPS_GET_DEFAULT) << 1
        << "durante la ricerca della stampante predefinita" << false;
    QTest::newRow("no answer to the printer's attributes")
        << "swallow" << int(IPP_OP_GET_PRINTER_ATTRIBUTES) << 1 << "«cartelle»" << false;
    QTest::newRow("no answer to create-job")
        << "swallow" << int(IPP_OP_CREATE_JOB) << 1 << "durante la creazione del lavoro" << false;
    QTest::newRow("stops reading mid-document")
        << "stall" << 16 * 1024 << 1000 << "durante l'invio del documento" << true;
    QTest::newRow("no answer to the whole document")
        << "swallow" << int(IPP_OP_SEND_DOCUMENT) << 8 << "durante l'invio del documento" << true;
}

void TestDeliveryFaults::misbehavingSchedulerIsAnErrorWithinTheBound() {
    QFETCH(QString, fault);
    QFETCH(int, amount);
    QFETCH(int, last);
    QFETCH(QString, step);
    QFETCH(bool, jobCancelled);

    // A paused queue keeps a job that reached the scheduler whole from printing at once, so
    // that the test can see it cancelled.
    QVERIFY(scheduler.pauseQueue(QStringLiteral("cartelle")).isEmpty());
    const auto resume = qScopeGuard([&] { scheduler.resumeQueue(QStringLiteral("cartelle")); });

    // The printer is looked up as the document begins, and the fault is armed for the next
    // connection: the lookup's, or the delivery's.
    const bool atLookup = step.contains(QStringLiteral("ricerca"));
    const auto arm = [&] {
        if (fault == "never") {
            proxy->neverAnswer();
        } else if (fault == "stall") {
            proxy->stallUploadAfter(amount);
        } else {
            proxy->swallowAnswerTo(amount);
        }
    };
    if (atLookup) {
        arm();
    }
    // The run's spool in a folder of its own, to see that a failed delivery leaves none.
    const QString spoolFolder = scheduler.filePath(
        QStringLiteral("tmp-%1").arg(QString::fromLatin1(QTest::currentDataTag()).remove(' ')));
    QVERIFY(QDir().mkpath(spoolFolder));
    qputenv("TMPDIR", spoolFolder.toLocal8Bit());
    QElapsedTimer clock;
    clock.start();
    const QString error = printRange(1, last, atLookup ? std::function<void()>() : arm);
    // Where the scheduler fails before the document is rendered, the whole run counts.
    const qint64 elapsed = deliveryMilliseconds > 0 ? deliveryMilliseconds : clock.elapsed();
    proxy->passThrough();

    QVERIFY2(error.startsWith(QStringLiteral("Il sistema di stampa non risponde: ")),
             qPrintable(error));
    QVERIFY2(error.contains(step), qPrintable(error));
    QVERIFY2(elapsed < boundMilliseconds, qPrintable(QString::number(elapsed) + " ms"));
    QCOMPARE(QDir(spoolFolder).entryList(QDir::Files), QStringList());
    QCOMPARE(openFilesIn(spoolFolder), QStringList());
    if (jobCancelled) {
        cupsSetServer(qPrintable(scheduler.socketPath()));
        QCOMPARE(scheduler.lastJobWhenDone().value("job-state"), QStringLiteral("canceled"));
    }
}

void TestDeliveryFaults::slowUploadThatKeepsMovingIsNotCutOff() {
    const qsizetype before = scheduler.receivedDocuments().size();
    // About 1.2 MB at 640 kB a second: longer than the stall timeout, but never stalled.
    const QString error = printRange(1, 4000, [this] { proxy->throttleUpload(64 * 1024, 100); });

    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList documents = scheduler.receivedDocuments();
    QCOMPARE(documents.size(), before + 1);
    QCOMPARE(pdfPageCount(documents.last()), 1000);
}

// A print server switched off on the network lets a connection wait unanswered. On loopback,
// a listener whose queue of connections is full drops further connection requests unanswered
// in the same way.
void TestDeliveryFaults::schedulerThatNeverTakesTheConnectionIsAnErrorWithinTheBound() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(listen(listener, 0) == 0);
    QVERIFY(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    std::vector<int> waiting{listener};
    const auto release = qScopeGuard([&] {
        for (int fd : waiting) {
            close(fd);
        }
    });
    for (int filler = 0; filler < 4; ++filler) {
        waiting.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(waiting.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    QTest::qWait(100); // the queue fills
    const QString server = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
    cupsSetServer(qPrintable(server));

    QElapsedTimer clock;
    clock.start();
    const QString error = printRange(1, 1);

    QCOMPARE(error, QStringLiteral("Il sistema di stampa non risponde: il servizio di stampa di "
                                   "questo computer è spento o non è installato. Riavviare il "
                                   "computer; se non basta, chiedere a chi lo gestisce.\nPer chi "
                                   "gestisce il computer: «sudo apt-get install cups», poi «sudo "
                                   "systemctl start cups» (servizio cercato su 127.0.0.1)."));
    QVERIFY2(clock.elapsed() < boundMilliseconds, qPrintable(QString::number(clock.elapsed())));
}

// The answer to the confirmation is lost, but the job prints meanwhile: the cancel that follows
// is refused, and the operator must not print the range again.
void TestDeliveryFaults::lostConfirmationOfAnAbortedJobNeverSaysItPrinted() {
    QVERIFY(scheduler.installBackend(QStringLiteral("cartelle-test"), testBackend).isEmpty());
    QVERIFY(scheduler
                .runCommand("lpadmin", {"-p", "guasta", "-E", "-v", "cartelle-test:broken", "-o",
                                        "printer-error-policy=abort-job"})
                .isEmpty());
    qputenv("LPDEST", "guasta");

    const QString error =
        printRange(1, 4, [this] { proxy->swallowAnswerTo(IPP_OP_GET_JOB_ATTRIBUTES); });

    QVERIFY2(error.contains(QStringLiteral("durante la conferma del lavoro")), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("stampato per intero")), qPrintable(error));
    cupsSetServer(qPrintable(scheduler.socketPath()));
    const QString state = scheduler.lastJobWhenDone().value("job-state");
    QVERIFY2(state == "aborted" || state == "canceled", qPrintable(state));
}

void TestDeliveryFaults::lostConfirmationOfAPrintedJobSaysItPrinted() {
    const QString error =
        printRange(1, 4, [this] { proxy->swallowAnswerTo(IPP_OP_GET_JOB_ATTRIBUTES); });

    QVERIFY2(error.startsWith(QStringLiteral("Il sistema di stampa non risponde: ")) &&
                 error.contains(QStringLiteral("durante la conferma del lavoro")),
             qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("risulta però stampato per intero: le sue cartelle non "
                                           "vanno stampate di nuovo.")),
             qPrintable(error));
    cupsSetServer(qPrintable(scheduler.socketPath()));
    QCOMPARE(scheduler.lastJobWhenDone().value("job-state"), QStringLiteral("completed"));
}

namespace {

// An answer to Get-Job-Attributes, as IPP bytes.
QByteArray jobAnswer(int state, int documents, int kilobytes) {
    ipp_t* answer = ippNew();
    ippSetVersion(answer, 2, 0);
    ippSetStatusCode(answer, IPP_STATUS_OK);
    ippSetRequestId(answer, 1);
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                 "utf-8");
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language",
                 nullptr, "en");
    ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", state);
    ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "number-of-documents", documents);
    ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", kilobytes);
    QByteArray bytes;
    const auto append = [](void* into, ipp_uchar_t* data, size_t size) -> ssize_t {
        static_cast<QByteArray*>(into)->append(reinterpret_cast<const char*>(data),
                                               static_cast<qsizetype>(size));
        return static_cast<ssize_t>(size);
    };
    ippWriteIO(&bytes, append, 1, nullptr, answer);
    ippDelete(answer);
    return bytes;
}

} // namespace

// The scheduler's answer to the confirmation, made up where a real scheduler cannot be brought
// to give it: a job that it holds without its whole document.
void TestDeliveryFaults::confirmationOfAnIncompleteJobIsAnError_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("reason");

    QTest::newRow("cancelled") << jobAnswer(IPP_JSTATE_CANCELED, 1, 10000) << "è stato annullato";
    QTest::newRow("aborted") << jobAnswer(IPP_JSTATE_ABORTED, 1, 10000) << "è stato interrotto";
    QTest::newRow("no document") << jobAnswer(IPP_JSTATE_PENDING, 0, 10000)
                                 << "non ha ricevuto il documento intero";
    QTest::newRow("part of the document")
        << jobAnswer(IPP_JSTATE_PENDING, 1, 1) << "non ha ricevuto il documento intero";
}

void TestDeliveryFaults::confirmationOfAnIncompleteJobIsAnError() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, reason);
    QVERIFY(scheduler.pauseQueue(QStringLiteral("cartelle")).isEmpty());
    const auto resume = qScopeGuard([&] { scheduler.resumeQueue(QStringLiteral("cartelle")); });

    const QString error =
        printRange(1, 400, [&] { proxy->replaceAnswerTo(IPP_OP_GET_JOB_ATTRIBUTES, answer); });

    QVERIFY2(error.startsWith(QStringLiteral("La stampante «cartelle» non ha confermato la stampa: "
                                             "il lavoro ")) &&
                 error.contains(reason),
             qPrintable(error));
    cupsSetServer(qPrintable(scheduler.socketPath()));
    QCOMPARE(scheduler.lastJobWhenDone().value("job-state"), QStringLiteral("canceled"));
}

// A scheduler that does not support one of a job's options takes the job all the same, and
// says so with this status.
void TestDeliveryFaults::successWithIgnoredAttributesIsSuccess_data() {
    QTest::addColumn<int>("operation");

    QTest::newRow("create-job") << int(IPP_OP_CREATE_JOB);
    QTest::newRow("send-document") << int(IPP_OP_SEND_DOCUMENT);
    QTest::newRow("the confirmation") << int(IPP_OP_GET_JOB_ATTRIBUTES);
}

void TestDeliveryFaults::successWithIgnoredAttributesIsSuccess() {
    QFETCH(int, operation);
    const qsizetype before = scheduler.receivedDocuments().size();

    const QString error = printRange(1, 4, [&] {
        proxy->changeStatusOfAnswerTo(operation, IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED);
    });

    QCOMPARE(error, QString());
    QCOMPARE(scheduler.receivedDocuments().size(), before + 1);
}

void TestDeliveryFaults::missingNamedDefaultIsNamed_data() {
    QTest::addColumn<QByteArray>("lpdest");
    QTest::addColumn<QByteArray>("printer");
    QTest::addColumn<QString>("userOptions");
    QTest::addColumn<QString>("systemOptions");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");

    const QString machines = scheduler.filePath(QStringLiteral("lpoptions"));
    QTest::newRow("LPDEST") << QByteArray("Nope") << QByteArray() << QString() << QString()
                            << "Nope"
                            << "LPDEST";
    QTest::newRow("PRINTER") << QByteArray() << QByteArray("Nope") << QString() << QString()
                             << "Nope"
                             << "PRINTER";
    // Each place is asked in libcups' order, and the first that names a printer is said.
    QTest::newRow("LPDEST over PRINTER")
        << QByteArray("Nope") << QByteArray("Other") << QString() << QString() << "Nope"
        << "LPDEST";
    // Read by libcups for root too.
    // Its "Default" line, not the "Dest" lines before it.
    QTest::newRow("the user's lpoptions")
        << QByteArray() << QByteArray() << "Dest Other media-source=tray-2\nDefault Nope\n"
        << QString() << "Nope"
        << "~/.cups/lpoptions";
    QTest::newRow("the machine's lpoptions")
        << QByteArray() << QByteArray() << QString() << "Default Nope/cartelle\n"
        << "Nope/cartelle" << machines;
    QTest::newRow("the user's lpoptions over the machine's")
        << QByteArray() << QByteArray() << "Default Nope\n"
        << "Default Other\n"
        << "Nope"
        << "~/.cups/lpoptions";
}

void TestDeliveryFaults::missingNamedDefaultIsNamed() {
    QFETCH(QByteArray, lpdest);
    QFETCH(QByteArray, printer);
    QFETCH(QString, userOptions);
    QFETCH(QString, systemOptions);
    QFETCH(QString, name);
    QFETCH(QString, source);
    for (const auto& [variable, value] : {std::pair{"LPDEST", lpdest}, {"PRINTER", printer}}) {
        if (!value.isEmpty()) {
            qputenv(variable, value);
        }
    }
    const auto unset = qScopeGuard([] {
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
    });
    QVERIFY(scheduler.writeUserOptions(userOptions).isEmpty());
    QVERIFY(scheduler.writeSystemOptions(systemOptions).isEmpty());

    QCOMPARE(printRange(1, 1), QStringLiteral("La stampante «%1», scelta come predefinita da %2, "
                                              "non esiste nel sistema di stampa (lpstat -p "
                                              "elenca le stampanti)")
                                   .arg(name, source));
}

void TestDeliveryFaults::runThatCannotFitIsRefusedBeforeItStarts() {
    const qsizetype before = scheduler.receivedDocuments().size();
    QElapsedTimer clock;
    clock.start();

    // About 698 GB of spool, more than this machine's disk holds.
    const QString huge = printRange(1, 2147474774);

    QVERIFY2(huge.startsWith(QStringLiteral("Spazio insufficiente in %1 per 2147474774 cartelle "
                                            "(536868694 pagine): servono circa 698 GB, liberi ")
                                 .arg(QDir::tempPath())),
             qPrintable(huge));
    QVERIFY2(clock.elapsed() < 1000, "the refusal came after rendering had begun");
    QCOMPARE(scheduler.receivedDocuments().size(), before);

    // Where the free space cannot be known, the run is refused rather than started blind.
    const QString missing = scheduler.filePath(QStringLiteral("no-such-folder"));
    qputenv("TMPDIR", missing.toLocal8Bit());
    QCOMPARE(printRange(1, 1),
             QStringLiteral("Impossibile conoscere lo spazio libero in %1 (No such file or "
                            "directory): la stampa non è stata iniziata. Indicare con TMPDIR "
                            "una cartella scrivibile.")
                 .arg(missing));
    qunsetenv("TMPDIR");

    if (!useSmallTemporaryFolder("256k")) {
        QSKIP("a small temporary folder needs root, to mount a tmpfs");
    }
    const QString small = printRange(1, 1000);
    QVERIFY2(small.startsWith(QStringLiteral("Spazio insufficiente in %1 per 1000 cartelle (250 "
                                             "pagine): servono circa 391 kB, liberi 262 kB")
                                  .arg(mountPoint)),
             qPrintable(small));
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files), QStringList());
}

// What a run of the cards from..to on `surface` threw; empty when it ended normally.
QString errorOfRun(print::PrintSurface& surface, const char* from, const char* to) {
    print::CardPrinter printer(surface);
    try {
        printer.printRange(from, to);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

// Fills the temporary folder during a run, as another program might: at the run's new page
// `atPage`, or, when that is 0, as the run asks for the end of its document, leaving that many
// bytes free.
class FillingSurface final : public ForwardingSurface {
public:
    FillingSurface(std::unique_ptr<print::PrintSurface> surface, QString folder, int atPage,
                   qint64 leftFree)
        : ForwardingSurface(std::move(surface))
        , folder(std::move(folder))
        , atPage(atPage)
        , leftFree(leftFree) {}

    void newPage() override {
        ForwardingSurface::newPage();
        if (++pages == atPage) {
            fill();
        }
    }
    void endDoc() override {
        if (atPage == 0 && !filled) {
            fill();
        }
        ForwardingSurface::endDoc();
    }

private:
    void fill() {
        filled = true;
        QFile filler(folder + QStringLiteral("/filler"));
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray block(4096, 'x');
        qint64 written = 0;
        while (filler.write(block) == block.size()) {
            written += block.size();
        }
        if (leftFree > 0) {
            filler.resize(std::max<qint64>(0, written - leftFree));
        }
    }

    QString folder;
    int atPage;
    qint64 leftFree;
    int pages = 0;
    bool filled = false;
};

void TestDeliveryFaults::spoolThatFillsUpIsReportedAndNothingIsSent_data() {
    QTest::addColumn<int>("atPage");
    QTest::addColumn<qint64>("leftFree");

    QTest::newRow("full at the second page") << 2 << qint64(0);
    // Pages before it are still being compressed, and pages after it already are.
    QTest::newRow("full in the middle of the run") << 50 << qint64(0);
    // The document's last write then goes in part, which the file does not take for an error.
    QTest::newRow("16 KiB left at the end") << 0 << qint64(16 * 1024);
}

void TestDeliveryFaults::spoolThatFillsUpIsReportedAndNothingIsSent() {
    QFETCH(int, atPage);
    QFETCH(qint64, leftFree);
    if (!useSmallTemporaryFolder("1m")) {
        QSKIP("a small temporary folder needs root, to mount a tmpfs");
    }
    const qsizetype before = scheduler.receivedDocuments().size();
    FillingSurface surface(print::makeSystemPrinter(stallTimeout), mountPoint, atPage, leftFree);
    const QString error = errorOfRun(surface, "1", "400");
    QVERIFY2(error.startsWith(QStringLiteral("Spazio esaurito in %1: la stampa non è stata "
                                             "inviata")
                                  .arg(mountPoint)),
             qPrintable(error));

    // The space comes back; the abandoned document must not be sent now, and no spool is left.
    QVERIFY(QFile::remove(mountPoint + QStringLiteral("/filler")));
    surface.endDoc();
    QCOMPARE(scheduler.receivedDocuments().size(), before);
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files), QStringList());
}

// Puts the first number of the run's page `atPage` at a position that is not a number, which
// fails that page as its content is built: on the thread pool, with pages before and after it
// being compressed.
class UnplaceableSurface final : public ForwardingSurface {
public:
    UnplaceableSurface(std::unique_ptr<print::PrintSurface> surface, int atPage)
        : ForwardingSurface(std::move(surface))
        , atPage(atPage) {}

    void newPage() override {
        ForwardingSurface::newPage();
        ++pagesDone;
    }
    void setCurrentX(float x) override {
        const bool unplaceable = pagesDone + 1 == atPage && !placed;
        placed = placed || unplaceable;
        ForwardingSurface::setCurrentX(unplaceable ? std::numeric_limits<float>::quiet_NaN() : x);
    }

private:
    int atPage;
    int pagesDone = 0;
    bool placed = false;
};

void TestDeliveryFaults::pageThatFailsInTheMiddleOfTheRunIsReportedAndNothingIsSent() {
    const QString spoolFolder = scheduler.filePath(QStringLiteral("tmp-unplaceable"));
    QVERIFY(QDir().mkpath(spoolFolder));
    qputenv("TMPDIR", spoolFolder.toLocal8Bit());
    const qsizetype before = scheduler.receivedDocuments().size();
    UnplaceableSurface surface(print::makeSystemPrinter(stallTimeout), 50);
    QCOMPARE(errorOfRun(surface, "1", "400"),
             QStringLiteral("Posizione o misura non valida nel documento di stampa: nan"));

    surface.endDoc();
    QCOMPARE(scheduler.receivedDocuments().size(), before);
    QCOMPARE(QDir(spoolFolder).entryList(QDir::Files), QStringList());
    QCOMPARE(openFilesIn(spoolFolder), QStringList());
}

QTEST_MAIN(TestDeliveryFaults)
#include "tst_delivery_faults.moc"
