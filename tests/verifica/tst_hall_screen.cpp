#include "game/prizes.h"
#include "verifica/hall_screen.h"
#include "verifica/verifica_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// The hall screen on an offscreen platform with two screens: the operator's window on the
// first, the hall's on the second.
class TestHallScreen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensFullScreenOnTheOtherScreenWithoutControls();
    void followsEveryMarkAndCorrection();
    void showsAClaimedCardThenTheBoardAgain();

private:
    template <typename Control> Control* control(QWidget* in, const QString& name) const {
        auto* found = in->findChild<Control*>(name);
        if (!found) {
            qFatal("no control %s", qPrintable(name));
        }
        return found;
    }
    HallScreen* openHall() {
        QTest::mouseClick(control<QPushButton>(window.get(), "sala"), Qt::LeftButton);
        return window->findChild<HallScreen*>();
    }
    QString hallText(HallScreen* hall, const char* name) const {
        return control<QLabel>(hall, name)->text();
    }
    void click(int number) {
        QTest::mouseClick(
            control<QPushButton>(window.get(), QStringLiteral("numero%1").arg(number)),
            Qt::LeftButton);
    }

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<VerificaWindow> window;
};

void TestHallScreen::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    window = std::make_unique<VerificaWindow>(
        BoardFile(folder->filePath(QStringLiteral("tabellone.txt"))));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestHallScreen::cleanup() {
    window.reset();
}

void TestHallScreen::opensFullScreenOnTheOtherScreenWithoutControls() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(HallScreen::defaultScreen(screens[0]), screens[1]);
    QCOMPARE(HallScreen::defaultScreen(screens[1]), screens[0]);
    QCOMPARE(window->screen(), screens[0]);

    HallScreen* hall = openHall();

    QVERIFY(hall);
    QVERIFY(QTest::qWaitForWindowExposed(hall));
    QCOMPARE(hall->screen(), screens[1]);
    QVERIFY(hall->windowState() & Qt::WindowFullScreen);
    QCOMPARE(hall->geometry(), screens[1]->geometry());
    QVERIFY(hall->findChildren<QAbstractButton*>().isEmpty());
    // The tabellone in its six blocks, as on the operator's board.
    const auto at = [hall](int number) {
        return hall->findChild<QLabel*>(QStringLiteral("sala%1").arg(number))->geometry();
    };
    QVERIFY(at(6).left() - at(5).right() > at(2).left() - at(1).right() + 10);
    QVERIFY(at(31).top() - at(21).bottom() > at(11).top() - at(1).bottom() + 10);
    QCOMPARE(hall->cursor().shape(), Qt::BlankCursor);

    QTest::mouseClick(control<QPushButton>(window.get(), "sala"), Qt::LeftButton);
    QVERIFY(!window->findChild<HallScreen*>());
}

void TestHallScreen::followsEveryMarkAndCorrection() {
    HallScreen* hall = openHall();
    QVERIFY(QTest::qWaitForWindowExposed(hall));
    for (int number : {4, 15, 26, 37, 48, 59, 60}) {
        click(number);
    }
    QCOMPARE(hallText(hall, "salaUltimo"), QStringLiteral("60"));
    QCOMPARE(hallText(hall, "salaPrima"), QStringLiteral("Prima: 59  48  37  26  15"));
    QCOMPARE(hallText(hall, "salaEstratti"), QStringLiteral("Estratti: 7"));
    QVERIFY(control<QLabel>(hall, "sala37")->property("drawn").toBool());

    click(60); // a correction
    QCOMPARE(hallText(hall, "salaUltimo"), QStringLiteral("59"));
    QVERIFY(!control<QLabel>(hall, "sala60")->property("drawn").toBool());
    QCOMPARE(hallText(hall, "salaEstratti"), QStringLiteral("Estratti: 6"));

    // Readable from the back row: the last number's digits are at least a fifth of the screen.
    const QLabel* last = control<QLabel>(hall, "salaUltimo");
    const int digits = last->fontMetrics().tightBoundingRect(last->text()).height();
    QVERIFY2(digits >= hall->screen()->geometry().height() / 5,
             qPrintable(QStringLiteral("%1 px").arg(digits)));
}

void TestHallScreen::showsAClaimedCardThenTheBoardAgain() {
    HallScreen* hall = openHall();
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
        auto* cell = control<QLabel>(hall, QStringLiteral("salaCella1%1").arg(column + 1));
        QCOMPARE(cell->text(), number ? QString::number(number) : QString());
        QCOMPARE(cell->property("drawn").toBool(), number == 12 || number == 23 || number == 51);
    }

    QTest::mouseClick(control<QPushButton>(window.get(), "tabelloneInSala"), Qt::LeftButton);
    QVERIFY(control<QLabel>(hall, "salaUltimo")->isVisible());
    QVERIFY(!control<QLabel>(hall, "salaCartella")->isVisible());
}

// Two screens side by side, as a laptop and the hall's projector.
int main(int argc, char** argv) {
    QTemporaryDir configuration;
    const QString path = configuration.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!configuration.isValid() || !file.open(QIODevice::WriteOnly)) {
        return 1;
    }
    file.write(R"({"screens": [
        {"name": "Portatile", "x": 0, "y": 0, "width": 1280, "height": 800,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Proiettore", "x": 1280, "y": 0, "width": 1920, "height": 1080,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
    QApplication application(argc, argv);
    TestHallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hall_screen.moc"
