#include "game/prizes.h"
#include "italian/qt_texts.h"
#include "tests/support/offscreen_screens.h"
#include "verifica/hall_screen.h"
#include "verifica/panel_texts.h"
#include "verifica/verifica_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

// The hall screen on an offscreen platform with the operator's laptop and five screens the hall
// may have: two 4:3 projectors, a 1024×768 and an old 800×600, and three 16:9 televisions, an
// HD ready, an old 1366×768 and a full HD one; besides, a square screen, a television turned
// upright, and one at the laptop's own corner, where only the screen, not the place, tells them
// apart.
class TestHallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void screensAreNamedForAPerson();
    void fillsEveryScreenExactlyWhateverItShows_data();
    void fillsEveryScreenExactlyWhateverItShows();
    void leavesTheBoardItsRoomOnAnyScreen_data();
    void leavesTheBoardItsRoomOnAnyScreen();
    void saysWhatThePrizeIsWorth_data();
    void saysWhatThePrizeIsWorth();
    void readsFromTheBackRow_data();
    void readsFromTheBackRow();
    void saysWhoWonInGoodItalian_data();
    void saysWhoWonInGoodItalian();
    void saysWhoWonUntilTheNextNumber_data();
    void saysWhoWonUntilTheNextNumber();
    void opensWithoutTakingTheKeyboard();
    void closesByEscOrAClickAndItsButtonFollows_data();
    void closesByEscOrAClickAndItsButtonFollows();
    void onTheOperatorsOwnScreenItAsksFirst_data();
    void onTheOperatorsOwnScreenItAsksFirst();
    void followsEveryMarkAndCorrection();
    void numbersStandApartAndReadFromTheBack();
    void showsAClaimedCardThenTheBoardAgain();

private:
    template <typename Control> Control* control(QWidget* in, const QString& name) const {
        auto* found = in->findChild<Control*>(name);
        if (!found) {
            qFatal("no control %s", qPrintable(name));
        }
        return found;
    }
    HallScreen* openHall(int screen = 1) {
        control<QComboBox>(window.get(), "schermoSala")->setCurrentIndex(screen);
        QTest::mouseClick(control<QPushButton>(window.get(), "sala"), Qt::LeftButton);
        HallScreen* hall = window->findChild<HallScreen*>();
        if (hall) {
            [&] { QVERIFY(QTest::qWaitForWindowExposed(hall)); }();
        }
        return hall;
    }
    QString hallText(HallScreen* hall, const char* name) const {
        return control<QLabel>(hall, name)->text();
    }
    void click(int number) {
        QTest::mouseClick(
            control<QPushButton>(window.get(), QStringLiteral("numero%1").arg(number)),
            Qt::LeftButton);
    }
    // The window opened again on an evening whose game has this money.
    void openWithMoney(const QByteArray& money) {
        window.reset();
        QFile file(folder->filePath(QStringLiteral("tabellone.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Verifica cartelle: serata 2\npartita\n" + money);
        file.close();
        window = std::make_unique<VerificaWindow>(BoardFile(file.fileName()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The prize the game is at given to `card`, as the operator gives it.
    void givePrize(std::int32_t card) {
        control<QLineEdit>(window.get(), "cartellaPremiata")->setText(QString::number(card));
        QTest::mouseClick(control<QPushButton>(window.get(), "assegna"), Qt::LeftButton);
        const auto* message = control<QLabel>(window.get(), "messaggio");
        QVERIFY2(message->text().contains(QStringLiteral("alla cartella %1").arg(card)) &&
                     !message->property("problem").toBool(),
                 qPrintable(message->text()));
    }
    // A sold card other than card 1 that makes ambo on the board now.
    std::int32_t anotherCardWithAmbo() const {
        game::Board board;
        for (int number = 1; number <= 90; ++number) {
            if (control<QPushButton>(window.get(), QStringLiteral("numero%1").arg(number))
                    ->isChecked()) {
                board.mark(number);
            }
        }
        for (std::int32_t card = 2; card <= 200; ++card) {
            if (game::checkCard(game::cardFor(card), board).best >= game::Prize::ambo) {
                return card;
            }
        }
        qFatal("no other card makes ambo");
    }
    void typeNumber(int number) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClicks(focused, QString::number(number));
        QTest::keyClick(focused, Qt::Key_Return);
    }
    // Every text of the hall fits its place: nothing is cut, across or down, and no place
    // overlaps another.
    void everyTextFits(HallScreen* hall) {
        const QList<QLabel*> labels = shownLabels(hall);
        for (QLabel* label : labels) {
            for (QLabel* other : labels) {
                QVERIFY2(label == other || !label->geometry().intersects(other->geometry()),
                         qPrintable(label->objectName() + " over " + other->objectName()));
            }
            const QFontMetrics metrics = label->fontMetrics();
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width() &&
                         metrics.tightBoundingRect(label->text()).height() <= label->height(),
                     qPrintable(QStringLiteral("%1 «%2» in %3×%4")
                                    .arg(label->objectName(), label->text())
                                    .arg(label->width())
                                    .arg(label->height())));
        }
    }

    static QList<QLabel*> shownLabels(HallScreen* hall) {
        QList<QLabel*> shown;
        for (QLabel* label : hall->findChildren<QLabel*>()) {
            if (label->isVisibleTo(hall) && !label->text().isEmpty()) {
                shown << label;
            }
        }
        return shown;
    }

    // Declared before the window, so that it is destroyed after it: the window's board file lies
    // in this folder.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<VerificaWindow> window;
};

namespace {

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& colour) {
    // Turns a channel from 0 to 1 back into linear light: near black by a division, above that by
    // a power curve.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white gives 1 and black 0.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The height of the digits' glyphs in the label's font, as a share of the screen's height.
double digitsHeight(const QLabel* label, int screenHeight) {
    return label->fontMetrics().tightBoundingRect(QStringLiteral("88")).height() /
           static_cast<double>(screenHeight);
}

// Whether what the label shows is drawn whole: nothing of its text on its edges, where a text
// larger than its place would be cut.
bool drawnWhole(const QImage& hall, const QLabel* label) {
    const QRect place = label->geometry();
    const QRgb background = hall.pixel(place.topLeft());
    for (int x = place.left(); x <= place.right(); ++x) {
        if (hall.pixel(x, place.top()) != background ||
            hall.pixel(x, place.bottom()) != background) {
            return false;
        }
    }
    for (int y = place.top(); y <= place.bottom(); ++y) {
        if (hall.pixel(place.left(), y) != background ||
            hall.pixel(place.right(), y) != background) {
            return false;
        }
    }
    return true;
}

// The first row of card 1, its blanks left out.
std::vector<int> firstRowOfCardOne() {
    const game::Card card = game::cardFor(1);
    std::vector<int> row;
    for (int number : card[0]) {
        if (number) {
            row.push_back(number);
        }
    }
    return row;
}

// Reads both colours from the label's palette, so a label must carry its own background there for
// the ratio to mean anything. The lighter colour goes on top whichever it is: equal colours give
// 1, black and white 1.05 / 0.05 = 21.
double contrast(const QLabel* label) {
    const double text = luminance(label->palette().color(QPalette::WindowText));
    const double background = luminance(label->palette().color(QPalette::Window));
    return (std::max(text, background) + 0.05) / (std::min(text, background) + 0.05);
}

} // namespace

// Runs once, before the first window is made, since the texts compared in these tests are Italian.
void TestHallScreen::initTestCase() {
    speakItalian(*QCoreApplication::instance());
}

void TestHallScreen::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    window = std::make_unique<VerificaWindow>(
        BoardFile(folder->filePath(QStringLiteral("tabellone.txt"))));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    // Without an active window QApplication has no focus widget, and typeNumber() would have
    // nowhere to type.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestHallScreen::cleanup() {
    // The window goes while its folder is still there; the next init() replaces the folder.
    window.reset();
}

void TestHallScreen::screensAreNamedForAPerson() {
    auto* choice = control<QComboBox>(window.get(), "schermoSala");
    QCOMPARE(choice->count(), 9);
    QCOMPARE(choice->itemText(0), QStringLiteral("Schermo 1 – 1366×768 (questa finestra)"));
    QCOMPARE(choice->itemText(5), QStringLiteral("Schermo 6 – 1920×1080"));
    QCOMPARE(choice->itemText(8), QStringLiteral("Schermo 9 – 1280×720"));
    QCOMPARE(choice->currentIndex(), 1); // another screen than the operator's
    QCOMPARE(HallScreen::defaultScreen(QGuiApplication::screens()[1]),
             QGuiApplication::screens()[0]);
}

void TestHallScreen::fillsEveryScreenExactlyWhateverItShows_data() {
    QTest::addColumn<int>("screen");
    for (int screen = 1; screen <= 5; ++screen) {
        const QRect geometry = QGuiApplication::screens()[screen]->geometry();
        QTest::addRow("%dx%d", geometry.width(), geometry.height()) << screen;
    }
    QTest::newRow("1280x720 at the laptop's corner") << 8;
}

// Laid out from the screen's width and height alone: the same geometry with nothing drawn, with
// the whole board drawn, and with the card that has the widest texts.
void TestHallScreen::fillsEveryScreenExactlyWhateverItShows() {
    QFETCH(int, screen);
    const QRect expected = QGuiApplication::screens()[screen]->geometry();
    HallScreen* hall = openHall(screen);
    QVERIFY(hall);
    QCOMPARE(hall->screen(), QGuiApplication::screens()[screen]);
    QVERIFY(hall->windowState() & Qt::WindowFullScreen);
    QVERIFY(hall->findChildren<QAbstractButton*>().isEmpty());
    QCOMPARE(hall->cursor().shape(), Qt::BlankCursor);
    QCOMPARE(hall->geometry(), expected);
    everyTextFits(hall);

    for (int number = 1; number <= 90; ++number) {
        click(number);
    }
    // A layout change is carried out by posted events; without this the geometry could be compared
    // before a change had taken effect.
    QCoreApplication::processEvents();
    QCOMPARE(hall->geometry(), expected);
    QCOMPARE(hallText(hall, "salaUltimo"), QStringLiteral("90"));
    everyTextFits(hall);
    // Readable from the back row: the last number's digits are at least a fifth of the screen.
    const QLabel* last = control<QLabel>(hall, "salaUltimo");
    const int digits = last->fontMetrics().tightBoundingRect(last->text()).height();
    // On the 768-pixel screens this asks for 153 pixels, on the 4K one for 432.
    QVERIFY2(digits >= expected.height() / 5, qPrintable(QStringLiteral("%1 px").arg(digits)));
    // The five before it, and the count, as large as their places allow.
    for (const char* name : {"salaPrima", "salaEstratti"}) {
        const QLabel* label = control<QLabel>(hall, name);
        // Measures "88" in the label's font, not its text, whose letters may rise or drop further
        // than digits. The least allowed is 12 pixels on a height of 768 and 36 on 2160.
        const int height = label->fontMetrics().tightBoundingRect(QStringLiteral("88")).height();
        QVERIFY2(height >= expected.height() / 60,
                 qPrintable(QStringLiteral("%1: %2 px").arg(name).arg(height)));
    }

    auto* field = control<QLineEdit>(window.get(), "numeroCartella");
    // The lowest 32-bit number, eleven characters with its sign.
    field->setText(QStringLiteral("-2147483648"));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::mouseClick(control<QPushButton>(window.get(), "cartellaInSala"), Qt::LeftButton);
    QVERIFY(control<QLabel>(hall, "salaCartella")->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(hall->geometry(), expected);
    everyTextFits(hall);
    // All nine columns of the card inside the screen.
    const QRect lastCell = control<QLabel>(hall, "salaCella39")->geometry();
    // A label's geometry is relative to its parent, so it is held against a rectangle starting at
    // 0,0 and not against the screen's, which carries the screen's place on the desktop.
    QVERIFY(QRect(QPoint(0, 0), expected.size()).contains(lastCell));
}

void TestHallScreen::leavesTheBoardItsRoomOnAnyScreen_data() {
    QTest::addColumn<int>("screen");
    for (int screen = 1; screen < QGuiApplication::screens().size(); ++screen) {
        const QRect geometry = QGuiApplication::screens()[screen]->geometry();
        QTest::addRow("%dx%d", geometry.width(), geometry.height()) << screen;
    }
}

// The last number and the count in a column at most 42 % of the width, on a square or upright
// screen too, the board beside it; every text whole in its place.
void TestHallScreen::leavesTheBoardItsRoomOnAnyScreen() {
    QFETCH(int, screen);
    const QRect expected = QGuiApplication::screens()[screen]->geometry();
    HallScreen* hall = openHall(screen);
    QVERIFY(hall);
    QCOMPARE(hall->geometry(), expected);
    for (int number = 1; number <= 90; ++number) {
        click(number);
    }
    QCoreApplication::processEvents();
    const QRect side = control<QLabel>(hall, "salaUltimo")->geometry();
    QVERIFY2(side.width() <= 0.42 * expected.width(),
             qPrintable(QStringLiteral("%1 of %2 px").arg(side.width()).arg(expected.width())));
    QCOMPARE(control<QLabel>(hall, "salaEstratti")->width(), side.width());
    QVERIFY(control<QLabel>(hall, "sala90")->geometry().right() < side.left());
    everyTextFits(hall);
}

void TestHallScreen::saysWhatThePrizeIsWorth_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<QByteArray>("money");
    QTest::addColumn<QString>("playing");

    // 200 cards at 0,50 €: a pool of 100,00 €, a quarter of it for the ambo.
    const QByteArray share = "programma ambo tombola\nvendute 1 200\nprezzo 50\n"
                             "valore ambo quota 2500\nvalore tombola quota 7500\n";
    const QByteArray goods = "programma tombola\nvalore tombola merce 4000 cesto natalizio con "
                             "vino, panettone e torrone\n";
    for (int screen = 1; screen <= 5; ++screen) {
        const QRect geometry = QGuiApplication::screens()[screen]->geometry();
        QTest::addRow("a share, %dx%d", geometry.width(), geometry.height())
            << screen << share << "Si gioca per l'ambo: 25,00\u00a0€";
        QTest::addRow("goods, %dx%d", geometry.width(), geometry.height())
            << screen << goods
            << "Si gioca per la tombola: cesto natalizio con vino, panettone e torrone";
    }
    // A masculine prize with its article; shares are no money while no card is priced.
    QTest::newRow("the tombolino") << 1
                                   << QByteArray("programma tombolino\nprezzo 50\n"
                                                 "valore tombolino fisso 1000\n")
                                   << "Si gioca per il tombolino: 10,00\u00a0€";
    QTest::newRow("shares without a card price")
        << 1 << QByteArray("programma ambo tombola\nvendute 1 200\nvalore ambo quota 2500\n")
        << "Si gioca per l'ambo";
}

// The hall says what the prize being played is worth, and the longer text still fits.
void TestHallScreen::saysWhatThePrizeIsWorth() {
    QFETCH(int, screen);
    QFETCH(QByteArray, money);
    QFETCH(QString, playing);
    openWithMoney(money);
    HallScreen* hall = openHall(screen);
    QVERIFY(hall);
    QCOMPARE(hallText(hall, "salaGioco"), playing);
    everyTextFits(hall);
}

void TestHallScreen::readsFromTheBackRow_data() {
    QTest::addColumn<int>("screen");
    for (int screen = 1; screen <= 5; ++screen) {
        const QRect geometry = QGuiApplication::screens()[screen]->geometry();
        QTest::addRow("%dx%d", geometry.width(), geometry.height()) << screen;
    }
}

// From the back row: the board's digits at least 5 % of the screen's height, every text beside
// and under it at least 3.5 %, the last number a fifth, each at the contrast it had; with the
// prize's worth, five numbers before the last and a shared prize, each whole in its place.
void TestHallScreen::readsFromTheBackRow() {
    QFETCH(int, screen);
    // 200 cards at 0,50 €: a pool of 100,00 €, of which 21,58 € for the ambo.
    openWithMoney("programma ambo terno tombola\nvendute 1 200\nprezzo 50\n"
                  "valore ambo quota 2158\nvalore terno quota 2842\nvalore tombola quota 5000\n");
    HallScreen* hall = openHall(screen);
    QVERIFY(hall);
    const int height = QGuiApplication::screens()[screen]->geometry().height();
    const auto readable = [&] {
        for (int number = 1; number <= 90; ++number) {
            const auto* label = control<QLabel>(hall, QStringLiteral("sala%1").arg(number));
            QVERIFY2(
                digitsHeight(label, height) >= 0.05,
                qPrintable(QStringLiteral("%1: %2").arg(number).arg(digitsHeight(label, height))));
        }
        QVERIFY(digitsHeight(control<QLabel>(hall, "salaUltimo"), height) >= 0.2);
        for (const char* name : {"salaGioco", "salaPrima", "salaEstratti", "salaVincita"}) {
            const auto* label = control<QLabel>(hall, name);
            QVERIFY2(label->text().isEmpty() || digitsHeight(label, height) >= 0.035,
                     qPrintable(QStringLiteral("%1 «%2»: %3")
                                    .arg(name, label->text())
                                    .arg(digitsHeight(label, height))));
            QVERIFY2(contrast(label) >= 7, name);
        }
        everyTextFits(hall);
        const QImage shown = hall->grab().toImage();
        for (const QLabel* label : shownLabels(hall)) {
            QVERIFY2(drawnWhole(shown, label), qPrintable(label->objectName()));
        }
    };
    QCOMPARE(hallText(hall, "salaGioco"), QStringLiteral("Si gioca per l'ambo: 21,58\u00A0€"));
    readable();

    for (int number : firstRowOfCardOne()) {
        click(number);
    }
    givePrize(1);
    givePrize(anotherCardWithAmbo());
    QVERIFY(
        hallText(hall, "salaVincita").startsWith(QStringLiteral("Ambo diviso fra le cartelle")));
    QVERIFY(hallText(hall, "salaPrima").startsWith(QStringLiteral("Precedenti: ")));
    readable();
}

void TestHallScreen::saysWhoWonInGoodItalian_data() {
    using game::PlannedPrize;
    QTest::addColumn<PlannedPrize>("prize");
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("shared");
    QTest::newRow("ambo") << PlannedPrize::ambo << "Ambo alla cartella 1"
                          << "Ambo diviso fra le cartelle 1 e 2";
    QTest::newRow("terno") << PlannedPrize::terno << "Terno alla cartella 1"
                           << "Terno diviso fra le cartelle 1 e 2";
    QTest::newRow("quaterna") << PlannedPrize::quaterna << "Quaterna alla cartella 1"
                              << "Quaterna divisa fra le cartelle 1 e 2";
    QTest::newRow("cinquina") << PlannedPrize::cinquina << "Cinquina alla cartella 1"
                              << "Cinquina divisa fra le cartelle 1 e 2";
    QTest::newRow("tombola") << PlannedPrize::tombola << "Tombola alla cartella 1"
                             << "Tombola divisa fra le cartelle 1 e 2";
}

// Each prize with its gender, for one card and for two that share it, and a third in a list;
// the tombolino, given at a later number than the tombola, on its own.
void TestHallScreen::saysWhoWonInGoodItalian() {
    QFETCH(game::PlannedPrize, prize);
    QFETCH(QString, one);
    QFETCH(QString, shared);
    game::GameRecord game({prize});
    for (std::int32_t card : {1, 2, 3}) {
        const game::Card printed = game::cardFor(card);
        for (const auto& row : printed) {
            for (int number : row) {
                if (number) {
                    game.mark(number, 0);
                }
            }
        }
    }
    QCOMPARE(panel::justWon(game), QString());
    game.give(prize, 1, {}, 0);
    QCOMPARE(panel::justWon(game), one);
    game.give(prize, 2, {}, 0);
    QCOMPARE(panel::justWon(game), shared);
    game.give(prize, 3, {}, 0);
    QCOMPARE(panel::justWon(game), QString(shared).replace(" 1 e 2", " 1, 2 e 3"));

    game::GameRecord tombolino({game::PlannedPrize::tombola, game::PlannedPrize::tombolino});
    for (std::int32_t card : {1, 2}) {
        const game::Card printed = game::cardFor(card);
        for (const auto& row : printed) {
            for (int number : row) {
                if (number) {
                    tombolino.mark(number, 0);
                }
            }
        }
        tombolino.giveDue(card, {}, 0);
    }
    QCOMPARE(panel::justWon(tombolino), QStringLiteral("Tombolino alla cartella 2"));
}

void TestHallScreen::saysWhoWonUntilTheNextNumber_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("a number drawn") << "draw";
    QTest::newRow("a number taken back") << "take back";
    QTest::newRow("the prize withdrawn") << "withdraw";
}

// Who won is said from the prize given until the next number, a correction or the prize's
// withdrawal; the hall opened meanwhile says it too.
void TestHallScreen::saysWhoWonUntilTheNextNumber() {
    QFETCH(QString, then);
    const std::vector<int> row = firstRowOfCardOne();
    for (int number : row) {
        click(number);
    }
    HallScreen* hall = openHall();
    QVERIFY(hall);
    QCOMPARE(hallText(hall, "salaVincita"), QString());
    givePrize(1);
    QCOMPARE(hallText(hall, "salaVincita"), QStringLiteral("Ambo alla cartella 1"));
    QVERIFY(control<QLabel>(hall, "salaVincita")->isVisible());
    const std::int32_t other = anotherCardWithAmbo();
    givePrize(other);
    QCOMPARE(hallText(hall, "salaVincita"),
             QStringLiteral("Ambo diviso fra le cartelle 1 e %1").arg(other));
    QCOMPARE(hallText(hall, "salaGioco"), QStringLiteral("Si gioca per il terno"));

    QTest::mouseClick(control<QPushButton>(window.get(), "sala"), Qt::LeftButton);
    QTRY_VERIFY(!window->findChild<HallScreen*>());
    hall = openHall();
    QVERIFY(hall);
    QCOMPARE(hallText(hall, "salaVincita"),
             QStringLiteral("Ambo diviso fra le cartelle 1 e %1").arg(other));

    if (then == "draw") {
        int undrawn = 1;
        while (std::find(row.begin(), row.end(), undrawn) != row.end()) {
            ++undrawn;
        }
        click(undrawn);
    } else {
        QTimer::singleShot(0, window.get(), [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(
            then == "take back"
                ? control<QPushButton>(window.get(), QStringLiteral("numero%1").arg(row.back()))
                : control<QPushButton>(window.get(), "ritiraPremio"),
            Qt::LeftButton);
    }
    QCOMPARE(control<QLabel>(window.get(), "messaggio")->text().contains("Ritirato"),
             then == "withdraw");
    QCOMPARE(hallText(hall, "salaVincita"), QString());
}

// The operator goes on typing numbers while the hall watches.
void TestHallScreen::opensWithoutTakingTheKeyboard() {
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(window.get(), "numeroEstratto"));
    HallScreen* hall = openHall();
    // Two separate guards: the attribute keeps the hall from becoming active as it is shown, the
    // window flag from taking the focus later on.
    QVERIFY(hall->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(hall->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
    QCOMPARE(QApplication::activeWindow(), window.get());
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(window.get(), "numeroEstratto"));
    // Sent to the focused widget, so the 55 arrives in the hall only if the operator's field still
    // has the keyboard.
    typeNumber(55);
    QCOMPARE(hallText(hall, "salaUltimo"), QStringLiteral("55"));
    QVERIFY(control<QPushButton>(window.get(), "numero55")->isChecked());
}

void TestHallScreen::closesByEscOrAClickAndItsButtonFollows_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc in the operator's window") << "esc here";
    QTest::newRow("Esc on the hall screen") << "esc there";
    QTest::newRow("a click on the hall screen") << "click";
    QTest::newRow("the window manager (Alt+F4)") << "close";
    QTest::newRow("its button") << "button";
}

void TestHallScreen::closesByEscOrAClickAndItsButtonFollows() {
    QFETCH(QString, how);
    HallScreen* hall = openHall();
    QVERIFY(hall);
    auto* button = control<QPushButton>(window.get(), "sala");
    QVERIFY(button->isChecked());
    // The keyboard in another field as the hall is closed: it comes back for the next ball.
    auto* elsewhere = control<QLineEdit>(window.get(), "numeroCartella");
    elsewhere->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), elsewhere);
    if (how == "esc here") {
        QTest::keyClick(elsewhere, Qt::Key_Escape);
    } else if (how == "esc there") {
        QTest::keyClick(hall, Qt::Key_Escape);
    } else if (how == "click") {
        QTest::mouseClick(control<QLabel>(hall, "sala45"), Qt::LeftButton);
    } else if (how == "close") {
        hall->close();
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QTRY_VERIFY(!window->findChild<HallScreen*>());
    QVERIFY(!button->isChecked());
    QTRY_COMPARE(QApplication::focusWidget(), control<QLineEdit>(window.get(), "numeroEstratto"));
    QCOMPARE(QApplication::activeWindow(), window.get());

    // And it opens again, with the card shown in it when asked.
    hall = openHall();
    QVERIFY(hall);
    auto* field = control<QLineEdit>(window.get(), "numeroCartella");
    field->setText(QStringLiteral("1"));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::mouseClick(control<QPushButton>(window.get(), "cartellaInSala"), Qt::LeftButton);
    QVERIFY(control<QLabel>(hall, "salaCartella")->isVisible());
}

void TestHallScreen::onTheOperatorsOwnScreenItAsksFirst_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("covered") << true;
    QTest::newRow("not covered") << false;
}

// With one screen (a laptop mirrored to a television) the hall would cover everything: the
// window says so, tells how to extend the desktop, and opens only when told to.
void TestHallScreen::onTheOperatorsOwnScreenItAsksFirst() {
    QFETCH(bool, confirmed);
    QString asked;
    // With no delay the timer fires in the event loop of the message box, while openHall() is
    // still inside its click. Armed after that click, it would come too late and the test would
    // hang.
    QTimer::singleShot(0, window.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        asked = box->text() + ' ' + box->informativeText();
        const QList<QAbstractButton*> buttons = box->buttons();
        // The button has a text of its own and is found by it; Cancel is a standard button and can
        // be asked for directly.
        const auto cover = std::find_if(buttons.begin(), buttons.end(), [](auto* button) {
            return button->text() == QStringLiteral("Copri questo schermo");
        });
        QVERIFY(cover != buttons.end());
        (confirmed ? *cover : box->button(QMessageBox::Cancel))->click();
    });
    HallScreen* hall = openHall(0);
    // If no box came up, this text is still empty and the check fails, so a hall that opens
    // without asking is caught.
    QVERIFY2(asked.contains(QStringLiteral("coprirà questo schermo")) &&
                 asked.contains(QStringLiteral("Esc")) &&
                 asked.contains(QStringLiteral("«Estendi»")),
             qPrintable(asked));
    // Holds both ways: confirmed means a hall and a pressed button, declined means no hall and the
    // button released again.
    QCOMPARE(hall != nullptr, confirmed);
    QCOMPARE(control<QPushButton>(window.get(), "sala")->isChecked(), confirmed);
    if (hall) {
        QCOMPARE(hall->screen(), QGuiApplication::screens()[0]);
        typeNumber(7); // typed blind, under the hall screen
        QCOMPARE(hallText(hall, "salaUltimo"), QStringLiteral("7"));
    }
}

void TestHallScreen::followsEveryMarkAndCorrection() {
    HallScreen* hall = openHall();
    QCOMPARE(hallText(hall, "salaGioco"), QStringLiteral("Si gioca per l'ambo"));
    // The last number keeps its size all game, a 4 as large as a 60.
    const auto* lastNumber = control<QLabel>(hall, "salaUltimo");
    click(4);
    const QFont single = lastNumber->font();
    for (int number : {15, 26, 37, 48, 59, 60}) {
        click(number);
        QCOMPARE(lastNumber->font(), single);
    }
    QCOMPARE(hallText(hall, "salaUltimo"), QStringLiteral("60"));
    QCOMPARE(hallText(hall, "salaPrima"), QStringLiteral("Precedenti: 59  48  37  26  15"));
    QCOMPARE(hallText(hall, "salaEstratti"), QStringLiteral("Estratti: 7"));
    QVERIFY(control<QLabel>(hall, "sala37")->property("drawn").toBool());
    // The last number stands out on the board too.
    const auto background = [&](int number) {
        return control<QLabel>(hall, QStringLiteral("sala%1").arg(number))
            ->palette()
            .color(QPalette::Window);
    };
    QCOMPARE(background(60), HallScreen::last.background);
    QCOMPARE(background(59), HallScreen::lit.background);
    QCOMPARE(background(1), HallScreen::unlit.background);

    QTimer::singleShot(0, window.get(), [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        box->button(QMessageBox::Yes)->click();
    });
    click(60); // a correction
    QCOMPARE(hallText(hall, "salaUltimo"), QStringLiteral("59"));
    QVERIFY(!control<QLabel>(hall, "sala60")->property("drawn").toBool());
    QVERIFY(control<QLabel>(hall, "sala59")->property("last").toBool());
    QCOMPARE(hallText(hall, "salaEstratti"), QStringLiteral("Estratti: 6"));
}

// Lit neighbours apart, and every number at a contrast the back row reads (4.5:1 at least);
// the blocks of the tabellone stand apart.
void TestHallScreen::numbersStandApartAndReadFromTheBack() {
    HallScreen* hall = openHall(5);
    for (int number : {77, 78, 79, 80}) {
        click(number);
    }
    const auto at = [hall](int number) {
        return hall->findChild<QLabel*>(QStringLiteral("sala%1").arg(number))->geometry();
    };
    QVERIFY(at(78).left() - at(77).right() >= 4);
    QVERIFY(at(6).left() - at(5).right() > at(2).left() - at(1).right() + 10);
    QVERIFY(at(31).top() - at(21).bottom() > at(11).top() - at(1).bottom() + 10);
    for (int number : {1, 77, 80}) { // unlit, lit, the last
        const double ratio = contrast(control<QLabel>(hall, QStringLiteral("sala%1").arg(number)));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(number).arg(ratio)));
    }
}

void TestHallScreen::showsAClaimedCardThenTheBoardAgain() {
    HallScreen* hall = openHall();
    // Three numbers of the top row of card 1, which makes the terno announced below.
    for (int number : {12, 23, 51}) {
        click(number);
    }
    auto* field = control<QLineEdit>(window.get(), "numeroCartella");
    field->setText(QStringLiteral("1"));
    QTest::keyClick(field, Qt::Key_Return);

    QTest::mouseClick(control<QPushButton>(window.get(), "cartellaInSala"), Qt::LeftButton);
    QVERIFY(control<QLabel>(hall, "salaCartella")->isVisible());
    QCOMPARE(hallText(hall, "salaCartella"), QStringLiteral("Cartella 1"));
    QCOMPARE(hallText(hall, "salaPremio"), QStringLiteral("Cartella 1: terno (riga 1)"));
    const game::Card card = game::cardFor(1);
    for (int column = 0; column < 9; ++column) {
        const int number = card[0][column];
        // A cell's name holds its row and then its column, both from 1: column index 4 of the top
        // row is salaCella15.
        auto* cell = control<QLabel>(hall, QStringLiteral("salaCella1%1").arg(column + 1));
        // A 0 in the card is a blank cell: it shows no text, and below it must not count as drawn.
        QCOMPARE(cell->text(), number ? QString::number(number) : QString());
        QCOMPARE(cell->property("drawn").toBool(), number == 12 || number == 23 || number == 51);
    }

    QTest::mouseClick(control<QPushButton>(window.get(), "tabelloneInSala"), Qt::LeftButton);
    QVERIFY(control<QLabel>(hall, "salaUltimo")->isVisible());
    // The board and the card take turns, so bringing one back has to hide the other.
    QVERIFY(!control<QLabel>(hall, "salaCartella")->isVisible());
}

// The operator's laptop, and the hall's screens beside it.
int main(int argc, char** argv) {
    QTemporaryDir configuration;
    QList<QRect> places;
    int x = 0;
    for (const QSize size :
         {QSize(1366, 768), QSize(1024, 768), QSize(800, 600), QSize(1280, 720), QSize(1366, 768),
          QSize(1920, 1080), QSize(1024, 1024), QSize(1080, 1920)}) {
        places << QRect(QPoint(x, 0), size);
        x += size.width();
    }
    // A television at the laptop's own corner: only the screen, never the place, can take the
    // hall there, as under Wayland.
    places << QRect(0, 0, 1280, 720);
    if (!useOffscreenScreensAt(configuration, places)) {
        return 1;
    }
    QApplication application(argc, argv);
    TestHallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hall_screen.moc"
