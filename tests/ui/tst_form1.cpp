/*
 * Drives the real Form1 with mouse, keyboard and window-system events and checks what it prints,
 * reports and closes. showWindow() builds the window around a RecordingSurface wrapped in a
 * HookedSurface, and the tests compare the recorded lines with expectedOperations(first, last).
 * `surface` and `window` belong together: init() makes a fresh pair, and a test that needs a
 * failing surface or a hook calls showWindow() again before it types or clicks. Tests of the
 * program's end run their action inside an event loop, since a quit has no effect before exec().
 */
#include "ui/form1.h"

#include "tests/support/expected_cards.h"
#include "tests/support/forwarding_surface.h"
#include "tests/support/recording_surface.h"
#include "tests/ui/window_driver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include <cmath>
#include <memory>
#include <utility>

// The real window on the offscreen platform, printing on a recording surface.
class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWithItsTextsAndTheFocusOnPrint();
    // Qt Test pairs a slot named `..._data` with the slot it is named after: each row runs as a
    // test of its own, with its own init() and cleanup().
    void controlsStandAtTheirPlaces_data();
    void controlsStandAtTheirPlaces();
    void resizingMovesNoControl();
    void tabVisitsButtonsThenFieldsAndBack();
    void enterAndEscapeStartNothingAndCloseNothing();
    void spaceOnThePrintButtonPrints();
    void printButtonPrintsTheFieldsRange();
    void errorIsReportedAndTheWindowGoesOn_data();
    void errorIsReportedAndTheWindowGoesOn();
    void errorDoesNotEndTheProgram();
    void inputQueuedDuringARunIsDropped_data();
    void inputQueuedDuringARunIsDropped();
    void errorBoxAfterARunTakesTheKeyboard();
    void keyPressedDuringARunDoesNotAnswerItsErrorBox();
    void closeRequestedDuringARunClosesAfterIt();
    void exitButtonEndsTheProgram();
    void closingTheWindowEndsTheProgram();

private:
    // `duringRun` runs once, at the first number a run prints, while the run holds the thread.
    void showWindow(int failAtOperation = 0, std::function<void()> duringRun = {});
    // Queues input as the window system delivers it: it waits until the thread is free.
    void queueClick(const char* button);
    void queueKey(Qt::Key key);
    // Looks a control up by type and object name and never returns null. A miss ends the whole
    // program through qFatal, because QVERIFY expands to a bare `return;`, which does not compile
    // in a function that returns a value.
    template <typename Control> Control* control(const char* name) const {
        auto* found = window->findChild<Control*>(QString::fromLatin1(name));
        if (!found) {
            qFatal("no control %s", name);
        }
        return found;
    }
    void typeInto(const char* field, const QString& text);
    // Runs the event loop until the program is asked to end; false after five seconds.
    bool programEndsAfter(const std::function<void()>& action);

    // Valid only as long as the window that was built with it: showWindow() and cleanup() change
    // both, so no copy may be kept across either call.
    RecordingSurface* surface = nullptr; // owned by the window
    std::unique_ptr<Form1> window;
};

void TestForm1::init() {
    showWindow();
}

// Destroying the window also destroys the surface, and it cancels timers that have the window as
// context, such as the five-second limit of programEndsAfter().
void TestForm1::cleanup() {
    window.reset();
    surface = nullptr;
}

// May be called again within a test: the new window is complete before the assignment destroys the
// one from init(). A `failAtOperation` of 0 never fails, since the surface counts its first
// operation as 1.
void TestForm1::showWindow(int failAtOperation, std::function<void()> duringRun) {
    auto recording = std::make_unique<RecordingSurface>(failAtOperation);
    // Taken before the move below, after which `recording` is null.
    surface = recording.get();
    window = std::make_unique<Form1>(
        std::make_unique<HookedSurface>(std::move(recording), std::move(duringRun)));
    window->show();
    // Focus checks and key presses need an active window, so no test goes on to them before the
    // activation has been waited for.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// The centre of the button's geometry is in its parent's coordinates. It serves as a position in
// the window because the controls are direct children of the window.
void TestForm1::queueClick(const char* button) {
    const QPoint at = control<QPushButton>(button)->geometry().center();
    QWindow* target = window->windowHandle();
    const QPointF global = target->mapToGlobal(at);
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    // The first button argument is the state after the event, the second the button that caused
    // it: the left button is down after the press, and none is after the release.
    QWindowSystemInterface::handleMouseEvent<Async>(target, at, global, Qt::LeftButton,
                                                    Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(target, at, global, Qt::NoButton,
                                                    Qt::LeftButton, QEvent::MouseButtonRelease);
}

void TestForm1::queueKey(Qt::Key key) {
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    // The text sent is a space whatever the key, which fits Qt::Key_Space, the one key the tests
    // pass; another key would need its own text.
    QWindowSystemInterface::handleKeyEvent<Async>(window->windowHandle(), QEvent::KeyPress, key,
                                                  Qt::NoModifier, QStringLiteral(" "));
    QWindowSystemInterface::handleKeyEvent<Async>(window->windowHandle(), QEvent::KeyRelease, key,
                                                  Qt::NoModifier, QStringLiteral(" "));
}

// Types as a user does, through key events. Selecting first makes the text replace the old one:
// without it, typing 5 into a field that holds 1 would not leave 5.
void TestForm1::typeInto(const char* field, const QString& text) {
    auto* edit = control<QLineEdit>(field);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

bool TestForm1::programEndsAfter(const std::function<void()>& action) {
    bool timedOut = false;
    // Delayed to the first turn of the loop, because an exit requested before exec() starts is
    // lost.
    QTimer::singleShot(0, window.get(), action);
    // The window is the context object, so the timer dies with it in cleanup(). Otherwise it could
    // fire in a later test's event loop and write to `timedOut`, which is gone once this function
    // returns.
    QTimer::singleShot(5000, window.get(), [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    return QCoreApplication::exec() == 0 && !timedOut;
}

void TestForm1::startsWithItsTextsAndTheFocusOnPrint() {
    QCOMPARE(window->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(control<QLabel>("Label3")->text(),
             QStringLiteral("Inserisci i numeri delle cartelle da stampare:"));
    QCOMPARE(control<QLabel>("Label1")->text(), QStringLiteral("da"));
    QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("a"));
    QCOMPARE(control<QLineEdit>("txtFrom")->text(), QStringLiteral("1"));
    QCOMPARE(control<QLineEdit>("txtTo")->text(), QStringLiteral("1"));
    QCOMPARE(control<QPushButton>("cmdStampa")->text(), QStringLiteral("Stampa cartelle"));
    QCOMPARE(control<QPushButton>("Command1")->text(), QStringLiteral("Esci"));
    // Three labels, two fields and two buttons: a further direct child widget would fail here.
    QCOMPARE(window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 7);
    QCOMPARE(QApplication::focusWidget(), control<QPushButton>("cmdStampa"));
    QCOMPARE(control<QLabel>("Label1")->buddy(), control<QLineEdit>("txtFrom"));
    QCOMPARE(control<QLabel>("Label2")->buddy(), control<QLineEdit>("txtTo"));
}

void TestForm1::controlsStandAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("at96Dpi");

    QTest::newRow("Label3") << "Label3" << QRect(8, 16, 209, 17);
    QTest::newRow("Label1") << "Label1" << QRect(32, 35, 17, 17);
    QTest::newRow("txtFrom") << "txtFrom" << QRect(48, 32, 41, 19);
    QTest::newRow("Label2") << "Label2" << QRect(104, 35, 9, 17);
    QTest::newRow("txtTo") << "txtTo" << QRect(120, 32, 41, 19);
    QTest::newRow("cmdStampa") << "cmdStampa" << QRect(24, 64, 177, 25);
    QTest::newRow("Command1") << "Command1" << QRect(24, 96, 177, 25);
    // The empty name stands for the window itself, of which only the size counts.
    QTest::newRow("the window") << "" << QRect(0, 0, 218, 141);
}

// Heights and rows are as drawn; across, everything widens in one proportion where the font
// needs more room for the instruction line than its 209 pixels.
void TestForm1::controlsStandAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, at96Dpi);

    auto* label3 = control<QLabel>("Label3");
    const int needed = label3->fontMetrics().horizontalAdvance(label3->text());
    QVERIFY2(label3->width() >= needed, "the instruction line does not fit");
    // A label 220 pixels wide gives 220 / 209 = 1.053, so txtTo, drawn at x 120, is expected near
    // 126.3.
    const double factor = double(label3->width()) / 209.0;
    QVERIFY(factor >= 1.0);

    const QRect actual = name.isEmpty() ? QRect(QPoint(0, 0), window->size())
                                        : window->findChild<QWidget*>(name)->geometry();
    QCOMPARE(actual.y(), at96Dpi.y());
    QCOMPARE(actual.height(), at96Dpi.height());
    // One pixel of tolerance allows for rounding to whole pixels: with 126.3 expected, both 126
    // and 127 pass.
    QVERIFY2(std::abs(actual.x() - at96Dpi.x() * factor) <= 1.0,
             qPrintable(QString::number(actual.x())));
    QVERIFY2(std::abs(actual.width() - at96Dpi.width() * factor) <= 1.0,
             qPrintable(QString::number(actual.width())));
}

void TestForm1::resizingMovesNoControl() {
    QList<QRect> before;
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* widget : controls) {
        before << widget->geometry();
    }
    window->resize(window->width() * 3, window->height() * 2);
    window->showMaximized();
    // Lets the pending resize events reach the window; comparing before that could miss a control
    // that moves.
    QCoreApplication::processEvents();
    for (qsizetype index = 0; index < controls.size(); ++index) {
        QCOMPARE(controls[index]->geometry(), before[index]);
    }
}

void TestForm1::tabVisitsButtonsThenFieldsAndBack() {
    // The focus starts on the print button, so four Tabs go full circle and end there again, which
    // is where the backward round needs to begin.
    const QList<QWidget*> forward{control<QPushButton>("Command1"), control<QLineEdit>("txtFrom"),
                                  control<QLineEdit>("txtTo"), control<QPushButton>("cmdStampa")};
    for (QWidget* next : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    const QList<QWidget*> backward{control<QLineEdit>("txtTo"), control<QLineEdit>("txtFrom"),
                                   control<QPushButton>("Command1"),
                                   control<QPushButton>("cmdStampa")};
    for (QWidget* previous : backward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), previous);
    }
}

void TestForm1::enterAndEscapeStartNothingAndCloseNothing() {
    for (const char* field : {"txtFrom", "txtTo"}) {
        control<QLineEdit>(field)->setFocus();
        QTest::keyClick(control<QLineEdit>(field), Qt::Key_Return);
        // Key_Return is the main key and Key_Enter the one on the keypad; Qt tells them apart, so
        // both are tried.
        QTest::keyClick(control<QLineEdit>(field), Qt::Key_Enter);
        QTest::keyClick(control<QLineEdit>(field), Qt::Key_Escape);
    }
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(surface->operations.isEmpty());
    QVERIFY(window->isVisible());
}

void TestForm1::spaceOnThePrintButtonPrints() {
    QTest::keyClick(control<QPushButton>("cmdStampa"), Qt::Key_Space);
    QCOMPARE(surface->operations, expectedOperations(1, 1));
}

void TestForm1::printButtonPrintsTheFieldsRange() {
    typeInto("txtFrom", QStringLiteral("5"));
    typeInto("txtTo", QStringLiteral("9"));
    QTest::mouseClick(control<QPushButton>("cmdStampa"), Qt::LeftButton);
    QCOMPARE(surface->operations, expectedOperations(5, 9));
    QCOMPARE(control<QLineEdit>("txtFrom")->text(), QStringLiteral("5"));
    QCOMPARE(control<QLineEdit>("txtTo")->text(), QStringLiteral("9"));

    surface->operations.clear(); // the first run ended on a half-filled page
    QTest::mouseClick(control<QPushButton>("cmdStampa"), Qt::LeftButton);
    // The same lines as in the first run show that no position on the page carries over from one
    // run to the next.
    QCOMPARE(surface->operations, expectedOperations(5, 9));
}

void TestForm1::errorIsReportedAndTheWindowGoesOn_data() {
    QTest::addColumn<QString>("lastText");
    QTest::addColumn<int>("failAtOperation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("operations");

    // 3000000000 is above 2147483647, the largest signed 32-bit value. No card is printed, so the
    // closing endDoc is the single operation.
    QTest::newRow("a last card beyond 32 bits")
        << "3000000000" << 0
        << "critical Form1: Overflow: il valore 3000000000 del campo «a» è fuori dall'intervallo "
           "ammesso"
        << QStringList{"endDoc"};
    // Here endDoc is operation 1 and fails, and a failing operation is not recorded, so the list
    // stays empty. Both texts must share one box, with a blank line between them.
    QTest::newRow("an overflow, and the printed cards failing to go out: one message")
        << "3000000000" << 1
        << "critical Form1: Overflow: il valore 3000000000 del campo «a» è fuori dall'intervallo "
           "ammesso\n\nGuasto simulato della stampante all'operazione 1"
        << QStringList{};
    // Card 1 takes operations 1 to 50, so the 51st is the first of card 2. It fails unrecorded,
    // and endDoc follows as the 52nd.
    QTest::newRow("the printer failing at card 2")
        << "2" << 51 << "critical Form1: Guasto simulato della stampante all'operazione 51"
        << expectedOperations(1, 1); // card 1, then the window's end of the document
}

void TestForm1::errorIsReportedAndTheWindowGoesOn() {
    QFETCH(QString, lastText);
    QFETCH(int, failAtOperation);
    QFETCH(QString, message);
    QFETCH(QStringList, operations);

    showWindow(failAtOperation);
    typeInto("txtTo", lastText);
    const QStringList messages = closingMessageBoxes(
        [this] { QTest::mouseClick(control<QPushButton>("cmdStampa"), Qt::LeftButton); });

    QCOMPARE(messages, QStringList{message});
    // After the report, the window ends the document so that the printed cards come out.
    QCOMPARE(surface->operations, operations);
    QVERIFY(window->isVisible());
    QCOMPARE(control<QLineEdit>("txtTo")->text(), lastText);

    // The same window must print again after the error. The surface fails only when its count
    // equals `failAtOperation`, and the count is already past it, so this run succeeds.
    surface->operations.clear();
    typeInto("txtTo", QStringLiteral("1"));
    QTest::mouseClick(control<QPushButton>("cmdStampa"), Qt::LeftButton);
    QCOMPARE(surface->operations, expectedOperations(1, 1));
}

// Inside the event loop, where a quit() after the message would end the program.
void TestForm1::errorDoesNotEndTheProgram() {
    showWindow(51);
    typeInto("txtTo", QStringLiteral("2"));
    QStringList messages;
    QTimer::singleShot(0, window.get(), [&] {
        messages = closingMessageBoxes(
            [this] { QTest::mouseClick(control<QPushButton>("cmdStampa"), Qt::LeftButton); });
        // The 100 ms give a quit caused by the closing message box time to take effect. Such a
        // quit would make exec() return 0, so 42 shows that the loop was still running.
        QTimer::singleShot(100, [] { QCoreApplication::exit(42); });
    });
    QCOMPARE(QCoreApplication::exec(), 42);
    QCOMPARE(messages.size(), 1);
    QVERIFY(window->isVisible());
}

void TestForm1::inputQueuedDuringARunIsDropped_data() {
    QTest::addColumn<QString>("input");

    QTest::newRow("a second click on the print button") << "click";
    QTest::newRow("Space on the print button") << "space";
}

// A press given while a run holds the thread must not print the run again once it returns;
// afterwards the window reacts as usual.
void TestForm1::inputQueuedDuringARunIsDropped() {
    QFETCH(QString, input);
    showWindow(0, [&] {
        if (input == "click") {
            queueClick("cmdStampa");
        } else {
            queueKey(Qt::Key_Space);
        }
    });
    QTest::mouseClick(control<QPushButton>("cmdStampa"), Qt::LeftButton);
    // Delivers whatever input is still queued. Without this turn of the loop a surviving press
    // would stay unseen and the comparison would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(surface->operations, expectedOperations(1, 1));

    QVERIFY(window->isVisible());
    surface->operations.clear();
    // The hook has already run, so this click queues nothing more and must print exactly one run.
    QTest::mouseClick(control<QPushButton>("cmdStampa"), Qt::LeftButton);
    QCOMPARE(surface->operations, expectedOperations(1, 1));
}

void TestForm1::errorBoxAfterARunTakesTheKeyboard() {
    showWindow(51, [this] { queueClick("cmdStampa"); });
    typeInto("txtTo", QStringLiteral("2"));
    const QStringList messages = closingMessageBoxes(
        [this] { QTest::mouseClick(control<QPushButton>("cmdStampa"), Qt::LeftButton); },
        CloseBy::ReturnKey);
    QCOMPARE(messages.size(), 1);
    // If the queued click had come through, its run would not fail, as the surface is past
    // operation 51, and its lines would follow these.
    QCOMPARE(surface->operations, expectedOperations(1, 1));
}

// Return pressed while the run holds the thread is dropped with the rest of the run's input, so
// it cannot close the run's error box before the operator has seen it. The key is delivered,
// once the thread is free, to whatever then has the keyboard: a modal box, if one is open.
void TestForm1::keyPressedDuringARunDoesNotAnswerItsErrorBox() {
    showWindow(51, [] {
        // A timer picks the key's receiver when it fires, while queueKey() would fix the window as
        // the target at the time of queueing.
        QTimer::singleShot(0, [] {
            QWidget* keyboard = QApplication::activeModalWidget();
            QTest::keyClick(keyboard ? keyboard : QApplication::focusWidget(), Qt::Key_Return);
        });
    });
    typeInto("txtTo", QStringLiteral("2"));
    const QStringList messages = closingMessageBoxes(
        [this] { QTest::mouseClick(control<QPushButton>("cmdStampa"), Qt::LeftButton); });
    QCOMPARE(messages.size(), 1);
}

void TestForm1::closeRequestedDuringARunClosesAfterIt() {
    showWindow(0, [this] {
        // Queued like the clicks and keys of the other tests, but a request to close must outlive
        // the run instead of being dropped with them.
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window->windowHandle());
    });
    QVERIFY(programEndsAfter(
        [this] { QTest::mouseClick(control<QPushButton>("cmdStampa"), Qt::LeftButton); }));
    // The full list, endDoc included, shows that the run was finished before the window closed.
    QCOMPARE(surface->operations, expectedOperations(1, 1));
    QVERIFY(!window->isVisible());
}

void TestForm1::exitButtonEndsTheProgram() {
    // True needs exit code 0 within the time limit, so the button has to end the event loop by
    // itself.
    QVERIFY(programEndsAfter(
        [this] { QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton); }));
}

void TestForm1::closingTheWindowEndsTheProgram() {
    QVERIFY(programEndsAfter([this] { window->close(); }));
    QVERIFY(!window->isVisible());
}

// Creates the QApplication and runs the private slots in the order of their declaration. Q_OBJECT
// in a .cpp file needs the moc output included below the class.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
