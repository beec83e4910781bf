#pragma once

#include "cards/mt19937_source.h"
#include "cards/random_source.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// A generator that yields a scripted sequence of draws, then goes on with the program's own
// generator, and remembers every reseed and how many values were drawn.
class ScriptedSource final : public cards::RandomSource {
public:
    explicit ScriptedSource(std::vector<float> script = {})
        : script(std::move(script)) {
        for (float value : this->script) {
            if (!(value >= 0.0f && value < 1.0f)) {
                throw std::invalid_argument("a scripted draw must lie in [0, 1)");
            }
        }
    }

    void reseed(std::int32_t seed) override {
        seeds.push_back(seed);
        fallback.reseed(seed);
    }

    float next() override {
        ++drawsTaken;
        if (drawsTaken <= script.size()) {
            return script[drawsTaken - 1];
        }
        return fallback.next();
    }

    std::vector<std::int32_t> seeds;
    std::size_t drawsTaken = 0;

private:
    std::vector<float> script;
    cards::Mt19937Source fallback;
};

// The draw that the row layout maps to the given column 1..9: the middle of its ninth of [0, 1).
inline float drawForColumn(int column) {
    return static_cast<float>((column - 0.5) / 9.0);
}
