#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace cards {

// The sum of two signed 32-bit values, or nothing when it does not fit in 32 bits.
constexpr std::optional<std::int32_t> checkedAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + std::int64_t{b};
    if (sum < std::numeric_limits<std::int32_t>::min() ||
        sum > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(sum);
}

} // namespace cards
