/*
 * Drives the alignment window through its widgets against a private CUPS scheduler, and checks
 * what it shows as well as what libcups reads back afterwards. One scheduler with the queue
 * "Ufficio" serves the whole run, while the saved options are emptied after each test. The window
 * takes up the printer and its correction when it is built, so each test prepares the options or
 * the queue first and constructs the window after. Tests that change the queue, the default locale
 * or a file's permissions put them back, because later tests share them.
 */
#include "allineamento/alignment_window.h"
#include "cups/lpoptions_file.h"
#include "cups/printer_destination.h"
#include "tests/support/pdf_reader.h"
#include "tests/support/private_scheduler.h"
#include "tests/support/without_file_override.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <optional>

#include <unistd.h>

using namespace std::chrono_literals;

// The window of "Allineamento cartelle" driven as an operator would, against a scheduler of the
// test's own: what it shows of the default printer, what it saves, and the test page it sends.
class TestAlignmentWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared, with initTestCase before them and cleanup
    // after each test and each data row. A slot ending in _data supplies the rows for the test of
    // the same name.
    void initTestCase();
    void cleanup();
    void showsTheDefaultInstanceAndItsCorrection();
    void savesTheValuesAndPrintsTheTestPageWithThem();
    void saveThatFailsIsSaid_data();
    void saveThatFailsIsSaid();
    void decimalMarkOfAnyLocale_data();
    void decimalMarkOfAnyLocale();
    void valueBeyondItsLimitIsRefused();
    void messageGoesOnceTheValueIsMended_data();
    void messageGoesOnceTheValueIsMended();
    void altKeysAreUniqueAndClearOfDescenders();
    void altKeyOfAnIdleButtonTypesNothing_data();
    void altKeyOfAnIdleButtonTypesNothing();
    void badSavedValueIsShownAndCanBeReplaced();
    void noDefaultPrinterIsAMessageAndARetry();
    void testPageOnAStoppedPrinterIsTold();

private:
    // Queues and received documents carry over from one test to the next; only the saved options
    // are reset.
    PrivateScheduler scheduler;
};

namespace {

// Each value field's object name is the name of the lpoptions option it edits, so one string
// serves for the file and for the widget.
QLineEdit* valueField(const QWidget& window, const char* option) {
    return window.findChild<QLineEdit*>(QString::fromLatin1(option));
}

// With everything selected, the first key replaces the old text. Real key events are sent, so the
// field's own handling of keys takes part, which setText() would bypass.
void type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Reads the label's text whether or not it is on screen, so tests that never show the window can
// use it.
QString shown(const QWidget& window, const char* label) {
    return window.findChild<QLabel*>(QString::fromLatin1(label))->text();
}

// Buttons are found by object name, so their captions may change without touching these lookups.
QPushButton* button(const QWidget& window, const char* name) {
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

void TestAlignmentWindow::initTestCase() {
    QLocale::setDefault(QLocale::c()); // what is typed into the fields: "-0.7"
    // The scheduler's helpers return an empty text on success; start() otherwise returns the
    // reason, which the next line prints.
    const QString started = scheduler.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // Later tests expect this queue to be the system's default.
    QVERIFY(scheduler.addQueue(QStringLiteral("Ufficio"), true).isEmpty());
}

// A test that gave up waiting tells what the scheduler then said.
void TestAlignmentWindow::cleanup() {
    if (QTest::currentTestFailed()) {
        qWarning("%s", qPrintable(scheduler.report()));
    }
    // Runs after a failed test as well, so that its correction or default instance does not reach
    // the next one.
    QVERIFY(scheduler.writeSavedOptions(QString()).isEmpty());
}

// Values set with the system's own tool are the ones the window shows.
void TestAlignmentWindow::showsTheDefaultInstanceAndItsCorrection() {
    // The tool gets the environment of the test's own scheduler, so that it works on that
    // scheduler and its options.
    QProcess lpoptions;
    lpoptions.setProcessEnvironment(scheduler.clientEnvironment());
    lpoptions.start(
        QStringLiteral("lpoptions"),
        {"-p", "Ufficio/cartoncino", "-o", "cartelle-offset-x=1.5", "-o", "cartelle-stretch-y=-2"});
    QVERIFY(lpoptions.waitForFinished(10000) && lpoptions.exitCode() == 0);
    // Makes the instance the default in lpoptions, which outranks the scheduler's own default, the
    // plain "Ufficio".
    lpoptions.start(QStringLiteral("lpoptions"), {"-d", "Ufficio/cartoncino"});
    QVERIFY(lpoptions.waitForFinished(10000) && lpoptions.exitCode() == 0);

    AlignmentWindow window(5s);

    QVERIFY2(shown(window, "printer").contains("«Ufficio/cartoncino»"),
             qPrintable(shown(window, "printer")));
    // The tool stored "1.5", but the window shows a decimal comma even though the default locale
    // is C. Options that were not set show as 0.
    QCOMPARE(valueField(window, "cartelle-offset-x")->text(), QStringLiteral("1,5"));
    QCOMPARE(valueField(window, "cartelle-offset-y")->text(), QStringLiteral("0"));
    QCOMPARE(valueField(window, "cartelle-stretch-x")->text(), QStringLiteral("0"));
    QCOMPARE(valueField(window, "cartelle-stretch-y")->text(), QStringLiteral("-2"));
    // The limits stand beside each field.
    QCOMPARE(shown(window, "cartelle-offset-x-limiti"), QStringLiteral("da −10 a +10 mm"));
    QCOMPARE(shown(window, "cartelle-stretch-y-limiti"), QStringLiteral("da −20 a +20 ‰"));
    // isVisibleTo() tells whether the button would appear if the window were shown. This window is
    // not shown, so isVisible() would be false for every button.
    QVERIFY(!button(window, "retry")->isVisibleTo(&window));
    QVERIFY(button(window, "testPage")->isEnabled());
    // Nothing has been changed yet, so there is nothing to save.
    QVERIFY(!button(window, "save")->isEnabled());
}

void TestAlignmentWindow::savesTheValuesAndPrintsTheTestPageWithThem() {
    // An option that has nothing to do with the correction, to prove below that saving keeps it.
    QVERIFY(scheduler.writeSavedOptions("Dest Ufficio media-source=tray-2\n").isEmpty());
    AlignmentWindow window(5s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // One value is typed with a point and the next with a comma; both must be accepted.
    type(valueField(window, "cartelle-offset-y"), QStringLiteral("-0.7"));
    type(valueField(window, "cartelle-stretch-x"), QStringLiteral("3,5"));
    // The page is printed with the saved correction, so while an edit is unsaved it would not show
    // what the fields say.
    QVERIFY2(!button(window, "testPage")->isEnabled(), "an unsaved correction was printable");
    QTest::mouseClick(button(window, "save"), Qt::LeftButton);

    QVERIFY2(shown(window, "message").startsWith("Correzione salvata per «Ufficio»"),
             qPrintable(shown(window, "message")));
    // Looks the destination up afresh through libcups, independently of what the window believes
    // it saved.
    const print::PrinterDestination saved = print::PrinterDestination::findDefault(5s);
    // Values are held in tenths, in the order offset x, offset y, stretch x, stretch y: -0.7 mm is
    // -7 and 3.5 ‰ is 35.
    QCOMPARE(saved.correction(), (print::Correction{0, -7, 35, 0}));
    QCOMPARE(QString::fromUtf8(
                 cupsGetOption("media-source", saved.get().num_options, saved.get().options)),
             QStringLiteral("tray-2"));

    // The scheduler is shared by the whole run, so only the increase in documents is meaningful.
    const qsizetype before = scheduler.receivedDocuments().size();
    QTest::mouseClick(button(window, "testPage"), Qt::LeftButton);
    QCOMPARE(shown(window, "message"),
             QStringLiteral("Pagina di prova inviata alla stampante «Ufficio»."));
    const QStringList documents = scheduler.receivedDocuments();
    QCOMPARE(documents.size(), before + 1);
    const QList<PdfPage> pages = readPdf(documents.last());
    QCOMPARE(pages.size(), 1);
    // The reader returns separate words, so they are joined with single spaces before looking for
    // a phrase that spans many of them.
    QStringList words;
    for (const PdfWord& word : pages.first().words) {
        words << word.text;
    }
    // The note is written from the same correction that the page is drawn with, so finding the
    // values here shows that the saved ones were used.
    QVERIFY2(words.join(' ').contains("stampante «Ufficio» — spostamento x 0 mm, y -0,7 mm; "
                                      "allungamento x +3,5 ‰, y 0 ‰"),
             qPrintable(words.join(' ')));
}

void TestAlignmentWindow::saveThatFailsIsSaid_data() {
    QTest::addColumn<bool>("asRoot");
    QTest::newRow("as a user") << false;
    // Root can write in spite of the permission bits, so this row passes only when the read-only
    // mode itself is respected.
    QTest::newRow("as root, who could write it") << true;
}

// The user's lpoptions is read-only: the save is refused, the window says why, and the values
// typed stay for another try.
void TestAlignmentWindow::saveThatFailsIsSaid() {
    QFETCH(bool, asRoot);
    if (asRoot && geteuid() != 0) {
        QSKIP("root is needed to save as root");
    }
    QVERIFY(scheduler.writeSavedOptions("Dest Ufficio media-source=tray-2\n").isEmpty());
    // Asked of the library instead of being spelled out, because for root it can be the machine's
    // file.
    const QString file = QString::fromStdString(print::savedOptionsFile());
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // A failed check returns from the test at once, so the guard restores the write permission on
    // every way out. Otherwise cleanup() would meet a read-only file.
    const auto writable = qScopeGuard([&] {
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther);
    });
    // The optional keeps the object alive to the end of the test in the user's row and leaves it
    // out in root's. Being declared after the guard, it is destroyed before the permissions are
    // put back.
    std::optional<WithoutFileOverride> asAUser;
    if (!asRoot) {
        asAUser.emplace();
    }
    AlignmentWindow window(5s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    type(valueField(window, "cartelle-offset-y"), QStringLiteral("-0.7"));
    QTest::mouseClick(button(window, "save"), Qt::LeftButton);

    // The message must name the file and its mode; 0444 is what the three read flags above add up
    // to.
    QVERIFY2(shown(window, "message")
                 .contains(file + " non si possono salvare: il file è di "
                                  "sola lettura (permessi 0444)"),
             qPrintable(shown(window, "message")));
    // The file must be unchanged to the byte, so a refused save has not rewritten even part of it.
    QCOMPARE(print::readOptionsFile(file.toStdString()),
             std::optional<std::string>("Dest Ufficio media-source=tray-2\n"));
    // After a refused save the text stays as typed, point included. A save that succeeds shows the
    // value with a comma instead, as decimalMarkOfAnyLocale expects.
    QCOMPARE(valueField(window, "cartelle-offset-y")->text(), QStringLiteral("-0.7"));
    QVERIFY(button(window, "save")->isEnabled());
}

void TestAlignmentWindow::decimalMarkOfAnyLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    // The two locales give point and comma opposite roles: the decimal mark of one groups
    // thousands in the other. Each row must therefore give the same value under both.
    for (const char* locale : {"it_IT", "en_US"}) {
        QTest::addRow("%s, point", locale) << locale << "-0.5";
        QTest::addRow("%s, comma", locale) << locale << "-0,5";
        // "keypad" is a marker for the test, not text to type.
        QTest::addRow("%s, keypad", locale) << locale << "keypad";
    }
}

// What is typed is what is saved, whatever the desktop's language: never ten times the value.
void TestAlignmentWindow::decimalMarkOfAnyLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    // Set before the window is built, so that its construction already sees the desktop's
    // language.
    QLocale::setDefault(QLocale(locale));
    AlignmentWindow window(5s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit* field = valueField(window, "cartelle-offset-x");
    if (typed == "keypad") {
        // The keypad's keys are sent one by one because type() does not set the keypad modifier.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Minus, Qt::KeypadModifier);
        QTest::keyClick(field, Qt::Key_0, Qt::KeypadModifier);
        QTest::keyClick(field, Qt::Key_Period, Qt::KeypadModifier);
        QTest::keyClick(field, Qt::Key_5, Qt::KeypadModifier);
    } else {
        type(field, typed);
    }
    QTest::mouseClick(button(window, "save"), Qt::LeftButton);
    // Put back before the comparisons, since one that fails returns at once and would leave this
    // locale to the tests that follow.
    QLocale::setDefault(QLocale::c());
    // -0.5 mm is -5 tenths. If the mark were dropped as a thousands separator, "-0.5" would be
    // read as -5 mm, or -50 tenths.
    QCOMPARE(print::PrinterDestination::findDefault(5s).correction(),
             (print::Correction{-5, 0, 0, 0}));
    QCOMPARE(field->text(), QStringLiteral("-0,5"));
}

void TestAlignmentWindow::valueBeyondItsLimitIsRefused() {
    AlignmentWindow window(5s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit* field = valueField(window, "cartelle-offset-x");
    // The message is expected after typing alone, with no click on the save button.
    type(field, QStringLiteral("12"));
    // The limits are said as they stand beside the field, with the same minus sign.
    QCOMPARE(shown(window, "message"),
             QStringLiteral("«12» non va bene per «Spostamento orizzontale»: serve un numero %1, "
                            "con al più un decimale.")
                 .arg(shown(window, "cartelle-offset-x-limiti")));
    QVERIFY(field->property("invalid").toBool());
    QVERIFY(!button(window, "save")->isEnabled());
    type(field, QStringLiteral("1.25")); // two decimals
    QVERIFY(!button(window, "save")->isEnabled());
    // The limit itself is allowed. The value also differs from the saved 0, so there is something
    // to save.
    type(field, QStringLiteral("10"));
    QVERIFY(!field->property("invalid").toBool());
    QVERIFY(button(window, "save")->isEnabled());
}

void TestAlignmentWindow::messageGoesOnceTheValueIsMended_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("typed"); // "\b" is the backspace key
    QTest::addColumn<QString>("message");
    const QString unsaved =
        QStringLiteral("Modifiche non salvate: salvarle per provarle sulla pagina di prova.");

    // 12 is over the limit of 10; two backspaces empty the field, and 0 is the saved value again,
    // so no message is left.
    QTest::newRow("back to the saved value") << ""
                                             << "cartelle-offset-x"
                                             << "12\b\b0"
                                             << "";
    // One backspace turns the refused 12 into 1, which is valid but not saved yet.
    QTest::newRow("to a value to save") << ""
                                        << "cartelle-offset-x"
                                        << "12\b" << unsaved;
    // 1,25 has one decimal too many; the backspace leaves 1,2.
    QTest::newRow("two decimals cut to one") << ""
                                             << "cartelle-stretch-y"
                                             << "1,25\b" << unsaved;
    // The saved "tre" is not a number, so the window opens with a message about it; typing 3 must
    // replace that message with the one about unsaved changes.
    QTest::newRow("a bad saved value replaced")
        << "Dest Ufficio cartelle-offset-y=-0.3 cartelle-stretch-x=tre\n"
        << "cartelle-stretch-x"
        << "3" << unsaved;
    // Another value that is still bad stays said.
    QTest::newRow("another bad value")
        << "Dest Ufficio cartelle-stretch-x=tre\n"
        << "cartelle-offset-x"
        << "12\b"
        << "«tre» non va bene per «Allungamento orizzontale»: serve un numero da −20 a +20 ‰, "
           "con al più un decimale.";
}

// A value mended from the keyboard takes its message away: what the window says is the four
// values as they stand.
void TestAlignmentWindow::messageGoesOnceTheValueIsMended() {
    QFETCH(QString, saved);
    QFETCH(QString, option);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // Must come before the window is built, so that a bad saved value is there when it opens.
    QVERIFY(scheduler.writeSavedOptions(saved).isEmpty());
    AlignmentWindow window(5s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit* field = valueField(window, option.toLatin1());
    type(field, typed);

    QCOMPARE(shown(window, "message"), message);
    // Only the edited field is checked: in the last row another field is still invalid, and the
    // message is about that one.
    QVERIFY(!field->property("invalid").toBool());
}

// Every button and field has an Alt key of its own, on a letter that no descender of the
// window's font cuts through; each key reaches its control.
void TestAlignmentWindow::altKeysAreUniqueAndClearOfDescenders() {
    AlignmentWindow window(5s);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Maps each key to the control that claimed it, so that a clash can name both controls.
    QMap<int, QString> keys;
    // A check that fails in here returns from the lambda only: the test is marked as failed, but
    // the loops go on and report further controls.
    const auto keyOf = [&](const QString& text, const QString& name) {
        // Gives the Alt combination for the letter after "&" in the text, and an empty sequence
        // when there is none.
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        QVERIFY2(!mnemonic.isEmpty(), qPrintable(name + ": no Alt key"));
        const int key = mnemonic[0].key();
        const QString letter = QKeySequence(key).toString();
        QVERIFY2(
            !keys.contains(key),
            qPrintable(QStringLiteral("Alt+%1: %2 and %3").arg(letter, keys.value(key), name)));
        // The letter comes back as a capital, so the capitals of g, j, p, q and y are listed.
        QVERIFY2(!QStringLiteral("GJPQY").contains(letter),
                 qPrintable(QStringLiteral("Alt+%1 of %2: its underline is lost in the "
                                           "descender")
                                .arg(letter, name)));
        keys.insert(key, name);
    };
    // findChildren() returns hidden children too, so the retry button is counted although it is
    // not on screen.
    for (QAbstractButton* control : window.findChildren<QAbstractButton*>()) {
        keyOf(control->text(), control->objectName());
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // A field has no caption of its own: its Alt key sits in the label that has it as buddy.
        // Other labels are passed over.
        if (label->buddy()) {
            keyOf(label->text(), label->buddy()->objectName());
        }
    }
    QCOMPARE(keys.size(), 7); // three buttons and four fields

    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy()) {
            // Sent to the window and not to the field, so the focus can arrive there only through
            // the label's shortcut.
            QTest::keyClick(&window, QKeySequence::mnemonic(label->text())[0].key(),
                            Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), label->buddy());
        }
    }
    QPushButton* testPage = button(window, "testPage");
    QSignalSpy pressed(testPage, &QPushButton::clicked);
    // Sent to the field that has the focus, as for an operator who presses it while editing. No
    // value has changed, so the button is enabled.
    QTest::keyClick(QApplication::focusWidget(), QKeySequence::mnemonic(testPage->text())[0].key(),
                    Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 1, 10000); // a button pressed by its key animates
}

void TestAlignmentWindow::altKeyOfAnIdleButtonTypesNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("idle"); // the button whose key it is, off or hidden
    QTest::addColumn<int>("key");

    // Nothing is typed in this row, which is what keeps the save button off.
    QTest::newRow("Salva, off while nothing is to save") << ""
                                                         << "save" << int(Qt::Key_S);
    // The typed 1 is an unsaved change, which turns the test page button off.
    QTest::newRow("the test page, off while a change waits") << "1"
                                                             << "testPage" << int(Qt::Key_D);
    QTest::newRow("Riprova, hidden while there is a printer") << ""
                                                              << "retry" << int(Qt::Key_R);
    // With no button named, the check of the button's state is skipped.
    QTest::newRow("a letter of no control") << ""
                                            << "" << int(Qt::Key_K);
}

// Qt leaves the Alt key of a button that is off or hidden inactive; pressed in a field, it
// must not type its letter there.
void TestAlignmentWindow::altKeyOfAnIdleButtonTypesNothing() {
    QFETCH(QString, typed);
    QFETCH(QString, idle);
    QFETCH(int, key);
    AlignmentWindow window(5s);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit* field = valueField(window, "cartelle-offset-x");
    field->setFocus();
    if (!typed.isEmpty()) {
        type(field, typed);
    }
    // Taken after the row's own typing, so only what the Alt keys add would show as a difference.
    const QString before = field->text();
    if (!idle.isEmpty()) {
        QPushButton* pressed = button(window, idle.toLatin1());
        // Guards the premise of the row: with an active button the key would press it, and the
        // test would prove nothing about idle ones.
        QVERIFY(!pressed->isEnabled() || !pressed->isVisibleTo(&window));
    }

    QTest::keyClick(field, Qt::Key(key), Qt::AltModifier);
    QCOMPARE(field->text(), before);
    // Shift is tried as well, since the capital letter could get through where the small one does
    // not.
    QTest::keyClick(field, Qt::Key(key), Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(field->text(), before);
}

// One bad value in the file: it is marked in its field, and the three good ones stay, so that
// saving does not wipe them.
void TestAlignmentWindow::badSavedValueIsShownAndCanBeReplaced() {
    // Three of the four options are given and only offset x is bad; the absent stretch x counts as
    // 0.
    QVERIFY(scheduler
                .writeSavedOptions("Dest Ufficio cartelle-offset-x=due cartelle-offset-y=1.5 "
                                   "cartelle-stretch-y=-3\n")
                .isEmpty());
    AlignmentWindow window(5s);

    QVERIFY2(shown(window, "message").contains("«Spostamento orizzontale» (cartelle-offset-x=due)"),
             qPrintable(shown(window, "message")));
    QVERIFY2(!shown(window, "message").contains("Allineamento cartelle"),
             qPrintable(shown(window, "message")));
    // The bad text is shown just as the file has it, so the operator sees what is to be replaced.
    QCOMPARE(valueField(window, "cartelle-offset-x")->text(), QStringLiteral("due"));
    QVERIFY(valueField(window, "cartelle-offset-x")->property("invalid").toBool());
    QCOMPARE(valueField(window, "cartelle-offset-y")->text(), QStringLiteral("1,5"));
    QCOMPARE(valueField(window, "cartelle-stretch-y")->text(), QStringLiteral("-3"));
    // There is no valid correction to draw the page with while one of the values cannot be read.
    QVERIFY(!button(window, "testPage")->isEnabled());
    QVERIFY(!button(window, "save")->isEnabled()); // not with the bad value in it

    type(valueField(window, "cartelle-offset-x"), QStringLiteral("2"));
    QTest::mouseClick(button(window, "save"), Qt::LeftButton);
    // The typed 2 becomes 20 tenths, while 1.5 and -3 come through the save as 15 and -30.
    QCOMPARE(print::PrinterDestination::findDefault(5s).correction(),
             (print::Correction{20, 15, 0, -30}));
    QVERIFY(button(window, "testPage")->isEnabled());
}

void TestAlignmentWindow::noDefaultPrinterIsAMessageAndARetry() {
    // The queue comes back further down, where it serves the retry and also gives the next test
    // its printer.
    QVERIFY(scheduler.removeQueue(QStringLiteral("Ufficio")).isEmpty());
    AlignmentWindow window(5s);

    // This is the text of noDefaultPrinter with a closing sentence about the retry button, so a
    // change to that text has to be made here too.
    QCOMPARE(shown(window, "message"),
             QStringLiteral("Nessuna stampante predefinita: aggiungere una stampante e sceglierla "
                            "come predefinita nelle impostazioni del sistema (Stampanti).\nPer chi "
                            "gestisce il computer: «lpadmin -d NOME» (lpstat -p elenca le "
                            "stampanti); per stampare su file PDF:\n«sudo apt-get install "
                            "printer-driver-cups-pdf». Poi premere «Riprova»."));
    QVERIFY(!button(window, "testPage")->isEnabled());
    QVERIFY(!button(window, "save")->isEnabled());
    // Without a destination there is nowhere to save a value, so the fields are off as well as the
    // buttons.
    QVERIFY(!valueField(window, "cartelle-offset-x")->isEnabled());
    QVERIFY(button(window, "retry")->isVisibleTo(&window));

    // The printer added meanwhile is found at the retry.
    QVERIFY(scheduler.addQueue(QStringLiteral("Ufficio"), true).isEmpty());
    // The same window must recover in place, without being built anew.
    QTest::mouseClick(button(window, "retry"), Qt::LeftButton);
    QVERIFY2(shown(window, "printer").contains("«Ufficio»"), qPrintable(shown(window, "printer")));
    QVERIFY(button(window, "testPage")->isEnabled());
    QVERIFY(!button(window, "retry")->isVisibleTo(&window));
}

// A test page is followed as a card run is: a stopped printer is told beside the window.
void TestAlignmentWindow::testPageOnAStoppedPrinterIsTold() {
    // A paused queue still accepts jobs. That is why the window first reports the page as sent,
    // and the stopped printer is told only afterwards.
    QVERIFY(scheduler.pauseQueue(QStringLiteral("Ufficio")).isEmpty());
    // Declared before the window, which is given its address, so that it outlives the window.
    print::JobFollower follower(100ms, 5s);
    AlignmentWindow window(5s, &follower);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button(window, "testPage"), Qt::LeftButton);
    QCOMPARE(shown(window, "message"),
             QStringLiteral("Pagina di prova inviata alla stampante «Ufficio»."));
    QMessageBox* told = nullptr;
    // The condition is evaluated again and again while events are processed, so `told` is filled
    // as soon as the message box exists as a child of the window.
    QTRY_VERIFY_WITH_TIMEOUT((told = window.findChild<QMessageBox*>()) != nullptr, 20000);
    QVERIFY2(told->text().contains(QStringLiteral("«Ufficio» è ferma")), qPrintable(told->text()));
    // Leaves the shared queue running again, as this test found it.
    QVERIFY(scheduler.resumeQueue(QStringLiteral("Ufficio")).isEmpty());
}

// Supplies main() with a QApplication, which the widgets need before any of them is created.
QTEST_MAIN(TestAlignmentWindow)
#include "tst_alignment_window.moc"
