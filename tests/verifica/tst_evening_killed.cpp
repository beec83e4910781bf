#include "game/evening.h"
#include "game/prizes.h"
#include "italian/qt_texts.h"
#include "tests/verifica/record_reading.h"
#include "verifica/board_file.h"
#include "verifica/record_pdf.h"
#include "verifica/verifica_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A whole evening played in the real window of another process, killed in the middle of its
// second game as by a power cut; the window started again on the same board finds every number,
// prize and cent where it was, and its record adds up.
class TestEveningKilled : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eveningSurvivesTheKill();
};

namespace {

// One step of the operator: a number drawn, or a card given the prize the game is at (or, at
// the same number, the one just given, which it shares), with the winner's name if said.
struct Move {
    int number = 0;
    std::int32_t card = 0;
    std::string name;
};

// A game of the evening: the price of a card as typed, the same in cents, the order its
// numbers come in, and what is done.
struct PlannedGame {
    QString price;
    game::Cents cents;
    std::vector<int> order;
    std::vector<Move> moves;
};

const QString cardsSold = QStringLiteral("1-150, 201-250");

// The whole board, `first` before the rest, which follow 7 apart from `start` round the board.
std::vector<int> drawOrder(const std::vector<int>& first, int start) {
    std::vector<int> order = first;
    for (int step = 0; step < 90; ++step) {
        const int number = (start + 7 * step) % 90 + 1;
        if (std::find(order.begin(), order.end(), number) == order.end()) {
            order.push_back(number);
        }
    }
    return order;
}

// The cards sold that hold the prize on the game's board.
std::vector<std::int32_t> holders(const game::GameRecord& game, game::PlannedPrize prize) {
    std::vector<std::int32_t> cards;
    const game::CardsSold sold = game::CardsSold::fromText(cardsSold.toStdString());
    for (const game::CardRange& range : sold.ranges()) {
        for (std::int32_t card = range.first; card <= range.last; ++card) {
            const game::CardCheck check = game::checkCard(game::cardFor(card), game.board());
            if (!game::rowsHolding(check, game::cardPrize(prize)).empty()) {
                cards.push_back(card);
            }
        }
    }
    return cards;
}

// The numbers drawn in `order` and, at each, the prize the game is at given to every card sold
// that holds it, the first of them with a name, until `prizes` are given; then `after` numbers
// more with no prize.
std::vector<Move> movesOf(const std::vector<int>& order, std::size_t prizes, int after) {
    static const char* const names[] = {"Maria Rossi", "Luca Bianchi", "Anna Ferrari",
                                        "Paolo Russo", "Giulia Romano"};
    game::GameRecord game;
    std::vector<Move> moves;
    std::size_t given = 0;
    for (int number : order) {
        if (given == prizes && after-- == 0) {
            break;
        }
        game.mark(number, 0);
        moves.push_back({number, 0, {}});
        const std::optional<game::PlannedPrize> next = game.nextPrize();
        if (given == prizes || !next) {
            continue;
        }
        const std::vector<std::int32_t> cards = holders(game, *next);
        for (std::int32_t card : cards) {
            const std::string name = card == cards.front() ? names[given] : std::string();
            game.giveDue(card, name, 0);
            moves.push_back({0, card, name});
        }
        given += cards.empty() ? 0 : 1;
    }
    return moves;
}

// The evening played. Cards 3, 17 and 21 hold 30 and 44 on their first row: the ambo of the
// first game is theirs to share at the 44; after it, the terno, the quaterna and the tombola are
// shared too, and all five prizes are given. In the second game, at 0,55 € a card, two cards
// share the ambo and two the terno, whose 14,85 € leave a cent for the quaterna; two numbers
// more, and the game is at the quaterna when the program dies.
const std::vector<PlannedGame>& eveningPlayed() {
    static const std::vector<PlannedGame> games = [] {
        std::vector<PlannedGame> played{{QStringLiteral("0,50"), 50, drawOrder({30, 44}, 0), {}},
                                        {QStringLiteral("0,55"), 55, drawOrder({}, 26), {}}};
        played[0].moves = movesOf(played[0].order, 5, 0);
        played[1].moves = movesOf(played[1].order, 2, 2);
        return played;
    }();
    return games;
}

// The money as the organiser types it: 10 % kept, and shares that make the whole pool.
const char* const prizeFields[] = {"valore_ambo", "valore_terno", "valore_quaterna",
                                   "valore_cinquina", "valore_tombola"};
const char* const shares[] = {"10 %", "15 %", "20 %", "25 %", "30 %"};

game::GameMoney moneyOf(const PlannedGame& played) {
    game::GameMoney money;
    money.price = played.cents;
    money.kept = 1000;
    const game::BasisPoints points[] = {1000, 1500, 2000, 2500, 3000};
    for (std::size_t index = 0; index < std::size(points); ++index) {
        money.worths[game::allPlannedPrizes[index]] = {
            game::PrizeWorth::Kind::share, points[index], 0, {}};
    }
    return money;
}

// The evening the window should have saved, made by the game logic alone.
game::Evening expectedEvening() {
    game::Evening evening;
    for (const PlannedGame& played : eveningPlayed()) {
        if (&played != &eveningPlayed().front()) {
            evening.newGame(0);
        }
        game::GameRecord& game = evening.current();
        game.setSold(game::CardsSold::fromText(cardsSold.toStdString()));
        game.setMoney(moneyOf(played));
        for (const Move& move : played.moves) {
            if (move.number) {
                game.mark(move.number, 0);
            } else {
                game.giveDue(move.card, move.name, 0);
            }
        }
    }
    return evening;
}

// A game as a list of what it holds, without the times: the window's clock is not the test's.
QStringList described(const game::GameRecord& game) {
    QStringList lines{QString::fromStdString("vendute " + game.sold().text())};
    const game::GameMoney& money = game.money();
    lines << QStringLiteral("prezzo %1, trattenuta %2")
                 .arg(money.price ? QString::number(*money.price) : QStringLiteral("nessuno"))
                 .arg(money.kept);
    for (const auto& [prize, worth] : money.worths) {
        lines << QStringLiteral("valore %1: %2")
                     .arg(QString::fromStdString(game::plannedPrizeName(prize)),
                          QString::fromStdString(game::worthText(worth)));
    }
    for (const game::DrawEvent& event : game.events()) {
        lines << (event.correction ? QStringLiteral("tolto %1") : QStringLiteral("estratto %1"))
                     .arg(event.number);
    }
    for (const game::Award& award : game.awards()) {
        QStringList rows;
        for (int row : award.rows) {
            rows << QString::number(row);
        }
        lines << QStringLiteral("%1 alla %2 (righe %3) al %4 dopo %5 passi: %6%7")
                     .arg(QString::fromStdString(game::plannedPrizeName(award.prize)))
                     .arg(award.card)
                     .arg(rows.join(','))
                     .arg(award.atNumber)
                     .arg(award.drawSteps)
                     .arg(QString::fromStdString(award.name))
                     .arg(award.withdrawn ? QStringLiteral(" ritirato") : QString());
    }
    return lines;
}

QStringList described(const game::Evening& evening) {
    QStringList lines;
    for (const game::GameRecord& game : evening.all()) {
        lines << QStringLiteral("partita") << described(game);
    }
    return lines;
}

// The evening in the file as it is now, read without touching it: the child may be writing it.
std::optional<game::Evening> savedNow(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    try {
        return game::Evening::fromText(file.readAll().toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---- The child: the operator at the window, until the process is killed.

[[noreturn]] void childFails(const QString& what) {
    std::fprintf(stderr, "the evening could not be played: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::_Exit(2);
}

class Operator {
public:
    explicit Operator(VerificaWindow& window)
        : window(window) {}

    void type(const char* name, const QString& typed) {
        auto* edit = field(name);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, typed);
    }
    void typeAndEnter(const char* name, const QString& typed) {
        type(name, typed);
        QTest::keyClick(field(name), Qt::Key_Return);
        allWell(QStringLiteral("«%1» in %2").arg(typed, QString::fromLatin1(name)));
    }
    // The price of a card; the rest of the money once, since the next game keeps it.
    void setMoney(const PlannedGame& played, bool first) {
        type("prezzo", played.price);
        if (first) {
            type("trattenuta", QStringLiteral("10"));
            for (std::size_t index = 0; index < std::size(prizeFields); ++index) {
                type(prizeFields[index], QString::fromLatin1(shares[index]));
            }
        }
    }
    void play(const Move& move) {
        if (move.number) {
            typeAndEnter("numeroEstratto", QString::number(move.number));
            return;
        }
        type("nomeVincitore", QString::fromStdString(move.name));
        typeAndEnter("cartellaPremiata", QString::number(move.card));
    }
    void newGame() {
        QTimer::singleShot(0, &window, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                childFails(QStringLiteral("no question before the new game"));
            }
            box->button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("nuovaPartita")),
                          Qt::LeftButton);
        allWell(QStringLiteral("the new game"));
    }

private:
    QLineEdit* field(const char* name) {
        auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(name));
        if (!edit) {
            childFails(QStringLiteral("no field %1").arg(QString::fromLatin1(name)));
        }
        return edit;
    }
    // Nothing said, or only what was done (a prize given is said in green).
    void allWell(const QString& after) {
        const auto* message = window.findChild<QLabel*>(QStringLiteral("messaggio"));
        const QString said = message->text();
        if (!said.isEmpty() && message->property("problem").toBool()) {
            childFails(after + QStringLiteral(": ") + said);
        }
    }

    VerificaWindow& window;
};

// Plays the evening on the board in `folder` and waits to be killed; left alone, it ends after
// two minutes, so that nothing stays behind a test that went wrong.
int playEvening(int argc, char** argv, const QString& folder) {
    QApplication application(argc, argv);
    speakItalian(application);
    BoardFile file(QDir(folder).filePath(QStringLiteral("tabellone.txt")));
    if (file.take().outcome != BoardFile::Taking::taken) {
        childFails(QStringLiteral("the board is not this program's"));
    }
    VerificaWindow window(std::move(file));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        childFails(QStringLiteral("the window is not shown"));
    }
    Operator hands(window);
    hands.typeAndEnter("cartelleVendute", cardsSold);
    for (const PlannedGame& played : eveningPlayed()) {
        const bool first = &played == &eveningPlayed().front();
        if (!first) {
            hands.newGame();
        }
        hands.setMoney(played, first);
        for (const Move& move : played.moves) {
            hands.play(move);
        }
    }
    QTimer::singleShot(120000, &application, [] { QCoreApplication::exit(3); });
    return QApplication::exec();
}

// ---- The parent: what the record says, read as the witness reads it.

// The body of the PDF's pages as one text, without each page's heading and number.
QString pdfBody(const QString& path, const QString& heading) {
    const QStringList pages = poppler({path, QStringLiteral("-")}).split('\f', Qt::SkipEmptyParts);
    QStringList bodies;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        bodies << simplified(pages[page])
                      .remove(simplified(heading))
                      .remove(QStringLiteral("pagina %1 di %2").arg(page + 1).arg(pages.size()))
                      .trimmed();
    }
    return bodies.join(' ');
}

// The first amount after `label` in the line that starts with `start`; nothing when there is
// no such line or label.
std::optional<game::Cents> amountAfter(const QStringList& lines, const QString& start,
                                       const QString& label) {
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(label);
        if (line.startsWith(start) && at >= 0) {
            const std::vector<game::Cents> amounts = amountsIn(line.mid(at + label.size()));
            if (!amounts.empty()) {
                return amounts.front();
            }
        }
    }
    return std::nullopt;
}

// A summary line's parts, by name: "incasso", "pagato in premi", and so on.
std::map<QString, game::Cents> partsOf(const QString& line) {
    static const QRegularExpression part(
        QStringLiteral("(incasso|pagato in premi|ancora da vincere|premi non assegnati|"
                       "all'organizzazione) ([0-9.]+,[0-9][0-9])\u00a0€"));
    std::map<QString, game::Cents> parts;
    for (const QRegularExpressionMatch& match : part.globalMatch(line)) {
        parts[match.captured(1)] = centsOf(match.captured(2));
    }
    return parts;
}

QString lineStarting(const QStringList& lines, const QString& start) {
    for (const QString& line : lines) {
        if (line.startsWith(start)) {
            return line;
        }
    }
    return {};
}

// The money of a game's record adds up, read from its text alone: what each card is said to win
// is what the summary says was paid; the paid, what is still to win or was not given, and the
// organisation's part make the takings; the takings are the pool and the part kept; and the
// organisation has the part kept and the cents no prize could take, nothing else. A game whose
// prizes were all given leaves nothing but the paid and the organisation's part.
void checkMoneyOfRecord(const QStringList& lines, int game, bool closed, bool allGiven) {
    game::Cents won = 0;
    game::Cents rests = 0;
    static const QRegularExpression rest(QStringLiteral("resto di ([0-9.]+,[0-9][0-9])\u00a0€ "
                                                        "all'organizzazione"));
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(QStringLiteral(" — vince "));
        if (at >= 0) {
            won += amountsIn(line.mid(at)).front();
        }
        for (const QRegularExpressionMatch& match : rest.globalMatch(line)) {
            rests += centsOf(match.captured(1));
        }
    }
    const QString summary = lineStarting(lines, QStringLiteral("Partita %1: ").arg(game));
    std::map<QString, game::Cents> parts = partsOf(summary);
    QVERIFY2(parts.count("incasso") && parts.count("pagato in premi") &&
                 parts.count("all'organizzazione"),
             qPrintable(summary));
    const game::Cents takings = parts["incasso"];
    const game::Cents paid = parts["pagato in premi"];
    const game::Cents organisation = parts["all'organizzazione"];
    QCOMPARE(paid, won);
    QVERIFY2(!parts.count(closed ? "ancora da vincere" : "premi non assegnati"),
             qPrintable(summary));
    const game::Cents unpaid = parts["ancora da vincere"] + parts["premi non assegnati"];
    QCOMPARE(paid + unpaid + organisation, takings);

    const QString kept = QStringLiteral("Trattenuto dall'organizzazione: ");
    QCOMPARE(amountAfter(lines, QStringLiteral("Incasso: "), {}), std::optional(takings));
    const std::optional<game::Cents> pool = amountAfter(lines, QStringLiteral("Montepremi: "), {});
    const std::optional<game::Cents> keptPart = amountAfter(lines, kept, kept);
    QVERIFY(pool && keptPart);
    QCOMPARE(*pool + *keptPart, takings);
    QVERIFY(lineStarting(lines, QStringLiteral("Le quote fanno")).isEmpty()); // the whole pool
    QCOMPARE(organisation, *keptPart + rests);
    if (allGiven) {
        QCOMPARE(unpaid, game::Cents{0});
        QCOMPARE(paid + organisation, takings);
    }
}

// The evening's totals are the sums of its games' parts.
void checkTotals(const QStringList& lines, int games) {
    std::map<QString, game::Cents> sums;
    for (int game = 1; game <= games; ++game) {
        for (const auto& [name, cents] :
             partsOf(lineStarting(lines, QStringLiteral("Partita %1: ").arg(game)))) {
            sums[name] += cents;
        }
    }
    QCOMPARE(partsOf(lineStarting(
                 lines, QStringLiteral("Totale della serata fino alla partita %1: ").arg(games))),
             sums);
}

// The lines of a record that count the money, and the prize lines, in order: the PDF must hold
// each of them whole.
QStringList linesOfMoney(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines) {
        if (!amountsIn(line).empty() || line.contains(QStringLiteral(": cartella "))) {
            kept << line;
        }
    }
    return kept;
}

} // namespace

void TestEveningKilled::initTestCase() {
    speakItalian(*QCoreApplication::instance());
}

void TestEveningKilled::eveningSurvivesTheKill() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString boardPath = folder.filePath(QStringLiteral("tabellone.txt"));
    const game::Evening expected = expectedEvening();
    const QStringList expectedText = described(expected);

    // The child plays the evening up to the middle of the second game; the board it saved says
    // when it got there. Only then is it killed, with no chance to save or unlock anything.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--play-evening"), folder.path()});
    QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
    QStringList seen;
    QTRY_VERIFY2_WITH_TIMEOUT(
        child.state() != QProcess::Running ||
            (seen = described(savedNow(boardPath).value_or(game::Evening{}))) == expectedText,
        qPrintable(seen.join('\n')), 90000);
    QVERIFY2(child.state() == QProcess::Running,
             qPrintable(QString::fromUtf8(child.readAllStandardError())));
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFile::exists(boardPath + QStringLiteral(".lock"))); // the dead program's

    // The board holds the whole evening as played: the first game closed with all its prizes,
    // the second in progress with its ties, every number and name, and the money as typed.
    const BoardFile::Loaded loaded = BoardFile(boardPath).load();
    QCOMPARE(loaded.problem, QString());
    const game::Evening& evening = loaded.evening;
    QCOMPARE(evening.all().size(), std::size_t{2});
    QVERIFY(evening.isClosed(0));
    QVERIFY(!evening.isClosed(1));
    QVERIFY(!evening.all()[0].nextPrize());
    QCOMPARE(described(evening), expectedText);

    // The amounts as counted by hand: game 1 pays its whole pool of 90,00 €; game 2 has paid
    // 4,95 € twice and 7,42 € twice, and its cent left over goes with the quaterna still to win.
    const QStringList first = recordLines(recordOf(evening, 0));
    const QStringList second = recordLines(recordOf(evening, 1));
    // The first game's record counts it alone: the second came after it closed.
    const QString firstGame = QStringLiteral(
        "Partita 1: incasso 100,00\u00a0€, pagato in premi 90,00\u00a0€, all'organizzazione "
        "10,00\u00a0€");
    const QString secondGame = QStringLiteral(
        "Partita 2: incasso 110,00\u00a0€, pagato in premi 24,74\u00a0€, ancora da vincere "
        "74,26\u00a0€, all'organizzazione 11,00\u00a0€ (partita in corso)");
    const QStringList firstAmounts{
        firstGame,
        QStringLiteral("Totale della serata fino alla partita 1: incasso 100,00\u00a0€, pagato in "
                       "premi 90,00\u00a0€, all'organizzazione 10,00\u00a0€")};
    const QStringList secondAmounts{
        firstGame, secondGame,
        QStringLiteral("Totale della serata fino alla partita 2: incasso 210,00\u00a0€, pagato in "
                       "premi 114,74\u00a0€, ancora da vincere 74,26\u00a0€, all'organizzazione "
                       "21,00\u00a0€")};
    for (const QString& line : firstAmounts) {
        QVERIFY2(first.contains(line), qPrintable(first.join('\n')));
    }
    QVERIFY2(!first.join('\n').contains(QStringLiteral("Partita 2")), qPrintable(first.join('\n')));
    for (const QString& line : secondAmounts) {
        QVERIFY2(second.contains(line), qPrintable(second.join('\n')));
    }
    QVERIFY2(
        second.join('\n').contains(QStringLiteral("vince 7,42\u00a0€ (14,85\u00a0€ diviso fra 2 "
                                                  "cartelle); resto di 0,01\u00a0€ alla "
                                                  "quaterna")),
        qPrintable(second.join('\n')));

    // The program started again takes over the dead one's board and says nothing is wrong.
    BoardFile file(boardPath);
    const BoardFile::Taking taking = file.take();
    QVERIFY2(taking.outcome == BoardFile::Taking::taken, qPrintable(taking.problem));
    VerificaWindow window(std::move(file));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("messaggio"))->text(), QString());
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("prossimoPremio"))->text(),
             QStringLiteral("Prossimo premio: quaterna"));
    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("prezzo"))->text(),
             QStringLiteral("0,55"));

    // Each game's record, in the window and in its PDF, is the record of the board as saved,
    // and its money adds up.
    auto* games = window.findChild<QComboBox*>(QStringLiteral("partite"));
    QCOMPARE(games->count(), 2);
    const QList<QStringList> records{first, second};
    for (int game = 0; game < 2; ++game) {
        games->setCurrentIndex(game);
        const QString shown =
            window.findChild<QPlainTextEdit*>(QStringLiteral("verbale"))->toPlainText();
        // The window keeps the record's no-break spaces; toPlainText() gives them as blanks.
        QCOMPARE(shown, records[game].join('\n').replace(QChar::Nbsp, ' '));
        const QStringList lines = records[game];
        checkMoneyOfRecord(lines, game + 1, evening.isClosed(game), game == 0);
        if (QTest::currentTestFailed()) {
            return;
        }
        checkTotals(lines, game + 1);
        if (QTest::currentTestFailed()) {
            return;
        }

        const QString pdf = folder.filePath(QStringLiteral("verbale-%1.pdf").arg(game + 1));
        exportRecordPdf(recordOf(evening, std::size_t(game)), pdf);
        const QString body = pdfBody(pdf, records[game].front());
        QCOMPARE(amountsIn(body), amountsIn(lines.join(' ')));
        qsizetype from = 0;
        for (const QString& line : linesOfMoney(lines)) {
            const QString printed = simplified(line);
            const qsizetype found = body.indexOf(printed, from);
            QVERIFY2(found >= 0, qPrintable(line + QStringLiteral(" is missing in:\n") + body));
            from = found + printed.size();
        }
    }

    // The evening goes on where it stopped: the next number is saved with the rest.
    const int next =
        eveningPlayed().back().order.at(std::size_t(evening.current().board().count()));
    auto* number = window.findChild<QLineEdit*>(QStringLiteral("numeroEstratto"));
    number->setFocus();
    QTest::keyClicks(number, QString::number(next));
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("messaggio"))->text(), QString());
    const game::GameRecord saved = BoardFile(boardPath).load().evening.current();
    QCOMPARE(saved.events().size(), evening.current().events().size() + 1);
    QCOMPARE(saved.events().back().number, next);
}

// The same program is the operator's window when asked to play the evening, and the test
// otherwise.
int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--play-evening") == 0) {
        return playEvening(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestEveningKilled test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_evening_killed.moc"
