/*
 * Drives CardPrinter into a RecordingSurface, whose operations list holds the calls that went
 * through and whose attempts count also takes in one that failed. The range tests pass the two
 * fields as text to printRange, then compare the list with a written-out or computed sequence, and
 * numCartella() with the card the run came to. A surface goes on recording from one run to the
 * next, so a test that looks at a second run clears it first. The last test leaves the printer out
 * and reads GeneratedCards directly, to measure memory over a range far too long to print.
 */
#include "print/card_printer.h"

#include "layout/print_error.h"
#include "print/generated_cards.h"
#include "tests/support/expected_cards.h"
#include "tests/support/recording_surface.h"

#include <QTest>

#include <limits>
#include <stdexcept>
#include <sys/resource.h>

using print::CardPrinter;

class TestCardPrinter : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data before the slot of the same name, then runs that one
    // once per row. The class has no fields: surfaces and printers are local to the test that
    // makes them.
    void numberPositionsOnThePage_data();
    void numberPositionsOnThePage();
    void oneCardIsSetUpThenPrintedRowByRow();
    void runPrintsTheRangeFourToAPage_data();
    void runPrintsTheRangeFourToAPage();
    void everyRunStartsAtTheTopSlot();
    void fieldOutsideThe32BitRangeStopsBeforeAnyOperation_data();
    void fieldOutsideThe32BitRangeStopsBeforeAnyOperation();
    void rangePastTheHighestCardStopsAtIt_data();
    void rangePastTheHighestCardStopsAtIt();
    void failingSurfaceStopsTheRunThere_data();
    void failingSurfaceStopsTheRunThere();
    void runOfEveryCardTakesLittleMemory();
};

void TestCardPrinter::numberPositionsOnThePage_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");

    // The rows fit x = 40 + 17 * (column - 1) and y = 18 + 16 * (row - 1) + 73 * (slot - 1). Slot
    // 4, row 3, column 9 gives 40 + 136 = 176 and 18 + 32 + 219 = 269.
    QTest::newRow("slot 1, first cell") << 1 << 1 << 1 << 40 << 18;
    QTest::newRow("slot 4, last cell") << 3 << 9 << 4 << 176 << 269;
    QTest::newRow("slot 3, row 1") << 1 << 5 << 3 << 108 << 164;
    QTest::newRow("slot 3, row 2") << 2 << 2 << 3 << 57 << 180;
    QTest::newRow("slot 3, row 3") << 3 << 8 << 3 << 159 << 196;
    QTest::newRow("slot 2, row 2") << 2 << 6 << 2 << 125 << 107;
    QTest::newRow("slot 4, row 1") << 1 << 7 << 4 << 142 << 237;
}

void TestCardPrinter::numberPositionsOnThePage() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, slot);
    QFETCH(int, x);
    QFETCH(int, y);

    const print::Position expected{x, y};
    QCOMPARE(print::numberPosition(std::int16_t(row), std::int16_t(column), std::int16_t(slot)),
             expected);
}

// Card 5 of the program's generator, written out: its column 3 to 6 are sparse and its row 3
// starts in column 2, so a wrong sweep order or a printed empty cell shows.
void TestCardPrinter::oneCardIsSetUpThenPrintedRowByRow() {
    RecordingSurface surface;
    CardPrinter printer(surface);
    // This makes 51 operations: five settings, three for each of the 15 numbers, and the end of
    // the document. One card does not fill the page, so there is no newPage.
    printer.printRange("5", "5");

    // clang-format off
    const QStringList expected{
        "unit 6", "font Times New Roman", "size 30", "transparent 1", "width 1",
        "x 40", "y 18", "print 4",  "x 57", "y 18", "print 16", "x 142", "y 18", "print 64",
            "x 159", "y 18", "print 70", "x 176", "y 18", "print 80",
        "x 40", "y 34", "print 8",  "x 57", "y 34", "print 14", "x 125", "y 34", "print 51",
            "x 159", "y 34", "print 75", "x 176", "y 34", "print 87",
        "x 57", "y 50", "print 13", "x 74", "y 50", "print 20", "x 91",  "y 50", "print 33",
            "x 142", "y 50", "print 62", "x 159", "y 50", "print 76",
        "endDoc"};
    // clang-format on
    QCOMPARE(surface.operations, expected);
}

void TestCardPrinter::runPrintsTheRangeFourToAPage_data() {
    QTest::addColumn<QString>("fromText");
    QTest::addColumn<QString>("toText");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Where the printer stands after the run: one past the last card when something was printed (1
    // to 4 gives 5), the first card when the range is empty (3 to 2 gives 3).
    QTest::addColumn<int>("numCartellaAfter");

    // One row a line, so that the table reads as one.
    // clang-format off
    QTest::newRow("1 to 1, as at start")            << "1"     << "1"   <<  1 << 1 << 2;
    // The new page follows the fourth card at once, even when the run ends there.
    QTest::newRow("1 to 4: new page, then the end") << "1"     << "4"   <<  1 << 4 << 5;
    QTest::newRow("1 to 5: card 5 tops page 2")     << "1"     << "5"   <<  1 << 5 << 6;
    QTest::newRow("1 to 8: two new pages")          << "1"     << "8"   <<  1 << 8 << 9;
    QTest::newRow("3 to 2: only the end")           << "3"     << "2"   <<  3 << 2 << 3;
    // Zero and negative numbers are cards too, so this run has four: -2, -1, 0 and 1.
    QTest::newRow("-2 to 1")                        << "-2"    << "1"   << -2 << 1 << 2;
    QTest::newRow("fractions round")                << "2.4"   << "3.6" <<  2 << 4 << 5;
    // Text that gives no number reads as 0 and is not refused, so this run prints cards 0 and 1.
    QTest::newRow("empty first reads 0")            << ""      << "1"   <<  0 << 1 << 2;
    QTest::newRow("trailing letters ignored")       << "7 abc" << "7"   <<  7 << 7 << 8;
    QTest::newRow("letters read 0")                 << "abc"   << "xyz" <<  0 << 0 << 1;
    // clang-format on
}

void TestCardPrinter::runPrintsTheRangeFourToAPage() {
    QFETCH(QString, fromText);
    QFETCH(QString, toText);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, numCartellaAfter);

    RecordingSurface surface;
    CardPrinter printer(surface);
    printer.printRange(fromText.toStdString(), toText.toStdString());

    QCOMPARE(surface.operations, expectedOperations(first, last));
    QCOMPARE(printer.numCartella(), numCartellaAfter);
}

void TestCardPrinter::everyRunStartsAtTheTopSlot() {
    RecordingSurface surface;
    CardPrinter printer(surface);
    printer.printRange("1", "6"); // leaves page 2 half filled
    surface.operations.clear();

    // Cards 5 and 6 took the first two slots of page 2. If the slot were kept between runs, card 9
    // would land in the third.
    printer.printRange("9", "9");
    QCOMPARE(surface.operations, expectedOperations(9, 9));
}

void TestCardPrinter::fieldOutsideThe32BitRangeStopsBeforeAnyOperation_data() {
    QTest::addColumn<QString>("fromText");
    QTest::addColumn<QString>("toText");
    QTest::addColumn<QString>("message");

    QTest::newRow("last too large")
        << "1"
        << "3000000000"
        << "Overflow: il valore 3000000000 del campo «a» è fuori dall'intervallo ammesso";
    // Both fields are out of range here and the message names «a», which fixes the order of the
    // checks. The half alone puts 2147483647.5 past the largest 32-bit value.
    QTest::newRow("last checked before first")
        << "-9999999999"
        << "2147483647.5"
        << "Overflow: il valore 2147483647.5 del campo «a» è fuori dall'intervallo ammesso";
    // Refused although rounding halves to even would bring it back to -2147483648, which is in
    // range.
    QTest::newRow("first too small")
        << "-2147483648.5"
        << "1"
        << "Overflow: il valore -2147483648.5 del campo «da» è fuori dall'intervallo ammesso";
}

void TestCardPrinter::fieldOutsideThe32BitRangeStopsBeforeAnyOperation() {
    QFETCH(QString, fromText);
    QFETCH(QString, toText);
    QFETCH(QString, message);

    RecordingSurface surface;
    CardPrinter printer(surface);
    printer.printRange("42", "41"); // prints nothing, and comes to card 42
    // The empty run still ended its document, so both records are cleared before the run under
    // test. That run must leave the printer at card 42.
    surface.operations.clear();
    surface.attempts = 0;
    try {
        printer.printRange(fromText.toStdString(), toText.toStdString());
        QFAIL("an overflow error was expected");
    } catch (const std::overflow_error& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
    QCOMPARE(surface.attempts, 0);
    QCOMPARE(printer.numCartella(), 42);
}

void TestCardPrinter::rangePastTheHighestCardStopsAtIt_data() {
    QTest::addColumn<int>("first");

    // The cards are generated in blocks from the run's first card on: where the overflow falls
    // in its block decides nothing of what is printed.
    constexpr int highest = cards::CardState::highestCardNumber;
    constexpr int block = print::GeneratedCards::cardsPerBlock;
    // The card that overflows is highest + 1, so its index in the run is highest + 1 - first. With
    // first = highest - (block - 2) that is block - 1, the last of the first block; with highest -
    // (block - 1) it is block, the first of the second.
    QTest::newRow("at the first card") << highest + 1;
    QTest::newRow("in the first block") << highest - 1;
    QTest::newRow("at the last card of a block") << highest - (block - 2);
    QTest::newRow("at the first card of a block") << highest - (block - 1);
    QTest::newRow("in the middle of a later block") << highest - (block + block / 2);
}

// The cards before the one that overflows are printed, in order, and none after it.
void TestCardPrinter::rangePastTheHighestCardStopsAtIt() {
    QFETCH(int, first);

    RecordingSurface surface;
    CardPrinter printer(surface);
    try {
        // The last field is the largest 32-bit value, so it passes the field check and the run
        // stops at a card instead.
        printer.printRange(std::to_string(first), "2147483647");
        QFAIL("an overflow error was expected");
    } catch (const std::overflow_error& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Overflow: la cartella 2147474775 supera il massimo 2147474774"));
    }

    QStringList expected = expectedOperations(first, cards::CardState::highestCardNumber);
    expected.removeLast(); // no end of the document
    QCOMPARE(surface.operations, expected);
    // The printer is left at the card that could not be made, one past the highest.
    QCOMPARE(printer.numCartella(), 2147474775);
}

void TestCardPrinter::failingSurfaceStopsTheRunThere_data() {
    QTest::addColumn<int>("failAt");

    // failAt counts calls from 1. Card 1 takes calls 1 to 50: five settings, then x, y and print
    // for 15 numbers. So the first number is call 8 and card 2 begins at call 51. indexOf counts
    // from 0, hence the + 1 below.
    const QStringList run = expectedOperations(1, 5);
    QTest::newRow("the first setting") << 1;
    QTest::newRow("the first position") << 6;
    QTest::newRow("the first number") << 8;
    QTest::newRow("card 2's setup") << 51;
    QTest::newRow("the new page") << int(run.indexOf("newPage")) + 1;
    QTest::newRow("the end of the document") << int(run.size());
}

void TestCardPrinter::failingSurfaceStopsTheRunThere() {
    QFETCH(int, failAt);

    RecordingSurface surface(failAt);
    CardPrinter printer(surface);
    QVERIFY_THROWS_EXCEPTION(print::PrintError, printer.printRange("1", "5"));

    // The failing call is counted but not recorded. A printer that went on, even just to end the
    // document, would raise the count above failAt.
    QCOMPARE(surface.attempts, failAt);
    QCOMPARE(surface.operations, expectedOperations(1, 5).mid(0, failAt - 1));
}

QTEST_APPLESS_MAIN(TestCardPrinter)
// The cards are made a few blocks ahead of the one being printed, whatever the run's length: a
// run of every card there is starts at once, in card order, in a few megabytes.
void TestCardPrinter::runOfEveryCardTakesLittleMemory() {
    // On Linux ru_maxrss is a high-water mark in KiB. It does not fall when memory is freed, so a
    // reading taken after the run is destroyed still covers its peak.
    const auto peakKiB = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    constexpr std::int32_t first = std::numeric_limits<std::int32_t>::min();
    constexpr int taken = 1000;
    // Built before the first reading, so that its own memory is already counted in it. The numbers
    // lie flat, 15 to a card: the third card taken (card = 2) begins at index 30.
    const std::vector<ExpectedNumber> expected = expectedNumbers(first, first + taken - 1);
    const long before = peakKiB();
    {
        print::GeneratedCards run(first, cards::CardState::highestCardNumber);
        // These 1000 cards are a sliver of a range of over four billion, so the run is also
        // destroyed part way through.
        for (int card = 0; card < taken; ++card) {
            const print::PlacedCard* placed = run.next();
            QVERIFY(placed);
            for (std::size_t index = 0; index < placed->numbers.size(); ++index) {
                QCOMPARE(placed->numbers[index].number, expected[card * 15 + index].number);
            }
        }
    }
    QVERIFY2(peakKiB() - before < 64 * 1024,
             qPrintable(QStringLiteral("%1 KiB more").arg(peakKiB() - before)));
}

#include "tst_card_printer.moc"
