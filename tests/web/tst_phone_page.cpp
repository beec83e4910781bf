#include "game/prizes.h"
#include "verifica/board_file.h"
#include "verifica/network_panel.h"
#include "verifica/verifica_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

// The operator's real window with "Tabellone in rete" on, and the players' page in headless
// Chromium on the loopback address, at a phone's size and a tablet's: every change the operator
// makes reaches the page through its live stream (within a few seconds even on a busy machine;
// bench_phones measures the delay), a card is the card printed and marked, and the page without
// JavaScript still shows the board. Misbehaving clients leave the operator's marking as quick as
// ever.
class TestPhonePage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void followsTheOperator_data();
    void followsTheOperator();
    void theWindowMarksAtOnceWhileClientsMisbehave();

private:
    // The window on an evening of its own, serving at a free port, as the kept choice says.
    void openWindow();
    template <typename Control> Control* control(const QString& name) const {
        auto* found = window->findChild<Control*>(name);
        if (!found) {
            qFatal("no control %s", qPrintable(name));
        }
        return found;
    }
    void typeAndEnter(const char* field, const QString& typed);
    // Answers the next question of the window with Yes, once it is open.
    void answerYesWhenAsked();
    // Chromium at this size, on the page.
    void startBrowser(int width, int height);
    // The browser's next line of answer.
    QString nextLine();
    // One command to the browser and its answer.
    QString ask(const QString& command);

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<VerificaWindow> window;
    quint16 port = 0;
    std::unique_ptr<QProcess> browser;
    QByteArray said;
};

void TestPhonePage::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    openWindow();
}

void TestPhonePage::cleanup() {
    if (browser) {
        browser->write("fine\n");
        if (!browser->waitForFinished(15'000)) {
            browser->kill();
            browser->waitForFinished(5000);
        }
        browser.reset();
        said.clear();
    }
    window.reset();
    folder.reset();
}

void TestPhonePage::openWindow() {
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
    probe.close();
    {
        QSettings settings(QDir(folder->path()).filePath("rete.ini"), QSettings::IniFormat);
        settings.setValue("rete/acceso", true);
        settings.setValue("rete/porta", port);
    }
    window =
        std::make_unique<VerificaWindow>(BoardFile(QDir(folder->path()).filePath("tabellone.txt")));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(window->findChild<NetworkPanel*>()->isServing());
}

void TestPhonePage::typeAndEnter(const char* field, const QString& typed) {
    auto* edit = control<QLineEdit>(QString::fromLatin1(field));
    edit->clear();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
}

void TestPhonePage::answerYesWhenAsked() {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, poll, [poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            poll->stop();
            poll->deleteLater();
            box->button(QMessageBox::Yes)->click();
        }
    });
    poll->start();
}

QString TestPhonePage::nextLine() {
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(said.contains('\n') || browser->state() == QProcess::NotRunning,
                                 60'000);
    }();
    const qsizetype end = said.indexOf('\n');
    if (end < 0) {
        return QStringLiteral("no browser gone: ") +
               QString::fromUtf8(browser->readAllStandardError());
    }
    const QString line = QString::fromUtf8(said.first(end));
    said.remove(0, end + 1);
    return line;
}

QString TestPhonePage::ask(const QString& command) {
    browser->write(command.toUtf8() + '\n');
    return nextLine();
}

void TestPhonePage::startBrowser(int width, int height) {
    browser = std::make_unique<QProcess>();
    browser->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(browser.get(), &QProcess::readyReadStandardOutput, this,
            [this] { said += browser->readAllStandardOutput(); });
    browser->start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(PHONE_PAGE_SCRIPT),
                    QStringLiteral("http://127.0.0.1:%1/").arg(port), QString::number(width),
                    QString::number(height)});
    QVERIFY(browser->waitForStarted(10'000));
}

void TestPhonePage::followsTheOperator_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("phone 360×640") << 360 << 640;
    QTest::newRow("tablet 1280×800") << 1280 << 800;
}

// What each row of a card lacks for the ambo, as the page says it.
static QStringList ambo(const game::Card& card, const std::vector<int>& drawn) {
    QStringList lines;
    for (int row = 0; row < 3; ++row) {
        const auto count = std::count_if(card[row].begin(), card[row].end(), [&](int number) {
            return number && std::find(drawn.begin(), drawn.end(), number) != drawn.end();
        });
        const auto missing = 2 - count;
        lines
            << (missing <= 0
                    ? QStringLiteral("riga %1: ambo fatto, da far verificare al banco").arg(row + 1)
                : missing == 1
                    ? QStringLiteral("riga %1: manca 1 numero per l'ambo").arg(row + 1)
                    : QStringLiteral("riga %1: mancano 2 numeri per l'ambo").arg(row + 1));
    }
    return lines;
}

// The card as the page shows it: each cell's number and whether it is marked, against the card
// printed for its number and the numbers drawn.
static void compareCard(const QString& answer, std::int32_t number, const std::vector<int>& drawn,
                        bool sold) {
    QVERIFY2(answer.startsWith("ok "), qPrintable(answer));
    const QJsonObject shown = QJsonDocument::fromJson(answer.sliced(3).toUtf8()).object();
    const game::Card card = game::cardFor(number);
    const QJsonArray rows = shown.value("righe").toArray();
    QCOMPARE(rows.size(), 3);
    for (int row = 0; row < 3; ++row) {
        const QJsonArray cells = rows[row].toArray();
        QCOMPARE(cells.size(), 9);
        for (int column = 0; column < 9; ++column) {
            const int value = card[row][column];
            const QJsonArray cell = cells[column].toArray();
            QCOMPARE(cell[0].toString(), value ? QString::number(value) : QString());
            QCOMPARE(cell[1].toBool(),
                     value && std::find(drawn.begin(), drawn.end(), value) != drawn.end());
        }
    }
    QStringList distances;
    for (const QJsonValue& line : shown.value("distanze").toArray()) {
        distances << line.toString();
    }
    QCOMPARE(distances, ambo(card, drawn));
    QCOMPARE(shown.value("invenduta").toBool(), !sold);
}

void TestPhonePage::followsTheOperator() {
    QFETCH(int, width);
    QFETCH(int, height);
    startBrowser(width, height);
    QCOMPARE(nextLine(), QStringLiteral("pronto adatta in-blocchi"));
    // A card's first row, so that it comes near the ambo.
    const game::Card card = game::cardFor(191);
    std::vector<int> row;
    for (int number : card[0]) {
        if (number) {
            row.push_back(number);
        }
    }
    typeAndEnter("numeroEstratto", QString::number(row[0]));
    QVERIFY(control<QPushButton>(QStringLiteral("numero%1").arg(row[0]))->isChecked());
    QVERIFY2(ask(QStringLiteral("ultimo %1").arg(row[0])).startsWith("ok"), "first mark");
    QCOMPARE(ask(QStringLiteral("aggiungi 191")), QStringLiteral("ok"));
    compareCard(ask(QStringLiteral("cartella 191 %1").arg(row[0])), 191, {row[0]}, true);
    typeAndEnter("numeroEstratto", QString::number(row[1]));
    const QString second = ask(QStringLiteral("ultimo %1").arg(row[1]));
    QVERIFY2(second.startsWith("ok"), qPrintable(second));
    compareCard(ask(QStringLiteral("cartella 191 %1 %2").arg(row[0]).arg(row[1])), 191,
                {row[0], row[1]}, true);

    answerYesWhenAsked();
    typeAndEnter("numeroEstratto", QStringLiteral("-%1").arg(row[1]));
    QVERIFY(!control<QPushButton>(QStringLiteral("numero%1").arg(row[1]))->isChecked());
    const QString takenBack = ask(QStringLiteral("tolto %1").arg(row[1]));
    QVERIFY2(takenBack.startsWith("ok"), qPrintable(takenBack));
    QVERIFY(ask(QStringLiteral("ultimo %1").arg(row[0])).startsWith("ok"));

    // Kept by the browser across a reload; a card outside the cards sold is said so.
    QCOMPARE(ask(QStringLiteral("ricarica")), QStringLiteral("ok"));
    compareCard(ask(QStringLiteral("cartella 191 %1").arg(row[0])), 191, {row[0]}, true);
    typeAndEnter("cartelleVendute", QStringLiteral("1-300"));
    QCOMPARE(ask(QStringLiteral("aggiungi 500")), QStringLiteral("ok"));
    compareCard(ask(QStringLiteral("cartella 500 %1").arg(row[0])), 500, {row[0]}, false);
    QCOMPARE(ask(QStringLiteral("aggiungi 99999999999")),
             QStringLiteral("no La cartella 99999999999 non esiste: i numeri vanno da "
                            "-2147483648 a 2147474774"));

    const QString plain = ask(QStringLiteral("senzajs"));
    QVERIFY2(plain.startsWith("ok "), qPrintable(plain));
    const QJsonObject withoutScript = QJsonDocument::fromJson(plain.sliced(3).toUtf8()).object();
    QCOMPARE(withoutScript.value("ultimo").toString(), QString::number(row[0]));
    QCOMPARE(withoutScript.value("estratti").toArray(), QJsonArray{QString::number(row[0])});
    QVERIFY(withoutScript.value("ricarica").toBool());
    QVERIFY(withoutScript.value("moduloNascosto").toBool());

    const QString pictures = qEnvironmentVariable("CARTELLE_PAGE_PICTURES");
    if (!pictures.isEmpty()) {
        QCOMPARE(
            ask(QStringLiteral("foto %1/telefono-%2x%3.png").arg(pictures).arg(width).arg(height)),
            QStringLiteral("ok"));
    }

    answerYesWhenAsked();
    QTest::mouseClick(control<QPushButton>(QStringLiteral("nuovaPartita")), Qt::LeftButton);
    const QString newGame = ask(QStringLiteral("partita 2"));
    QVERIFY2(newGame.startsWith("ok"), qPrintable(newGame));
}

// Connections held open past the bound, a follower that never reads, a megabyte of header:
// the window marks at once, and a page that follows still gets the number.
void TestPhonePage::theWindowMarksAtOnceWhileClientsMisbehave() {
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int count = 0; count < 600; ++count) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        held.push_back(std::move(socket));
    }
    for (auto& socket : held) {
        socket->waitForConnected(1000);
    }
    held[0]->write("GET / HTTP/1.1\r\nX-Filler: " + QByteArray(1024 * 1024, 'a'));
    held[1]->write("GET /eventi HTTP/1.1\r\n\r\n");
    held[1]->setReadBufferSize(1);
    for (int number = 1; number <= 30; ++number) {
        typeAndEnter("numeroEstratto", QString::number(number));
        QVERIFY(control<QPushButton>(QStringLiteral("numero%1").arg(number))->isChecked());
    }
    // The bound keeps the room for a page: those held are closed once their time is up.
    QTcpSocket follower;
    QByteArray followed;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (follower.state() != QAbstractSocket::ConnectedState) {
                follower.abort();
                follower.connectToHost(QHostAddress::LocalHost, port);
                if (!follower.waitForConnected(1000)) {
                    return false;
                }
                follower.write("GET /eventi HTTP/1.1\r\n\r\n");
                followed.clear();
            }
            follower.waitForReadyRead(50);
            followed += follower.readAll();
            return followed.contains("data: ");
        }(),
        20'000);
    followed.clear();
    typeAndEnter("numeroEstratto", QStringLiteral("77"));
    QVERIFY(control<QPushButton>(QStringLiteral("numero77"))->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT((follower.waitForReadyRead(10), followed += follower.readAll(),
                              followed.contains("\"ultimo\":\"77\"")),
                             1000);
}

QTEST_MAIN(TestPhonePage)
#include "tst_phone_page.moc"
