#include "game/prizes.h"
#include "game/winners.h"
#include "italian/articles.h"
#include "italian/qt_texts.h"
#include "tests/support/temporary_home.h"
#include "verifica/hall_screen.h"
#include "verifica/verifica_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>

// What the desktop is asked to open: a real viewer has no place on the offscreen platform.
class OpenedUrls : public QObject {
    Q_OBJECT

public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

// The window of "Verifica cartelle" on the offscreen platform, with its board in a file of the
// test's own.
class TestVerificaWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void numbersAreMarkedByClickAndByKeyboard();
    void markedNumbersSurviveTheWindow();
    void cardField_data();
    void cardField();
    void cardShowsItsDrawnNumbersAndPrize();
    void newGameAsksFirst_data();
    void newGameAsksFirst();
    void winnersAreListedWhileTheWindowGoesOn();
    void cardsSoldAreTakenByEnterOrTab();
    void cardsSoldAreFixedByTheFirstPrize();
    void fieldsShowAnyCardNumber();
    void showingACardDoesNotMoveTheBoard();
    void boardThatCannotBeSavedIsSaidAtOnce();
    void longSearchShowsItsProgressAndStops();
    void closingDoesNotWaitForASearch();
    void noNumberDrawnSearchesNothing();
    void refusedRangeClearsTheEarlierAnswer();
    void boardStandsInSixBlocks();
    void cardsSoldSurviveTheWindow();
    void prizesAreGivenInThePlansOrder();
    void recordShowsTheDrawAndThePastGames();
    void exportedRecordIsOfferedToBeOpened();
    void closedGameTakesNothingMore();
    void theEveningsPlanIsTheOrganisers();
    void recordSurvivesACrash();
    void theKeyboardAloneRunsTheBoard();
    void everyControlHasANameOfItsOwn();
    void onlyCardsSoldWin();
    void prizeGivenByMistakeIsWithdrawn();
    void lastPrizeGivenAndWithdrawnInItsGender();
    void moneyIsSetFromTheKeyboard();
    void badMoneyIsMarkedAndNamed_data();
    void badMoneyIsMarkedAndNamed();
    void aRefusedNumberGivesWayToTheNext_data();
    void aRefusedNumberGivesWayToTheNext();
    void theKeyboardComesBackAfterEveryAction();
    void aNumberIsTakenBackFromTheKeyboard();
    void theSearchRunsAgainAfterARestart();
    void theHallOpensAgainAfterARestart();
    void oneWinnerIsSaidInTheSingular();
    void nothingMovesAsTextsChange();
    void altKeyOfTheIdleStopTypesNothing();

private:
    template <typename Control> Control* control(const QString& name) const {
        auto* found = window->findChild<Control*>(name);
        if (!found) {
            qFatal("no control %s", qPrintable(name));
        }
        return found;
    }
    QString text(const char* label) const { return control<QLabel>(label)->text(); }
    void clickNumber(int number) {
        QTest::mouseClick(control<QPushButton>(QStringLiteral("numero%1").arg(number)),
                          Qt::LeftButton);
    }
    // Clicks the first `count` numbers of the card's first row on the board.
    void clickFirstOfRow(std::int32_t card, int count) {
        const game::Card printed = game::cardFor(card);
        int clicked = 0;
        for (int number : printed[0]) {
            if (number && clicked < count) {
                clickNumber(number);
                ++clicked;
            }
        }
    }
    // Presses the button, which asks a question, answers the question once it is open, and
    // returns it.
    QString answered(QMessageBox::StandardButton answer, const QString& button) {
        QString asked;
        QTimer::singleShot(0, window.get(), [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            asked = box->text();
            box->button(answer)->click();
        });
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
        return asked;
    }
    // A click on a drawn number asks before it takes it back; the answer is given here, and
    // the question returned.
    QString takeBack(int number, QMessageBox::StandardButton answer = QMessageBox::Yes) {
        return answered(answer, QStringLiteral("numero%1").arg(number));
    }
    void typeAndEnter(const char* field, const QString& typed) {
        auto* edit = control<QLineEdit>(field);
        edit->clear();
        // What the keyboard of the test cannot type comes as a paste does.
        const bool typeable =
            std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (typeable) {
            QTest::keyClicks(edit, typed);
        } else {
            edit->insert(typed);
        }
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Keys as the volunteer types them: to whatever has the keyboard, then Enter.
    void typeOnKeyboard(const QString& keys) {
        QTRY_VERIFY(QApplication::focusWidget());
        QWidget* focused = QApplication::focusWidget();
        // What the keyboard of the test cannot type comes as a paste does.
        auto* field = qobject_cast<QLineEdit*>(focused);
        if (field &&
            std::any_of(keys.begin(), keys.end(), [](QChar c) { return c.unicode() > 0x7f; })) {
            field->insert(keys);
        } else {
            QTest::keyClicks(focused, keys);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QWidget* keyboard() const { return QApplication::focusWidget(); }
    QWidget* numberField() const { return control<QLineEdit>("numeroEstratto"); }
    // Answers the next question once it is open, with the button of that text; `whileAsked`
    // sees the window as the question leaves it.
    QPointer<QTimer> answerWhenAsked(const QString& answer, std::function<void()> whileAsked = {}) {
        auto* poll = new QTimer(qApp);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, poll, [poll, answer, whileAsked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            poll->deleteLater();
            poll->stop();
            if (whileAsked) {
                whileAsked();
            }
            for (QAbstractButton* button : box->buttons()) {
                if (QString(button->text()).remove('&') == answer) {
                    button->click();
                    return;
                }
            }
            QFAIL(qPrintable(QStringLiteral("no answer «%1» to «%2»").arg(answer, box->text())));
        });
        poll->start();
        return poll;
    }
    HallScreen* hall() const { return window->findChild<HallScreen*>(); }
    void openHallOnThisScreen() {
        answerWhenAsked(QStringLiteral("Copri questo schermo"));
        QTest::mouseClick(control<QPushButton>("sala"), Qt::LeftButton);
        QTRY_VERIFY(hall() && hall()->isVisible());
    }
    void activate() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void openWindow() {
        window = std::make_unique<VerificaWindow>(BoardFile(boardPath()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    QString boardPath() const { return folder->filePath(QStringLiteral("tabellone.txt")); }
    // The game in progress, as saved.
    game::GameRecord evening() const { return BoardFile(boardPath()).load().evening.current(); }

    // Members are destroyed in reverse order, so the window goes before the folder that holds its
    // file.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<VerificaWindow> window;
};

// As the program does: Qt's own texts in Italian.
void TestVerificaWindow::initTestCase() {
    // newGameAsksFirst depends on this, as it expects the buttons to read "&Sì" and "&No".
    speakItalian(*QCoreApplication::instance());
}

// The new folder has no board file yet, so each test begins with an empty board. Replacing the old
// folder deletes it with its contents.
void TestVerificaWindow::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    openWindow();
}

// Runs after a failed test as well. The window closes here while its folder still exists; the
// folder itself is replaced by the next init().
void TestVerificaWindow::cleanup() {
    window.reset();
}

void TestVerificaWindow::numbersAreMarkedByClickAndByKeyboard() {
    QCOMPARE(window->windowTitle(), QStringLiteral("Verifica cartelle"));
    QCOMPARE(text("estratti"), QStringLiteral("Estratti: 0"));
    QCOMPARE(text("ultimo"), QStringLiteral("Ultimo: —"));

    clickNumber(45);
    typeAndEnter("numeroEstratto", QStringLiteral("7"));
    QCOMPARE(text("estratti"), QStringLiteral("Estratti: 2"));
    QCOMPARE(text("ultimo"), QStringLiteral("Ultimo: 7"));
    QVERIFY(control<QPushButton>("numero7")->isChecked());
    QVERIFY(control<QLineEdit>("numeroEstratto")->text().isEmpty());

    // A click on a drawn number, made by mistake, takes nothing back.
    QCOMPARE(takeBack(7, QMessageBox::No),
             QStringLiteral("Togliere il 7 dal tabellone? Resta nel verbale come correzione."));
    QVERIFY(control<QPushButton>("numero7")->isChecked());
    QCOMPARE(text("estratti"), QStringLiteral("Estratti: 2"));
    takeBack(7); // a mistake, taken back
    QCOMPARE(text("estratti"), QStringLiteral("Estratti: 1"));
    QCOMPARE(text("ultimo"), QStringLiteral("Ultimo: 45"));
    QVERIFY(!control<QPushButton>("numero7")->isChecked());

    typeAndEnter("numeroEstratto", QStringLiteral("91"));
    QCOMPARE(text("messaggio"),
             QStringLiteral("«91» non è un numero del tabellone: scrivere un numero da 1 a 90"));
    typeAndEnter("numeroEstratto", QStringLiteral("45"));
    QCOMPARE(text("messaggio"), QStringLiteral("Il 45 è già stato estratto: per toglierlo, "
                                               "scrivere -45 e Invio, o premerlo sul tabellone"));
    QCOMPARE(text("estratti"), QStringLiteral("Estratti: 1"));
    typeAndEnter("numeroEstratto", QStringLiteral("88"));
    typeAndEnter("numeroEstratto", QStringLiteral("88"));
    QCOMPARE(text("messaggio"), QStringLiteral("L'88 è già stato estratto: per toglierlo, "
                                               "scrivere -88 e Invio, o premerlo sul tabellone"));
    QCOMPARE(takeBack(88),
             QStringLiteral("Togliere l'88 dal tabellone? Resta nel verbale come correzione."));
}

void TestVerificaWindow::markedNumbersSurviveTheWindow() {
    // Neither rising nor falling, so that "Ultimo: 33" below proves the order of the draw was
    // saved and not just the set of numbers.
    for (int number : {12, 90, 33}) {
        clickNumber(number);
    }
    window.reset(); // as if the program ended, or died, here
    openWindow();
    QCOMPARE(text("estratti"), QStringLiteral("Estratti: 3"));
    QCOMPARE(text("ultimo"), QStringLiteral("Ultimo: 33"));
    QVERIFY(control<QPushButton>("numero90")->isChecked());
    // A board read back without trouble says nothing.
    QVERIFY(text("messaggio").isEmpty());
}

void TestVerificaWindow::cardField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    // An empty message means that the text is accepted, and cardField() then expects card 1 in the
    // cells. Each accepted row is therefore a way of writing 1.
    QTest::newRow("a card") << "1"
                            << "";
    // Digits and blanks read as the printer's fields read them.
    QTest::newRow("a full-width digit") << "\uFF11"
                                        << "";
    QTest::newRow("invisible and non-breaking blanks") << "\u200B\u00A01\u2060"
                                                       << "";
    QTest::newRow("letters") << "uno"
                             << "«uno» non è un numero di cartella: scrivere un numero intero";
    QTest::newRow("a fraction") << "1.5"
                                << "«1.5» non è un numero di cartella: scrivere un numero intero";
    QTest::newRow("empty") << ""
                           << "Scrivere il numero di una cartella";
    // One above the highest card, yet still within a 32-bit integer, so a check for overflow alone
    // would let it through.
    QTest::newRow("above the highest card")
        << "2147474775"
        << "La cartella 2147474775 non esiste: i numeri vanno da -2147483648 a 2147474774";
}

void TestVerificaWindow::cardField() {
    QFETCH(QString, typed);
    QFETCH(QString, message);

    // With card 5 in the cells first, a refused number must clear them. Otherwise the empty cells
    // expected below would prove nothing.
    typeAndEnter("numeroCartella", QStringLiteral("5")); // a card shown before
    typeAndEnter("numeroCartella", typed);

    QCOMPARE(text("messaggio"), message);
    // A default card is all zeros, so after a refusal each of the 27 cells is expected to be
    // empty.
    const game::Card card = message.isEmpty() ? game::cardFor(1) : game::Card{};
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 9; ++column) {
            const int number = card[row - 1][column - 1];
            // Cell names count rows and columns from 1 and the array from 0: "cella23" shows
            // card[1][2].
            QCOMPARE(text(qPrintable(QStringLiteral("cella%1%2").arg(row).arg(column))),
                     number ? QString::number(number) : QString());
        }
    }
}

// Card 1's first row is 12 23 51 63 75; 43 is in its second row, 5 on none of its rows.
void TestVerificaWindow::cardShowsItsDrawnNumbersAndPrize() {
    typeAndEnter("numeroCartella", QStringLiteral("1"));
    QCOMPARE(text("premio"), QStringLiteral("Cartella 1: nessun premio"));
    // Three numbers fall in row 1, one in row 2 and none in row 3. The prize follows the best
    // single row, so three in row 1 make a terno, and the 43 adds nothing to it.
    for (int number : {12, 23, 51, 43, 5}) {
        clickNumber(number);
    }
    QCOMPARE(text("riga1"), QStringLiteral("Riga 1: 3 su 5"));
    QCOMPARE(text("riga2"), QStringLiteral("Riga 2: 1 su 5"));
    QCOMPARE(text("riga3"), QStringLiteral("Riga 3: 0 su 5"));
    QCOMPARE(text("premio"), QStringLiteral("Cartella 1: terno (riga 1)"));
    // The window marks drawn cells with a dynamic property, which the test reads in place of a
    // colour.
    QVERIFY(control<QLabel>("cella12")->property("drawn").toBool());  // 12
    QVERIFY(!control<QLabel>("cella11")->property("drawn").toBool()); // empty
    // The card is not typed again: its view has to follow the board by itself, up to the cinquina
    // and, after the 75 is taken back, down to the quaterna.
    for (int number : {63, 75}) {
        clickNumber(number);
    }
    QCOMPARE(text("premio"), QStringLiteral("Cartella 1: cinquina (riga 1)"));
    takeBack(75);
    QCOMPARE(text("premio"), QStringLiteral("Cartella 1: quaterna (riga 1)"));
}

void TestVerificaWindow::newGameAsksFirst_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QList<int>>("drawn");
    QTest::addColumn<QString>("question");

    // Two rows share this question, as it is asked in the same words whatever the answer will be.
    const QString two = QStringLiteral("Chiudere la partita 1 (2 numeri estratti) e iniziarne una "
                                       "nuova? Il suo verbale resta con la serata.");
    QTest::newRow("confirmed") << true << QList<int>{8, 80} << two;
    QTest::newRow("not confirmed") << false << QList<int>{8, 80} << two;
    // A row of its own for the singular: "1 numero estratto" and not "numeri estratti".
    QTest::newRow("one number") << true << QList<int>{8}
                                << "Chiudere la partita 1 (1 numero estratto) e iniziarne una "
                                   "nuova? Il suo verbale resta con la serata.";
}

void TestVerificaWindow::newGameAsksFirst() {
    QFETCH(bool, confirmed);
    QFETCH(QList<int>, drawn);
    QFETCH(QString, question);
    for (int number : drawn) {
        clickNumber(number);
    }

    QString asked;
    QStringList buttons;
    // Set before the click on "nuovaPartita", which returns only when the question has been
    // answered.
    QTimer::singleShot(0, window.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        asked = box->text();
        buttons = {box->button(QMessageBox::Yes)->text(), box->button(QMessageBox::No)->text()};
        box->button(confirmed ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    QTest::mouseClick(control<QPushButton>("nuovaPartita"), Qt::LeftButton);

    QCOMPARE(asked, question);
    QCOMPARE(buttons, (QStringList{"&Sì", "&No"}));
    // A refusal must leave the game untouched, so the numbers drawn are all still there.
    const int left = confirmed ? 0 : int(drawn.size());
    QCOMPARE(text("estratti"), QStringLiteral("Estratti: %1").arg(left));
    // The board shows it too: no number of the old game stays lit.
    QCOMPARE(control<QPushButton>("numero8")->isChecked(), !confirmed);
    // Read from the file and not from the window, to show that the outcome was also saved.
    const game::Evening saved = BoardFile(boardPath()).load().evening;
    QCOMPARE(saved.current().board().count(), left);
    // The game closed stays in the evening's record, with its numbers.
    QCOMPARE(saved.all().size(), std::size_t(confirmed ? 2 : 1));
    // The first game in the list is the closed one after a yes and the current one after a no;
    // either way it holds the numbers drawn.
    QCOMPARE(saved.all().front().board().count(), int(drawn.size()));
}

// The search runs beside the window, which goes on taking input; its list is the game
// logic's own.
void TestVerificaWindow::winnersAreListedWhileTheWindowGoesOn() {
    game::Board board;
    for (int number : {3, 14, 22, 35, 41, 56, 68, 77, 85, 9, 18, 27}) {
        clickNumber(number);
        board.mark(number);
    }
    control<QLineEdit>("cartelleVendute")->setText(QStringLiteral("1-30000"));
    QTest::mouseClick(control<QPushButton>("chiHaVinto"), Qt::LeftButton);
    clickNumber(50); // while it searches: the search starts again with it
    board.mark(50);

    // No prize is given yet: the game is at the ambo, which every card with two or more in a
    // row holds.
    const game::Winners expected =
        game::findWinners(1, 30000, board, 0, nullptr, nullptr, game::Prize::ambo);
    QTRY_VERIFY_WITH_TIMEOUT(text("statoRicerca").contains(QStringLiteral("Con 13 numeri")), 20000);
    QCOMPARE(text("statoRicerca"),
             QStringLiteral("Con 13 numeri estratti, %1 cartelle da 1 a 30000 fanno ambo.")
                 .arg(expected.cards.size()));
    const QString first = control<QPlainTextEdit>("vincitori")->toPlainText().section('\n', 0, 0);
    QVERIFY2(
        first.startsWith(QStringLiteral("Cartella %1: ").arg(expected.cards.front().cardNumber)),
        qPrintable(first));
}

// Enter in the field, or leaving it with Tab, takes the cards sold and searches among them.
void TestVerificaWindow::cardsSoldAreTakenByEnterOrTab() {
    clickNumber(12);
    typeAndEnter("cartelleVendute", QStringLiteral("1-2000"));
    QTRY_COMPARE_WITH_TIMEOUT(text("statoRicerca"),
                              QStringLiteral("Con 1 numero estratto nessuna cartella da 1 a 2000 "
                                             "fa ambo."),
                              20000);
    QCOMPARE(text("contoVendute"), QStringLiteral("2000 cartelle vendute"));

    auto* field = control<QLineEdit>("cartelleVendute");
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("1-200, 301-350, 360"));
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(text("contoVendute"), QStringLiteral("251 cartelle vendute"));
    QTRY_COMPARE_WITH_TIMEOUT(text("statoRicerca"),
                              QStringLiteral("Con 1 numero estratto nessuna cartella fra le 251 "
                                             "vendute fa ambo."),
                              20000);
    QCOMPARE(BoardFile(boardPath()).load().evening.current().sold(),
             game::CardsSold::fromText("1-200, 301-350, 360"));
}

// From the first prize the cards sold only show: typed over, they stay as the prize was given
// on them, withdrawn or not; the next game takes new ones.
void TestVerificaWindow::cardsSoldAreFixedByTheFirstPrize() {
    typeAndEnter("cartelleVendute", QStringLiteral("1-200"));
    auto* field = control<QLineEdit>("cartelleVendute");
    QVERIFY(!field->isReadOnly());
    clickFirstOfRow(150, 2);
    typeAndEnter("cartellaPremiata", QStringLiteral("150"));
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: terno"));
    QVERIFY(field->isReadOnly());
    // Typed over as the operator would, without the clearing that only a program can do.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("1-100"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->text(), QStringLiteral("1-200"));
    QCOMPARE(evening().sold(), game::CardsSold(1, 200));

    answered(QMessageBox::Yes, "ritiraPremio");
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: ambo"));
    QVERIFY(field->isReadOnly());
    QVERIFY(control<QPlainTextEdit>("verbale")->toPlainText().contains(
        QStringLiteral("Cartelle vendute: dalla 1 alla 200 (200 cartelle)")));

    answered(QMessageBox::Yes, "nuovaPartita");
    QVERIFY(!field->isReadOnly());
    typeAndEnter("cartelleVendute", QStringLiteral("1-100"));
    QCOMPARE(evening().sold(), game::CardsSold(1, 100));
    QCOMPARE(BoardFile(boardPath()).load().evening.all().front().sold(), game::CardsSold(1, 200));
}

void TestVerificaWindow::fieldsShowAnyCardNumber() {
    for (const char* name : {"numeroCartella", "cartelleVendute"}) {
        auto* field = control<QLineEdit>(name);
        field->setText(QStringLiteral("-2147483648"));
        const QRect room = field->contentsRect() - field->textMargins();
        QVERIFY2(room.width() > field->fontMetrics().horizontalAdvance(field->text()), name);
    }
}

// The longest texts a card brings: the lowest card number, and a prize in all three rows.
void TestVerificaWindow::showingACardDoesNotMoveTheBoard() {
    // With the whole board drawn each row of the card is full, which gives the long "tombola
    // (righe 1, 2, 3)".
    for (int number = 1; number <= 90; ++number) {
        clickNumber(number);
    }
    // The widget that holds the number buttons; both its place and its size must stay the same.
    auto* board = control<QWidget>("numero1")->parentWidget();
    QCoreApplication::processEvents(); // the layout settles
    const QRect before = board->geometry();
    typeAndEnter("numeroCartella", QStringLiteral("-2147483648"));
    QCOMPARE(text("premio"), QStringLiteral("Cartella -2147483648: tombola (righe 1, 2, 3)"));
    QCoreApplication::processEvents(); // the layout settles
    QCOMPARE(board->geometry(), before);
}

// The caller must know at the first number that the board is not kept, not after the evening.
void TestVerificaWindow::boardThatCannotBeSavedIsSaidAtOnce() {
    // A plain file in the place of a folder blocks the save whoever runs the test, while a folder
    // without write permission would not stop an administrator.
    const QString blocked = folder->filePath(QStringLiteral("file"));
    QFile plain(blocked);
    QVERIFY(plain.open(QIODevice::WriteOnly)); // a file where the board's folder should be
    plain.close();
    // Takes the place of the window that init() opened on a good path.
    window = std::make_unique<VerificaWindow>(BoardFile(blocked + QStringLiteral("/t.txt")));
    window->show();
    QCOMPARE(text("messaggio"), QString()); // nothing to save yet

    clickNumber(33);

    // Just the beginning is compared, since the path in the message changes from run to run.
    QVERIFY2(text("messaggio").startsWith(QStringLiteral("Impossibile salvare il tabellone in ")),
             qPrintable(text("messaggio")));
    // The failed save does not undo the mark: the game can go on with the board on screen.
    QVERIFY(control<QPushButton>("numero33")->isChecked());
}

void TestVerificaWindow::longSearchShowsItsProgressAndStops() {
    clickNumber(40);
    typeAndEnter("cartelleVendute", QStringLiteral("1-2147474774"));
    QTRY_VERIFY2_WITH_TIMEOUT(
        QRegularExpression(QStringLiteral("^Ricerca fra le cartelle da 1 a 2147474774… "
                                          "[0-9]{1,2}%$"))
            .match(text("statoRicerca"))
            .hasMatch(),
        qPrintable(text("statoRicerca")), 20000);

    QTest::mouseClick(control<QPushButton>("fermaRicerca"), Qt::LeftButton);
    QCOMPARE(text("statoRicerca"),
             QStringLiteral("Ricerca fermata: premere «Chi ha vinto?» per cercare di nuovo."));
    clickNumber(41); // a stopped search does not start again by itself
    QTest::qWait(300);
    QCOMPARE(text("statoRicerca"),
             QStringLiteral("Ricerca fermata: premere «Chi ha vinto?» per cercare di nuovo."));
    QVERIFY(!control<QPushButton>("fermaRicerca")->isEnabled());
}

void TestVerificaWindow::closingDoesNotWaitForASearch() {
    clickNumber(40);
    typeAndEnter("cartelleVendute", QStringLiteral("1-2147474774"));
    QTRY_VERIFY_WITH_TIMEOUT(text("statoRicerca").startsWith(QStringLiteral("Ricerca fra")), 20000);

    // The whole search would take minutes; a loaded machine may take a moment to close.
    QElapsedTimer clock;
    clock.start();
    window.reset();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed()) + " ms"));
}

void TestVerificaWindow::noNumberDrawnSearchesNothing() {
    typeAndEnter("cartelleVendute", QStringLiteral("1-2147474774"));
    QCOMPARE(text("statoRicerca"),
             QStringLiteral("Nessun numero estratto: nessuna cartella ha ancora un premio."));
    QVERIFY(!control<QPushButton>("fermaRicerca")->isEnabled());
}

void TestVerificaWindow::refusedRangeClearsTheEarlierAnswer() {
    for (int number : {12, 23}) {
        clickNumber(number);
    }
    typeAndEnter("cartelleVendute", QStringLiteral("1-2000"));
    QTRY_VERIFY_WITH_TIMEOUT(text("statoRicerca").startsWith(QStringLiteral("Con 2 numeri")),
                             20000);
    QVERIFY(!control<QPlainTextEdit>("vincitori")->toPlainText().isEmpty());

    typeAndEnter("cartelleVendute", QStringLiteral("5-3"));

    QCOMPARE(text("messaggio"), QStringLiteral("Nelle cartelle vendute «5-3» va all'indietro: "
                                               "scrivere prima la cartella più bassa"));
    QVERIFY(control<QLineEdit>("cartelleVendute")->property("problem").toBool());
    QCOMPARE(text("contoVendute"), QString());
    QCOMPARE(text("statoRicerca"), QString());
    QCOMPARE(control<QPlainTextEdit>("vincitori")->toPlainText(), QString());
}

// Ten a row, nine rows, six blocks of fifteen: the gap between two blocks is wider than the
// space between two numbers of a block, across and down.
void TestVerificaWindow::boardStandsInSixBlocks() {
    // The geometry is relative to the parent widget, so positions can be compared as long as the
    // buttons share one parent.
    const auto at = [this](int number) {
        return control<QPushButton>(QStringLiteral("numero%1").arg(number))->geometry();
    };
    // QRect's right() and bottom() lie one pixel inside the edge, so each difference is one more
    // than the real gap. This holds for all the distances below and cancels out when they are
    // compared.
    const int across = at(2).left() - at(1).right(); // inside a block
    const int down = at(11).top() - at(1).bottom();
    QCOMPARE(at(10).top(), at(1).top());   // one row
    QCOMPARE(at(81).left(), at(1).left()); // one column
    // 5 and 6 stand on either side of the gap between left and right blocks. 21 over 31 and 51
    // over 61 do the same for the gaps after the third and the sixth row.
    QVERIFY(at(6).left() - at(5).right() > across + 6);
    QVERIFY(at(31).top() - at(21).bottom() > down + 6);
    QVERIFY(at(61).top() - at(51).bottom() > down + 6);
    QCOMPARE(at(16).left() - at(15).right(), at(6).left() - at(5).right());
    QCOMPARE(at(41).top() - at(31).bottom(), down); // inside the middle blocks
}

void TestVerificaWindow::cardsSoldSurviveTheWindow() {
    clickNumber(9);
    typeAndEnter("cartelleVendute", QStringLiteral("-5-1200, 1500"));
    window.reset(); // as a crash would, after the last save

    openWindow();
    QCOMPARE(control<QLineEdit>("cartelleVendute")->text(), QStringLiteral("-5–1200, 1500"));
    QCOMPARE(text("contoVendute"), QStringLiteral("1207 cartelle vendute"));
}

// The ambo goes to a card picked from the list; "Chi ha vinto?" then looks for the terno. A
// card that does not hold the prize is refused with a message.
void TestVerificaWindow::prizesAreGivenInThePlansOrder() {
    for (int number : {3, 14, 22, 35, 41, 56, 68, 77, 85, 9, 18, 27}) {
        clickNumber(number);
    }
    typeAndEnter("cartelleVendute", QStringLiteral("1-3000"));
    QTRY_VERIFY_WITH_TIMEOUT(text("statoRicerca").endsWith(QStringLiteral("fanno ambo.")), 20000);
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: ambo"));

    auto* list = control<QPlainTextEdit>("vincitori");
    QTextCursor line(list->document()->findBlockByNumber(1));
    list->setTextCursor(line); // the operator clicks the second winner
    const QString picked = control<QLineEdit>("cartellaPremiata")->text();
    QVERIFY2(list->toPlainText().section('\n', 1, 1).startsWith("Cartella " + picked + ":"),
             qPrintable(picked));
    const QString alsoAmbo = list->toPlainText().section('\n', 2, 2).section(':', 0, 0).mid(9);
    typeAndEnter("nomeVincitore", QStringLiteral("Maria Rossi"));
    // Said in green, with the rows; the tied card still due stays in the list until given.
    QVERIFY2(
        text("messaggio").startsWith(QStringLiteral("Ambo alla cartella %1, riga").arg(picked)),
        qPrintable(text("messaggio")));
    QVERIFY(!control<QLabel>("messaggio")->property("problem").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(text("statoRicerca").contains(QStringLiteral("a pari merito")), 20000);
    QVERIFY2(list->toPlainText().contains(
                 QRegularExpression(QStringLiteral("^Cartella %1: ambo \\(righ?[ae] [0-9, ]+\\), "
                                                   "pari merito: da assegnare$")
                                        .arg(alsoAmbo),
                                    QRegularExpression::MultilineOption)),
             qPrintable(list->toPlainText()));
    QVERIFY(!list->toPlainText().contains(QStringLiteral("Cartella %1: ambo").arg(picked)));
    // Another card that made ambo at the same number shares it.
    typeAndEnter("cartellaPremiata", alsoAmbo);
    QVERIFY2(text("messaggio").startsWith(QStringLiteral("Ambo alla cartella %1").arg(alsoAmbo)),
             qPrintable(text("messaggio")));
    QTRY_VERIFY_WITH_TIMEOUT(
        !list->toPlainText().contains(QStringLiteral("Cartella %1: ambo").arg(alsoAmbo)), 20000);
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: terno"));
    QTRY_VERIFY_WITH_TIMEOUT(text("statoRicerca").contains(QRegularExpression("fa(nno)? terno\\.")),
                             20000);
    const game::Evening saved = BoardFile(boardPath()).load().evening;
    QCOMPARE(saved.current().awards().size(), std::size_t{2});
    QCOMPARE(saved.current().awards().front().name, std::string("Maria Rossi"));
    QCOMPARE(saved.current().awards().back().prize, game::PlannedPrize::ambo);

    // Card 2 makes no terno on this board.
    QVERIFY(game::checkCard(game::cardFor(2), saved.current().board()).best < game::Prize::terno);
    typeAndEnter("cartellaPremiata", QStringLiteral("2"));
    QCOMPARE(text("messaggio"), QStringLiteral("La cartella 2 non fa terno con i numeri estratti"));
}

void TestVerificaWindow::recordShowsTheDrawAndThePastGames() {
    clickNumber(12);
    clickNumber(34);
    takeBack(34);
    clickNumber(56);
    // Counted as the hall counts: 56 is the second number on the board, and the record says 2.
    QCOMPARE(text("estratti"), QStringLiteral("Estratti: 2"));
    const QString record = control<QPlainTextEdit>("verbale")->toPlainText();
    QVERIFY2(record.contains(QRegularExpression(
                 "Numeri estratti, nell'ordine \\(2 numeri estratti\\):\\n1\\. 12 alle "
                 "\\d\\d:\\d\\d:\\d\\d\\n2\\. 34 alle [0-9:]+\\n    correzione: tolto il 34 alle "
                 "[0-9:]+\\n2\\. 56 alle")),
             qPrintable(record));

    answered(QMessageBox::Yes, "nuovaPartita");
    auto* games = window->findChild<QComboBox*>("partite");
    QCOMPARE(games->count(), 2);
    QCOMPARE(games->currentText(), QStringLiteral("Partita 2 (in corso)"));
    games->setCurrentIndex(0);
    QVERIFY(control<QPlainTextEdit>("verbale")->toPlainText().contains("partita 1"));
    QVERIFY(control<QPlainTextEdit>("verbale")->toPlainText().contains("1. 12 alle"));
}

// «Chiudi la partita», asked first, ends the game: no number or prize more, said plainly; the
// record says when, and reads so after a restart; «Nuova partita» starts the next one.
void TestVerificaWindow::closedGameTakesNothingMore() {
    typeAndEnter("cartelleVendute", QStringLiteral("1-100"));
    clickFirstOfRow(1, 2);
    const auto answerClosing = [&](QMessageBox::StandardButton answer) {
        QString asked;
        asked = answered(answer, "chiudiPartita");
        return asked;
    };
    const QString question =
        QStringLiteral("Chiudere la partita 1 (2 numeri estratti)? Il suo verbale resta così "
                       "com'è: non si segnano più numeri e non si assegnano più premi. «Nuova "
                       "partita» inizia la prossima.");
    QCOMPARE(answerClosing(QMessageBox::No), question);
    QVERIFY(!evening().closing());
    QCOMPARE(answerClosing(QMessageBox::Yes), question);
    QCOMPARE(text("messaggio"), QStringLiteral("Partita 1 chiusa: il suo verbale resta così "
                                               "com'è. «Nuova partita» inizia la prossima."));
    QVERIFY(!control<QLabel>("messaggio")->property("problem").toBool());
    QVERIFY(evening().closing().has_value());

    clickNumber(50);
    QCOMPARE(text("messaggio"),
             QStringLiteral("La partita è chiusa: non si segnano più numeri. Per "
                            "giocare ancora, «Nuova partita» inizia la "
                            "prossima"));
    QVERIFY(control<QLabel>("messaggio")->property("problem").toBool());
    QVERIFY(!control<QPushButton>("numero50")->isChecked());
    typeAndEnter("numeroEstratto", QStringLiteral("51"));
    QVERIFY(!control<QPushButton>("numero51")->isChecked());
    QCOMPARE(evening().board().count(), 2);
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Partita chiusa"));
    for (const char* name : {"cartellaPremiata", "nomeVincitore", "assegna", "ritiraPremio",
                             "chiudiPartita", "premio_ambo"}) {
        QVERIFY2(!control<QWidget>(name)->isEnabled(), name);
    }
    QVERIFY(control<QLineEdit>("cartelleVendute")->isReadOnly());
    QCOMPARE(control<QComboBox>("partite")->currentText(), QStringLiteral("Partita 1 (chiusa)"));
    const QString record = control<QPlainTextEdit>("verbale")->toPlainText();
    QVERIFY2(record.contains(QRegularExpression("\nPartita chiusa alle \\d\\d:\\d\\d:\\d\\d\\n")),
             qPrintable(record));

    // Read back exactly after a restart, and the evening goes on with a new game.
    window.reset();
    openWindow();
    QCOMPARE(control<QPlainTextEdit>("verbale")->toPlainText(), record);
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Partita chiusa"));
    QString asked;
    asked = answered(QMessageBox::Yes, "nuovaPartita");
    QCOMPARE(asked, QStringLiteral("Iniziare una nuova partita? La partita 1 (2 numeri estratti) è "
                                   "chiusa, e il suo verbale resta con la serata."));
    clickNumber(50);
    QCOMPARE(text("messaggio"), QString());
    QCOMPARE(evening().board().count(), 1);
    QVERIFY(control<QWidget>("chiudiPartita")->isEnabled());
    QVERIFY(control<QWidget>("cartellaPremiata")->isEnabled());
    const game::Evening saved = BoardFile(boardPath()).load().evening;
    QCOMPARE(saved.all().size(), std::size_t{2});
    QCOMPARE(saved.all().front().board().count(), 2);
}

void TestVerificaWindow::theEveningsPlanIsTheOrganisers() {
    QVERIFY(!control<QCheckBox>("premio_tombolino")->isChecked()); // an option
    QTest::mouseClick(control<QCheckBox>("premio_tombolino"), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>("premio_ambo"), Qt::LeftButton);
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: terno"));
    const std::vector<game::PlannedPrize> plan{
        game::PlannedPrize::terno, game::PlannedPrize::quaterna, game::PlannedPrize::cinquina,
        game::PlannedPrize::tombola, game::PlannedPrize::tombolino};
    QCOMPARE(BoardFile(boardPath()).load().evening.current().plan(), plan);

    // Once a prize is given, the plan of this game stays as it was.
    clickFirstOfRow(1, 3);
    typeAndEnter("cartellaPremiata", QStringLiteral("1"));
    QCOMPARE(text("messaggio"), QStringLiteral("Terno alla cartella 1, riga 1"));
    QVERIFY(!control<QCheckBox>("premio_tombola")->isEnabled());
}

// Every mark, correction and prize is saved as it happens: the window gone as in a crash, the
// next one shows the same record.
void TestVerificaWindow::recordSurvivesACrash() {
    const game::Card card = game::cardFor(1);
    for (int number : card[0]) {
        if (number) {
            clickNumber(number);
        }
    }
    // Takes back the row's first number. Card 1 has an empty first column, so this is the 12 in
    // the second; four numbers remain in the row, enough for the ambo given next.
    takeBack(card[0][0] ? card[0][0] : card[0][1]);
    typeAndEnter("cartellaPremiata", QStringLiteral("1"));
    const QString before = control<QPlainTextEdit>("verbale")->toPlainText();
    // Makes sure that the prize is in the record, so that the comparison after the restart covers
    // a mark, a correction and a prize.
    QVERIFY(before.contains(QStringLiteral("ambo: cartella 1")));
    window.reset();

    openWindow();
    QCOMPARE(control<QPlainTextEdit>("verbale")->toPlainText(), before);
}

// The focus starts where numbers are typed and comes back there after a click on the board;
// every main control has an Alt key of its own.
void TestVerificaWindow::theKeyboardAloneRunsTheBoard() {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* field = control<QLineEdit>("numeroEstratto");
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY(field->width() >= field->fontMetrics().horizontalAdvance(field->placeholderText()));
    clickNumber(30);
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("55"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(control<QPushButton>("numero55")->isChecked());

    QMap<QChar, QString> keys;
    const auto keyOf = [&](const QString& text, const QString& name) {
        const qsizetype at = text.indexOf('&');
        if (at < 0 || at + 1 >= text.size()) {
            return;
        }
        const QChar key = text[at + 1].toLower();
        QVERIFY2(
            !keys.contains(key),
            qPrintable(QStringLiteral("Alt+%1: %2 and %3").arg(key).arg(keys.value(key), name)));
        keys.insert(key, name);
    };
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        keyOf(button->text(), button->objectName());
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy()) {
            keyOf(label->text(), label->buddy()->objectName());
        }
    }
    const QStringList reached = keys.values();
    for (const char* name :
         {"numeroEstratto", "nuovaPartita", "numeroCartella", "mostra", "cartelleVendute",
          "chiHaVinto", "cartellaPremiata", "assegna", "ritiraPremio", "partite", "esportaVerbale",
          "luogo", "schermoSala", "sala", "cartellaInSala", "tabelloneInSala"}) {
        QVERIFY2(reached.contains(QString::fromLatin1(name)), name);
    }
    // Alt+C goes to the card to check, Alt+N back to the number drawn.
    QTest::keyClick(window.get(), Qt::Key_C, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>("numeroCartella"));
    QTest::keyClick(window.get(), Qt::Key_N, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), field);
}

// A screen reader names each field for what it is, and says which cells are drawn.
void TestVerificaWindow::everyControlHasANameOfItsOwn() {
    QStringList names;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // These kinds of control carry no caption of their own, so a screen reader depends on the
        // accessible name.
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
            qobject_cast<QComboBox*>(widget)) {
            if (widget->parentWidget() && qobject_cast<QComboBox*>(widget->parentWidget())) {
                continue; // a combo box's own line
            }
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
            // Two fields with one name could not be told apart by ear.
            QVERIFY2(!names.contains(widget->accessibleName()),
                     qPrintable(widget->accessibleName()));
            names << widget->accessibleName();
        }
    }
    const game::Card card = game::cardFor(1);
    // The first filled cell of the row. For card 1 it is column index 1, shown by "cella12", and
    // the name expected is "Riga 1, colonna 2: 12, estratto".
    int column = 0;
    while (card[0][column] == 0) {
        ++column;
    }
    clickNumber(card[0][column]);
    typeAndEnter("numeroCartella", QStringLiteral("1"));
    QCOMPARE(
        control<QLabel>(QStringLiteral("cella1%1").arg(column + 1))->accessibleName(),
        QStringLiteral("Riga 1, colonna %1: %2, estratto").arg(column + 1).arg(card[0][column]));
    // The first empty cell, which must be announced as empty and not left without a name.
    int empty = 0;
    while (card[0][empty] != 0) {
        ++empty;
    }
    QCOMPARE(control<QLabel>(QStringLiteral("cella1%1").arg(empty + 1))->accessibleName(),
             QStringLiteral("Riga 1, colonna %1: vuota").arg(empty + 1));
    // The board's button says that its number is drawn as well, which the eye sees from its
    // pressed state.
    QCOMPARE(
        control<QPushButton>(QStringLiteral("numero%1").arg(card[0][column]))->accessibleName(),
        QStringLiteral("%1, estratto").arg(card[0][column]));
}

// With cards 1 to 200 sold, card 230 makes the ambo but gets no prize, and the card's view says
// it was not sold; so too in a gap between two ranges, which the search passes by.
void TestVerificaWindow::onlyCardsSoldWin() {
    typeAndEnter("cartelleVendute", QStringLiteral("1-200"));
    clickFirstOfRow(230, 2);
    typeAndEnter("cartellaPremiata", QStringLiteral("230"));
    QCOMPARE(text("messaggio"), QStringLiteral("La cartella 230 non è tra le cartelle vendute "
                                               "(dalla 1 alla 200): non può avere un premio"));
    QVERIFY(control<QLabel>("messaggio")->property("problem").toBool());
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: ambo"));
    typeAndEnter("numeroCartella", QStringLiteral("230"));
    QVERIFY2(text("premio").endsWith(QStringLiteral(" — non venduta (vendute dalla 1 alla 200)")),
             qPrintable(text("premio")));
    typeAndEnter("numeroCartella", QStringLiteral("200"));
    QVERIFY2(!text("premio").contains(QStringLiteral("non venduta")), qPrintable(text("premio")));

    typeAndEnter("cartelleVendute", QStringLiteral("1-200, 301-400"));
    typeAndEnter("numeroCartella", QStringLiteral("230"));
    QVERIFY2(text("premio").endsWith(QStringLiteral(" — non venduta (vendute 1–200, 301–400)")),
             qPrintable(text("premio")));
    typeAndEnter("cartellaPremiata", QStringLiteral("230"));
    QCOMPARE(text("messaggio"), QStringLiteral("La cartella 230 non è tra le cartelle vendute "
                                               "(1–200, 301–400): non può avere un premio"));
    for (int number = 1; number <= 40; number += 3) { // ambos enough in both ranges
        if (!control<QPushButton>(QStringLiteral("numero%1").arg(number))->isChecked()) {
            clickNumber(number);
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(text("statoRicerca").endsWith(QStringLiteral("fanno ambo.")), 20000);
    QVERIFY2(text("statoRicerca").contains(QStringLiteral("fra le 300 vendute")),
             qPrintable(text("statoRicerca")));
    // The search lists cards of both ranges, and none of the gap.
    const QStringList lines = control<QPlainTextEdit>("vincitori")->toPlainText().split('\n');
    bool low = false;
    bool high = false;
    for (const QString& line : lines) {
        const int card = line.section(':', 0, 0).mid(9).toInt();
        QVERIFY2(card <= 200 || card >= 301, qPrintable(line));
        low = low || card <= 200;
        high = high || card >= 301;
    }
    QVERIFY(low && high);
}

// The last prize given goes back to the game, asked first; the record keeps it as withdrawn,
// and the message says it was done, not that something failed.
void TestVerificaWindow::prizeGivenByMistakeIsWithdrawn() {
    typeAndEnter("cartelleVendute", QStringLiteral("1"));
    clickFirstOfRow(1, 2);
    typeAndEnter("cartellaPremiata", QStringLiteral("1"));
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: terno"));
    QTRY_COMPARE_WITH_TIMEOUT(text("statoRicerca"),
                              QStringLiteral("Con 2 numeri estratti nessuna cartella da 1 a 1 fa "
                                             "terno."),
                              20000);

    QString asked;
    asked = answered(QMessageBox::Yes, "ritiraPremio");
    QCOMPARE(asked, QStringLiteral("Ritirare l'ambo alla cartella 1? Resta nel verbale come "
                                   "correzione, e il premio si assegna di nuovo."));
    QCOMPARE(text("messaggio"),
             QStringLiteral("Ritirato l'ambo alla cartella 1: resta nel verbale come correzione."));
    QVERIFY(!control<QLabel>("messaggio")->property("problem").toBool());
    QVERIFY(control<QLabel>("messaggio")->styleSheet() != QStringLiteral("color: #b00020;"));
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: ambo"));
    QVERIFY(control<QPlainTextEdit>("verbale")->toPlainText().contains(QStringLiteral("RITIRATO")));
    const game::Evening saved = BoardFile(boardPath()).load().evening;
    QVERIFY(saved.current().awards().front().withdrawn.has_value());
    // The search asks for the ambo again, and the card it was withdrawn from may have it.
    QTRY_VERIFY_WITH_TIMEOUT(control<QPlainTextEdit>("vincitori")
                                 ->toPlainText()
                                 .startsWith(QStringLiteral("Cartella 1: ambo")),
                             20000);

    // Two prizes standing: each withdrawal asks about the last one still standing, never about
    // one withdrawn already.
    const game::Card card = game::cardFor(1);
    std::vector<int> row;
    for (int number : card[0]) {
        if (number) {
            row.push_back(number);
        }
    }
    clickNumber(row[2]);
    typeAndEnter("cartellaPremiata", QStringLiteral("1"));
    typeAndEnter("cartellaPremiata", QStringLiteral("1"));
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: quaterna"));
    const auto withdraw = [&] {
        QString question;
        question = answered(QMessageBox::Yes, "ritiraPremio");
        return question;
    };
    QCOMPARE(withdraw(), QStringLiteral("Ritirare il terno alla cartella 1? Resta nel verbale come "
                                        "correzione, e il premio si assegna di nuovo."));
    QCOMPARE(withdraw(), QStringLiteral("Ritirare l'ambo alla cartella 1? Resta nel verbale come "
                                        "correzione, e il premio si assegna di nuovo."));
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: ambo"));
    QCOMPARE(evening().awards().size(), std::size_t{3});
    QVERIFY(evening().standing().empty());
}

// With the quaterna the only prize: once given, the prize fields stay only while another card
// could share it at its number, then «Premi tutti assegnati» with the fields off; its withdrawal
// is said in the feminine and opens them again.
void TestVerificaWindow::lastPrizeGivenAndWithdrawnInItsGender() {
    typeAndEnter("cartelleVendute", QStringLiteral("1"));
    for (const char* prize : {"premio_ambo", "premio_terno", "premio_cinquina", "premio_tombola"}) {
        QTest::mouseClick(control<QCheckBox>(prize), Qt::LeftButton);
    }
    QCOMPARE(evening().plan(), std::vector<game::PlannedPrize>{game::PlannedPrize::quaterna});
    clickFirstOfRow(1, 4);
    typeAndEnter("cartellaPremiata", QStringLiteral("1"));
    QCOMPARE(text("messaggio"), QStringLiteral("Quaterna alla cartella 1, riga 1"));
    const game::Card card = game::cardFor(1);
    std::vector<int> row;
    for (int number : card[0]) {
        if (number) {
            row.push_back(number);
        }
    }
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Premi tutti assegnati"));
    QCOMPARE(control<QLabel>("prossimoPremio")->toolTip(),
             QStringLiteral("Si divide ancora la quaterna con le cartelle che vincono con ") +
                 italian::theNumber(row[3]));
    const QStringList fields{"cartellaPremiata", "nomeVincitore", "assegna"};
    for (const QString& field : fields) {
        QVERIFY2(control<QWidget>(field)->isEnabled(), qPrintable(field));
    }
    QVERIFY2(control<QPlainTextEdit>("verbale")->toPlainText().contains(
                 QStringLiteral("quaterna: cartella 1, riga 1, fatta con ") +
                 italian::theNumber(row[3])),
             qPrintable(control<QPlainTextEdit>("verbale")->toPlainText()));

    clickNumber(row[4]); // a number later: no card shares the quaterna any more
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Premi tutti assegnati"));
    for (const QString& field : fields) {
        QVERIFY2(!control<QWidget>(field)->isEnabled(), qPrintable(field));
    }

    QString asked;
    asked = answered(QMessageBox::Yes, "ritiraPremio");
    QCOMPARE(asked, QStringLiteral("Ritirare la quaterna alla cartella 1? Resta nel verbale come "
                                   "correzione, e il premio si assegna di nuovo."));
    QCOMPARE(text("messaggio"), QStringLiteral("Ritirata la quaterna alla cartella 1: resta nel "
                                               "verbale come correzione."));
    QCOMPARE(text("prossimoPremio"), QStringLiteral("Prossimo premio: quaterna"));
    for (const QString& field : fields) {
        QVERIFY2(control<QWidget>(field)->isEnabled(), qPrintable(field));
    }
    const QString record = control<QPlainTextEdit>("verbale")->toPlainText();
    QVERIFY2(record.contains(QRegularExpression(QStringLiteral("RITIRATA alle [0-9:]+: data per "
                                                               "errore"))),
             qPrintable(record));
}

// The organiser sets the game's money from the keyboard alone: each value shown back as it is
// typed with what it makes in euro, shares short of the pool only once agreed, beyond it never;
// fixed by the first prize and kept by the next game.
void TestVerificaWindow::moneyIsSetFromTheKeyboard() {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    typeAndEnter("cartelleVendute", QStringLiteral("1-150, 201-250"));
    const auto typeInto = [&](Qt::Key alt, const char* field, const QString& typed) {
        QTest::keyClick(QApplication::focusWidget(), alt, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(field));
        QTest::keyClicks(QApplication::focusWidget(), typed);
    };
    const auto saved = [&] { return BoardFile(boardPath()).load().evening.current().money(); };
    typeInto(Qt::Key_Z, "prezzo", QStringLiteral("0,50"));
    QCOMPARE(text("contoSoldi"),
             QStringLiteral("Incasso 100,00\u00a0€ (200 cartelle vendute), "
                            "trattenuta 0,00\u00a0€, montepremi 100,00\u00a0€"));
    QCOMPARE(saved().price, std::optional<game::Cents>(50));
    // Tab goes on in reading order: the part kept, then each prize.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>("trattenuta"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
    QCOMPARE(text("contoSoldi"),
             QStringLiteral("Incasso 100,00\u00a0€ (200 cartelle vendute), "
                            "trattenuta 10,00\u00a0€, montepremi 90,00\u00a0€"));
    const char* prizes[] = {"valore_ambo", "valore_terno", "valore_quaterna", "valore_cinquina",
                            "valore_tombola"};
    const char* shares[] = {"10 %", "15 %", "20 %", "25 %", "25 %"};
    for (std::size_t index = 0; index < std::size(prizes); ++index) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(prizes[index]));
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(shares[index]));
    }
    QCOMPARE(text("soldi_ambo"), QStringLiteral("9,00\u00a0€"));
    QCOMPARE(text("soldi_tombola"), QStringLiteral("22,50\u00a0€"));
    QCOMPARE(text("quote"), QStringLiteral("Le quote fanno il 95 %: il 5 % resta "
                                           "all'organizzazione"));
    QVERIFY(saved().worths.empty()); // not agreed yet

    // No prize while the money waits: it would be fixed as it stands.
    clickFirstOfRow(1, 2);
    typeAndEnter("cartellaPremiata", QStringLiteral("1"));
    QVERIFY2(text("messaggio")
                 .startsWith(QStringLiteral("Prima del primo premio, mettere a posto "
                                            "i soldi della partita: Le quote fanno "
                                            "il 95 %: spuntare «D'accordo»")),
             qPrintable(text("messaggio")));
    QVERIFY(evening().awards().empty());

    auto* tombola = control<QLineEdit>("valore_tombola");
    tombola->setFocus();
    tombola->selectAll();
    QTest::keyClicks(tombola, QStringLiteral("35 %"));
    QCOMPARE(text("quote"), QStringLiteral("Le quote fanno il 105 %: togliere il 5 %"));
    QVERIFY(!control<QCheckBox>("restoAllOrganizzazione")->isEnabled());
    tombola->selectAll();
    QTest::keyClicks(tombola, QStringLiteral("25 %"));
    QTest::keyClick(tombola, Qt::Key_D, Qt::AltModifier);
    // A button's Alt key clicks it as a short animation does.
    QTRY_VERIFY(control<QCheckBox>("restoAllOrganizzazione")->isChecked());
    QCOMPARE(text("problemaSoldi"), QString());
    QCOMPARE(saved().worths.at(game::PlannedPrize::tombola).share, game::BasisPoints{2500});

    typeAndEnter("cartellaPremiata", QStringLiteral("1"));
    QCOMPARE(text("messaggio"), QStringLiteral("Ambo alla cartella 1, riga 1"));
    QVERIFY(control<QLineEdit>("prezzo")->isReadOnly());
    QVERIFY(
        text("problemaSoldi").startsWith(QStringLiteral("I soldi sono fissati dal primo premio")));
    const game::GameMoney money = saved();

    answered(QMessageBox::Yes, "nuovaPartita");
    QCOMPARE(saved(), money);
    QVERIFY(!control<QLineEdit>("prezzo")->isReadOnly());
    QVERIFY(control<QCheckBox>("restoAllOrganizzazione")->isChecked());
    // The next game's money can change until its first prize, and a new start shows it.
    auto* price = control<QLineEdit>("prezzo");
    price->setFocus();
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("1"));
    QCOMPARE(saved().price, std::optional<game::Cents>(100));
    window.reset();
    openWindow();
    QCOMPARE(control<QLineEdit>("prezzo")->text(), QStringLiteral("1,00"));
    QCOMPARE(control<QLineEdit>("trattenuta")->text(), QStringLiteral("10"));
    QCOMPARE(control<QLineEdit>("valore_tombola")->text(), QStringLiteral("25 %"));
    QCOMPARE(text("soldi_tombola"), QStringLiteral("45,00\u00a0€"));
    QVERIFY(control<QCheckBox>("restoAllOrganizzazione")->isChecked());
    QCOMPARE(text("problemaSoldi"), QString());
}

void TestVerificaWindow::badMoneyIsMarkedAndNamed_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("problem");

    QTest::newRow("a price in words") << "prezzo"
                                      << "cinquanta"
                                      << "Prezzo di una cartella: scrivere un importo in euro da 0 "
                                         "a 10.000,00\u00a0€, come 0,50 o "
                                         "1; vuoto per una partita senza soldi";
    QTest::newRow("a price beyond 10.000 €") << "prezzo"
                                             << "10000,01"
                                             << "Prezzo di una cartella: scrivere un importo in "
                                                "euro da 0 a 10.000,00\u00a0€, come 0,50 o "
                                                "1; vuoto per una partita senza soldi";
    QTest::newRow("two decimals kept")
        << "trattenuta"
        << "12,25"
        << "Trattenuta per l'organizzazione: scrivere una percentuale da 0 a 100, con un decimale "
           "al massimo, come 10 o 12,5";
    QTest::newRow("a worth with no unit")
        << "valore_terno"
        << "15"
        << "Valore del premio terno: scrivere «15 %» per una quota del montepremi o «15 €» per "
           "una somma fissa";
    QTest::newRow("a share beyond the pool")
        << "valore_ambo"
        << "101 %"
        << "Valore del premio ambo: una quota del montepremi va da 0 a 100 %, con due decimali al "
           "massimo";
    QTest::newRow("a declared value that is no amount")
        << "valore_tombola"
        << "cesto (40,555 €)"
        << "Valore del premio tombola: il valore dichiarato della merce, tra parentesi, va da 0 a "
           "1.000.000.000,00\u00a0€, con due decimali al massimo";
}

// A value that cannot be taken stands out in red with a message that names its field and what
// it takes; the game's money stays as it was.
void TestVerificaWindow::badMoneyIsMarkedAndNamed() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, problem);
    auto* edit = control<QLineEdit>(field);
    edit->setFocus();
    edit->insert(typed); // as typed: the field takes it at each keystroke
    emit edit->textEdited(edit->text());

    QCOMPARE(text("problemaSoldi"), problem);
    QVERIFY(edit->property("problem").toBool());
    QCOMPARE(edit->accessibleDescription(), problem);
    QCOMPARE(evening().money(), game::GameMoney{});
    edit->clear();
    emit edit->textEdited(edit->text());
    QVERIFY(!edit->property("problem").toBool());
    QCOMPARE(text("problemaSoldi"), QString());
}

// Whatever was refused, the next ball typed replaces it: 92, then 7, marks the 7.
void TestVerificaWindow::aRefusedNumberGivesWayToTheNext_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("off the board") << "92"
                                   << "«92» non è un numero del tabellone: scrivere un numero da "
                                      "1 a 90";
    QTest::newRow("nought") << "0"
                            << "«0» non è un numero del tabellone: scrivere un numero da 1 a 90";
    QTest::newRow("letters") << "ab"
                             << "«ab» non è un numero del tabellone: scrivere un numero da 1 a 90";
    QTest::newRow("Enter alone") << ""
                                 << "Scrivere un numero da 1 a 90";
    QTest::newRow("a take-back of a number not drawn") << "-5"
                                                       << "Il 5 non è estratto: non c'è niente "
                                                          "da togliere";
}

void TestVerificaWindow::aRefusedNumberGivesWayToTheNext() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    activate();
    typeOnKeyboard(typed);
    QCOMPARE(text("messaggio"), message);
    QCOMPARE(keyboard(), numberField());
    typeOnKeyboard(QStringLiteral("7"));
    QVERIFY(control<QPushButton>("numero7")->isChecked());
    QCOMPARE(text("estratti"), QStringLiteral("Estratti: 1"));
    QCOMPARE(control<QLineEdit>("numeroEstratto")->text(), QString());
}

// After every action the keyboard is back in "Numero estratto", so the next ball is never
// typed into another field.
void TestVerificaWindow::theKeyboardComesBackAfterEveryAction() {
    activate();
    // The window may take a moment to have the keyboard back from a question.
    const auto backToTheNumber = [&](const char* after) {
        QTRY_VERIFY2(
            keyboard() == numberField(),
            qPrintable(QStringLiteral("after %1: %2")
                           .arg(after, keyboard() ? keyboard()->objectName() : "nothing")));
    };
    clickFirstOfRow(1, 2);
    backToTheNumber("a click on the board");
    control<QLineEdit>("cartellaPremiata")->setFocus();
    QTest::keyClicks(keyboard(), QStringLiteral("1"));
    QTest::mouseClick(control<QPushButton>("assegna"), Qt::LeftButton);
    backToTheNumber("«Assegna»");
    typeOnKeyboard(QStringLiteral("65")); // the next ball, never the winner's name
    QVERIFY(control<QPushButton>("numero65")->isChecked());
    QCOMPARE(control<QLineEdit>("nomeVincitore")->text(), QString());

    for (const char* answer : {"No", "Sì"}) {
        answerWhenAsked(QString::fromUtf8(answer));
        QTest::mouseClick(control<QPushButton>("ritiraPremio"), Qt::LeftButton);
        backToTheNumber("«Ritira l'ultimo premio»");
    }
    control<QLineEdit>("cartellaPremiata")->setFocus();
    typeOnKeyboard(QStringLiteral("1")); // given again, with Enter
    backToTheNumber("Enter in «alla cartella»");

    openHallOnThisScreen();
    backToTheNumber("the hall opened");
    control<QLineEdit>("numeroCartella")->setFocus();
    typeOnKeyboard(QStringLiteral("5"));
    QTest::mouseClick(control<QPushButton>("cartellaInSala"), Qt::LeftButton);
    backToTheNumber("«Mostra la cartella in sala»");
    QTest::mouseClick(control<QPushButton>("tabelloneInSala"), Qt::LeftButton);
    backToTheNumber("«Torna al tabellone»");
    typeOnKeyboard(QStringLiteral("33")); // a ball, not card 533
    QVERIFY(control<QPushButton>("numero33")->isChecked());
    hall()->close();
    QTRY_VERIFY(!hall());
    backToTheNumber("the hall closed");

    answerWhenAsked(QStringLiteral("Annulla"));
    QTest::mouseClick(control<QPushButton>("sala"), Qt::LeftButton);
    backToTheNumber("the question of the one screen cancelled");
    QVERIFY(!control<QPushButton>("sala")->isChecked());
    answerWhenAsked(QStringLiteral("No"));
    QTest::mouseClick(control<QPushButton>("nuovaPartita"), Qt::LeftButton);
    backToTheNumber("«Nuova partita» answered no");
    answerWhenAsked(QStringLiteral("No"));
    clickNumber(33);
    backToTheNumber("a take-back answered no");
}

// "-18" and Enter asks to take the 18 back, as a click on it does; while asked, the 18 still
// shows drawn on the board and in the hall.
void TestVerificaWindow::aNumberIsTakenBackFromTheKeyboard() {
    activate();
    openHallOnThisScreen();
    typeOnKeyboard(QStringLiteral("18"));
    typeOnKeyboard(QStringLiteral("18"));
    QCOMPARE(text("messaggio"), QStringLiteral("Il 18 è già stato estratto: per toglierlo, "
                                               "scrivere -18 e Invio, o premerlo sul tabellone"));
    bool shownDrawn = false;
    QString asked;
    const auto whileAsked = [&] {
        asked = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->text();
        shownDrawn = control<QPushButton>("numero18")->isChecked() &&
                     hall()->findChild<QLabel*>("sala18")->property("drawn").toBool();
    };
    answerWhenAsked(QStringLiteral("No"), whileAsked);
    typeOnKeyboard(QStringLiteral("-18"));
    QCOMPARE(asked, QStringLiteral("Togliere il 18 dal tabellone? Resta nel verbale come "
                                   "correzione."));
    QVERIFY(shownDrawn);
    QVERIFY(control<QPushButton>("numero18")->isChecked());
    shownDrawn = false;
    answerWhenAsked(QStringLiteral("No"), whileAsked);
    clickNumber(18); // the same question from a click
    QVERIFY(shownDrawn);

    answerWhenAsked(QStringLiteral("Sì"));
    typeOnKeyboard(QStringLiteral("\u221218")); // a minus sign, as some keyboards give
    QVERIFY(!control<QPushButton>("numero18")->isChecked());
    QCOMPARE(text("estratti"), QStringLiteral("Estratti: 0"));
    QVERIFY(!hall()->findChild<QLabel*>("sala18")->property("drawn").toBool());
    QCOMPARE(evening().events().back(),
             (game::DrawEvent{18, true, evening().events().back().time}));
    QTRY_COMPARE(keyboard(), numberField());

    typeOnKeyboard(QStringLiteral("--18"));
    QCOMPARE(text("messaggio"), QStringLiteral("«--18» non è un numero del tabellone: scrivere un "
                                               "numero da 1 a 90"));
    QCOMPARE(control<QLineEdit>("numeroEstratto")->selectedText(), QStringLiteral("--18"));
}

// A restart, after a crash or not, goes on searching: a win at the next number is seen.
void TestVerificaWindow::theSearchRunsAgainAfterARestart() {
    for (int number : {3, 14, 22, 35, 41, 56, 68, 77, 85, 9, 18, 27}) {
        clickNumber(number);
    }
    typeAndEnter("cartelleVendute", QStringLiteral("1-3000"));
    QTRY_VERIFY_WITH_TIMEOUT(text("statoRicerca").endsWith(QStringLiteral("fanno ambo.")), 20000);
    window.reset();

    openWindow();
    QTRY_VERIFY_WITH_TIMEOUT(text("statoRicerca").endsWith(QStringLiteral("fanno ambo.")), 20000);
    QVERIFY(!control<QPlainTextEdit>("vincitori")->toPlainText().isEmpty());
}

// The hall open when the program ended opens again; on the operator's own screen, asked again.
// Closed, it stays closed.
void TestVerificaWindow::theHallOpensAgainAfterARestart() {
    openHallOnThisScreen();
    window.reset();

    answerWhenAsked(QStringLiteral("Copri questo schermo"));
    openWindow();
    QTRY_VERIFY(hall() && hall()->isVisible());
    QVERIFY(control<QPushButton>("sala")->isChecked());
    hall()->close();
    QTRY_VERIFY(!hall());
    window.reset();

    bool asked = false;
    const QPointer<QTimer> cancel =
        answerWhenAsked(QStringLiteral("Annulla"), [&] { asked = true; });
    openWindow();
    QCoreApplication::processEvents();
    delete cancel.data();
    QVERIFY(!asked);
    QVERIFY(!hall());
    QVERIFY(!control<QPushButton>("sala")->isChecked());
}

// One card that wins is said as one: "1 cartella … fa ambo".
void TestVerificaWindow::oneWinnerIsSaidInTheSingular() {
    for (std::int32_t card = 1; card <= 40; ++card) {
        const game::Card printed = game::cardFor(card);
        std::vector<int> pair;
        for (int number : printed[0]) {
            if (number && pair.size() < 2) {
                pair.push_back(number);
            }
        }
        game::Board board;
        for (int number : pair) {
            board.mark(number);
        }
        if (game::findWinners(1, 40, board, 0, nullptr, nullptr, game::Prize::ambo).cards.size() !=
            1) {
            continue;
        }
        for (int number : pair) {
            clickNumber(number);
        }
        typeAndEnter("cartelleVendute", QStringLiteral("1-40"));
        QTRY_COMPARE_WITH_TIMEOUT(text("statoRicerca"),
                                  QStringLiteral("Con 2 numeri estratti, 1 cartella da 1 a 40 fa "
                                                 "ambo."),
                                  20000);
        return;
    }
    QFAIL("no card of 1 to 40 makes ambo alone with the first two numbers of its first row");
}

// The board, the columns and the hall's controls stay where they are as messages come and go,
// cards are checked and prizes given.
void TestVerificaWindow::nothingMovesAsTextsChange() {
    const QStringList watched{"numero1", "numero90",        "nuovaPartita", "sala",
                              "mostra",  "cartelleVendute", "assegna",      "numeroEstratto",
                              "partite", "cartellaPremiata"};
    const auto places = [&] {
        QCoreApplication::processEvents(); // the layout catches up with the texts
        QStringList found;
        for (const QString& name : watched) {
            const QWidget* widget = control<QWidget>(name);
            const QRect place(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
            found << QStringLiteral("%1 %2,%3 %4×%5")
                         .arg(name)
                         .arg(place.x())
                         .arg(place.y())
                         .arg(place.width())
                         .arg(place.height());
        }
        return found;
    };
    // A laptop's screen, where the columns stand side by side.
    window->resize(1366, 740);
    QTRY_COMPARE(control<QWidget>("numero1")->window()->size(), QSize(1366, 740));
    QCoreApplication::processEvents();
    QVERIFY(control<QWidget>("mostra")->mapTo(window.get(), QPoint(0, 0)).y() <
            control<QWidget>("numero90")->mapTo(window.get(), QPoint(0, 0)).y());
    const QStringList before = places();
    typeAndEnter("numeroEstratto",
                 QStringLiteral("un testo molto lungo che non è un numero e va ben oltre"));
    QCOMPARE(places(), before);
    // The longest message: two lines at this width.
    window->findChild<QLabel*>("messaggio")
        ->setText(
            QString(40, u' ').replace(u' ', QStringLiteral("Impossibile salvare il tabellone: ")));
    QCOMPARE(places(), before);
    typeAndEnter("cartelleVendute", QStringLiteral("1-200, 301-350, 360, 400-2147483647"));
    typeAndEnter("numeroCartella", QStringLiteral("-2147483648"));
    // Every wrapped text has the room its lines need: none is cut.
    const auto noneCut = [&] {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible() && label->wordWrap()) {
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                         qPrintable(label->objectName() + ": " + label->text()));
            }
        }
    };
    noneCut();
    typeAndEnter("cartelleVendute", QStringLiteral("1-200"));
    noneCut();
    QCOMPARE(text("premio"), QStringLiteral("Cartella -2147483648: nessun premio — non venduta "
                                            "(vendute dalla 1 alla 200)"));
    typeAndEnter("cartelleVendute", QStringLiteral("1-200, 301-350, 360"));
    typeAndEnter("numeroCartella", QStringLiteral("1"));
    clickFirstOfRow(1, 5);
    typeAndEnter("cartellaPremiata", QStringLiteral("1"));
    typeAndEnter("cartellaPremiata", QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(!text("statoRicerca").startsWith(QStringLiteral("Ricerca")), 20000);
    QCOMPARE(places(), before);
}

// «Ferma» is off while no search runs, and Qt then leaves its Alt key inactive: Alt+F in the
// number field must not type an f there. AltGr, which some systems give as Ctrl+Alt, still
// types: the euro of a prize's worth.
void TestVerificaWindow::altKeyOfTheIdleStopTypesNothing() {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(!control<QPushButton>("fermaRicerca")->isEnabled());
    auto* field = control<QLineEdit>("numeroEstratto");
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("4"));
    QTest::keyClick(field, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(field->text(), QStringLiteral("4"));

    auto* worth = control<QLineEdit>("valore_ambo");
    worth->setFocus();
    QTest::keyClicks(worth, QStringLiteral("25 "));
    QTest::sendKeyEvent(QTest::Click, worth, Qt::Key_E, QStringLiteral("€"),
                        Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(worth->text(), QStringLiteral("25 €"));
}

// The record is exported where the user keeps documents, under the name offered; the message
// says where, and the PDF opens from the window in the desktop's own program.
void TestVerificaWindow::exportedRecordIsOfferedToBeOpened() {
    const TemporaryHome home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    const auto restore =
        qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    clickNumber(12);
    QVERIFY(!control<QPushButton>("apriVerbale")->isEnabled());

    QString offered;
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        offered = dialog->selectedFiles().value(0);
        static_cast<QDialog*>(dialog)->accept(); // "Salva", as the operator would
    });
    QTest::mouseClick(control<QPushButton>("esportaVerbale"), Qt::LeftButton);
    const QString documents = QDir(home.filePath(QStringLiteral("Documents"))).canonicalPath();
    QCOMPARE(QFileInfo(offered).dir().canonicalPath(), documents);
    QVERIFY2(QFileInfo(offered).fileName().startsWith(QStringLiteral("verbale-")),
             qPrintable(offered));
    QVERIFY(QFileInfo(offered).size() > 0);
    QCOMPARE(text("messaggio"),
             QStringLiteral("Verbale salvato in %1: «Apri il verbale» lo mostra.")
                 .arg(QDir::toNativeSeparators(offered)));

    QVERIFY(control<QPushButton>("apriVerbale")->isEnabled());
    QTest::mouseClick(control<QPushButton>("apriVerbale"), Qt::LeftButton);
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(offered)});
}

// The moc file follows because the test class is declared in this source, and its slots are found
// through the code moc generates.
QTEST_MAIN(TestVerificaWindow)
#include "tst_verifica_window.moc"
