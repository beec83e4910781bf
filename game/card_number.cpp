#include "game/card_number.h"

#include "cards/card_state.h"
#include "game/ascii_text.h"

#include <charconv>
#include <limits>
#include <string>

namespace game {

namespace {

// The text as typed, for a message; past 24 bytes cut at a character's start, with "…", so that
// a long text is never shown as a number it is not.
std::string shortened(std::string_view text) {
    constexpr std::size_t longest = 24;
    if (text.size() <= longest) {
        return std::string(text);
    }
    // Byte 23 is the first one dropped. If it lies inside a character, the cut moves back to where
    // that character starts, so at most 23 bytes are kept before the "…".
    std::size_t end = longest - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end; // inside a character of several bytes
    }
    return std::string(text.substr(0, end)) + "…";
}

} // namespace

std::int32_t parseCardNumber(std::string_view text, std::string_view asTyped) {
    const std::string_view number = trimmed(text, " \t");
    if (number.empty()) {
        throw CardNumberError("Scrivere il numero di una cartella");
    }
    const std::string_view digits = number.front() == '+' ? number.substr(1) : number;
    std::int64_t value = 0;
    const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    const std::string shown = shortened(asTyped.empty() ? number : trimmed(asTyped, " \t"));
    const bool signTwice = digits != number && !digits.empty() && digits.front() == '-';
    if (digits.empty() || signTwice || rest != digits.data() + digits.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        throw CardNumberError("«" + shown +
                              "» non è un numero di cartella: scrivere un numero intero");
    }
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = cards::CardState::highestCardNumber;
    if (error == std::errc::result_out_of_range || value < lowest || value > highest) {
        throw CardNumberError("La cartella " + shown + " non esiste: i numeri vanno da " +
                              std::to_string(lowest) + " a " + std::to_string(highest));
    }
    return static_cast<std::int32_t>(value);
}

} // namespace game
