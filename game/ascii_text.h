#pragma once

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

} // namespace game
