#include "allineamento/alignment_window.h"
#include "print/printer_destination.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

// The window of "Allineamento cartelle" driven as an operator would, against a scheduler of the
// test's own: what it shows of the default printer, what it saves, and the test page it sends.
class TestAlignmentWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void showsTheDefaultInstanceAndItsCorrection();
    void savesTheValuesAndPrintsTheTestPageWithThem();
    void badSavedValueIsShownAndCanBeReplaced();
    void noDefaultPrinterIsAMessage();

private:
    PrivateScheduler scheduler;
};

namespace {

QDoubleSpinBox* valueBox(const QWidget& window, const char* option) {
    return window.findChild<QDoubleSpinBox*>(QString::fromLatin1(option));
}

QString shown(const QWidget& window, const char* label) {
    return window.findChild<QLabel*>(QString::fromLatin1(label))->text();
}

QPushButton* button(const QWidget& window, const char* name) {
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

void TestAlignmentWindow::initTestCase() {
    QLocale::setDefault(QLocale::c()); // what is typed into the fields: "-0.7"
    const QString started = scheduler.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(scheduler.addQueue(QStringLiteral("Ufficio"), true).isEmpty());
}

void TestAlignmentWindow::cleanup() {
    QVERIFY(scheduler.writeUserOptions(QString()).isEmpty());
}

// Values set with the system's own tool are the ones the window shows.
void TestAlignmentWindow::showsTheDefaultInstanceAndItsCorrection() {
    QProcess lpoptions;
    lpoptions.setProcessEnvironment(scheduler.clientEnvironment());
    lpoptions.start(
        QStringLiteral("lpoptions"),
        {"-p", "Ufficio/cartoncino", "-o", "cartelle-offset-x=1.5", "-o", "cartelle-stretch-y=-2"});
    QVERIFY(lpoptions.waitForFinished(10000) && lpoptions.exitCode() == 0);
    lpoptions.start(QStringLiteral("lpoptions"), {"-d", "Ufficio/cartoncino"});
    QVERIFY(lpoptions.waitForFinished(10000) && lpoptions.exitCode() == 0);

    AlignmentWindow window(5s);

    QVERIFY2(shown(window, "printer").contains("«Ufficio/cartoncino»"),
             qPrintable(shown(window, "printer")));
    QCOMPARE(valueBox(window, "cartelle-offset-x")->value(), 1.5);
    QCOMPARE(valueBox(window, "cartelle-offset-y")->value(), 0.0);
    QCOMPARE(valueBox(window, "cartelle-stretch-x")->value(), 0.0);
    QCOMPARE(valueBox(window, "cartelle-stretch-y")->value(), -2.0);
    QVERIFY(button(window, "testPage")->isEnabled());
    QVERIFY(!button(window, "save")->isEnabled());
}

void TestAlignmentWindow::savesTheValuesAndPrintsTheTestPageWithThem() {
    QVERIFY(scheduler.writeUserOptions("Dest Ufficio media-source=tray-2\n").isEmpty());
    AlignmentWindow window(5s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QDoubleSpinBox* offsetY = valueBox(window, "cartelle-offset-y");
    offsetY->selectAll();
    QTest::keyClicks(offsetY, QStringLiteral("-0.7"));
    valueBox(window, "cartelle-stretch-x")->setValue(3.5);
    QVERIFY2(!button(window, "testPage")->isEnabled(), "an unsaved correction was printable");
    QTest::mouseClick(button(window, "save"), Qt::LeftButton);

    QVERIFY2(shown(window, "message").startsWith("Correzione salvata per «Ufficio»"),
             qPrintable(shown(window, "message")));
    const print::PrinterDestination saved = print::PrinterDestination::findDefault(5s);
    QCOMPARE(saved.correction(), (print::Correction{0, -7, 35, 0}));
    QCOMPARE(QString::fromUtf8(
                 cupsGetOption("media-source", saved.get().num_options, saved.get().options)),
             QStringLiteral("tray-2"));

    const qsizetype before = scheduler.receivedDocuments().size();
    QTest::mouseClick(button(window, "testPage"), Qt::LeftButton);
    QCOMPARE(shown(window, "message"),
             QStringLiteral("Pagina di prova inviata alla stampante «Ufficio»."));
    const QStringList documents = scheduler.receivedDocuments();
    QCOMPARE(documents.size(), before + 1);
    const QList<PdfPage> pages = readPdf(documents.last());
    QCOMPARE(pages.size(), 1);
    QStringList words;
    for (const PdfWord& word : pages.first().words) {
        words << word.text;
    }
    QVERIFY2(words.join(' ').contains("stampante «Ufficio» — spostamento x 0 mm, y -0,7 mm; "
                                      "allungamento x +3,5 ‰, y 0 ‰"),
             qPrintable(words.join(' ')));
}

void TestAlignmentWindow::badSavedValueIsShownAndCanBeReplaced() {
    QVERIFY(scheduler.writeUserOptions("Dest Ufficio cartelle-offset-x=due\n").isEmpty());
    AlignmentWindow window(5s);

    QVERIFY2(shown(window, "message").contains("cartelle-offset-x=due"),
             qPrintable(shown(window, "message")));
    QVERIFY(!button(window, "testPage")->isEnabled());
    QVERIFY(button(window, "save")->isEnabled());

    valueBox(window, "cartelle-offset-x")->setValue(2);
    QTest::mouseClick(button(window, "save"), Qt::LeftButton);
    QCOMPARE(print::PrinterDestination::findDefault(5s).correction(),
             (print::Correction{20, 0, 0, 0}));
    QVERIFY(button(window, "testPage")->isEnabled());
}

void TestAlignmentWindow::noDefaultPrinterIsAMessage() {
    QVERIFY(scheduler.removeQueue(QStringLiteral("Ufficio")).isEmpty());
    AlignmentWindow window(5s);

    QCOMPARE(shown(window, "message"),
             QStringLiteral("Nessuna stampante predefinita: aggiungere una stampante e sceglierla "
                            "come predefinita nelle impostazioni del sistema (Stampanti), oppure "
                            "con «lpadmin -d NOME» (lpstat -p elenca le stampanti). Per stampare "
                            "su file PDF: «sudo apt-get install printer-driver-cups-pdf»."));
    QVERIFY(!button(window, "testPage")->isEnabled());
    QVERIFY(!button(window, "save")->isEnabled());
    QVERIFY(!valueBox(window, "cartelle-offset-x")->isEnabled());
}

QTEST_MAIN(TestAlignmentWindow)
#include "tst_alignment_window.moc"
