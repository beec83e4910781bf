#include "ui/form1.h"

#include "cups/job_follower.h"
#include "print/system_printer.h"
#include "tests/support/expected_cards.h"
#include "tests/support/forwarding_surface.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"
#include "tests/support/server_out_of_reach.h"
#include "tests/support/test_backend.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace std::chrono_literals;
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

// The whole program as an operator meets it: the real window and the real print surface,
// printing on a CUPS scheduler of the test's own, driven from the keyboard.
class TestForm1Printing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void typedRangeArrivesAtThePrinter();
    void secondPressDuringALongRunPrintsOnce();
    void jobToldAfterTheRunLeavesTheWindowFree();
    void paperRunOutIsToldInOneBox();
    void exitWhileAJobIsFollowedEndsAtOnce_data();
    void exitWhileAJobIsFollowedEndsAtOnce();

private:
    PrivateScheduler scheduler;
};

void TestForm1Printing::initTestCase() {
    const QString started = scheduler.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString added = scheduler.addQueue(QStringLiteral("cartelle"), true);
    QVERIFY2(added.isEmpty(), qPrintable(added));
    QVERIFY(scheduler.installBackend(QStringLiteral("cartelle-test"), testBackend).isEmpty());
}

// A test that gave up waiting tells what the scheduler then said.
void TestForm1Printing::cleanup() {
    if (QTest::currentTestFailed()) {
        qWarning("%s", qPrintable(scheduler.report()));
    }
}

namespace {

// The job message boxes the window shows, which wait for the operator without holding the
// window.
QList<QMessageBox*> openJobBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && !box->isModal()) {
            boxes << box;
        }
    }
    return boxes;
}

QStringList shownJobMessages() {
    QStringList texts;
    for (const QMessageBox* box : openJobBoxes()) {
        texts << box->text();
    }
    return texts;
}

// Notes each job message box the window shows, with its text then, and the most boxes open at
// once.
class ShownBoxes final : public QObject {
public:
    ShownBoxes() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShownBoxes() override { QCoreApplication::instance()->removeEventFilter(this); }

    QStringList texts;
    qsizetype mostOpen = 0;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(target);
        if (event->type() == QEvent::Show && box && !box->isModal()) {
            texts << box->text();
            mostOpen = std::max(mostOpen, shownJobMessages().size());
        }
        return false;
    }
};

} // namespace

// The printer runs out of paper during the job, and the scheduler stops it for that: the fault
// is told in one box, whose text follows the news to the stopped printer, and once the operator
// has closed it nothing more is told of the fault. With paper in and the printer started again,
// a box says that the job has printed.
void TestForm1Printing::paperRunOutIsToldInOneBox() {
    QVERIFY(
        scheduler.runCommand("lpadmin", {"-p", "carta", "-E", "-v", "cartelle-test:media-empty"})
            .isEmpty());
    QVERIFY(scheduler.makeDefault(QStringLiteral("carta")).isEmpty());
    const auto restore = qScopeGuard([this] { scheduler.makeDefault(QStringLiteral("cartelle")); });
    print::JobFollower follower(100ms, 5s);
    Form1 window(print::makeSystemPrinter(5s, &follower), &follower);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const ShownBoxes shown;

    QTest::mouseClick(window.findChild<QPushButton*>("cmdStampa"), Qt::LeftButton);
    QCOMPARE(follower.following(), std::size_t{1});
    const QRegularExpression stopped(
        "^La stampante «carta» è ferma: carta esaurita.*«Cassetto 1 vuoto».*Il lavoro \\d+ "
        "aspetta in coda",
        QRegularExpression::DotMatchesEverythingOption);
    QTRY_VERIFY_WITH_TIMEOUT(shownJobMessages().size() == 1 &&
                                 stopped.match(shownJobMessages().first()).hasMatch(),
                             20000);
    // A few more looks at the stopped printer, which change nothing.
    std::size_t looks = follower.looksTaken();
    QTRY_VERIFY_WITH_TIMEOUT(follower.looksTaken() >= looks + 3, 20000);
    QCOMPARE(shownJobMessages().size(), 1);
    QVERIFY2(stopped.match(shownJobMessages().first()).hasMatch(),
             qPrintable(shownJobMessages().first()));
    QCOMPARE(shown.texts.size(), 1);
    // Told as it stood, never with the fault half reported.
    QVERIFY2(shown.texts.first().contains("carta esaurita") &&
                 shown.texts.first().contains("«Cassetto 1 vuoto»"),
             qPrintable(shown.texts.first()));

    QTest::mouseClick(openJobBoxes().first()->button(QMessageBox::Ok), Qt::LeftButton);
    looks = follower.looksTaken();
    QTRY_VERIFY_WITH_TIMEOUT(follower.looksTaken() >= looks + 3, 20000);
    QCOMPARE(shownJobMessages(), QStringList());

    // Paper in, and the printer started again.
    QVERIFY(
        scheduler.runCommand("lpadmin", {"-p", "carta", "-v", "cartelle-test:print"}).isEmpty());
    QVERIFY(scheduler.runCommand("cupsenable", {"carta"}).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(follower.following(), std::size_t{0}, 20000);
    QTRY_COMPARE(shownJobMessages().size(), 1);
    QVERIFY2(QRegularExpression("^Il lavoro \\d+ sulla stampante «carta» ora è stato stampato\\.$")
                 .match(shownJobMessages().first())
                 .hasMatch(),
             qPrintable(shownJobMessages().first()));
    QCOMPARE(shown.texts.size(), 2);
    QCOMPARE(shown.mostOpen, 1);
}

// The first job waits on a stopped printer, and the window says so; with that message still
// open, the operator prints again, and hears of the second job too. Once the printer is
// enabled again, each box says that its job has printed.
void TestForm1Printing::jobToldAfterTheRunLeavesTheWindowFree() {
    QVERIFY(scheduler.runCommand("lpadmin", {"-p", "ferma", "-E", "-v", "cartelle-test:print"})
                .isEmpty());
    QVERIFY(scheduler.runCommand("cupsdisable", {"-r", "carta inceppata", "ferma"}).isEmpty());
    QVERIFY(scheduler.makeDefault(QStringLiteral("ferma")).isEmpty());
    const auto restore = qScopeGuard([this] { scheduler.makeDefault(QStringLiteral("cartelle")); });
    print::JobFollower follower(100ms, 5s);
    Form1 window(print::makeSystemPrinter(5s, &follower), &follower);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const qsizetype before = scheduler.receivedDocuments().size();

    QTest::mouseClick(window.findChild<QPushButton*>("cmdStampa"), Qt::LeftButton);
    QTRY_COMPARE(shownJobMessages().size(), 1);
    QVERIFY2(shownJobMessages().first().startsWith("La stampante «ferma» è ferma"),
             qPrintable(shownJobMessages().first()));
    QTest::mouseClick(window.findChild<QPushButton*>("cmdStampa"), Qt::LeftButton);

    QCOMPARE(scheduler.receivedDocuments().size(), before + 2);
    QTRY_COMPARE(shownJobMessages().size(), 2);
    QCOMPARE(follower.following(), std::size_t{2});

    QVERIFY(scheduler.runCommand("cupsenable", {"ferma"}).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(follower.following(), std::size_t{0}, 20000);
    QTRY_COMPARE(shownJobMessages()
                     .filter(QRegularExpression(
                         "^Il lavoro \\d+ sulla stampante «ferma» ora è stato stampato\\.$"))
                     .size(),
                 2);
    QCOMPARE(shownJobMessages().size(), 2);
}

void TestForm1Printing::exitWhileAJobIsFollowedEndsAtOnce_data() {
    QTest::addColumn<bool>("outOfReach");
    QTest::newRow("the scheduler has stopped answering") << false;
    QTest::newRow("a print server out of reach is being connected to") << true;
}

// A job is followed while the scheduler has stopped answering, or while the look at it is still
// connecting to a print server out of reach: "Esci" ends the program at once all the same, and
// the follower does not hold its end.
void TestForm1Printing::exitWhileAJobIsFollowedEndsAtOnce() {
    QFETCH(bool, outOfReach);
    ServerOutOfReach server;
    std::unique_ptr<print::JobFollower> follower;
    std::unique_ptr<Form1> window;
    const auto openWindow = [&] {
        follower = std::make_unique<print::JobFollower>(100ms, 20s);
        window =
            std::make_unique<Form1>(print::makeSystemPrinter(5s, follower.get()), follower.get());
        window->show();
    };
    if (outOfReach) {
        QVERIFY(server.listeningPort() != 0);
        // The follower's thread reads where the server is as it first looks.
        const QByteArray scheduler = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", server.cupsServer());
        const auto back = qScopeGuard([&] { qputenv("CUPS_SERVER", scheduler); });
        openWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        follower->follow({1, "lenta"});
        QTRY_VERIFY_WITH_TIMEOUT(server.someoneIsConnecting(), 10000);
    } else {
        QVERIFY(scheduler.runCommand("lpadmin", {"-p", "lenta", "-E", "-v", "cartelle-test:slow"})
                    .isEmpty());
        QVERIFY(scheduler.makeDefault(QStringLiteral("lenta")).isEmpty());
        openWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(window->findChild<QPushButton*>("cmdStampa"), Qt::LeftButton);
        QCOMPARE(follower->following(), std::size_t{1});
        scheduler.freeze();
    }
    const auto thaw = qScopeGuard([&] {
        if (!outOfReach) {
            scheduler.thaw();
            scheduler.makeDefault(QStringLiteral("cartelle"));
        }
    });
    if (!outOfReach) {
        QTest::qWait(300); // a look at the job now waits for the scheduler
    }

    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, window.get(), [&] {
        QTest::mouseClick(window->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    });
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    bound.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    window.reset();
    follower.reset();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed()) + " ms"));
}

void TestForm1Printing::typedRangeArrivesAtThePrinter() {
    Form1 window(print::makeSystemPrinter());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // From the print button, Tab goes to the exit button, then to the fields; Tab selects a
    // field's text, so typing replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.findChild<QLineEdit*>("txtFrom"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.findChild<QPushButton*>("cmdStampa"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);

    const QStringList documents = scheduler.receivedDocuments();
    QCOMPARE(documents.size(), 1);
    QCOMPARE(pdfPageCount(documents.first()), 2);
    const QString difference =
        compareWithExpected(readPdf(documents.first()), expectedNumbers(1, 5));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The operator sees no sign of a run and presses again, by mouse and by Space, while 4,000
// cards print: the presses wait in the window system's queue until the run returns.
void TestForm1Printing::secondPressDuringALongRunPrintsOnce() {
    QWidget* printButton = nullptr;
    Form1 window(std::make_unique<HookedSurface>(print::makeSystemPrinter(), [&] {
        QWindow* target = window.windowHandle();
        const QPointF at = printButton->geometry().center();
        using Async = QWindowSystemInterface::AsynchronousDelivery;
        QWindowSystemInterface::handleMouseEvent<Async>(target, at, target->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::LeftButton,
                                                        QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Async>(target, at, target->mapToGlobal(at),
                                                        Qt::NoButton, Qt::LeftButton,
                                                        QEvent::MouseButtonRelease);
        QWindowSystemInterface::handleKeyEvent<Async>(target, QEvent::KeyPress, Qt::Key_Space,
                                                      Qt::NoModifier, QStringLiteral(" "));
        QWindowSystemInterface::handleKeyEvent<Async>(target, QEvent::KeyRelease, Qt::Key_Space,
                                                      Qt::NoModifier, QStringLiteral(" "));
    }));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    printButton = window.findChild<QPushButton*>("cmdStampa");
    window.findChild<QLineEdit*>("txtTo")->setText(QStringLiteral("4000"));
    const qsizetype before = scheduler.receivedDocuments().size();

    QTest::mouseClick(printButton, Qt::LeftButton);
    QCoreApplication::processEvents();

    const QStringList documents = scheduler.receivedDocuments();
    QCOMPARE(documents.size(), before + 1);
    QCOMPARE(pdfPageCount(documents.last()), 1000);
}

QTEST_MAIN(TestForm1Printing)
#include "tst_form1_printing.moc"
