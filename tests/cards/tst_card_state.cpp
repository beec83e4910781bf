/*
 * Checks how CardState turns a stream of random draws into a card of three rows and nine columns.
 * The typical test hands a random source to a CardState, may set a card number, calls calcola()
 * and reads the grid back through the small helpers below. Scripted sources fix the draws one by
 * one, so a test can tell which draw led to which cell and how many were taken. The later tests
 * use the two Mersenne Twister sources and compare raw draws, single cards and a digest over many
 * cards. No state passes between tests: each builds the objects it uses.
 */
#include "cards/card_state.h"
#include "cards/fast_mt19937_source.h"
#include "cards/mt19937_source.h"
#include "tests/support/scripted_source.h"

#include <QTest>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

using cards::CardState;

namespace {

using Row = std::array<std::int16_t, 9>;
using Card = std::array<Row, 3>;

// Copies the grid by value, so a card taken before a later call can be compared with the grid
// after it. The state counts rows and columns from 1 and the array from 0: cell(1, 1) lands in
// card[0][0]. Row 0 and column 0 are left out; verifyWellFormed looks at those.
Card cardOf(const CardState& state) {
    Card card{};
    for (std::int16_t row = 1; row <= 3; ++row) {
        for (std::int16_t column = 1; column <= 9; ++column) {
            card[row - 1][column - 1] = state.cell(row, column);
        }
    }
    return card;
}

// A cell holding 0 is empty, so the set has one entry for each number in the row. It is ordered,
// which makes the order in which the columns were drawn irrelevant to a comparison.
std::set<int> columnsUsedBy(const CardState& state, std::int16_t row) {
    std::set<int> columns;
    for (std::int16_t column = 1; column <= 9; ++column) {
        if (state.cell(row, column) != 0) {
            columns.insert(column);
        }
    }
    return columns;
}

// Lists the cells from row 1 to row 3 and keeps the zeros, so a comparison also checks which row
// each number sits in.
std::vector<std::int16_t> columnOf(const CardState& state, std::int16_t column) {
    return {state.cell(1, column), state.cell(2, column), state.cell(3, column)};
}

// The lowest and highest number that each column may hold.
constexpr std::array<std::array<int, 2>, 10> columnRange{{{0, 0},
                                                          {1, 9},
                                                          {10, 19},
                                                          {20, 29},
                                                          {30, 39},
                                                          {40, 49},
                                                          {50, 59},
                                                          {60, 69},
                                                          {70, 79},
                                                          {80, 90}}};

// Everything a finished card must satisfy, whatever the draws were.
void verifyWellFormed(const CardState& state) {
    // Row 0 and column 0 are a margin that has to stay zero. One index walks both: it runs to 9
    // for the columns of row 0, but may serve as a row only up to 3.
    for (std::int16_t index = 0; index <= 9; ++index) {
        QCOMPARE(state.cell(0, index), 0);
        if (index <= 3) {
            QCOMPARE(state.cell(index, 0), 0);
        }
    }
    for (std::int16_t row = 1; row <= 3; ++row) {
        // QCOMPARE and QVERIFY2 return from this helper alone when they fail. The test is then
        // marked as failed, but its caller carries on with the next statement.
        QCOMPARE(columnsUsedBy(state, row).size(), 5u);
    }
    for (std::int16_t column = 1; column <= 9; ++column) {
        std::set<int> seen;
        for (std::int16_t row = 1; row <= 3; ++row) {
            const int number = state.cell(row, column);
            // Empty cells are skipped before the two checks below, because 0 lies outside each
            // column's range and may occur more than once in a column.
            if (number == 0) {
                continue;
            }
            QVERIFY2(number >= columnRange[column][0] && number <= columnRange[column][1],
                     qPrintable(QStringLiteral("%1 in column %2").arg(number).arg(column)));
            // insert() reports false in second when the number is already in the set, so the
            // second of two equal numbers fails here.
            QVERIFY2(seen.insert(number).second, "a number repeats within its column");
        }
    }
    // The value does not follow the number of draws: it is 6 as well in the row layout test, where
    // the last row needs seven draws.
    QCOMPARE(state.conta(), 6);
}

// The upper end of what a source can deliver, since draws lie in [0, 1). It tests that the top
// draw still falls in the last column or on the last number, and not one past it.
const float largestBelowOne = std::nextafter(1.0f, 0.0f);

// The contract's generator, or the fast one that every card of the program comes from.
std::unique_ptr<cards::RandomSource> generatorNamed(const QString& name) {
    // Any name other than "fast" yields the contract's generator, so a data row has to spell
    // "fast" exactly to reach the other source.
    if (name == QLatin1String("fast")) {
        return std::make_unique<cards::FastMt19937Source>();
    }
    return std::make_unique<cards::Mt19937Source>();
}

// The tests that use this fetch the column by the name "generator". It has to be added before a
// test's other columns, because rows are filled in the order in which the columns were added.
void addGeneratorColumn() {
    QTest::addColumn<QString>("generator");
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// "_data", which supplies its rows. Renaming one of a pair without the other separates the test
// from its data.
class TestCardState : public QObject {
    Q_OBJECT

private slots:
    void rowLayoutDrawsAgainWhenTheColumnIsTaken();
    void drawPicksColumnByNinths_data();
    void drawPicksColumnByNinths();
    void numeroCasualeCoversEachColumnRange_data();
    void numeroCasualeCoversEachColumnRange();
    void columnFilling_data();
    void columnFilling();
    void seedIsCardNumberPlus8873_data();
    void seedIsCardNumberPlus8873();
    void seedOverflowLeavesEverythingAsItWas_data();
    void seedOverflowLeavesEverythingAsItWas();
    void preparaNumeriRejectsColumnsOutsideTheGrid_data();
    void preparaNumeriRejectsColumnsOutsideTheGrid();
    void everyGeneratedCardIsWellFormed();
    void fastSourceDrawsAsTheContract_data();
    void fastSourceDrawsAsTheContract();
    void programGeneratorGivesTheContractCards_data();
    void programGeneratorGivesTheContractCards();
    void programGeneratorGivesTheContractDraws_data();
    void programGeneratorGivesTheContractDraws();
    void everyCardOfALargeRangeMatchesTheContractDigest_data();
    void everyCardOfALargeRangeMatchesTheContractDigest();
};

void TestCardState::rowLayoutDrawsAgainWhenTheColumnIsTaken() {
    std::vector<float> script;
    // Row 1 meets column 3 twice and so needs six draws for its five columns; row 3 repeats 1 and
    // 2 and needs seven. If a repeat used up a place, the following draws would slip into the
    // wrong row and the sets below would differ.
    for (int column :
         {3, 3, 5, 1, 9, 2, /* row 2 */ 4, 5, 6, 7, 8, /* row 3 */ 1, 1, 2, 2, 3, 4, 6}) {
        script.push_back(drawForColumn(column));
    }
    ScriptedSource generator(script);
    CardState state(generator);
    // The script covers only the layout of the three rows. The numbers come from what the source
    // supplies after the script's end, so the test compares columns exactly and checks the numbers
    // only through verifyWellFormed.
    state.calcola();

    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(columnsUsedBy(state, 1), (std::set<int>{1, 2, 3, 5, 9}));
    QCOMPARE(columnsUsedBy(state, 2), (std::set<int>{4, 5, 6, 7, 8}));
    QCOMPARE(columnsUsedBy(state, 3), (std::set<int>{1, 2, 3, 4, 6}));
    QCOMPARE(state.conta(), 6);
    verifyWellFormed(state);
}

void TestCardState::drawPicksColumnByNinths_data() {
    QTest::addColumn<float>("draw");
    QTest::addColumn<int>("column");

    QTest::newRow("0 picks column 1") << 0.0f << 1;
    QTest::newRow("largest below 1 picks column 9") << largestBelowOne << 9;
    for (int k = 1; k <= 8; ++k) {
        // The smallest float whose ninefold reaches k starts column k + 1; the one below it
        // still belongs to column k.
        float boundary = static_cast<float>(k / 9.0);
        // The division is rounded to float, so the two loops move the value to the exact edge from
        // whichever side it landed on. The products are taken in double, where nine times a float
        // is exact. For k = 3 the float nearest 1/3 is about 0.33333334 and its ninefold is just
        // over 3, so it picks column 4; the next float down gives about 2.9999998 and picks column
        // 3.
        while (9.0 * boundary < k) {
            boundary = std::nextafter(boundary, 1.0f);
        }
        while (9.0 * std::nextafter(boundary, 0.0f) >= k) {
            boundary = std::nextafter(boundary, 0.0f);
        }
        QTest::addRow("%d/9 picks column %d", k, k + 1) << boundary << k + 1;
        QTest::addRow("below %d/9 picks column %d", k, k) << std::nextafter(boundary, 0.0f) << k;
    }
}

void TestCardState::drawPicksColumnByNinths() {
    QFETCH(float, draw);
    QFETCH(int, column);

    // The draw under test goes first, while the row is still empty, so it cannot be turned away as
    // a repeat. The lowest other columns then complete the row: for column 9 the script goes on
    // with 1, 2, 3, 4 and the row must be {1, 2, 3, 4, 9}. A draw that picked column 8 instead
    // would show up in the set.
    std::vector<float> script{draw};
    std::set<int> expected{column};
    for (int other = 1; expected.size() < 5; ++other) {
        if (other != column) {
            script.push_back(drawForColumn(other));
            expected.insert(other);
        }
    }
    ScriptedSource generator(script);
    CardState state(generator);
    state.calcola();

    QCOMPARE(columnsUsedBy(state, 1), expected);
}

void TestCardState::numeroCasualeCoversEachColumnRange_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<float>("draw");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("drawsTaken");

    for (int column = 1; column <= 9; ++column) {
        // Draw 0 must give the column's lowest number and the largest draw its highest. This
        // covers the uneven columns too: column 1 has nine numbers, column 9 has eleven and the
        // others ten.
        QTest::addRow("column %d, draw 0", column) << column << 0.0f << columnRange[column][0] << 1;
        QTest::addRow("column %d, largest draw", column)
            << column << largestBelowOne << columnRange[column][1] << 1;
    }
    // Draws whose product with the multiplier rounds up to the next whole number in float,
    // but not in double: the number is that of the exact product.
    QTest::newRow("column 5, 0x1.666666p-1") << 5 << 0x1.666666p-1f << 46 << 1;
    // Ten times this draw is about 8.9999998, so the whole part is 8 and the number 70 + 8 = 78.
    // Rounded to float the product would be 9 and the number 79.
    QTest::newRow("column 8, 0x1.ccccccp-1") << 8 << 0x1.ccccccp-1f << 78 << 1;
    // Column 9 spreads the draw over eleven numbers: eleven times this one is just under 10, which
    // gives 80 + 9 = 89 and not 90.
    QTest::newRow("column 9, 0x1.d1745cp-1") << 9 << 0x1.d1745cp-1f << 89 << 1;
    QTest::newRow("column 9, 0x1.45d174p-1") << 9 << 0x1.45d174p-1f << 86 << 1;
    // Outside columns 1 to 9 the answer is 0 and the source is left alone, so such a call does not
    // shift later draws. The last two values are the limits of the 16-bit parameter.
    for (int column : {0, 10, -1, -32768, 32767}) {
        QTest::addRow("column %d draws nothing", column) << column << 0.5f << 0 << 0;
    }
}

void TestCardState::numeroCasualeCoversEachColumnRange() {
    QFETCH(int, column);
    QFETCH(float, draw);
    QFETCH(int, number);
    QFETCH(int, drawsTaken);

    ScriptedSource generator({draw});
    CardState state(generator);
    // Called without calcola() before it: the number depends on the column and the draw alone, not
    // on a card already laid out.
    QCOMPARE(state.numeroCasuale(static_cast<std::int16_t>(column)), number);
    QCOMPARE(generator.drawsTaken, static_cast<std::size_t>(drawsTaken));
}

// Column 1 is laid out in the rows given by `rowsUsingColumn1` ("101": rows 1 and 3). Rows that
// use it take columns 1..5, the others 2..6. Column 1 then receives the scripted draws
// `column1Numbers`, and the other columns distinct numbers, so that the whole card is scripted
// and the number of draws that column 1 took is exact.
void TestCardState::columnFilling_data() {
    QTest::addColumn<QString>("rowsUsingColumn1");
    QTest::addColumn<std::vector<int>>("column1Numbers");
    QTest::addColumn<std::vector<std::int16_t>>("column1");

    QTest::newRow("no row: nothing drawn")
        << "000" << std::vector<int>{} << std::vector<std::int16_t>{0, 0, 0};
    QTest::newRow("row 3 only: accepted at once")
        << "001" << std::vector<int>{4} << std::vector<std::int16_t>{0, 0, 4};
    QTest::newRow("all rows: three different numbers")
        << "111" << std::vector<int>{2, 5, 9} << std::vector<std::int16_t>{2, 5, 9};
    QTest::newRow("row 2 repeats row 1: drawn again")
        << "110" << std::vector<int>{6, 6, 3} << std::vector<std::int16_t>{6, 3, 0};
    // Row 2 is empty here, so row 3 has only row 1 to differ from: 7 is accepted, the second 7 is
    // drawn again and 1 is taken.
    QTest::newRow("rows 1 and 3: only a repeat of row 1 is drawn again")
        << "101" << std::vector<int>{7, 7, 1} << std::vector<std::int16_t>{7, 0, 1};
    // Row 3 is checked against both rows above it, and again after each new draw: 8 equals row 1,
    // 2 equals row 2, and 5 is kept. That makes five draws for three cells.
    QTest::newRow("row 3 repeats row 1, then row 2")
        << "111" << std::vector<int>{8, 2, 8, 2, 5} << std::vector<std::int16_t>{8, 2, 5};
    // Numbers stay in the rows for which they were drawn, so sorting a column would break this
    // row.
    QTest::newRow("not sorted") << "111" << std::vector<int>{9, 1, 4}
                                << std::vector<std::int16_t>{9, 1, 4};
}

void TestCardState::columnFilling() {
    QFETCH(QString, rowsUsingColumn1);
    QFETCH(std::vector<int>, column1Numbers);
    QFETCH(std::vector<std::int16_t>, column1);

    // The script follows the order in which calcola() draws: the layout of all three rows, then
    // the numbers column by column from the left. For "101" with {7, 7, 1} that is 15 draws for
    // the layout, 3 for column 1 and 13 for columns 2 to 6, 31 in all.
    std::vector<float> script;
    std::array<int, 10> chosenInColumn{};
    for (QChar usesColumn1 : rowsUsingColumn1) {
        const int first = usesColumn1 == u'1' ? 1 : 2;
        for (int column = first; column < first + 5; ++column) {
            script.push_back(drawForColumn(column));
            // Counts the rows that use each column, which is the number of draws the column needs
            // when none repeats.
            ++chosenInColumn[column];
        }
    }
    for (int number : column1Numbers) {
        script.push_back(drawForColumn(number)); // column 1's numbers map the same ninths
    }
    for (int column = 2; column <= 6; ++column) {
        for (int cell = 0; cell < chosenInColumn[column]; ++cell) {
            // With ten numbers to a column, the draws 0.05, 0.15 and 0.25 give the first, second
            // and third of them, so column 2 receives 10, 11 and 12.
            script.push_back(0.05f + 0.1f * static_cast<float>(cell)); // distinct: no redraw
        }
    }
    ScriptedSource generator(script);
    CardState state(generator);
    state.calcola();

    QCOMPARE(columnOf(state, 1), column1);
    // Equality catches both errors: a needless extra draw makes the count larger, and an accepted
    // repeat makes it smaller.
    QCOMPARE(generator.drawsTaken, script.size());
    verifyWellFormed(state);
}

void TestCardState::seedIsCardNumberPlus8873_data() {
    QTest::addColumn<std::int32_t>("cardNumber");
    QTest::addColumn<std::int32_t>("seed");

    QTest::newRow("0") << 0 << 8873;
    QTest::newRow("-8873") << -8873 << 0;
    // 2147474774 + 8873 is exactly the largest 32-bit number, so this is the last card whose seed
    // does not overflow. At the other end, negative numbers leave room for the addition.
    QTest::newRow("highest card") << 2147474774 << std::numeric_limits<std::int32_t>::max();
    QTest::newRow("lowest card") << std::numeric_limits<std::int32_t>::min() << -2147474775;
}

void TestCardState::seedIsCardNumberPlus8873() {
    QFETCH(std::int32_t, cardNumber);
    QFETCH(std::int32_t, seed);

    ScriptedSource generator;
    CardState state(generator);
    state.setNumCartella(cardNumber);
    state.calcola();

    // Comparing the whole list also proves that one calcola() reseeds the source exactly once.
    QCOMPARE(generator.seeds, std::vector<std::int32_t>{seed});
    verifyWellFormed(state);
}

void TestCardState::seedOverflowLeavesEverythingAsItWas_data() {
    QTest::addColumn<std::int32_t>("cardNumber");

    QTest::newRow("just above the highest card") << 2147474775;
    QTest::newRow("largest 32-bit number") << std::numeric_limits<std::int32_t>::max();
}

void TestCardState::seedOverflowLeavesEverythingAsItWas() {
    QFETCH(std::int32_t, cardNumber);

    ScriptedSource generator;
    CardState state(generator);
    // A valid card is built first, so that there is a grid, a seed and a draw count for the failed
    // call to disturb.
    state.setNumCartella(7);
    state.calcola();
    const Card previous = cardOf(state);
    const std::size_t drawsBefore = generator.drawsTaken;

    state.setNumCartella(cardNumber);
    try {
        state.calcola();
        QFAIL("an overflow error was expected");
    } catch (const std::overflow_error& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Overflow: la cartella %1 supera il massimo 2147474774")
                     .arg(cardNumber));
    }
    // The overflow has to be noticed before the grid is cleared or the source reseeded: the cells,
    // the seed list and the draw count are those of card 7. Only the card number changes, because
    // setNumCartella accepts the value and calcola() is what rejects it.
    QCOMPARE(cardOf(state), previous);
    QCOMPARE(generator.seeds, std::vector<std::int32_t>{7 + 8873});
    QCOMPARE(generator.drawsTaken, drawsBefore);
    QCOMPARE(state.numCartella(), cardNumber);
}

void TestCardState::preparaNumeriRejectsColumnsOutsideTheGrid_data() {
    QTest::addColumn<int>("column");

    QTest::newRow("10") << 10;
    QTest::newRow("-1") << -1;
    QTest::newRow("32767") << 32767;
}

// Unlike numeroCasuale, which answers 0 for a column outside the grid, preparaNumeri throws. The
// card is finished beforehand, so that a stray write or draw would show in the comparisons at the
// end.
void TestCardState::preparaNumeriRejectsColumnsOutsideTheGrid() {
    QFETCH(int, column);

    ScriptedSource generator;
    CardState state(generator);
    state.calcola();
    const Card card = cardOf(state);
    const std::size_t drawsBefore = generator.drawsTaken;

    QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                             state.preparaNumeri(static_cast<std::int16_t>(column)));
    state.preparaNumeri(0); // column 0 belongs to the grid and holds nothing to fill
    QCOMPARE(cardOf(state), card);
    QCOMPARE(generator.drawsTaken, drawsBefore);
}

void TestCardState::everyGeneratedCardIsWellFormed() {
    cards::Mt19937Source generator;
    // One state serves all the cards, so cells left over from the previous card would show up as
    // wrong row counts or numbers.
    CardState state(generator);
    std::array<int, 10> emptyColumnCards{};
    constexpr int cardCount = 20000;
    for (std::int32_t cardNumber = -cardCount / 2; cardNumber < cardCount / 2; ++cardNumber) {
        state.setNumCartella(cardNumber);
        state.calcola();
        verifyWellFormed(state);
        for (std::int16_t column = 1; column <= 9; ++column) {
            if (columnOf(state, column) == std::vector<std::int16_t>{0, 0, 0}) {
                ++emptyColumnCards[column];
            }
        }
    }
    // A column stays empty on 64 cards in 729 when the layout is uniform; a biased mapping from
    // draws to columns moves this far outside the bounds below.
    for (int column = 1; column <= 9; ++column) {
        // A row uses five of the nine columns and misses a given one with probability 4/9, so all
        // three rows miss it with (4/9)³ = 64/729, about 0.088. That is some 1756 of the 20000
        // cards. The margin of 0.01 is 200 cards, about five standard deviations, and the fixed
        // card numbers make the result the same on every run.
        const double share = emptyColumnCards[column] / double(cardCount);
        QVERIFY2(std::abs(share - 64.0 / 729.0) < 0.01,
                 qPrintable(
                     QStringLiteral("column %1 empty on %2 of the cards").arg(column).arg(share)));
    }
}

void TestCardState::fastSourceDrawsAsTheContract_data() {
    QTest::addColumn<std::vector<std::int32_t>>("seeds");

    constexpr std::int32_t offset = CardState::seedOffset;
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    QTest::newRow("first card") << std::vector<std::int32_t>{1 + offset};
    QTest::newRow("highest card") << std::vector<std::int32_t>{CardState::highestCardNumber +
                                                               offset};
    // Several seeds in one row are used one after another on the same source, so a later seed also
    // checks that nothing of the earlier stream survives a reseed.
    QTest::newRow("lowest card, negative seeds")
        << std::vector<std::int32_t>{lowest + offset, -1, lowest};
    QTest::newRow("seed 0 after seed 1") << std::vector<std::int32_t>{1, 0};
    // The fixed seed makes the list the same on every run. The cast below turns the upper half of
    // the unsigned outputs into negative seeds, so both signs are covered.
    std::mt19937 spread(7);
    std::vector<std::int32_t> seeds(2000);
    for (std::int32_t& seed : seeds) {
        seed = static_cast<std::int32_t>(spread());
    }
    QTest::newRow("2000 seeds across the 32-bit range") << seeds;
}

// Bit for bit, from each seed to past the 227 draws that the fast reseed computes by itself and
// past the 624 of the first twist, and again after a reseed of the same source.
void TestCardState::fastSourceDrawsAsTheContract() {
    QFETCH(std::vector<std::int32_t>, seeds);

    cards::Mt19937Source contract;
    cards::FastMt19937Source fast;
    for (const std::int32_t seed : seeds) {
        contract.reseed(seed);
        fast.reseed(seed);
        // The generator combines each state word with the one 397 places further on, and 624 - 397
        // = 227. After the first 227 draws the twist therefore reads words that it has itself
        // renewed, and after 624 a second twist begins; 700 draws cross both points.
        for (int draw = 0; draw < 700; ++draw) {
            const float expected = contract.next();
            const float actual = fast.next();
            // The bits are compared because == would also accept 0.0 for -0.0. The draw number in
            // the message counts from 0.
            if (std::bit_cast<std::uint32_t>(expected) != std::bit_cast<std::uint32_t>(actual)) {
                QFAIL(qPrintable(QStringLiteral("seed %1, draw %2 differs").arg(seed).arg(draw)));
            }
        }
    }
}

void TestCardState::programGeneratorGivesTheContractCards_data() {
    addGeneratorColumn();
    QTest::addColumn<std::int32_t>("cardNumber");
    QTest::addColumn<Card>("card");

    // Generated once from the contract's generator; a change here changes every printed card.
    const std::vector<std::pair<const char*, std::pair<std::int32_t, Card>>> golden{
        {"0",
         {0, Card{{{4, 11, 0, 0, 44, 53, 0, 72, 0},
                   {8, 17, 0, 0, 48, 0, 61, 0, 87},
                   {0, 0, 22, 30, 42, 58, 64, 0, 0}}}}},
        {"1",
         {1, Card{{{0, 12, 23, 0, 0, 51, 63, 75, 0},
                   {7, 13, 25, 0, 43, 0, 61, 0, 0},
                   {0, 0, 22, 33, 40, 0, 0, 70, 88}}}}},
        {"5",
         {5, Card{{{4, 16, 0, 0, 0, 0, 64, 70, 80},
                   {8, 14, 0, 0, 0, 51, 0, 75, 87},
                   {0, 13, 20, 33, 0, 0, 62, 76, 0}}}}},
        {"9",
         {9, Card{{{2, 16, 0, 36, 46, 0, 0, 75, 0},
                   {0, 0, 21, 0, 40, 55, 63, 0, 86},
                   {0, 18, 0, 34, 0, 59, 68, 79, 0}}}}},
        {"-2",
         {-2, Card{{{3, 0, 29, 0, 0, 54, 61, 71, 0},
                    {0, 14, 20, 0, 0, 56, 67, 0, 82},
                    {1, 0, 0, 0, 45, 51, 64, 0, 89}}}}},
        {"-8873",
         {-8873, Card{{{0, 0, 0, 35, 48, 53, 66, 70, 0},
                       {8, 0, 25, 33, 0, 50, 0, 0, 89},
                       {0, 0, 24, 39, 40, 0, 0, 73, 90}}}}},
        {"highest card",
         {2147474774, Card{{{5, 0, 0, 38, 0, 54, 60, 0, 80},
                            {0, 0, 21, 0, 47, 59, 64, 0, 87},
                            {0, 18, 0, 0, 41, 0, 62, 73, 89}}}}},
        {"lowest card",
         {std::numeric_limits<std::int32_t>::min(), Card{{{0, 0, 20, 39, 0, 0, 69, 76, 83},
                                                          {0, 19, 25, 31, 0, 52, 0, 0, 81},
                                                          {3, 0, 23, 0, 46, 59, 0, 0, 89}}}}},
    };
    // Each card is tested with both sources. A failure of the "fast" row alone points to the fast
    // source; if both rows fail, look at CardState or at what the two sources have in common.
    for (const char* generator : {"contract", "fast"}) {
        for (const auto& [name, numberAndCard] : golden) {
            QTest::addRow("%s, %s", generator, name)
                << QString::fromLatin1(generator) << numberAndCard.first << numberAndCard.second;
        }
    }
}

void TestCardState::programGeneratorGivesTheContractCards() {
    QFETCH(QString, generator);
    QFETCH(std::int32_t, cardNumber);
    QFETCH(Card, card);

    // The state draws from the very object it is given, so the source is declared first and thus
    // outlives it.
    const auto source = generatorNamed(generator);
    CardState state(*source);
    state.setNumCartella(cardNumber);
    state.calcola();
    QCOMPARE(cardOf(state), card);
}

void TestCardState::programGeneratorGivesTheContractDraws_data() {
    QTest::addColumn<std::int32_t>("seed");
    QTest::addColumn<std::vector<std::uint32_t>>("numerators");

    // The first draws after a reseed, each m × 2^-24: the engine's output shifted right by 8.
    QTest::newRow("8873, card 0") << 8873 << std::vector<std::uint32_t>{834024,   2316525, 14466717,
                                                                        14433847, 9761378, 2038958,
                                                                        8424455,  15242547};
    QTest::newRow("8874, card 1") << 8874 << std::vector<std::uint32_t>{13356349, 11884231, 4409931,
                                                                        14480472, 12820148, 9983419,
                                                                        3295495,  3803624};
}

void TestCardState::programGeneratorGivesTheContractDraws() {
    QFETCH(std::int32_t, seed);
    QFETCH(std::vector<std::uint32_t>, numerators);

    // Only the contract's source is checked against fixed numbers here;
    // fastSourceDrawsAsTheContract ties the fast one to it.
    cards::Mt19937Source generator;
    generator.reseed(seed);
    for (std::uint32_t numerator : numerators) {
        // Bit for bit: QCOMPARE would compare floats only within a relative tolerance.
        QCOMPARE(std::bit_cast<std::uint32_t>(generator.next()),
                 std::bit_cast<std::uint32_t>(static_cast<float>(numerator) * 0x1p-24f));
    }
}

// A digest of every card of a few hundred thousand card numbers, the lowest and the highest
// among them: a change of the generator's precision that alters one card in a million, which
// no table of single cards would see, changes it.
void TestCardState::everyCardOfALargeRangeMatchesTheContractDigest_data() {
    addGeneratorColumn();
    QTest::newRow("contract") << QStringLiteral("contract");
    QTest::newRow("fast") << QStringLiteral("fast");
}

void TestCardState::everyCardOfALargeRangeMatchesTheContractDigest() {
    QFETCH(QString, generator);

    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    // Both ends of each range are included: 300000 cards around zero and 10000 at each end of the
    // valid numbers, 320000 in all.
    const std::array<std::array<std::int32_t, 2>, 3> ranges{{
        {-150000, 149999},
        {lowest, lowest + 9999},
        {2147474774 - 9999, 2147474774},
    }};
    const auto source = generatorNamed(generator);
    CardState state(*source);
    std::uint64_t digest = 0xcbf29ce484222325; // FNV-1a, 64 bits
    // The exclusive or comes before the multiplication, and the unsigned product wraps modulo
    // 2^64. The result depends on the order of the bytes, so the order of ranges, cards, rows and
    // cells is part of the expected value.
    const auto add = [&digest](std::uint8_t byte) { digest = (digest ^ byte) * 0x100000001b3; };
    for (const auto& [first, last] : ranges) {
        for (std::int64_t number = first; number <= last; ++number) {
            state.setNumCartella(static_cast<std::int32_t>(number));
            state.calcola();
            for (const Row& row : cardOf(state)) {
                for (std::int16_t cell : row) {
                    // Each cell goes in as two bytes, the low one first and independent of the
                    // machine's byte order: 90 adds 0x5a and then 0x00.
                    add(static_cast<std::uint8_t>(cell & 0xff));
                    add(static_cast<std::uint8_t>(cell >> 8));
                }
            }
        }
    }
    // Both sources must reach this one value. A mismatch says only that some cell of some card
    // differs; the tests of draws and single cards help to find where.
    QCOMPARE(digest, std::uint64_t{9191562617796132447u});
}

// Runs the tests without creating an application object. The class with Q_OBJECT is defined in a
// source file, so moc's output has to be included after it, as the last line does.
QTEST_APPLESS_MAIN(TestCardState)
#include "tst_card_state.moc"
