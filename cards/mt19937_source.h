#pragma once

#include "random_source.h"

#include <random>

namespace cards {

// The program's generator. Its definition is the card contract: a card number yields the same
// card on every machine and every build, so it must never change.
//   reseed: std::mt19937 seeded with the seed's 32-bit two's-complement bit pattern;
//   next:   the engine's next output shifted right by 8 bits, times 2^-24, as a float.
// Both steps are fixed by the C++ standard, unlike std::uniform_real_distribution.
class Mt19937Source final : public RandomSource {
public:
    void reseed(std::int32_t seed) override { engine.seed(static_cast<std::uint32_t>(seed)); }

    float next() override { return static_cast<float>(engine() >> 8) * 0x1p-24f; }

private:
    std::mt19937 engine;
};

} // namespace cards
