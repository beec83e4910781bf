#include "ui/form1.h"

#include "print/system_printer.h"
#include "tests/support/expected_cards.h"
#include "tests/support/forwarding_surface.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

// The whole program as an operator meets it: the real window and the real print surface,
// printing on a CUPS scheduler of the test's own, driven from the keyboard.
class TestForm1Printing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void typedRangeArrivesAtThePrinter();
    void secondPressDuringALongRunPrintsOnce();

private:
    PrivateScheduler scheduler;
};

void TestForm1Printing::initTestCase() {
    const QString started = scheduler.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString added = scheduler.addQueue(QStringLiteral("cartelle"), true);
    QVERIFY2(added.isEmpty(), qPrintable(added));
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
