#include "layout/print_error.h"
#include "print/card_printer.h"
#include "print/system_printer.h"
#include "tests/support/expected_cards.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"

#include <QScopeGuard>
#include <QTest>

Q_DECLARE_METATYPE(print::Correction)

// Print runs through queues that work as office queues do: a PPD of Debian's cups-filters, its
// filter chain (pdftopdf), and a file: device whose output is read back. Each queue is given
// the defaults that would move the numbers off their boxes or onto another sheet, unless the
// job says otherwise.
class TestDriverQueue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void numbersLandInPlaceWhateverTheQueueDefaults_data();
    void numbersLandInPlaceWhateverTheQueueDefaults();
    void userOptionsReachTheJobButNotItsLayout();
    void inheritedOptionsThatWouldChangeTheStockAreDropped_data();
    void inheritedOptionsThatWouldChangeTheStockAreDropped();
    void correctionMovesEveryNumberByItsFormula_data();
    void correctionMovesEveryNumberByItsFormula();
    void instanceKeepsACorrectionOfItsOwn();

private:
    // Adds a driver queue with these defaults and makes it the default destination.
    void addDefaultDriverQueue(const QString& name, const QStringList& defaults);
    // Prints first..last on the system printer and returns the job's attributes once it ended.
    QMap<QString, QString> printRange(int first, int last);
    void verifyDeviceReceived(const QString& queue, int first, int last, int pages);
    void verifyDeviceReceived(const QString& queue, const std::vector<ExpectedNumber>& expected,
                              int pages, double tolerance);

    PrivateScheduler scheduler;
};

namespace {

// A PDF printer of cups-filters whose own default paper is Letter.
const QString genericPdfPpd =
    QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");

} // namespace

void TestDriverQueue::initTestCase() {
    QVERIFY2(QFile::exists(genericPdfPpd), "cups-filters' PPDs are not installed");
    const QString started = scheduler.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
}

void TestDriverQueue::addDefaultDriverQueue(const QString& name, const QStringList& defaults) {
    const QString added = scheduler.addDriverQueue(name, genericPdfPpd, defaults);
    QVERIFY2(added.isEmpty(), qPrintable(added));
    const QString made = scheduler.makeDefault(name);
    QVERIFY2(made.isEmpty(), qPrintable(made));
}

QMap<QString, QString> TestDriverQueue::printRange(int first, int last) {
    const auto surface = print::makeSystemPrinter();
    print::CardPrinter printer(*surface);
    try {
        printer.printRange(std::to_string(first), std::to_string(last));
    } catch (const std::exception& error) {
        qWarning("%s", error.what()); // the row fails on the job's missing state, and goes on
        return {};
    }
    return scheduler.lastJobWhenDone();
}

void TestDriverQueue::verifyDeviceReceived(const QString& queue, int first, int last, int pages) {
    verifyDeviceReceived(queue, expectedNumbers(first, last), pages, 0.3);
}

void TestDriverQueue::verifyDeviceReceived(const QString& queue,
                                           const std::vector<ExpectedNumber>& expected, int pages,
                                           double tolerance) {
    const QString output = scheduler.deviceFile(queue);
    QCOMPARE(pdfPageCount(output), pages);
    const QString difference = compareWithExpected(readPdf(output), expected, tolerance);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestDriverQueue::numbersLandInPlaceWhateverTheQueueDefaults_data() {
    QTest::addColumn<QStringList>("defaults");

    QTest::newRow("Letter paper") << QStringList{"PageSize=Letter"};
    QTest::newRow("fit to page") << QStringList{"fit-to-page-default=true"};
    QTest::newRow("print scaling fit") << QStringList{"print-scaling-default=fit"};
    QTest::newRow("2 pages a sheet") << QStringList{"number-up-default=2"};
    QTest::newRow("landscape and mirrored")
        << QStringList{"orientation-requested-default=4", "mirror-default=true"};
    QTest::newRow("duplex") << QStringList{"sides-default=two-sided-long-edge"};
    QTest::newRow("banner sheets") << QStringList{"job-sheets-default=standard,standard"};
    QTest::newRow("Letter, fit, 2-up and duplex at once")
        << QStringList{"PageSize=Letter", "fit-to-page-default=true", "number-up-default=2",
                       "sides-default=two-sided-long-edge"};
}

void TestDriverQueue::numbersLandInPlaceWhateverTheQueueDefaults() {
    QFETCH(QStringList, defaults);

    const QString queue =
        QStringLiteral("q%1").arg(QTest::currentDataTag()).remove(' ').remove(',');
    addDefaultDriverQueue(queue, defaults);
    const QMap<QString, QString> job = printRange(1, 8);

    QCOMPARE(job.value("job-state"), QStringLiteral("completed"));
    verifyDeviceReceived(queue, 1, 8, 2);
    if (QTest::currentTestFailed()) {
        return;
    }
    // What the device's PDF cannot show: both sheets one-sided, and no banner sheet.
    QCOMPARE(job.value("sides"), QStringLiteral("one-sided"));
    QCOMPARE(job.value("job-sheets"), QStringLiteral("none,none"));
    QCOMPARE(job.value("job-media-sheets-completed"), QStringLiteral("2"));
}

void TestDriverQueue::userOptionsReachTheJobButNotItsLayout() {
    const QString queue = QStringLiteral("operator");
    addDefaultDriverQueue(queue, {});
    // A tray and a priority of the operator's, and layout settings that the job overrides.
    const QString written = scheduler.writeUserOptions(
        "Dest operator media-source=tray-2 job-priority=80 number-up=4 PageSize=Letter "
        "sides=two-sided-long-edge\n");
    QVERIFY2(written.isEmpty(), qPrintable(written));

    const QMap<QString, QString> job = printRange(1, 5);

    QCOMPARE(job.value("job-state"), QStringLiteral("completed"));
    QCOMPARE(job.value("media-source"), QStringLiteral("tray-2"));
    QCOMPARE(job.value("job-priority"), QStringLiteral("80"));
    QCOMPARE(job.value("number-up"), QStringLiteral("1"));
    QCOMPARE(job.value("sides"), QStringLiteral("one-sided"));
    verifyDeviceReceived(queue, 1, 5, 2);
}

void TestDriverQueue::inheritedOptionsThatWouldChangeTheStockAreDropped_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("duplexName"); // of the PPD's duplex option

    QTest::newRow("copies") << "copies=2"
                            << "Duplex";
    QTest::newRow("odd pages") << "page-set=odd"
                               << "Duplex";
    QTest::newRow("page ranges") << "page-ranges=1"
                                 << "Duplex";
    QTest::newRow("paper, in other case") << "pagesize=Letter"
                                          << "Duplex";
    QTest::newRow("Duplex") << "Duplex=DuplexNoTumble"
                            << "Duplex";
    QTest::newRow("manual duplex") << "manualduplex=on"
                                   << "Duplex";
    for (const char* name : {"JCLDuplex", "EFDuplex", "EFDuplexing", "KD03Duplex"}) {
        QTest::newRow(name) << QStringLiteral("%1=DuplexNoTumble").arg(name) << name;
    }
}

// The operator's lpoptions for the queue name an option that would print the cards twice, in
// part, on Letter or on both sides of a sheet; the PPD's duplex option goes by the name given.
void TestDriverQueue::inheritedOptionsThatWouldChangeTheStockAreDropped() {
    QFETCH(QString, options);
    QFETCH(QString, duplexName);

    QFile stock(genericPdfPpd);
    QVERIFY(stock.open(QIODevice::ReadOnly));
    QString ppd = QString::fromUtf8(stock.readAll());
    ppd.replace("*Duplex", "*" + duplexName).replace("*DefaultDuplex", "*Default" + duplexName);
    const QString ppdPath = scheduler.filePath(duplexName + ".ppd");
    QFile variant(ppdPath);
    QVERIFY(variant.open(QIODevice::WriteOnly) && variant.write(ppd.toUtf8()) > 0);
    variant.close();
    const QString queue =
        QStringLiteral("o%1").arg(QTest::currentDataTag()).remove(' ').remove(',');
    const QString added = scheduler.addDriverQueue(queue, ppdPath, {});
    QVERIFY2(added.isEmpty(), qPrintable(added));
    QVERIFY(scheduler.makeDefault(queue).isEmpty());
    QVERIFY(scheduler.writeUserOptions("Dest " + queue + ' ' + options + '\n').isEmpty());
    const auto forget = qScopeGuard([this] { scheduler.writeUserOptions(QString()); });

    const QMap<QString, QString> job = printRange(1, 8);

    QCOMPARE(job.value("job-state"), QStringLiteral("completed"));
    verifyDeviceReceived(queue, 1, 8, 2);
    QFile device(scheduler.deviceFile(queue));
    QVERIFY(device.open(QIODevice::ReadOnly));
    const QByteArray received = device.readAll();
    QVERIFY2(received.contains("@PJL SET DUPLEX=OFF"), "the printer was not told one-sided");
    QVERIFY2(!received.contains("DUPLEX=ON"), "the printer was told to print on both sides");
}

namespace {

QString correctionOptions(const print::Correction& correction) {
    QStringList options;
    for (const print::CorrectionValue& value : print::correctionValues) {
        options << QStringLiteral("%1=%2").arg(
            value.option, QString::fromStdString(print::tenthsText(correction.*value.field)));
    }
    return options.join(' ');
}

} // namespace

void TestDriverQueue::correctionMovesEveryNumberByItsFormula_data() {
    QTest::addColumn<print::Correction>("correction");

    QTest::newRow("offset") << print::Correction{15, -7, 0, 0};
    QTest::newRow("stretch") << print::Correction{0, 0, 50, -80};
    QTest::newRow("all four at their limits") << print::Correction{100, -100, 200, -200};
    QTest::newRow("the other corner of the limits") << print::Correction{-100, 100, -200, 200};
}

// Read back from what the device of a queue with hostile defaults received, so that the
// filters' handling of the page is part of what is checked.
void TestDriverQueue::correctionMovesEveryNumberByItsFormula() {
    QFETCH(print::Correction, correction);

    const QString queue = QStringLiteral("c%1").arg(QTest::currentDataTag()).remove(' ');
    addDefaultDriverQueue(queue, {"PageSize=Letter", "fit-to-page-default=true"});
    const QString written =
        scheduler.writeUserOptions("Dest " + queue + ' ' + correctionOptions(correction) + '\n');
    QVERIFY2(written.isEmpty(), qPrintable(written));
    const auto forget = qScopeGuard([this] { scheduler.writeUserOptions(QString()); });

    const QMap<QString, QString> job = printRange(1, 8);

    QCOMPARE(job.value("job-state"), QStringLiteral("completed"));
    verifyDeviceReceived(queue, corrected(expectedNumbers(1, 8), correction), 2, 0.05);
    // The correction is the program's business: it never reaches the scheduler.
    for (const QString& attribute : job.keys()) {
        QVERIFY2(!attribute.startsWith(QStringLiteral("cartelle-")), qPrintable(attribute));
    }
}

// An instance of a printer, with the card stock's tray and a correction of its own, as the
// default; the printer itself prints as it always did.
void TestDriverQueue::instanceKeepsACorrectionOfItsOwn() {
    const QString queue = QStringLiteral("Ufficio");
    addDefaultDriverQueue(queue, {});
    const print::Correction stock{-12, 25, 0, 35};
    const QString instance =
        "Dest Ufficio/cartoncino media-source=tray-2 " + correctionOptions(stock) + '\n';
    QVERIFY(scheduler.writeUserOptions(instance + "Default Ufficio/cartoncino\n").isEmpty());
    const auto forget = qScopeGuard([this] { scheduler.writeUserOptions(QString()); });

    QMap<QString, QString> job = printRange(1, 4);
    QCOMPARE(job.value("job-state"), QStringLiteral("completed"));
    QCOMPARE(job.value("media-source"), QStringLiteral("tray-2"));
    verifyDeviceReceived(queue, corrected(expectedNumbers(1, 4), stock), 1, 0.05);

    QVERIFY(scheduler.writeUserOptions(instance + "Default Ufficio\n").isEmpty());
    job = printRange(5, 8);
    QCOMPARE(job.value("job-state"), QStringLiteral("completed"));
    verifyDeviceReceived(queue, expectedNumbers(5, 8), 1, 0.05);
}

QTEST_MAIN(TestDriverQueue)
#include "tst_driver_queue.moc"
