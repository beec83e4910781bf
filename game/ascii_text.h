#pragma once

#include <algorithm>
#include <string_view>

// What the game's readers of typed and saved text share: their digits and blanks are ASCII.
namespace game {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text without the `blanks` around it.
inline std::string_view trimmed(std::string_view text, std::string_view blanks = " ") {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// At most the first `bytes` bytes of a UTF-8 text, cut at the start of a character, so that a
// message that quotes it shows no broken character.
inline std::string_view headOf(std::string_view text, std::size_t bytes) {
    std::size_t shown = std::min(text.size(), bytes);
    while (shown > 0 && shown < text.size() &&
           (static_cast<unsigned char>(text[shown]) & 0xc0) == 0x80) {
        --shown;
    }
    return text.substr(0, shown);
}

} // namespace game
