#pragma once

#include "layout/tenths_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace print {

// A printer's correction of where things land on the paper: per axis, an offset in tenths of a
// millimetre and a stretch in tenths of a per mille, applied to every position measured from the
// paper's top left corner:
//
//     x' = dx + x · (1 + kx / 1000),   y' = dy + y · (1 + ky / 1000)
//
// It moves positions only: the font and its size stay as they are. With every value 0 each
// position is left exactly as it is.
struct Correction {
    std::int32_t offsetXTenths = 0;  // dx, in 0.1 mm
    std::int32_t offsetYTenths = 0;  // dy, in 0.1 mm
    std::int32_t stretchXTenths = 0; // kx, in 0.1 ‰
    std::int32_t stretchYTenths = 0; // ky, in 0.1 ‰

    double x(double millimetres) const;
    double y(double millimetres) const;
    bool operator==(const Correction&) const = default;
};

// A member of Correction that holds one of its values.
using TenthsField = std::int32_t Correction::*;

// One of the four values, as the destination's lpoptions keep it.
struct CorrectionValue {
    const char* option;       // the option's name in lpoptions
    TenthsField field;        // where it goes
    std::int32_t limitTenths; // the largest magnitude allowed
    const char* unit;         // "mm" or "‰"
};

// Offsets up to 10 mm and stretches up to 20 ‰ either way: more than any printer needs, and
// within them every number stays on the page.
inline constexpr std::int32_t offsetLimitTenths = 100;
inline constexpr std::int32_t stretchLimitTenths = 200;

inline constexpr std::array<CorrectionValue, 4> correctionValues{{
    {"cartelle-offset-x", &Correction::offsetXTenths, offsetLimitTenths, "mm"},
    {"cartelle-offset-y", &Correction::offsetYTenths, offsetLimitTenths, "mm"},
    {"cartelle-stretch-x", &Correction::stretchXTenths, stretchLimitTenths, "‰"},
    {"cartelle-stretch-y", &Correction::stretchYTenths, stretchLimitTenths, "‰"},
}};

// The prefix of the program's own options: settings for the program, never for a job.
inline constexpr std::string_view ownOptionPrefix = "cartelle-";

// A value in tenths from its text: an optional sign, digits, and at most one decimal after a
// period or a comma ("1.5", "-0,3", "+2"). Nothing for any other text. It reads back what
// tenthsText() writes.
std::optional<std::int32_t> tenthsFromText(std::string_view text);

// The value of `value`'s option in tenths, from its text as lpoptions keep it or as a person
// types it: a number with at most one decimal within the value's limit. Nothing otherwise.
std::optional<std::int32_t> validTenths(const CorrectionValue& value, std::string_view text);

// The limits of a value for a person, with a true minus sign: "da −10 a +10 mm".
std::string limitsText(const CorrectionValue& value);

// The correction in words, for a person: "x +1,5 mm, y -0,3 mm, allungamento x 0 ‰, y +2 ‰".
std::string correctionText(const Correction& correction);

} // namespace print
