#include "cards/card_state.h"
#include "game/evening.h"
#include "game/game_record.h"

#include <QTest>

#include <functional>
#include <limits>

using game::GameRecord;
using game::PlannedPrize;

Q_DECLARE_METATYPE(game::Evening)
Q_DECLARE_METATYPE(std::function<void(game::Evening&)>)

// The record of one game: its draw with the corrections, and its prizes in the plan's order.
class TestGameRecord : public QObject {
    Q_OBJECT

private slots:
    void drawIsRecordedInOrderWithItsCorrections();
    void prizesFollowThePlan();
    void cardsThatWinAtTheSameNumberShareThePrize();
    void dueIsTheNextPrizeOrTheOneJustShared();
    void tombolinoIsTheSecondCardToComplete();
    void cardsThatCompleteAtTheTombolasNumberShareIt();
    void cardsSoldFromText_data();
    void cardsSoldFromText();
    void onlyCardsSoldWin();
    void prizeGivenByMistakeIsWithdrawnAndStays();
    void recordKnowsWhereAPrizeWasCompletedAndUndone();
    void winnersNameIsKeptOnOneLine();
    void eveningReadsBackWhole();
    void writtenEveningReadsBackByteForByte_data();
    void writtenEveningReadsBackByteForByte();
    void valuesNoFileHoldsAreRefusedWhenSet_data();
    void valuesNoFileHoldsAreRefusedWhenSet();
    void newGameKeepsTheRecordBefore();
    void closedGameChangesNoMore();
    void planIsFixedByTheFirstPrizeAndKeptByTheNextGame();
    void moneyIsKeptWithTheEveningAndFixedByTheFirstPrize();
    void cardsSoldAreFixedByTheFirstPrize();
    void sharesBeyondThePoolAreRefused();
    void prizeUndoneByACorrectionPaysNothing();
    void withdrawnPrizePaysNothing();
    void boardOfTheEarlierProgramIsTheFirstGame();
    void eveningOfTheEarlierVersionPlacesItsPrizesByTime();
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

// Every number of a card.
std::vector<int> numbersOf(std::int32_t card) {
    std::vector<int> numbers;
    for (int row = 1; row <= 3; ++row) {
        for (int number : rowOf(card, row)) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

QString dueRefusal(GameRecord& record, std::int32_t card) {
    try {
        record.giveDue(card, {}, 2000);
    } catch (const game::PrizeError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Cards 1 to 100 sold at 1,00 €: an ambo of 20 % of the pool, a tombola of 80 %.
GameRecord amboAndTombolaOfThePool() {
    GameRecord record({PlannedPrize::ambo, PlannedPrize::tombola});
    game::GameMoney money{100, 0, {}};
    money.worths[PlannedPrize::ambo] = {game::PrizeWorth::Kind::share, 2000, 0, {}};
    money.worths[PlannedPrize::tombola] = {game::PrizeWorth::Kind::share, 8000, 0, {}};
    record.setMoney(money);
    record.setSold(1, 100);
    return record;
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

// Two cards that complete with the same number share the tombola, as any other prize is
// shared; the tombolino waits for a card that completes later.
void TestGameRecord::cardsThatCompleteAtTheTombolasNumberShareIt() {
    const std::vector<int> first = numbersOf(1);
    const std::vector<int> second = numbersOf(2);
    const auto common =
        std::find_first_of(first.begin(), first.end(), second.begin(), second.end());
    QVERIFY(common != first.end());
    GameRecord record({PlannedPrize::tombola, PlannedPrize::tombolino});
    for (const std::vector<int>& numbers : {first, second}) {
        for (int number : numbers) {
            if (number != *common) {
                record.mark(number, 1000);
            }
        }
    }
    record.mark(*common, 1001); // both complete here

    QCOMPARE(record.giveDue(1, {}, 2000), PlannedPrize::tombola);
    QCOMPARE(refusal(record, PlannedPrize::tombolino, 2),
             QStringLiteral("La cartella 2 fa tombola allo stesso numero della tombola, che si "
                            "divide: il tombolino va a chi la completa dopo"));
    QCOMPARE(record.giveDue(2, {}, 2001), PlannedPrize::tombola);
    QCOMPARE(record.nextPrize(), std::optional(PlannedPrize::tombolino));

    std::int32_t later = 3;
    for (; later < 100; ++later) {
        const std::vector<int> third = numbersOf(later);
        if (std::find(third.begin(), third.end(), *common) != third.end()) {
            break; // it holds the number that completed the two, and completes after it
        }
    }
    for (int number : numbersOf(later)) {
        record.mark(number, 3000);
    }
    QCOMPARE(record.giveDue(later, {}, 3001), PlannedPrize::tombolino);
}

// The cards sold as the window takes them: in ranges and single cards, as the sellers sold
// them; what is refused says which part and why.
void TestGameRecord::cardsSoldFromText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read"); // the cards as text() lists them, or the refusal
    QTest::addColumn<qint64>("count");

    const struct {
        const char* tag;
        const char* typed;
        const char* read;
        qint64 count;
    } rows[] = {
        {"ranges and a card", "1-200, 301-350, 360", "1–200, 301–350, 360", 251},
        {"dashes and blanks", " 1 – 200 ,301 -350,360 ", "1–200, 301–350, 360", 251},
        {"out of order", "301-350, 1-200", "1–200, 301–350", 250},
        {"next to each other", "1-200, 201-300", "1–200, 201–300", 300},
        {"a comma too many", "1-200,, 360,", "1–200, 360", 201},
        {"negative cards", "-10--5, -1", "-10–-5, -1", 7},
        {"the whole contract", "-2147483648-2147474774", "-2147483648–2147474774", 4294958423},
        {"overlapping", "1-200, 150-300",
         "Nelle cartelle vendute «1–200» e «150–300» si sovrappongono: la cartella 150 è in tutti "
         "e due",
         0},
        {"a card inside a range", "1-200, 200",
         "Nelle cartelle vendute «1–200» e «200» si sovrappongono: la cartella 200 è in tutti e "
         "due",
         0},
        {"reversed", "1-200, 350-301",
         "Nelle cartelle vendute «350-301» va all'indietro: scrivere prima la cartella più bassa",
         0},
        {"past the last card", "1-2147474775",
         "La cartella 2147474775 non esiste: i numeri vanno da -2147483648 a 2147474774", 0},
        {"empty", "  ", "Scrivere le cartelle vendute: per esempio 1-200, 301-350, 360", 0},
        {"letters", "1-200, tante",
         "«tante» non è un numero di cartella: scrivere un numero intero", 0},
        {"two numbers without a dash", "1 200",
         "«1 200» non è una cartella né un intervallo: scrivere per esempio 1-200, 301-350, 360",
         0},
        {"a range of three", "1-5-9",
         "«5-9» non è un numero di cartella: scrivere un numero intero", 0},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << QString::fromUtf8(row.typed) << QString::fromUtf8(row.read)
                               << row.count;
    }
}

void TestGameRecord::cardsSoldFromText() {
    QFETCH(QString, typed);
    QFETCH(QString, read);
    QFETCH(qint64, count);
    try {
        const game::CardsSold sold = game::CardsSold::fromText(typed.toStdString());
        QCOMPARE(QString::fromStdString(sold.text()), read);
        QCOMPARE(sold.count(), count);
        // What it lists reads back as the same cards.
        QCOMPARE(game::CardsSold::fromText(sold.text()), sold);
    } catch (const std::invalid_argument& error) {
        QCOMPARE(QString::fromUtf8(error.what()), read);
        QCOMPARE(count, qint64{0});
    }
}

// A card in a gap between the ranges sold is no card of the game: it gets no prize, and the
// message names the cards sold.
void TestGameRecord::onlyCardsSoldWin() {
    GameRecord record;
    record.setSold(1, 200);
    const std::vector<int> row = rowOf(230, 1);
    markAll(record, {row[0], row[1]});
    const QString unsold = QStringLiteral("La cartella 230 non è tra le cartelle vendute (dalla 1 "
                                          "alla 200): non può avere un premio");
    QCOMPARE(refusal(record, PlannedPrize::ambo, 230), unsold);
    QCOMPARE(dueRefusal(record, 230), unsold);
    QVERIFY(record.awards().empty());
    QVERIFY(GameRecord().isSold(230)); // none set: any card

    record.setSold(game::CardsSold::fromText("1-200, 301-350, 360"));
    QCOMPARE(refusal(record, PlannedPrize::ambo, 230),
             QStringLiteral("La cartella 230 non è tra le cartelle vendute (1–200, 301–350, 360): "
                            "non può avere un premio"));
    for (std::int32_t card : {0, 201, 300, 351, 359, 361}) {
        QVERIFY2(!record.isSold(card), qPrintable(QString::number(card)));
    }
    for (std::int32_t card : {1, 200, 301, 350, 360}) {
        QVERIFY2(record.isSold(card), qPrintable(QString::number(card)));
    }
    record.setSold(game::CardsSold::fromText("1-10, 20-30, 40-50, 60-70, 80"));
    QCOMPARE(record.sold().described(), std::string("1–10, 20–30, 40–50, … (5 intervalli)"));
}

// A prize given by mistake goes back: the game is at it again, the record keeps it, and the
// saved evening reads back the same.
void TestGameRecord::prizeGivenByMistakeIsWithdrawnAndStays() {
    game::Evening evening;
    GameRecord& record = evening.current();
    try {
        record.withdrawLast(10);
        QFAIL("withdrawn with no prize");
    } catch (const game::PrizeError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Nessun premio da ritirare in questa partita"));
    }
    const std::vector<int> row = rowOf(1, 1);
    markAll(record, {row[0], row[1], row[2]});
    QCOMPARE(record.giveDue(1, {}, 2000), PlannedPrize::ambo);
    QCOMPARE(record.giveDue(1, {}, 2001), PlannedPrize::terno);
    QCOMPARE(record.withdrawLast(2002).prize, PlannedPrize::terno);
    QCOMPARE(record.nextPrize(), std::optional(PlannedPrize::terno));
    QCOMPARE(record.awards().size(), std::size_t{2});
    QCOMPARE(record.awards().back().withdrawn, std::optional<std::int64_t>(2002));
    QCOMPARE(record.giveDue(1, {}, 2003), PlannedPrize::terno); // given again
    QCOMPARE(record.withdrawLast(2004).time, 2003);
    QCOMPARE(record.withdrawLast(2005).prize, PlannedPrize::ambo);
    QCOMPARE(record.nextPrize(), std::optional(PlannedPrize::ambo));

    QCOMPARE(game::Evening::fromText(evening.toText()), evening);
}

// The ambo completed at the second number of the row, and given only after another number; a
// correction after it undid it.
void TestGameRecord::recordKnowsWhereAPrizeWasCompletedAndUndone() {
    game::Evening evening;
    GameRecord& record = evening.current();
    const std::vector<int> row = rowOf(1, 1);
    int other = 1;
    while (std::find(row.begin(), row.end(), other) != row.end()) {
        ++other;
    }
    markAll(record, {row[0], row[1], other});
    record.giveDue(1, {}, 2000);
    const game::Award& ambo = record.awards().front();
    QCOMPARE(ambo.atNumber, other);
    QCOMPARE(record.completedAt(ambo), std::optional(row[1]));
    QCOMPARE(record.undoneBy(ambo), std::nullopt);

    // A correction right after the prize that leaves the card without it undoes it; the prize
    // was completed where it was all the same.
    GameRecord untouched = record;
    untouched.takeBack(other, 2001); // not in the row: nothing undone
    QCOMPARE(untouched.undoneBy(untouched.awards().front()), std::nullopt);
    record.takeBack(row[0], 2001);
    QCOMPARE(record.undoneBy(record.awards().front()), std::optional(row[0]));
    QCOMPARE(record.completedAt(record.awards().front()), std::optional(row[1]));
    record.mark(row[0], 2003); // put back: it was undone all the same
    QCOMPARE(record.undoneBy(record.awards().front()), std::optional(row[0]));

    // All of it is in the file, in the order it happened.
    const game::Evening read = game::Evening::fromText(evening.toText());
    QCOMPARE(read, evening);
    QCOMPARE(read.current().completedAt(read.current().awards().front()), std::optional(row[1]));

    // Made, lost to a correction before it was given, and made again by another number: that
    // number completed it, not the one taken back.
    GameRecord again;
    markAll(again, {row[0], row[1]});
    again.takeBack(row[1], 1001);
    again.mark(row[2], 1002);
    again.giveDue(1, {}, 2000);
    QCOMPARE(again.completedAt(again.awards().front()), std::optional(row[2]));
}

void TestGameRecord::winnersNameIsKeptOnOneLine() {
    QCOMPARE(game::nameOnOneLine("  Riga uno\nRiga due\r\n"), std::string("Riga uno Riga due"));
    QCOMPARE(game::nameOnOneLine("a\tb\xe2\x80\xa8"
                                 "c"),
             std::string("a b c"));
    QCOMPARE(game::nameOnOneLine("\n\n"), std::string());
    // Cut to the longest kept, never inside a character.
    QCOMPARE(game::nameOnOneLine(std::string(1500, 'a')), std::string(game::longestName, 'a'));
    QCOMPARE(game::nameOnOneLine(std::string(game::longestName - 1, 'a') + "\xc3\xa8"),
             std::string(game::longestName - 1, 'a'));
    GameRecord record;
    const std::vector<int> row = rowOf(1, 1);
    markAll(record, {row[0], row[1]});
    record.giveDue(1, "Maria\nRossi", 2000);
    QCOMPARE(record.awards().front().name, std::string("Maria Rossi"));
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
    evening.newGame(3000);
    evening.current().mark(5, 1734509999);
    evening.setPlace("Oratorio San Luca, sala grande");

    const std::string text = evening.toText();
    QCOMPARE(game::Evening::fromText(text), evening);
    QVERIFY(text.find("tolto 77 1734500010\n") != std::string::npos);
}

void TestGameRecord::writtenEveningReadsBackByteForByte_data() {
    QTest::addColumn<game::Evening>("evening");
    using enum PlannedPrize;
    const std::vector<int> row = rowOf(1, 1);

    QTest::newRow("a new evening") << game::Evening();

    game::Evening playing;
    playing.setPlace("Oratorio San Luca, sala «grande» — Càrate");
    markAll(playing.current(), {row[0], 77, row[1]}, 1734500000);
    playing.current().takeBack(77, 1734500010);
    playing.current().give(ambo, 1, "Maria Rossi", 1734500020);
    QTest::newRow("a draw with a correction, a named prize, a place") << playing;

    game::Evening withdrawn;
    markAll(withdrawn.current(), {row[0], row[1], row[2]}, 100);
    withdrawn.current().give(ambo, 1, "", 200);
    withdrawn.current().give(terno, 1, "", 201);
    withdrawn.current().withdrawLast(202);
    withdrawn.current().withdrawLast(203);
    withdrawn.current().give(ambo, 1, "", 204);
    QTest::newRow("prizes withdrawn in turn and given again, unnamed") << withdrawn;

    game::Evening closed = playing;
    closed.closeGame(1734509000);
    closed.setPlace("");
    closed.newGame(1734509100);
    QTest::newRow("games closed with a place and without") << closed;

    game::Evening again = withdrawn;
    again.newGame(300);
    markAll(again.current(), {row[0], row[1]}, 400);
    again.current().give(ambo, 1, "", 500);
    QTest::newRow("the same prize to the same card in the next game") << again;

    game::Evening money;
    game::GameMoney most{game::largestPrice, 1, {}};
    most.worths[ambo] = {game::PrizeWorth::Kind::share, game::wholePool, 0, {}};
    most.worths[terno] = {game::PrizeWorth::Kind::fixed, 0, game::largestAmount, {}};
    most.worths[tombola] = {game::PrizeWorth::Kind::goods, 0, game::largestAmount, "cesto"};
    most.worths[tombolino] = {game::PrizeWorth::Kind::goods, 0, 0, "bottiglia di vino"};
    money.current().setMoney(most);
    money.current().setSold(std::numeric_limits<std::int32_t>::min(),
                            cards::CardState::highestCardNumber);
    markAll(money.current(), {row[0], row[1]});
    money.current().give(ambo, 1, "", 2000);
    QTest::newRow("the highest price, every kind of worth, every card sold") << money;

    game::Evening ranges;
    std::vector<game::CardRange> sold;
    for (std::size_t range = 0; range < game::CardsSold::mostRanges; ++range) {
        const auto card =
            static_cast<std::int32_t>(std::numeric_limits<std::int32_t>::min() + 2 * range);
        sold.push_back({card, card});
    }
    ranges.current().setSold(game::CardsSold(sold));
    QTest::newRow("cards sold in the most ranges, of the widest numbers") << ranges;

    game::Evening longest;
    std::string name;
    while (name.size() < game::longestName) {
        name += "è";
    }
    longest.setPlace(name);
    longest.current().setMoney({{}, 0, {{tombola, {game::PrizeWorth::Kind::goods, 0, 1, name}}}});
    markAll(longest.current(), {row[0], row[1]});
    longest.current().give(ambo, 1, name, 2000);
    longest.closeGame(2001);
    QTest::newRow("a name, a place and goods of the longest kept") << longest;

    game::Evening closedDirectly;
    closedDirectly.current().close(5, "Sala\ngrande\r");
    QTest::newRow("a game closed by itself with line breaks in its place") << closedDirectly;

    game::Evening unused;
    unused.current().setMoney({50,
                               0,
                               {{ambo, {game::PrizeWorth::Kind::share, 500, 3, "x"}},
                                {terno, {game::PrizeWorth::Kind::fixed, 7, 900, "y"}},
                                {tombola, {game::PrizeWorth::Kind::goods, 7, 900, "cesto"}}}});
    QTest::newRow("worths set with values their kinds do not use") << unused;

    QTest::newRow("the earliest program's board, without times")
        << game::Evening::fromText("Verifica cartelle: tabellone 1\n12\n45\n3\n");
    QTest::newRow("an evening of the earlier version, its name as it was typed")
        << game::Evening::fromText("Verifica cartelle: serata 1\npartita\nprogramma ambo\n"
                                   "estratto " +
                                   std::to_string(row[0]) + " 100\nestratto " +
                                   std::to_string(row[1]) + " 110\npremio ambo 1 1 " +
                                   std::to_string(row[1]) + " 120  Maria\tRossi \n");
}

// Whatever the writer makes reads back to the same evening, and is written back byte for byte:
// the reader refuses any other form, so a save never changes a file behind the user's back.
void TestGameRecord::writtenEveningReadsBackByteForByte() {
    QFETCH(game::Evening, evening);
    const std::string text = evening.toText();
    const game::Evening read = game::Evening::fromText(text);
    QCOMPARE(read, evening);
    QCOMPARE(read.toText(), text);
}

// What the reader would refuse is refused when set, so that no evening is saved to a file that
// does not open again; the evening stays as it was.
void TestGameRecord::valuesNoFileHoldsAreRefusedWhenSet_data() {
    QTest::addColumn<std::function<void(game::Evening&)>>("change");
    QTest::addColumn<QString>("reason");
    using enum PlannedPrize;
    using Kind = game::PrizeWorth::Kind;
    const auto worth = [](PlannedPrize prize, game::PrizeWorth value) {
        return [prize, value](game::Evening& evening) {
            evening.current().setMoney({50, 0, {{prize, value}}});
        };
    };
    const auto planNamingAmboTwice = [](game::Evening& evening) {
        evening.current().setPlan({ambo, terno, ambo});
    };
    const struct {
        const char* tag;
        std::function<void(game::Evening&)> change;
        const char* reason;
    } rows[] = {
        {"a plan that names a prize twice", planNamingAmboTwice, "nomina ambo più di una volta"},
        {"a share beyond the pool, of a prize outside the plan",
         worth(tombolino, {Kind::share, game::wholePool + 1, 0, {}}), "va da 0 a 100 %"},
        {"a negative share", worth(ambo, {Kind::share, -1, 0, {}}), "va da 0 a 100 %"},
        {"a fixed amount beyond the largest",
         worth(terno, {Kind::fixed, 0, game::largestAmount + 1, {}}), "Il valore di terno va da"},
        {"goods of a negative value", worth(tombola, {Kind::goods, 0, -1, "cesto"}),
         "Il valore di tombola va da"},
        {"cards sold beyond the highest card",
         [](game::Evening& evening) {
             evening.current().setSold(1, cards::CardState::highestCardNumber + 1);
         },
         "La cartella 2147474775 non esiste"},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.change << QString::fromUtf8(row.reason);
    }
}

void TestGameRecord::valuesNoFileHoldsAreRefusedWhenSet() {
    QFETCH(std::function<void(game::Evening&)>, change);
    QFETCH(QString, reason);
    game::Evening evening;
    try {
        change(evening);
        QFAIL("set");
    } catch (const std::exception& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
    }
    QCOMPARE(evening, game::Evening());
}

void TestGameRecord::newGameKeepsTheRecordBefore() {
    game::Evening evening;
    evening.current().setSold(1, 600);
    markAll(evening.current(), {10, 20, 30});
    evening.newGame(3000);

    QCOMPARE(evening.all().size(), std::size_t{2});
    QCOMPARE(evening.all().front().board().count(), 3);
    QCOMPARE(evening.current().board().count(), 0);
    QCOMPARE(evening.current().sold(), game::CardsSold(1, 600));
    QCOMPARE(evening.current().plan(), game::defaultPlan());
}

// A closed game takes no number, prize or change of its plan, money or cards sold, each refusal
// saying what and where to go on; the next game starts as ever. The closing, its time and the
// place then, are saved and read back; an evening saved without closings reads as before.
void TestGameRecord::closedGameChangesNoMore() {
    game::Evening evening;
    evening.setPlace("Oratorio San Luca");
    GameRecord& game = evening.current();
    const std::vector<int> row = rowOf(1, 1);
    markAll(game, {row[0], row[1], 77});
    game.give(PlannedPrize::ambo, 1, "", 1100);
    evening.closeGame(1200);
    QVERIFY(evening.isClosed(0));
    QCOMPARE(game.closing(), std::optional(game::Closing{1200, "Oratorio San Luca"}));

    const auto refusal = [](const std::function<void()>& change) {
        try {
            change();
        } catch (const game::GameClosedError& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    const QString goOn = QStringLiteral(". Per giocare ancora, «Nuova partita» inizia la prossima");
    const std::vector<std::pair<std::function<void()>, QString>> changes{
        {[&] { game.mark(5, 1300); }, "non si segnano più numeri"},
        {[&] { game.takeBack(77, 1300); }, "non si tolgono più numeri"},
        {[&] { game.give(PlannedPrize::terno, 1, "", 1300); }, "non si assegnano più premi"},
        {[&] { game.giveDue(1, "", 1300); }, "non si assegnano più premi"},
        {[&] { game.withdrawLast(1300); }, "non si ritirano più premi"},
        {[&] { game.setPlan({PlannedPrize::tombola}); },
         "il programma dei premi si cambia nella prossima"},
        {[&] { game.setMoney({}); }, "i soldi si cambiano nella prossima"},
        {[&] { game.setSold(1, 10); }, "le cartelle vendute si cambiano nella prossima"},
    };
    for (const auto& [change, what] : changes) {
        QCOMPARE(refusal(change), QStringLiteral("La partita è chiusa: ") + what + goOn);
    }
    QCOMPARE(refusal([&] { evening.closeGame(1300); }), QStringLiteral("La partita è già chiusa"));
    QCOMPARE(game.board().count(), 3);
    QCOMPARE(game.awards().size(), std::size_t{1});
    QVERIFY(game.isFixed());

    const std::string closed = evening.toText();
    QVERIFY(closed.ends_with("\nchiusa 1200 Oratorio San Luca\n"));
    QCOMPARE(game::Evening::fromText(closed), evening);

    // «Nuova partita» after the closing keeps it; without it, it closes the game itself.
    evening.setPlace("Sala parrocchiale");
    evening.newGame(1400);
    QCOMPARE(evening.all().front().closing(),
             std::optional(game::Closing{1200, "Oratorio San Luca"}));
    QCOMPARE(evening.placeOf(0), std::string("Oratorio San Luca"));
    QVERIFY(!evening.isClosed(1));
    QVERIFY(evening.current().mark(5, 1500));
    evening.newGame(1600);
    QCOMPARE(evening.all()[1].closing(), std::optional(game::Closing{1600, "Sala parrocchiale"}));
    QCOMPARE(game::Evening::fromText(evening.toText()), evening);

    const game::Evening earlier = game::Evening::fromText(
        "Verifica cartelle: serata 2\nluogo Sala\npartita\nprogramma ambo\nestratto 5 1\npartita\n"
        "programma ambo\n");
    QVERIFY(earlier.isClosed(0));
    QVERIFY(!earlier.isClosed(1));
    QVERIFY(!earlier.all().front().closing());
    QCOMPARE(earlier.placeOf(0), std::string("Sala"));
}

// The plan is the evening's rule, not the window's: it holds from the game's first prize on,
// and the next game starts with it, a tombolino ticked and an ambo unticked alike.
void TestGameRecord::planIsFixedByTheFirstPrizeAndKeptByTheNextGame() {
    game::Evening evening;
    const std::vector<PlannedPrize> plan{PlannedPrize::terno, PlannedPrize::tombola,
                                         PlannedPrize::tombolino};
    evening.current().setPlan(plan);
    const std::vector<int> row = rowOf(1, 1);
    markAll(evening.current(), {row[0], row[1], row[2]});
    evening.current().give(PlannedPrize::terno, 1, "", 5);

    QVERIFY_THROWS_EXCEPTION(game::PrizeError, evening.current().setPlan(game::defaultPlan()));
    QCOMPARE(evening.current().plan(), plan);
    QVERIFY_THROWS_EXCEPTION(game::PrizeError, GameRecord().setPlan({})); // a game of no prize
    evening.newGame(3000);
    QCOMPARE(evening.current().plan(), plan);
}

// The price, the part kept and the prizes' worths: saved and read back with the evening, kept by
// the next game, and fixed, as the plan, from the game's first prize on.
void TestGameRecord::moneyIsKeptWithTheEveningAndFixedByTheFirstPrize() {
    game::Evening evening;
    game::GameMoney money;
    money.price = 50;
    money.kept = 1000;
    money.worths[PlannedPrize::ambo] = {game::PrizeWorth::Kind::share, 1500, 0, {}};
    money.worths[PlannedPrize::terno] = {game::PrizeWorth::Kind::fixed, 0, 2500, {}};
    money.worths[PlannedPrize::tombola] = {game::PrizeWorth::Kind::goods, 0, 4000,
                                           "cesto natalizio,\ncon vino"};
    evening.current().setMoney(money);
    evening.current().setSold(1, 200);
    money.worths[PlannedPrize::tombola].goods = "cesto natalizio, con vino";
    QCOMPARE(evening.current().money(), money);
    const std::vector<int> row = rowOf(1, 1);
    markAll(evening.current(), {row[0], row[1]});
    evening.current().give(PlannedPrize::ambo, 1, "", 5);

    QVERIFY_THROWS_EXCEPTION(game::PrizeError, evening.current().setMoney({}));
    game::GameRecord other;
    QVERIFY_THROWS_EXCEPTION(game::MoneyError,
                             other.setMoney(game::GameMoney{game::largestPrice + 1, 0, {}}));
    // Goods are named, or the record and the hall could not say what they are.
    QVERIFY_THROWS_EXCEPTION(
        game::MoneyError,
        other.setMoney(
            {{}, 0, {{PlannedPrize::ambo, {game::PrizeWorth::Kind::goods, 0, 500, "\n"}}}}));
    evening.newGame(3000);
    QCOMPARE(evening.current().money(), money);
    const game::Evening read = game::Evening::fromText(evening.toText());
    QCOMPARE(read, evening);
    QCOMPARE(read.all().front().money(), money);
    // 200 cards at 0,50 €, a tenth kept: a pool of 90,00 €; the ambo's 15 % is 13,50 €.
    const game::GameAccount account = game::accountOf(evening.all().front());
    QCOMPARE(account.pool.takings, game::Cents{10000});
    QCOMPARE(account.pool.pool, game::Cents{9000});
    QCOMPARE(account.payouts.prizes.front().amount, game::Cents{1350});
    QCOMPARE(account.payouts.prizes.front().cards, std::vector<std::int32_t>{1});

    // Cards sold in several ranges, saved and read back; a file of the earlier version, with one
    // range, reads as that range.
    evening.current().setSold(game::CardsSold::fromText("-10--5, 1-200, 360"));
    const std::string several = evening.toText();
    QVERIFY(several.find("\nvendute -10 -5 1 200 360 360\n") != std::string::npos);
    QCOMPARE(game::Evening::fromText(several), evening);
    QCOMPARE(game::Evening::fromText("Verifica cartelle: serata 2\npartita\nprogramma ambo\n"
                                     "vendute 5 900\n")
                 .current()
                 .sold(),
             game::CardsSold(5, 900));

    // An evening saved before there were prices reads as one without them.
    QCOMPARE(game::Evening::fromText("Verifica cartelle: serata 2\npartita\nprogramma ambo\n")
                 .current()
                 .money(),
             game::GameMoney{});
}

// The prizes and the takings are counted on the cards sold: from the first prize they stay,
// even once every prize is withdrawn, as the plan does; the next game can change them. A saved
// evening reads back with them.
void TestGameRecord::cardsSoldAreFixedByTheFirstPrize() {
    game::Evening evening;
    evening.current().setSold(1, 200);
    evening.current().setSold(1, 300); // before any prize, as often as wanted
    const std::vector<int> row = rowOf(250, 1);
    markAll(evening.current(), {row[0], row[1]});
    evening.current().give(PlannedPrize::ambo, 250, "", 5);

    const auto refused = [&](const game::CardsSold& cards) {
        try {
            evening.current().setSold(cards);
        } catch (const game::PrizeError& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    const QString fixed = QStringLiteral("Le cartelle vendute non si cambiano dopo il primo premio "
                                         "assegnato: cambiarle all'inizio della prossima partita");
    QCOMPARE(refused(game::CardsSold(1, 200)), fixed);
    evening.current().withdrawLast(6);
    QVERIFY_THROWS_EXCEPTION(game::PrizeError, evening.current().setPlan(game::defaultPlan()));
    QCOMPARE(refused(game::CardsSold(1, 200)), fixed);
    QCOMPARE(evening.current().sold(), game::CardsSold(1, 300));
    QCOMPARE(game::Evening::fromText(evening.toText()), evening);

    evening.newGame(3000);
    QCOMPARE(refused(game::CardsSold(1, 200)), QString());
    QCOMPARE(evening.all().front().sold(), game::CardsSold(1, 300));
    QCOMPARE(game::Evening::fromText(evening.toText()), evening);
}

// Shares that add up to more than the pool would pay out money that is not there: refused
// when set, when the plan takes a prize back in, and in a file.
void TestGameRecord::sharesBeyondThePoolAreRefused() {
    GameRecord record({PlannedPrize::ambo, PlannedPrize::tombola});
    game::GameMoney money{50, 0, {}};
    money.worths[PlannedPrize::ambo] = {game::PrizeWorth::Kind::share, 4000, 0, {}};
    money.worths[PlannedPrize::terno] = {game::PrizeWorth::Kind::share, 3000, 0, {}};
    money.worths[PlannedPrize::tombola] = {game::PrizeWorth::Kind::share, 6100, 0, {}};
    QVERIFY_THROWS_EXCEPTION(game::MoneyError, record.setMoney(money));
    QCOMPARE(record.money(), game::GameMoney{});
    money.worths[PlannedPrize::tombola].share = 5000;
    record.setMoney(money); // 90 %: the terno is not in the plan
    QVERIFY_THROWS_EXCEPTION(
        game::MoneyError,
        record.setPlan({PlannedPrize::ambo, PlannedPrize::terno, PlannedPrize::tombola}));
    QCOMPARE(record.plan(), (std::vector<PlannedPrize>{PlannedPrize::ambo, PlannedPrize::tombola}));
}

// A prize that a later correction undid ("NON PIÙ VALIDO") pays nothing: its worth is still to
// be won.
void TestGameRecord::prizeUndoneByACorrectionPaysNothing() {
    GameRecord record = amboAndTombolaOfThePool();
    const std::vector<int> row = rowOf(1, 1);
    markAll(record, {row[0], row[1]});
    record.give(PlannedPrize::ambo, 1, {}, 2000);
    QCOMPARE(game::accountOf(record).payouts.prizes.front().each, game::Cents{2000});
    record.takeBack(row[1], 2001);

    const game::Payout ambo = game::accountOf(record).payouts.prizes.front();
    QVERIFY(ambo.cards.empty());
    QCOMPARE(ambo.each, game::Cents{0});
    QCOMPARE(ambo.amount, game::Cents{2000});
}

// A prize withdrawn pays nothing: the card it is given to next gets the whole of it.
void TestGameRecord::withdrawnPrizePaysNothing() {
    GameRecord record = amboAndTombolaOfThePool();
    const std::vector<int> one = rowOf(1, 1);
    const std::vector<int> two = rowOf(2, 1);
    markAll(record, {one[0], one[1], two[0], two[1]});
    record.give(PlannedPrize::ambo, 1, {}, 2000);
    record.withdrawLast(2001);
    record.give(PlannedPrize::ambo, 2, {}, 2002);

    const game::Payout ambo = game::accountOf(record).payouts.prizes.front();
    QCOMPARE(ambo.cards, std::vector<std::int32_t>{2});
    QCOMPARE(ambo.each, game::Cents{2000});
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

// A file of the earlier version lists each game's prizes after its whole draw: each prize
// takes its place in the draw by its time, after a number drawn in the same second.
void TestGameRecord::eveningOfTheEarlierVersionPlacesItsPrizesByTime() {
    const std::vector<int> row = rowOf(1, 1);
    for (const char* given : {"110", "120"}) {
        const std::string text = "Verifica cartelle: serata 1\npartita\nprogramma ambo terno\n"
                                 "estratto " +
                                 std::to_string(row[0]) + " 100\n" + "estratto " +
                                 std::to_string(row[1]) + " 110\n" + "estratto 90 130\n" +
                                 "premio ambo 1 1 " + std::to_string(row[1]) + ' ' + given +
                                 " Maria\n";
        const game::Evening evening = game::Evening::fromText(text);
        const game::Award& award = evening.current().awards().front();
        QCOMPARE(award.drawSteps, std::size_t{2});
        QCOMPARE(award.name, std::string("Maria"));
        QCOMPARE(evening.current().completedAt(award), std::optional(row[1]));
    }
}

namespace {

// An ambo to each of the cards 0.. at number 5, unnamed.
QByteArray manyPrizes(int cards) {
    QByteArray lines;
    for (int card = 0; card < cards; ++card) {
        lines += "premio ambo " + QByteArray::number(card) + " 1 5 2 \n";
    }
    return lines;
}

} // namespace

void TestGameRecord::damagedEveningIsRefused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");

    const QByteArray head = "Verifica cartelle: serata 2\npartita\nprogramma ambo terno\n";
    const struct {
        const char* tag;
        QByteArray text;
        const char* reason;
    } rows[] = {
        {"no game", "Verifica cartelle: serata 2\n", "nessuna partita"},
        {"another file", "[General]\n", "non è un tabellone"},
        {"cut off", head + "estratto 12 17", "interrotto"},
        {"a number off the board", head + "estratto 91 5\n", "la riga 4"},
        {"taken back, never drawn", head + "tolto 5 1\n", "la riga 4"},
        {"drawn twice", head + "estratto 5 1\nestratto 5 2\n", "la riga 5"},
        {"an unknown prize", head + "premio bingo 1 1 5 1 x\n", "la riga 4"},
        {"a row off the card", head + "premio ambo 1 4 5 1 x\n", "la riga 4"},
        {"an unknown line", head + "altro\n", "la riga 4"},
        {"facts before any game", "Verifica cartelle: serata 2\nestratto 5 1\n", "la riga 2"},
        {"a prize withdrawn, none given", head + "ritirato 5\n", "la riga 4"},
        {"a place inside a game", head + "luogo Sala\n", "la riga 4"},
        // Values beyond their range, which would be read wrapped and saved back changed.
        {"cards sold beyond 32 bits", head + "vendute 1 2147483648\n", "la riga 4"},
        {"cards sold backwards", head + "vendute 200 1\n", "la riga 4"},
        {"a card beyond 32 bits", head + "estratto 5 1\npremio ambo 2147483648 1 5 1 x\n",
         "la riga 5"},
        {"a card that cannot exist", head + "estratto 5 1\npremio ambo 2147474775 1 5 1 x\n",
         "la riga 5"},
        {"a prize at number 0", head + "estratto 5 1\npremio ambo 1 1 0 1 x\n", "la riga 5"},
        {"a prize at number -1", head + "estratto 5 1\npremio ambo 1 1 -1 1 x\n", "la riga 5"},
        {"a row named twice", head + "estratto 5 1\npremio ambo 1 1,1 5 1 x\n", "la riga 5"},
        {"more rows than a card has", head + "estratto 5 1\npremio ambo 1 1,2,3,1 5 1 x\n",
         "la riga 5"},
        {"the same prize twice to one card",
         head + "estratto 5 1\npremio ambo 7 1 5 1 x\npremio ambo 7 2 5 2 x\n", "la riga 6"},
        {"a prize twice in the plan", "Verifica cartelle: serata 2\npartita\nprogramma ambo ambo\n",
         "la riga 3"},
        {"more than a number on a line", head + "estratto 5 1 7\n", "la riga 4"},
        // The money of a game, within its limits and before its draw.
        {"a negative price", head + "prezzo -1\n", "la riga 4"},
        {"a price beyond 10.000,00 €", head + "prezzo 1000001\n", "la riga 4"},
        {"a price twice", head + "prezzo 50\nprezzo 60\n", "la riga 5"},
        {"more kept than the takings", head + "trattenuta 10001\n", "la riga 4"},
        {"a share beyond the pool", head + "valore ambo quota 10001\n", "la riga 4"},
        {"shares beyond the pool", head + "valore ambo quota 6000\nvalore terno quota 4001\n",
         "la riga 5"},
        {"cards sold overlapping", head + "vendute 1 200 150 300\n", "la riga 4"},
        {"cards sold out of order", head + "vendute 301 350 1 200\n", "la riga 4"},
        {"cards sold without a last card", head + "vendute 1 200 360\n", "la riga 4"},
        {"cards sold twice", head + "vendute 1 200\nvendute 1 300\n", "la riga 5"},
        {"cards sold before the plan",
         "Verifica cartelle: serata 2\npartita\nvendute 1 200\nprogramma ambo\n", "la riga 3"},
        {"a worth of no kind", head + "valore ambo regalo 5\n", "la riga 4"},
        {"a prize's worth twice", head + "valore ambo quota 10\nvalore ambo fisso 5\n",
         "la riga 5"},
        {"a price after the draw began", head + "estratto 5 1\nprezzo 50\n", "la riga 5"},
        {"a plan after the price", head + "prezzo 50\nprogramma ambo\n", "la riga 5"},
        // Nothing of a game after its closing, which comes once and with its time.
        {"a number after the closing", head + "chiusa 5 Sala\nestratto 5 6\n", "la riga 5"},
        {"closed twice", head + "chiusa 5 \nchiusa 6 \n", "la riga 5"},
        {"a closing without its time", head + "chiusa\n", "la riga 4"},
        // Forms the writer never makes, which the next save would write back changed.
        {"a withdrawal twice",
         head + "estratto 5 1\npremio ambo 7 1 5 2 \nritirato 3\nritirato 4\n", "la riga 7"},
        {"withdrawals after a later prize",
         head +
             "estratto 5 1\npremio ambo 7 1 5 2 \npremio ambo 8 1 5 3 \nritirato 4\nritirato 5\n",
         "la riga 8"},
        {"a withdrawal after a later number",
         head + "estratto 5 1\npremio ambo 7 1 5 2 \nestratto 6 3\nritirato 4\n", "la riga 7"},
        {"a line feed turned into a vertical tab in a name",
         head + "estratto 5 1\npremio ambo 7 1 5 2 Maria\vritirato 3\n", "la riga 5"},
        {"a NUL in a name", head + "estratto 5 1\npremio ambo 7 1 5 2 Ma" + '\0' + "ria\n",
         "la riga 5"},
        {"a name after two blanks", head + "estratto 5 1\npremio ambo 7 1 5 2  Maria\n",
         "la riga 5"},
        {"a prize without the blank before its name", head + "estratto 5 1\npremio ambo 7 1 5 2\n",
         "la riga 5"},
        {"a tab in the place", "Verifica cartelle: serata 2\nluogo Sala\tgrande\npartita\n",
         "la riga 2"},
        {"a line separator in the place",
         "Verifica cartelle: serata 2\nluogo Sala\u2028grande\npartita\nprogramma ambo\n",
         "la riga 2"},
        {"an empty place", "Verifica cartelle: serata 2\nluogo \npartita\nprogramma ambo\n",
         "la riga 2"},
        {"a place without its blank",
         "Verifica cartelle: serata 2\nluogo\npartita\nprogramma ambo\n", "la riga 2"},
        {"a place a byte longer than the longest kept",
         "Verifica cartelle: serata 2\nluogo " + QByteArray(1001, 'x') +
             "\npartita\nprogramma ambo\n",
         "la riga 2 («luogo"},
        {"a line longer than any the writer makes",
         "Verifica cartelle: serata 2\nluogo " + QByteArray(600000, 'x') +
             "\npartita\nprogramma ambo\n",
         "la riga 2 è più lunga"},
        {"a damaged line cut in its message inside a character",
         "Verifica cartelle: serata 2\nluogo x" + QByteArray("è").repeated(30) + "\t\n",
         "la riga 2"},
        {"a line of the earliest program's board cut in its message inside a character",
         "Verifica cartelle: tabellone 1\nx" + QByteArray("è").repeated(20) + "\n", "la riga 2"},
        {"a control character in goods", head + "valore ambo merce 5 cesto\x01\n", "la riga 4"},
        {"goods with no name", head + "valore ambo merce 500\n", "la riga 4"},
        {"goods named by a blank", head + "valore ambo merce 500 \n", "la riga 4"},
        {"a line break in the closing's place", head + "chiusa 5 Sala\r\n", "la riga 4"},
        {"cards sold after the draw began", head + "estratto 5 1\nvendute 1 200\n", "la riga 5"},
        {"the part kept before the price", head + "trattenuta 10\nprezzo 50\n", "la riga 5"},
        {"worths out of the prizes' order", head + "valore terno fisso 5\nvalore ambo fisso 5\n",
         "la riga 5"},
        {"a game cut after its start", "Verifica cartelle: serata 2\npartita\n",
         "prima del programma dell'ultima partita"},
        {"a game without its plan, holding a tombola",
         "Verifica cartelle: serata 2\npartita\nestratto 5 1\npremio tombola 7 1,2,3 5 2 \n",
         "la riga 3"},
        {"a game without its plan, then the next",
         "Verifica cartelle: serata 2\npartita\npartita\nprogramma ambo\n", "la riga 3"},
        {"an empty plan", "Verifica cartelle: serata 2\npartita\nprogramma\n", "la riga 3"},
        {"a plan ending in a blank", "Verifica cartelle: serata 2\npartita\nprogramma ambo \n",
         "la riga 3"},
        {"a prize out of the plan", head + "estratto 5 1\npremio tombola 7 1,2,3 5 2 \n",
         "la riga 5"},
        {"a time with a leading zero", head + "estratto 5 01\n", "la riga 4"},
        {"a number with a leading zero", head + "estratto 05 1\n", "la riga 4"},
        {"a card written -0", head + "estratto 5 1\npremio ambo -0 1 5 2 \n", "la riga 5"},
        {"a row with a leading zero", head + "estratto 5 1\npremio ambo 7 01 5 2 \n", "la riga 5"},
        {"two blanks between words", head + "estratto  5 1\n", "la riga 4"},
        {"a blank at the end of a line", head + "estratto 5 1 \n", "la riga 4"},
        {"a blank at the start of a line", head + " estratto 5 1\n", "la riga 4"},
        // A file of the earlier version is read as strictly, though it is not written back.
        {"an earlier file with a leading zero",
         "Verifica cartelle: serata 1\npartita\nprogramma ambo\nestratto 05 1\n", "la riga 4"},
        {"an earlier file with two blanks",
         "Verifica cartelle: serata 1\npartita\nprogramma ambo\nestratto 5  1\n", "la riga 4"},
        {"an earlier file with a row's leading zero",
         "Verifica cartelle: serata 1\npartita\nprogramma ambo\nestratto 5 1\n"
         "premio ambo 7 01 5 2 x\n",
         "la riga 5"},
        {"an earlier file's prize timed before the draw of the prize before it",
         "Verifica cartelle: serata 1\npartita\nprogramma ambo terno\nestratto 5 100\n"
         "estratto 6 110\npremio ambo 7 1 6 120 \npremio terno 8 1 6 105 \n",
         "la riga 7"},
        {"an earlier file's game without its plan",
         "Verifica cartelle: serata 1\npartita\npartita\nprogramma ambo\n", "la riga 3"},
        // As large as the window opens, which a search through every prize before each would
        // take minutes to read: the test's timeout fails it.
        {"the largest file opened, of prizes, damaged on its last line",
         head + "estratto 5 1\n" + manyPrizes(600000) + "altro\n", "la riga 600005"},
        {"more games than an evening holds",
         "Verifica cartelle: serata 2\n" + QByteArray("partita\nprogramma ambo\n").repeated(1001),
         "più di 1000 partite"},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.text << QString::fromUtf8(row.reason);
    }
}

void TestGameRecord::damagedEveningIsRefused() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    try {
        game::Evening::fromText(text.toStdString());
        QFAIL("read");
    } catch (const game::BoardFormatError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
        // Shown to the operator: the line quoted in it is cut at the start of a character.
        QCOMPARE(QString::fromUtf8(error.what()).toUtf8(), QByteArray(error.what()));
    }
}

QTEST_APPLESS_MAIN(TestGameRecord)
#include "tst_game_record.moc"
