#pragma once

#include <cstdint>

namespace cards {

// The pseudo-random generator that card generation draws from. One instance serves the whole
// program; tests substitute a scripted sequence of draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    // Restarts the sequence from the given seed.
    virtual void reseed(std::int32_t seed) = 0;

    // The next value of the sequence, uniform in [0, 1) and never 1.
    virtual float next() = 0;
};

} // namespace cards
