#include "print/card_number_text.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace print {

namespace {

// A text as Unicode code points, and where it stands while it is read.
class Reader {
public:
    explicit Reader(std::string_view utf8)
        : points(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4()) {}

    bool atEnd() const { return at >= points.size(); }
    char32_t current() const { return atEnd() ? 0 : char32_t(points[at]); }
    void advance() { ++at; }
    qsizetype position() const { return at; }

    // White space, and the invisible format characters that a paste may bring with it (a
    // zero-width space, a direction mark, a word joiner, a soft hyphen): Unicode's category Cf.
    bool atBlank() const {
        return !atEnd() &&
               (QChar::isSpace(current()) || QChar::category(current()) == QChar::Other_Format);
    }
    // A decimal digit of any script: Unicode's category Nd.
    bool atDigit() const { return !atEnd() && QChar::isDigit(current()); }
    int digitValue() const { return QChar::digitValue(current()); }

    // The text from `from` to the current position, shortened so that a pasted megabyte does
    // not flood a message.
    std::string shown(qsizetype from) const {
        constexpr qsizetype longest = 24;
        const qsizetype length = at - from;
        const auto* first = reinterpret_cast<const char32_t*>(points.data() + from);
        return QString::fromUcs4(first, std::min(length, longest)).toStdString() +
               (length > longest ? "…" : "");
    }

private:
    QList<uint> points;
    qsizetype at = 0;
};

// Reads a run of digits, with their values.
std::vector<int> readDigits(Reader& reader) {
    std::vector<int> digits;
    for (; reader.atDigit(); reader.advance()) {
        digits.push_back(reader.digitValue());
    }
    return digits;
}

} // namespace

std::int32_t cardNumberFromText(std::string_view text, std::string_view fieldName) {
    Reader reader(text);
    while (reader.atBlank()) {
        reader.advance();
    }
    const qsizetype start = reader.position();
    const bool negative = reader.current() == U'-';
    if (reader.current() == U'-' || reader.current() == U'+') {
        reader.advance();
    }
    std::vector<int> wholeDigits = readDigits(reader);
    std::vector<int> fractionDigits;
    if (reader.current() == U'.') {
        reader.advance();
        fractionDigits = readDigits(reader);
    }
    if (wholeDigits.empty() && fractionDigits.empty()) {
        return 0;
    }

    // The magnitude, exactly: halves round away from zero, so only the first fraction digit
    // decides, and more than ten significant whole digits exceed 32 bits whatever they are.
    const auto significant =
        std::find_if(wholeDigits.begin(), wholeDigits.end(), [](int digit) { return digit != 0; });
    const std::int64_t limit = negative ? 2147483648 : 2147483647;
    std::int64_t magnitude = 0;
    bool fits = wholeDigits.end() - significant <= 10;
    if (fits) {
        for (auto digit = significant; digit != wholeDigits.end(); ++digit) {
            magnitude = magnitude * 10 + *digit;
        }
        if (!fractionDigits.empty() && fractionDigits.front() >= 5) {
            ++magnitude;
        }
        fits = magnitude <= limit;
    }
    if (!fits) {
        throw std::overflow_error("Overflow: il valore " + reader.shown(start) + " del campo «" +
                                  std::string(fieldName) + "» è fuori dall'intervallo ammesso");
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace print
