#include "print/card_number_text.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace print {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view skipDigits(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return text.substr(0, end);
}

// The number as typed, shortened so that a pasted megabyte does not flood the message.
std::string shown(std::string_view number) {
    constexpr std::size_t longest = 24;
    if (number.size() <= longest) {
        return std::string(number);
    }
    return std::string(number.substr(0, longest)) + "…";
}

} // namespace

std::int32_t cardNumberFromText(std::string_view text, std::string_view fieldName) {
    const std::size_t start = std::min(text.find_first_not_of(" \t"), text.size());
    std::size_t at = start;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    std::string_view wholeDigits = skipDigits(text.substr(at));
    at += wholeDigits.size();
    std::string_view fractionDigits;
    if (at < text.size() && text[at] == '.') {
        fractionDigits = skipDigits(text.substr(at + 1));
        at += 1 + fractionDigits.size();
    }
    if (wholeDigits.empty() && fractionDigits.empty()) {
        return 0;
    }

    // The magnitude, exactly: halves round away from zero, so only the first fraction digit
    // decides, and more than ten significant whole digits exceed 32 bits whatever they are.
    while (!wholeDigits.empty() && wholeDigits.front() == '0') {
        wholeDigits.remove_prefix(1);
    }
    const std::int64_t limit = negative ? 2147483648 : 2147483647;
    std::int64_t magnitude = 0;
    bool fits = wholeDigits.size() <= 10;
    if (fits) {
        for (char digit : wholeDigits) {
            magnitude = magnitude * 10 + (digit - '0');
        }
        if (!fractionDigits.empty() && fractionDigits.front() >= '5') {
            ++magnitude;
        }
        fits = magnitude <= limit;
    }
    if (!fits) {
        throw std::overflow_error("Overflow: il valore " + shown(text.substr(start, at - start)) +
                                  " del campo «" + std::string(fieldName) +
                                  "» è fuori dall'intervallo ammesso");
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace print
