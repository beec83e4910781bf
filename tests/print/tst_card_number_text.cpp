/*
 * Checks how a card number is read from the text of a field: the leading number is taken, rounded
 * to a whole one and held to the 32-bit range. Tables fix the expected results for chosen texts,
 * for error messages and for texts of a megabyte. A second, simpler reader written here then
 * serves as a reference, and both readers must agree on 50000 random texts. An overflow is thrown
 * by the program and returned as nullopt by the reference, so a small wrapper brings the two to
 * the same form before they are compared.
 */
#include "print/card_number_text.h"

#include <QChar>
#include <QString>
#include <QTest>

#include <cstdint>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>

using print::cardNumberFromText;

namespace {

// The text with every white space as a blank, every decimal digit of any script as its ASCII
// digit, and any other character outside ASCII as "?".
std::string asAscii(const std::string& utf8) {
    std::string ascii;
    // Going by whole code points keeps a digit outside the basic plane, such as U+1D7D5, in one
    // piece; as UTF-16 it would be two surrogates, neither of them a digit.
    for (const uint point : QString::fromStdString(utf8).toUcs4()) {
        if (QChar::isSpace(point)) {
            ascii += ' ';
        } else if (QChar::isDigit(point)) {
            ascii += char('0' + QChar::digitValue(point));
        } else {
            // The "?" matches nothing in the expression below, so such a character ends the
            // number. Zero-width characters become "?" too, whereas the program skips them; that
            // is why they appear in the table but not among the random pieces.
            ascii += point < 128 ? char(point) : '?';
        }
    }
    return ascii;
}

// The rule written as plainly as possible, for texts of moderate length: the text is made
// ASCII, a regular expression takes the leading number apart, and the fraction rounds the
// magnitude up when it is at least one half. nullopt stands for an overflow.
std::optional<std::int64_t> referenceCardNumber(const std::string& text) {
    // Every part is optional, so the search always matches at the start, if only with nothing.
    // Group 4 holds the fraction digits without their period, and "5." leaves it empty. Being
    // static, the expression is compiled once for all the rounds.
    static const std::regex leadingNumber(R"(^ *([+-]?)([0-9]*)(\.([0-9]*))?)");
    std::smatch parts;
    const std::string ascii = asAscii(text);
    std::regex_search(ascii, parts, leadingNumber);
    const std::string sign = parts[1];
    std::string whole = parts[2];
    const std::string fraction = parts[4];
    // A sign or a period without any digit reads as 0: in "+-5" the match stops after the plus.
    // ".5" goes on, since its fraction has a digit.
    if (whole.empty() && fraction.empty()) {
        return 0;
    }
    // When all the digits are zeros nothing is found and the whole string is erased, which the
    // magnitude below takes as 0.
    whole.erase(0, whole.find_first_not_of('0'));
    // Without leading zeros, more than 12 digits are far outside 32 bits, and stopping here keeps
    // stoll within 64 bits.
    if (whole.size() > 12) {
        return std::nullopt;
    }
    std::int64_t magnitude = whole.empty() ? 0 : std::stoll(whole);
    // One half is written with as many digits as the fraction, so comparing the strings compares
    // the values: "4999" is below "5000" and rounds down, while "5" equals "5" and rounds up.
    const std::string oneHalf = "5" + std::string(fraction.empty() ? 0 : fraction.size() - 1, '0');
    if (!fraction.empty() && fraction >= oneHalf) {
        ++magnitude;
    }
    // The sign comes after the rounding, so halves move away from zero on both sides: -2.5 has
    // magnitude 3 and gives -3.
    const std::int64_t value = sign == "-" ? -magnitude : magnitude;
    // The range is checked on the rounded value: 2147483647.5 becomes 2147483648 and overflows,
    // while 2147483647.4999 stays inside.
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return value;
}

// Only an overflow becomes nullopt; any other exception passes through and fails the test. The
// second argument names the field in the error message, which is not looked at here.
std::optional<std::int64_t> programCardNumber(const std::string& text) {
    try {
        return cardNumberFromText(text, "da");
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

} // namespace

// Qt Test runs each slot ending in _data first, to fill the table for the slot of the same name,
// which is then called once for every row.
class TestCardNumberText : public QObject {
    Q_OBJECT

private slots:
    void readsTheLeadingNumber_data();
    void readsTheLeadingNumber();
    void valuesOutsideThe32BitRangeOverflow_data();
    void valuesOutsideThe32BitRangeOverflow();
    void hugeTextsAreReadExactly_data();
    void hugeTextsAreReadExactly();
    void randomTextsAgreeWithTheReference();
};

void TestCardNumberText::readsTheLeadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");

    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks only") << "   " << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("trailing blank and letters") << "7 abc" << 7;
    QTest::newRow("leading blanks and tab") << " \t 12" << 12;
    QTest::newRow("plus sign") << "+4" << 4;
    QTest::newRow("minus sign") << "-4" << -4;
    QTest::newRow("2.4 rounds down") << "2.4" << 2;
    QTest::newRow("3.6 rounds up") << "3.6" << 4;
    QTest::newRow("a half rounds away from zero") << "2.5" << 3;
    QTest::newRow("a negative half too") << "-2.5" << -3;
    QTest::newRow("just below a half") << "2.4999999999999999999999" << 2;
    QTest::newRow("minus a small fraction is 0") << "-0.4" << 0;
    QTest::newRow("fraction without whole digits") << ".5" << 1;
    QTest::newRow("period without fraction digits") << "5." << 5;
    QTest::newRow("no exponent") << "1e3" << 1;
    QTest::newRow("comma is no separator") << "2,7" << 2;
    QTest::newRow("no blank inside a number") << "1 2" << 1;
    QTest::newRow("sign apart from digits") << "- 5" << 0;
    QTest::newRow("two signs") << "+-5" << 0;
    // Read as 1.9, which rounds up to 2.
    QTest::newRow("second period ends it") << "1.9.9" << 2;
    QTest::newRow("no hexadecimal") << "0x1A" << 0;
    QTest::newRow("leading zeros") << "00000000000000000042" << 42;
    QTest::newRow("largest") << "2147483647.4999" << 2147483647;
    QTest::newRow("smallest") << "-2147483648.4999" << std::numeric_limits<int>::min();
    // What a field shows is what is read: white space and digits of every script.
    QTest::newRow("Arabic-Indic digit") << "\u0663" << 3;
    QTest::newRow("fullwidth digits") << "\uFF11\uFF12" << 12;
    QTest::newRow("digits of two scripts") << "1\u0663.\u0966" << 13;
    QTest::newRow("a digit outside the basic plane") << "\U0001D7D5" << 7;
    QTest::newRow("non-breaking space") << "\u00A07" << 7;
    // Invisible characters that a paste from a web page or a spreadsheet brings along.
    QTest::newRow("zero-width space") << "\u200B5" << 5;
    QTest::newRow("direction marks") << "\u200E\u200F5" << 5;
    QTest::newRow("word joiner and soft hyphen") << "\u2060\u00AD 5" << 5;
    QTest::newRow("byte order mark") << "\uFEFF-5" << -5;
    QTest::newRow("line break and ideographic space") << "\n\u30005" << 5;
    QTest::newRow("superscript two is no decimal digit") << "\u00B2" << 0;
    QTest::newRow("fullwidth period is no separator") << "3\uFF0E9" << 3;
    QTest::newRow("fullwidth minus is no sign") << "\uFF0D4" << 0;
}

void TestCardNumberText::readsTheLeadingNumber() {
    QFETCH(QString, text);
    QFETCH(int, number);

    QCOMPARE(cardNumberFromText(text.toStdString(), "da"), number);
}

void TestCardNumberText::valuesOutsideThe32BitRangeOverflow_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("one above the largest")
        << "2147483648"
        << "Overflow: il valore 2147483648 del campo «a» è fuori dall'intervallo ammesso";
    // The message quotes just the number that was read, without the blank before it or the letter
    // after it.
    QTest::newRow("rounds above the largest")
        << " 2147483647.5x"
        << "Overflow: il valore 2147483647.5 del campo «a» è fuori dall'intervallo ammesso";
    QTest::newRow("rounds below the smallest")
        << "-2147483648.5"
        << "Overflow: il valore -2147483648.5 del campo «a» è fuori dall'intervallo ammesso";
    // The first 24 characters are kept, the sign included, and an ellipsis stands for the rest.
    QTest::newRow("long number shortened in the message")
        << "+123456789012345678901234567890"
        << "Overflow: il valore +12345678901234567890123… del campo «a» è fuori dall'intervallo "
           "ammesso";
}

void TestCardNumberText::valuesOutsideThe32BitRangeOverflow() {
    QFETCH(QString, text);
    QFETCH(QString, message);

    try {
        cardNumberFromText(text.toStdString(), "a");
        // Reached only when nothing was thrown; without it, a value wrongly accepted would pass
        // unnoticed.
        QFAIL("an overflow error was expected");
    } catch (const std::overflow_error& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void TestCardNumberText::hugeTextsAreReadExactly_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::optional<std::int64_t>>("number");

    const std::string megabyte(1 << 20, '7');
    const std::string zeros(1 << 20, '0');
    QTest::newRow("a megabyte of digits") << megabyte << std::optional<std::int64_t>();
    QTest::newRow("negative, a megabyte") << "-" + megabyte << std::optional<std::int64_t>();
    QTest::newRow("a megabyte of leading zeros") << zeros + "5" << std::optional<std::int64_t>(5);
    // The only digit other than zero comes after a megabyte of zeros, so the fraction is far below
    // one half and the result is 0.
    QTest::newRow("a megabyte of fraction digits")
        << "0." + zeros + "9" << std::optional<std::int64_t>(0);
    QTest::newRow("a megabyte of blanks")
        << std::string(1 << 20, ' ') + "-3" << std::optional<std::int64_t>(-3);
    QTest::newRow("a megabyte of signs")
        << std::string(1 << 20, '-') << std::optional<std::int64_t>(0);
}

void TestCardNumberText::hugeTextsAreReadExactly() {
    QFETCH(std::string, text);
    QFETCH(std::optional<std::int64_t>, number);

    QCOMPARE(programCardNumber(text), number);
}

void TestCardNumberText::randomTextsAgreeWithTheReference() {
    // Pieces that meet at the edges of the rules: both sides of the upper limit, zeros to pad
    // with, digits and blanks of several scripts, and \xFF, a byte that is not valid UTF-8 and is
    // decoded to a replacement character.
    const std::vector<std::string> pieces{
        "0",    "1",      "2",      "4",          "5",      "7",          "9",          "+",
        "-",    ".",      " ",      "\t",         "a",      "e",          "E",          "x",
        ",",    "\n",     "\u0663", "\uFF15",     "\u00A0", "2147483647", "2147483648", "000000",
        "\xFF", "\u2003", "\u0966", "\U0001D7D5", "\u00B2", "\u3000"};
    std::mt19937 random(20261218); // fixed, so that a failure can be repeated
    // The generator gives the same numbers everywhere, but the standard leaves the distributions'
    // method open, so the texts repeat only with the same standard library.
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    // At most 24 pieces of up to 10 characters keep a text within 240 characters, short enough for
    // the regular expression; a length of 0 tries the empty text.
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 50000; ++round) {
        std::string text;
        for (int count = length(random); count > 0; --count) {
            text += pieces[piece(random)];
        }
        // Two empty results count as equal, so both readers must also agree on which texts
        // overflow.
        if (programCardNumber(text) != referenceCardNumber(text)) {
            QFAIL(qPrintable(QStringLiteral("the text \"%1\" reads differently")
                                 .arg(QString::fromStdString(text))));
        }
    }
}

QTEST_APPLESS_MAIN(TestCardNumberText)
#include "tst_card_number_text.moc"
