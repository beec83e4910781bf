/*
 * Checks the rules of the game without a window: how a card number becomes a card, what a card
 * wins on a board, how boards and card numbers are read from text, and which cards of a range win.
 * Most tests run cardFor() into checkCard() against a Board they fill themselves, so they share no
 * state and can run in any order. The range searches are held against winnersOneByOne(), a slow
 * loop over the same two functions, so an error in those two would show in the golden cards and
 * the prize table rather than there.
 */
#include "cards/card_state.h"
#include "game/board.h"
#include "game/card_number.h"
#include "game/prizes.h"
#include "game/winners.h"
#include "tests/support/expected_cards.h"

#include <QElapsedTimer>
#include <QTest>

#include <limits>
#include <set>

using game::Board;
using game::Card;
using game::Prize;

// Lets a Prize be stored in a QVariant, which is how the table columns carry it from
// prizesOfACard_data() to QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Prize)

namespace {

// The numbers of a card, row by row.
std::vector<int> rowNumbers(const Card& card, int row) {
    std::vector<int> numbers;
    // Rows are counted from 1 to 3 here, as in winningRows, while the array starts at 0; a row of
    // 0 would read before the card. A cell of 0 is a blank, so row 1 of card 1 gives 12, 23, 51,
    // 63, 75.
    for (std::int16_t cell : card[row - 1]) {
        if (cell != 0) {
            numbers.push_back(cell);
        }
    }
    return numbers;
}

// A number that is on no row of the card.
int numberNotOn(const Card& card) {
    std::set<int> on;
    for (int row = 1; row <= 3; ++row) {
        for (int number : rowNumbers(card, row)) {
            on.insert(number);
        }
    }
    int number = 1;
    // Finds the smallest missing number. The 27 cells can hold at most 27 numbers, so the loop
    // ends by 28 and the result always lies within the 1 to 90 that a Board takes. Card 1 starts
    // at 7, so its answer is 1.
    while (on.count(number)) {
        ++number;
    }
    return number;
}

} // namespace

// The rules that "Verifica cartelle" checks cards by, without its window.
class TestGameRules : public QObject {
    Q_OBJECT

private slots:
    void shownCardIsThePrintedCard();
    // Qt Test doesn't run a slot ending in _data as a test of its own: it calls it first to fill
    // the table, then runs the slot of the same name once for each row.
    void prizesOfACard_data();
    void prizesOfACard();
    void boardKeepsTheDrawingOrder();
    void boardTextReadsBack();
    void damagedBoardTextIsRefused_data();
    void damagedBoardTextIsRefused();
    void cardNumbersAreReadStrictly_data();
    void cardNumbersAreReadStrictly();
    void winnersAreTheCardsWithTheBestPrize();
    void cancelledSearchSaysSo();
    void winnersAtTheSlicesBoundaries();
    void cardsHoldingThePrizeTheGameIsAt();
};

// The card shown for a number is generated as the printer generates it: the contract's golden
// cards, and the cards that the printing tests expect on paper.
void TestGameRules::shownCardIsThePrintedCard() {
    // The extra parentheses keep the commas of the braces from being taken as separate arguments
    // of the macro.
    QCOMPARE(game::cardFor(1), (Card{{{0, 12, 23, 0, 0, 51, 63, 75, 0},
                                      {7, 13, 25, 0, 43, 0, 61, 0, 0},
                                      {0, 0, 22, 33, 40, 0, 0, 70, 88}}}));
    QCOMPARE(game::cardFor(2147474774), (Card{{{5, 0, 0, 38, 0, 54, 60, 0, 80},
                                               {0, 0, 21, 0, 47, 59, 64, 0, 87},
                                               {0, 18, 0, 0, 41, 0, 62, 73, 89}}}));
    // The index counts from the start of the range, so index 0 is card -50 and index 50 is card 0.
    // Negative numbers and 0 are cards like the others.
    forEachCard(-50, 50, [](int index, const cards::CardState& printed) {
        const Card shown = game::cardFor(-50 + index);
        for (std::int16_t row = 1; row <= 3; ++row) {
            for (std::int16_t column = 1; column <= 9; ++column) {
                // The printed card is addressed from 1 and the shown one from 0, hence the two
                // subtractions on one side.
                QCOMPARE(shown[row - 1][column - 1], printed.cell(row, column));
            }
        }
    });
    // One above the highest card, yet still within 32 bits: the refusal has to come from a check
    // of the range, not from the type running out.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, game::cardFor(2147474775));
}

void TestGameRules::prizesOfACard_data() {
    // The columns must keep the order of the values streamed into the rows below, and their names
    // and types must match the QFETCH lines of prizesOfACard().
    QTest::addColumn<std::int32_t>("cardNumber");
    QTest::addColumn<QString>(
        "drawn"); // "2:3" draws the first 3 numbers of row 2; "x" one not on it
    QTest::addColumn<QList<int>>("drawnInRow");
    QTest::addColumn<Prize>("prize");
    QTest::addColumn<QList<int>>("winningRows");

    QTest::newRow("no number") << 7 << "" << QList<int>{0, 0, 0} << Prize::none << QList<int>{};
    QTest::newRow("one in a row") << 7 << "1:1" << QList<int>{1, 0, 0} << Prize::none
                                  << QList<int>{};
    QTest::newRow("two in a row: ambo")
        << 7 << "1:2" << QList<int>{2, 0, 0} << Prize::ambo << QList<int>{1};
    // Two numbers are drawn, but the prizes from ambo to cinquina are counted within a single row,
    // so 1 and 1 do not add up.
    QTest::newRow("one in each of two rows is no ambo")
        << 7 << "1:1 3:1" << QList<int>{1, 0, 1} << Prize::none << QList<int>{};
    QTest::newRow("terno") << 7 << "2:3" << QList<int>{0, 3, 0} << Prize::terno << QList<int>{2};
    QTest::newRow("quaterna") << 7 << "3:4" << QList<int>{0, 0, 4} << Prize::quaterna
                              << QList<int>{3};
    // Row 2 holds an ambo and still isn't listed: winningRows names the rows of the best prize,
    // not all rows that hold something.
    QTest::newRow("cinquina") << 7 << "1:5 2:2" << QList<int>{5, 2, 0} << Prize::cinquina
                              << QList<int>{1};
    QTest::newRow("two rows at once")
        << 7 << "1:3 3:3" << QList<int>{3, 0, 3} << Prize::terno << QList<int>{1, 3};
    QTest::newRow("fourteen: three cinquine, no tombola")
        << 7 << "1:5 2:5 3:4" << QList<int>{5, 5, 4} << Prize::cinquina << QList<int>{1, 2};
    // Tombola belongs to the whole card, so all three rows are listed, whereas five in a single
    // row would be a cinquina.
    QTest::newRow("the fifteenth: tombola")
        << 7 << "1:5 2:5 3:5" << QList<int>{5, 5, 5} << Prize::tombola << QList<int>{1, 2, 3};
    QTest::newRow("a number on no row of the card counts nowhere")
        << 7 << "1:1 x" << QList<int>{1, 0, 0} << Prize::none << QList<int>{};
    // Row 2 of this card is 21, 47, 59, 64, 87, so "2:4" marks all of them but 87.
    QTest::newRow("a highest card")
        << 2147474774 << "2:4" << QList<int>{0, 4, 0} << Prize::quaterna << QList<int>{2};
}

void TestGameRules::prizesOfACard() {
    QFETCH(std::int32_t, cardNumber);
    QFETCH(QString, drawn);
    QFETCH(QList<int>, drawnInRow);
    QFETCH(Prize, prize);
    QFETCH(QList<int>, winningRows);

    const Card card = game::cardFor(cardNumber);
    Board board;
    // Skipping empty parts matters for the "no number" row: otherwise "" would give one empty
    // part, read as row 0, and rowNumbers() would index before the card.
    for (const QString& part : drawn.split(' ', Qt::SkipEmptyParts)) {
        if (part == "x") {
            board.mark(numberNotOn(card));
            continue;
        }
        const std::vector<int> row = rowNumbers(card, part.section(':', 0, 0).toInt());
        // For "3:4" this marks the first four numbers of row 3. The count must not exceed the
        // numbers in the row, since row[index] isn't checked.
        for (int index = 0; index < part.section(':', 1, 1).toInt(); ++index) {
            board.mark(row[index]);
        }
    }

    const game::CardCheck check = game::checkCard(card, board);
    QCOMPARE(QList<int>(check.drawnInRow.begin(), check.drawnInRow.end()), drawnInRow);
    QCOMPARE(check.best, prize);
    QCOMPARE(QList<int>(check.winningRows.begin(), check.winningRows.end()), winningRows);

    // Unmarking undoes it: with every number taken back, nothing is left.
    for (int number : std::vector<int>(board.order())) {
        // The loop walks a copy of the order, because unmark() shortens the board's own list while
        // the loop is still running.
        board.unmark(number);
    }
    QCOMPARE(game::checkCard(card, board).best, Prize::none);
}

void TestGameRules::boardKeepsTheDrawingOrder() {
    Board board;
    // An empty board has no last number, which is told apart from a number by an empty optional
    // rather than by 0.
    QCOMPARE(board.last(), std::optional<int>());
    for (int number : {45, 3, 90, 1}) {
        board.mark(number);
    }
    board.mark(3); // already drawn: nothing changes
    // The repeated 3 is neither counted again nor moved to the end: the order stays 45, 3, 90, 1,
    // so the last number is still 1.
    QCOMPARE(board.count(), 4);
    QCOMPARE(board.last(), std::optional<int>(1));
    board.unmark(1); // a mistake: the last one is the one before
    QCOMPARE(board.last(), std::optional<int>(90));
    QCOMPARE(board.order(), (std::vector<int>{45, 3, 90}));
    QVERIFY(board.isDrawn(90) && !board.isDrawn(1));
    // 0 and 91 are the nearest numbers outside the board on either side.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, board.mark(0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, board.mark(91));
    board.clear();
    QCOMPARE(board.count(), 0);
}

void TestGameRules::boardTextReadsBack() {
    Board board;
    // An empty board also has to write something, since an empty text is refused as damaged in the
    // table below.
    QCOMPARE(Board::fromText(board.toText()), board);
    // Marks 90, 83 and so on down to 6. The falling order matters: a text that sorted the numbers
    // would read back with 90 as the last one instead of 6.
    for (int number = 90; number >= 1; number -= 7) {
        board.mark(number);
    }
    const Board read = Board::fromText(board.toText());
    QCOMPARE(read, board);
    QCOMPARE(read.last(), board.last());
}

void TestGameRules::damagedBoardTextIsRefused_data() {
    QTest::addColumn<QByteArray>("text");
    // The rows that start with this valid header are refused for what follows it, not for the
    // header itself.
    const QByteArray header = "Verifica cartelle: tabellone 1\n";

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another program's file") << QByteArray("[General]\nvalue=1\n");
    // The 4 would be a valid number, but without its line end it may be the beginning of a longer
    // one, such as 45.
    QTest::newRow("cut off in a line") << header + "12\n4";
    QTest::newRow("not a number") << header + "12\nabc\n";
    QTest::newRow("out of the board") << header + "91\n";
    QTest::newRow("zero") << header + "0\n";
    // Board::mark() ignores a repeated number, but the text reader must not: a board never writes
    // one twice.
    QTest::newRow("twice the same number") << header + "12\n12\n";
    QTest::newRow("a blank line") << header + "12\n\n";
    // The length is given because the bytes start with a zero, at which a plain C string would
    // end, leaving nothing after the header.
    QTest::newRow("binary garbage") << header + QByteArray("\x00\xff\n", 3);
}

void TestGameRules::damagedBoardTextIsRefused() {
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(game::BoardFormatError, Board::fromText(text.toStdString()));
}

void TestGameRules::cardNumbersAreReadStrictly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("number"); // -1 for a refused text: none of the rows uses card -1
    QTest::addColumn<QString>("message");

    QTest::newRow("a number") << "123" << qint64(123) << "";
    QTest::newRow("blanks around it") << "  42 " << qint64(42) << "";
    QTest::newRow("plus sign") << "+7" << qint64(7) << "";
    QTest::newRow("negative") << "-2" << qint64(-2) << "";
    QTest::newRow("the highest card") << "2147474774" << qint64(2147474774) << "";
    // The suffix keeps the literal in 64 bits: 2147483648 doesn't fit a 32-bit int before the
    // minus sign is applied to it.
    QTest::newRow("the lowest card") << "-2147483648" << qint64(-2147483648LL) << "";
    QTest::newRow("empty") << "" << qint64(-1) << "Scrivere il numero di una cartella";
    QTest::newRow("letters") << "abc" << qint64(-1)
                             << "«abc» non è un numero di cartella: scrivere un numero intero";
    QTest::newRow("a fraction") << "12.5" << qint64(-1)
                                << "«12.5» non è un numero di cartella: scrivere un numero intero";
    QTest::newRow("trailing letters")
        << "7 abc" << qint64(-1)
        << "«7 abc» non è un numero di cartella: scrivere un numero intero";
    QTest::newRow("two signs") << "+-5" << qint64(-1)
                               << "«+-5» non è un numero di cartella: scrivere un numero intero";
    // A proper whole number outside the range gets a message of its own, with the limits, instead
    // of being called no number.
    QTest::newRow("above the highest card")
        << "2147474775" << qint64(-1)
        << "La cartella 2147474775 non esiste: i numeri vanno da -2147483648 a 2147474774";
    // The value fits no 64-bit integer, yet it must be reported as out of range, neither wrapped
    // round to some existing card nor called malformed.
    QTest::newRow("far beyond 64 bits")
        << "99999999999999999999999" << qint64(-1)
        << "La cartella 99999999999999999999999 non esiste: i numeri vanno da -2147483648 a "
           "2147474774";
    // A long text is shortened where it is shown, never cut into another number.
    QTest::newRow("a thousand digits")
        << QString(1000, '9') << qint64(-1)
        << "La cartella " + QString(23, '9') +
               "… non esiste: i numeri vanno da -2147483648 a 2147474774";
    // In UTF-8 the accented letters take two bytes each. The thousand nines above are shown as 23
    // bytes; here a cut after 23 would split the first accented letter, so the message stops after
    // the 22 ones.
    QTest::newRow("a long text, cut between characters")
        << QString(22, '1') + QStringLiteral("àè") << qint64(-1)
        << "«" + QString(22, '1') +
               QStringLiteral("…» non è un numero di cartella: scrivere un "
                              "numero intero");
}

void TestGameRules::cardNumbersAreReadStrictly() {
    QFETCH(QString, text);
    QFETCH(qint64, number);
    QFETCH(QString, message);

    try {
        const std::int32_t read = game::parseCardNumber(text.toStdString());
        // An empty message marks a row that must be accepted. If a text that should be refused is
        // read without an exception, this line fails; the -1 in its number column is never
        // compared.
        QVERIFY2(message.isEmpty(), "a refusal was expected");
        QCOMPARE(qint64(read), number);
    } catch (const game::CardNumberError& error) {
        // Also catches a good text being refused, since its expected message is empty. The
        // messages hold characters beyond ASCII, so they are read as UTF-8.
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

namespace {

// The cards of the range that hold its best prize, checked one by one.
std::vector<std::int32_t> winnersOneByOne(std::int32_t first, std::int32_t last,
                                          const Board& board) {
    Prize best = Prize::none;
    std::vector<std::int32_t> found;
    for (std::int32_t number = first; number <= last; ++number) {
        const game::CardCheck check = game::checkCard(game::cardFor(number), board);
        // A better prize throws away the cards found so far. With ambo, nothing, terno, terno in a
        // row, the first card is dropped and the last two remain. The test after this one then
        // adds the card that raised the best, and keeps out cards without a prize when nothing has
        // been won yet.
        if (check.best > best) {
            best = check.best;
            found.clear();
        }
        if (check.best == best && best != Prize::none) {
            found.push_back(number);
        }
    }
    return found;
}

} // namespace

// The search over a range against card-by-card checks, on one thread and on several, with the
// range cut into slices that meet inside it.
void TestGameRules::winnersAreTheCardsWithTheBestPrize() {
    Board board;
    for (int number : {3, 14, 22, 35, 41, 56, 68, 77, 85, 9, 18, 27, 39, 44, 50, 61, 72, 88}) {
        board.mark(number);
    }
    const std::int32_t first = -6000;
    const std::int32_t last = 6000;
    const std::vector<std::int32_t> expected = winnersOneByOne(first, last, board);
    QVERIFY(!expected.empty());
    // Any of the expected cards would do, as they all hold the same prize.
    const Prize best = game::checkCard(game::cardFor(expected.front()), board).best;
    QVERIFY(best >= Prize::terno);

    for (unsigned threads : {1u, 3u}) {
        const game::Winners winners = game::findWinners(first, last, board, threads);
        QVERIFY(winners.complete);
        QCOMPARE(winners.prize, best);
        std::vector<std::int32_t> found;
        for (const game::Winner& winner : winners.cards) {
            found.push_back(winner.cardNumber);
            QCOMPARE(winner.rows,
                     game::checkCard(game::cardFor(winner.cardNumber), board).winningRows);
        }
        // The order is compared too: the winners must come in rising card number, however many
        // threads found them.
        QCOMPARE(found, expected);
    }
    // With nothing drawn, all ten cards tie at no prize, and they must not be listed as winners.
    QCOMPARE(game::findWinners(1, 10, Board{}).prize, Prize::none);
    QVERIFY(game::findWinners(1, 10, Board{}).cards.empty());
}

// Cancelled, the search over every card says so, and stops at once instead of running on.
void TestGameRules::cancelledSearchSaysSo() {
    // Set before the search starts, so the result doesn't depend on timing between threads.
    const std::atomic<bool> cancelled = true;
    QElapsedTimer clock;
    clock.start();
    const game::Winners winners =
        game::findWinners(1, cards::CardState::highestCardNumber, Board{}, 2, &cancelled);
    // The prize can't tell the two apart: on an empty board a full search finds no winner either.
    // A caller has to look at complete.
    QVERIFY(!winners.complete);
    // The range holds more than two billion cards, so a search that ignored the flag would run far
    // past this limit.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed()) + " ms"));
}

// Ranges laid out so that a winning card stands first in a slice, or last in the one before,
// for several numbers of threads: a slice that overlaps its neighbour lists it twice, one that
// skips its first card misses it, and the lower prizes of the other slices must stay out.
void TestGameRules::winnersAtTheSlicesBoundaries() {
    // Twelve numbers: the best prize is rare enough that most slices hold only lower ones.
    Board board;
    for (int number : {3, 14, 22, 35, 41, 56, 68, 77, 85, 9, 18, 27}) {
        board.mark(number);
    }
    const std::vector<std::int32_t> wide = winnersOneByOne(-20000, 20000, board);
    // Must come before the line below, which dereferences the result of min_element and needs at
    // least one card for that.
    QVERIFY(!wide.empty());
    // The winner nearest 0, so that every range below lies inside the wide one.
    const std::int32_t winner = *std::min_element(
        wide.begin(), wide.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); });

    constexpr std::int32_t slice = 4096; // the smallest slice the search makes
    for (unsigned threads : {2u, 3u, 4u}) {
        // Places the winner on either side of the first boundary. With winner 100 and two threads,
        // a distance of 4096 gives the range -3996 to 4195, whose second 4096 cards start at 100;
        // a distance of 4095 starts at -3995, and the first 4096 cards end at 100.
        for (std::int32_t before : {slice, slice - 1}) {
            const std::int32_t first = winner - before;
            const std::int32_t last = first + slice * std::int32_t(threads) - 1;
            const std::vector<std::int32_t> expected = winnersOneByOne(first, last, board);
            // The winner holds the best prize of the wide range, so it must also be among the best
            // of any range inside it. This fails if a range reaches outside and meets a better
            // card, which would make the case test nothing.
            QVERIFY(std::find(expected.begin(), expected.end(), winner) != expected.end());

            const game::Winners winners = game::findWinners(first, last, board, threads);
            std::vector<std::int32_t> found;
            for (const game::Winner& card : winners.cards) {
                found.push_back(card.cardNumber);
            }
            QCOMPARE(found, expected);
        }
    }
}

// The game is at the ambo while some cards already make terno: they all hold the ambo.
void TestGameRules::cardsHoldingThePrizeTheGameIsAt() {
    Board board;
    for (int number : {3, 14, 22, 35, 41, 56, 68, 77, 85, 9, 18, 27}) {
        board.mark(number);
    }
    std::vector<std::int32_t> expected;
    bool aboveAmbo = false;
    for (std::int32_t number = -3000; number <= 9000; ++number) {
        const game::CardCheck check = game::checkCard(game::cardFor(number), board);
        if (check.best >= Prize::ambo) {
            expected.push_back(number);
            aboveAmbo = aboveAmbo || check.best > Prize::ambo;
        }
    }
    // Without a card above ambo, a plain search for the best prize would give the same list, and
    // the test would prove nothing.
    QVERIFY(aboveAmbo);

    // The last argument names the prize to look for, so a card with a terno no longer pushes out
    // those with an ambo. The result reports the prize asked for, not the best one in the range.
    const game::Winners holders =
        game::findWinners(-3000, 9000, board, 3, nullptr, nullptr, Prize::ambo);
    QCOMPARE(holders.prize, Prize::ambo);
    std::vector<std::int32_t> found;
    for (const game::Winner& winner : holders.cards) {
        found.push_back(winner.cardNumber);
        const game::CardCheck check = game::checkCard(game::cardFor(winner.cardNumber), board);
        for (int row : winner.rows) {
            // A row that holds the ambo has two or more drawn, so a row with three may be listed
            // as well. The row numbers start at 1, the array at 0.
            QVERIFY(check.drawnInRow[static_cast<std::size_t>(row - 1)] >= 2);
        }
    }
    QCOMPARE(found, expected);
}

// Makes a main() without an application object. The moc output is included after it because the
// class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestGameRules)
#include "tst_game_rules.moc"
