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
    void tombolinoIsTheSecondCardToComplete();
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

QTEST_APPLESS_MAIN(TestGameRecord)
#include "tst_game_record.moc"
