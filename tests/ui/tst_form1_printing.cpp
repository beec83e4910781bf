#include "ui/form1.h"

#include "print/system_printer.h"
#include "tests/support/expected_cards.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The whole program as an operator meets it: the real window and the real print surface,
// printing on a CUPS scheduler of the test's own, driven from the keyboard.
class TestForm1Printing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void typedRangeArrivesAtThePrinter();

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

QTEST_MAIN(TestForm1Printing)
#include "tst_form1_printing.moc"
