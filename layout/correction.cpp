#include "layout/correction.h"

#include <cstdlib>

namespace print {

namespace {

// Where the text of the farthest numbers can reach, in millimetres from the paper's top left
// corner: the top left corner of the first cell of the top card, and the bottom right corner of
// a two-digit number at 30 points (about 10.6 by 11.7 mm) in the last cell of the bottom card.
constexpr double nearestX = 40;
constexpr double nearestY = 18;
constexpr double farthestX = 176 + 11;
constexpr double farthestY = 269 + 12;

constexpr double corrected(double at, double offsetTenths, double stretchTenths) {
    return offsetTenths / 10 + at * (1 + stretchTenths / 10000);
}

// The limits keep every number on A4 paper, whatever the values within them.
static_assert(corrected(nearestX, -offsetLimitTenths, -stretchLimitTenths) >= 0);
static_assert(corrected(nearestY, -offsetLimitTenths, -stretchLimitTenths) >= 0);
static_assert(corrected(farthestX, offsetLimitTenths, stretchLimitTenths) <= 210);
static_assert(corrected(farthestY, offsetLimitTenths, stretchLimitTenths) <= 297);

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The true minus sign, U+2212, as the window's labels and the test page's rulers write it.
const std::string minusSign = "\u2212";

// "+1,5" and "-0,3": the sign always shown but for 0, the decimal comma of Italian.
std::string signedItalian(std::int32_t tenths) {
    std::string text(tenths > 0 ? "+" : "");
    text.append(tenthsText(tenths, ','));
    return text;
}

} // namespace

double Correction::x(double millimetres) const {
    return corrected(millimetres, offsetXTenths, stretchXTenths);
}

double Correction::y(double millimetres) const {
    return corrected(millimetres, offsetYTenths, stretchYTenths);
}

std::optional<std::int32_t> tenthsFromText(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t tenths = 0;
    std::size_t index = 0;
    // Six digits are far beyond any limit, and far from overflowing.
    for (; index < text.size() && isDigit(text[index]) && index < 6; ++index) {
        tenths = tenths * 10 + (text[index] - '0');
    }
    if (index == 0) {
        return std::nullopt;
    }
    tenths *= 10;
    if (index < text.size() && (text[index] == '.' || text[index] == ',')) {
        if (index + 2 != text.size() || !isDigit(text[index + 1])) {
            return std::nullopt;
        }
        tenths += text[index + 1] - '0';
        index += 2;
    }
    if (index != text.size()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -tenths : tenths);
}

std::optional<std::int32_t> validTenths(const CorrectionValue& value, std::string_view text) {
    const std::optional<std::int32_t> tenths = tenthsFromText(text);
    if (!tenths || std::abs(*tenths) > value.limitTenths) {
        return std::nullopt;
    }
    return tenths;
}

std::string limitsText(const CorrectionValue& value) {
    return "da " + minusSign + tenthsText(value.limitTenths, ',') + " a " +
           signedItalian(value.limitTenths) + " " + value.unit;
}

std::string correctionText(const Correction& correction) {
    return "spostamento x " + signedItalian(correction.offsetXTenths) + " mm, y " +
           signedItalian(correction.offsetYTenths) + " mm; allungamento x " +
           signedItalian(correction.stretchXTenths) + " ‰, y " +
           signedItalian(correction.stretchYTenths) + " ‰";
}

} // namespace print
