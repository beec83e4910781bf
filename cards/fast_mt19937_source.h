#pragma once

#include "random_source.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>

namespace cards {

// The card generator of Mt19937Source, draw for draw, with a faster reseed: a card takes
// about forty draws, and std::mt19937 computes all 624 words of its state and twists them all
// before the first one. The first 227 outputs after a seed need only the words 0 to 623 of the
// initial state that they read (output i twists words i, i + 1 and i + 397, none of them
// twisted yet), so this source computes the initial words as far as the draws reach, and goes
// over to a real std::mt19937, advanced to the same place, for a draw beyond the 227th.
//
// Every card the program makes, printed, searched or listed, comes from this source: a card's
// time goes nearly all into reseeding. The tests prove its draws identical to Mt19937Source's.
class FastMt19937Source final : public RandomSource {
public:
    void reseed(std::int32_t seed) override {
        state[0] = static_cast<std::uint32_t>(seed);
        initialised = 1;
        drawn = 0;
        engine.reset();
    }

    float next() override { return static_cast<float>(nextOutput() >> 8) * 0x1p-24f; }

private:
    static constexpr std::size_t words = 624;
    static constexpr std::size_t shift = 397;
    static constexpr std::size_t lazyOutputs = words - shift; // 227

    std::uint32_t nextOutput() {
        if (engine) {
            return (*engine)();
        }
        if (drawn == lazyOutputs) {
            engine.emplace(state[0]);
            engine->discard(lazyOutputs);
            return (*engine)();
        }
        const std::size_t index = drawn++;
        initialiseUpTo(index + shift);
        const std::uint32_t mixed = (state[index] & 0x80000000u) | (state[index + 1] & 0x7fffffffu);
        std::uint32_t value =
            state[index + shift] ^ (mixed >> 1) ^ ((mixed & 1u) ? 0x9908b0dfu : 0u);
        // Tempering, as std::mt19937 defines it.
        value ^= value >> 11;
        value ^= (value << 7) & 0x9d2c5680u;
        value ^= (value << 15) & 0xefc60000u;
        value ^= value >> 18;
        return value;
    }

    void initialiseUpTo(std::size_t last) {
        for (; initialised <= last; ++initialised) {
            const std::uint32_t previous = state[initialised - 1];
            state[initialised] = 1812433253u * (previous ^ (previous >> 30)) +
                                 static_cast<std::uint32_t>(initialised);
        }
    }

    std::array<std::uint32_t, words> state{};
    std::size_t initialised = 0; // words of the initial state computed so far
    std::size_t drawn = 0;
    std::optional<std::mt19937> engine; // past the 227th draw
};

} // namespace cards
