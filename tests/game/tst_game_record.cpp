#include "game/evening.h"
#include "game/game_record.h"

#include <QTest>

using game::GameRecord;
using game::PlannedPrize;

// The record of one game: its draw with the corrections, and its prizes in the plan's order.
class TestGameRecord : public QObject {
    Q_OBJECT

private slots:
    void drawIsRecordedInOrderWithItsCorrections();
    void prizesFollowThePlan();
    void cardsThatWinAtTheSameNumberShareThePrize();
    void dueIsTheNextPrizeOrTheOneJustShared();
    void tombolinoIsTheSecondCardToComplete();
    void eveningReadsBackWhole();
    void newGameKeepsTheRecordBefore();
    void boardOfTheEarlierProgramIsTheFirstGame();
    void damagedEveningIsRefused_data();
    void damagedEveningIsRefused();
};

namespace {

// The numbers of a card's row, 1..3.
std::vector<int> rowOf(std::int32_t card, int row) {
    std::vector<int> numbers;
    const game::Card printed = game::cardFor(card);
    for (int number : printed[static_cast<std::size_t>(row - 1)]) {
        if (number != 0) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

void markAll(GameRecord& record, const std::vector<int>& numbers, std::int64_t time = 1000) {
    for (int number : numbers) {
        record.mark(number, time);
    }
}

// The message of the PrizeError that giving throws, empty when it gives.
QString refusal(GameRecord& record, PlannedPrize prize, std::int32_t card) {
    try {
        record.give(prize, card, {}, 2000);
    } catch (const game::PrizeError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

void TestGameRecord::drawIsRecordedInOrderWithItsCorrections() {
    GameRecord record;
    QVERIFY(record.mark(12, 100));
    QVERIFY(record.mark(23, 110));
    QVERIFY(!record.mark(12, 115)); // drawn already: nothing to record
    QVERIFY(record.takeBack(23, 120));
    QVERIFY(!record.takeBack(50, 125)); // never drawn
    QVERIFY(record.mark(32, 130));

    const std::vector<game::DrawEvent> expected{
        {12, false, 100}, {23, false, 110}, {23, true, 120}, {32, false, 130}};
    QCOMPARE(record.events(), expected);
    QCOMPARE(record.board().order(), (std::vector<int>{12, 32}));
}

void TestGameRecord::prizesFollowThePlan() {
    GameRecord record;
    const std::vector<int> row = rowOf(1, 1);
    QCOMPARE(record.nextPrize(), std::optional(PlannedPrize::ambo));
    QCOMPARE(refusal(record, PlannedPrize::ambo, 1),
             QStringLiteral("La cartella 1 non fa ambo con i numeri estratti"));

    markAll(record, {row[0], row[1]});
    QCOMPARE(refusal(record, PlannedPrize::ambo, 1), QString());
    QCOMPARE(record.awards().front().rows, std::vector<int>{1});
    QCOMPARE(record.awards().front().atNumber, row[1]);
    QCOMPARE(record.nextPrize(), std::optional(PlannedPrize::terno));

    QCOMPARE(refusal(record, PlannedPrize::ambo, 1),
             QStringLiteral("La cartella 1 ha già avuto ambo"));
    QCOMPARE(refusal(record, PlannedPrize::cinquina, 1),
             QStringLiteral("Ora si assegna terno, non cinquina"));
    QCOMPARE(refusal(record, PlannedPrize::tombolino, 1),
             QStringLiteral("Il premio tombolino non è nel programma di questa partita"));
    markAll(record, {row[2]});
    QCOMPARE(refusal(record, PlannedPrize::terno, 1), QString());
    QCOMPARE(record.nextPrize(), std::optional(PlannedPrize::quaterna));
}

// Two cards make ambo with the same number: both are given it, until another number is drawn.
void TestGameRecord::cardsThatWinAtTheSameNumberShareThePrize() {
    const std::vector<int> row = rowOf(1, 1);
    std::int32_t other = 0;
    for (std::int32_t card = 2; card < 20000 && other == 0; ++card) {
        for (int number : {1, 2, 3}) {
            const std::vector<int> candidate = rowOf(card, number);
            if (std::count(candidate.begin(), candidate.end(), row[0]) &&
                std::count(candidate.begin(), candidate.end(), row[1])) {
                other = card;
            }
        }
    }
    QVERIFY(other != 0);
    GameRecord record;
    markAll(record, {row[0], row[1]});

    QCOMPARE(refusal(record, PlannedPrize::ambo, 1), QString());
    QCOMPARE(refusal(record, PlannedPrize::ambo, other), QString());
    QCOMPARE(record.awards().size(), std::size_t{2});

    record.mark(90, 3000); // the game goes on: the ambo is closed
    QCOMPARE(refusal(record, PlannedPrize::ambo, other),
             QStringLiteral("Ora si assegna terno, non ambo"));
}

// Given what is due, a card that holds only the prize just given at this number shares it; a
// card that holds neither hears the refusal of the prize the game is at.
void TestGameRecord::dueIsTheNextPrizeOrTheOneJustShared() {
    const std::vector<int> row = rowOf(1, 1);
    GameRecord record;
    markAll(record, {row[0], row[1]});
    QCOMPARE(record.giveDue(1, {}, 2000), PlannedPrize::ambo);
    std::int32_t other = 0;
    for (std::int32_t card = 2; card < 20000 && other == 0; ++card) {
        const game::CardCheck check = game::checkCard(game::cardFor(card), record.board());
        other = check.best == game::Prize::ambo ? card : 0;
    }
    QVERIFY(other != 0);

    QCOMPARE(record.giveDue(other, {}, 2001), PlannedPrize::ambo);
    try {
        record.giveDue(1, {}, 2002);
        QFAIL("given twice");
    } catch (const game::PrizeError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("La cartella 1 non fa terno con i numeri estratti"));
    }
}

void TestGameRecord::tombolinoIsTheSecondCardToComplete() {
    GameRecord record({PlannedPrize::tombola, PlannedPrize::tombolino});
    std::vector<int> first;
    std::vector<int> second;
    for (int row = 1; row <= 3; ++row) {
        for (int number : rowOf(1, row)) {
            first.push_back(number);
        }
        for (int number : rowOf(2, row)) {
            second.push_back(number);
        }
    }
    markAll(record, first);

    QCOMPARE(refusal(record, PlannedPrize::tombolino, 1),
             QStringLiteral("Ora si assegna tombola, non tombolino"));
    QCOMPARE(refusal(record, PlannedPrize::tombola, 1), QString());
    QCOMPARE(record.awards().front().rows, (std::vector<int>{1, 2, 3}));
    QCOMPARE(refusal(record, PlannedPrize::tombolino, 1),
             QStringLiteral("La cartella 1 ha già avuto la tombola"));
    QCOMPARE(refusal(record, PlannedPrize::tombolino, 2),
             QStringLiteral("La cartella 2 non fa tombolino con i numeri estratti"));

    markAll(record, second);
    QCOMPARE(refusal(record, PlannedPrize::tombolino, 2), QString());
    QCOMPARE(record.nextPrize(), std::nullopt);
}

// Two games, the first with its prizes, names with blanks and without, a correction, and the
// cards sold: what is written reads back the same.
void TestGameRecord::eveningReadsBackWhole() {
    game::Evening evening;
    GameRecord& first = evening.current();
    first.setSold(-5, 2000);
    const std::vector<int> row = rowOf(1, 1);
    markAll(first, {row[0], 77, row[1]}, 1734500000);
    first.takeBack(77, 1734500010);
    first.give(PlannedPrize::ambo, 1, "Maria Rossi e figli", 1734500020);
    markAll(first, {row[2]}, 1734500030);
    first.give(PlannedPrize::terno, 1, "", 1734500040);
    evening.newGame();
    evening.current().mark(5, 1734509999);

    const std::string text = evening.toText();
    QCOMPARE(game::Evening::fromText(text), evening);
    QVERIFY(text.find("tolto 77 1734500010\n") != std::string::npos);
}

void TestGameRecord::newGameKeepsTheRecordBefore() {
    game::Evening evening;
    evening.current().setSold(1, 600);
    markAll(evening.current(), {10, 20, 30});
    evening.newGame();

    QCOMPARE(evening.all().size(), std::size_t{2});
    QCOMPARE(evening.all().front().board().count(), 3);
    QCOMPARE(evening.current().board().count(), 0);
    QCOMPARE(evening.current().sold(),
             (std::optional<std::pair<std::int32_t, std::int32_t>>{{1, 600}}));
    QCOMPARE(evening.current().plan(), game::defaultPlan());
}

// The file the earlier program kept: its numbers, in order, without times.
void TestGameRecord::boardOfTheEarlierProgramIsTheFirstGame() {
    const game::Evening evening =
        game::Evening::fromText("Verifica cartelle: tabellone 1\n12\n45\n3\n");
    QCOMPARE(evening.all().size(), std::size_t{1});
    const std::vector<game::DrawEvent> expected{{12, false, 0}, {45, false, 0}, {3, false, 0}};
    QCOMPARE(evening.current().events(), expected);
    QCOMPARE(evening.current().plan(), game::defaultPlan());
}

void TestGameRecord::damagedEveningIsRefused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");

    const QByteArray head = "Verifica cartelle: serata 1\npartita\nprogramma ambo terno\n";
    QTest::newRow("no game") << QByteArray("Verifica cartelle: serata 1\n") << "nessuna partita";
    QTest::newRow("another file") << QByteArray("[General]\n") << "non è un tabellone";
    QTest::newRow("cut off") << head + "estratto 12 17"
                             << "interrotto";
    QTest::newRow("a number off the board") << head + "estratto 91 5\n"
                                            << "la riga 4";
    QTest::newRow("taken back, never drawn") << head + "tolto 5 1\n"
                                             << "la riga 4";
    QTest::newRow("drawn twice") << head + "estratto 5 1\nestratto 5 2\n"
                                 << "la riga 5";
    QTest::newRow("an unknown prize") << head + "premio bingo 1 1 5 1 x\n"
                                      << "la riga 4";
    QTest::newRow("a row off the card") << head + "premio ambo 1 4 5 1 x\n"
                                        << "la riga 4";
    QTest::newRow("an unknown line") << head + "altro\n"
                                     << "la riga 4";
    QTest::newRow("facts before any game")
        << QByteArray("Verifica cartelle: serata 1\nestratto 5 1\n") << "la riga 2";
}

void TestGameRecord::damagedEveningIsRefused() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    try {
        game::Evening::fromText(text.toStdString());
        QFAIL("read");
    } catch (const game::BoardFormatError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
    }
}

QTEST_APPLESS_MAIN(TestGameRecord)
#include "tst_game_record.moc"
