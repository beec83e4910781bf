// What generating a card costs, against the generator work that the card needs.
//   bench_cards [google-benchmark flags]
// After the benchmark table it prints ns per card, draws per card, ns per raw draw, and two
// ratios: a card against its draws alone, and a card against its reseed plus its draws (the
// generator's whole work for a card; what is left over is what the procedures add).

#include "cards/card_state.h"
#include "cards/mt19937_source.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Counts the draws that pass through it.
class CountingSource final : public cards::RandomSource {
public:
    void reseed(std::int32_t seed) override { inner.reseed(seed); }
    float next() override {
        ++draws;
        return inner.next();
    }
    std::uint64_t draws = 0;

private:
    cards::Mt19937Source inner;
};

double meanDrawsPerCard() {
    CountingSource generator;
    cards::CardState card(generator);
    constexpr int cards = 100000;
    for (std::int32_t cardNumber = 1; cardNumber <= cards; ++cardNumber) {
        card.setNumCartella(cardNumber);
        card.calcola();
    }
    return double(generator.draws) / cards;
}

const double drawsPerCard = meanDrawsPerCard();

void rawDraw(benchmark::State& state) {
    cards::Mt19937Source concrete;
    cards::RandomSource& generator = concrete; // through the interface, as the cards draw
    generator.reseed(8873);
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.next());
    }
}
BENCHMARK(rawDraw);

// A reseed followed by as many draws as a card takes on average: all the generator does for one
// card, the engine's first refill of its state after the reseed included.
void generatorWorkPerCard(benchmark::State& state) {
    cards::Mt19937Source concrete;
    cards::RandomSource& generator = concrete;
    const auto draws = static_cast<int>(std::lround(drawsPerCard));
    std::int32_t seed = 0;
    for (auto _ : state) {
        generator.reseed(++seed);
        for (int draw = 0; draw < draws; ++draw) {
            benchmark::DoNotOptimize(generator.next());
        }
    }
}
BENCHMARK(generatorWorkPerCard);

void calcola(benchmark::State& state) {
    cards::Mt19937Source generator;
    cards::CardState card(generator);
    std::int32_t cardNumber = 0;
    for (auto _ : state) {
        card.setNumCartella(++cardNumber);
        card.calcola();
        benchmark::DoNotOptimize(card.cell(1, 1));
    }
}
BENCHMARK(calcola);

// Keeps the ns per iteration of every benchmark while the console shows the usual table.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            nsPerIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerIteration;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const auto& ns = collector.nsPerIteration;
    if (!ns.count("calcola") || !ns.count("rawDraw") || !ns.count("generatorWorkPerCard")) {
        return 0; // a filter left some out: no summary
    }
    const double card = ns.at("calcola");
    const double draw = ns.at("rawDraw");
    std::printf("ns per card:                       %.1f\n", card);
    std::printf("draws per card:                    %.2f\n", drawsPerCard);
    std::printf("ns per raw draw:                   %.2f\n", draw);
    std::printf("card / (draws x raw draw):         %.2f\n", card / (drawsPerCard * draw));
    std::printf("card / (reseed + draws):           %.2f\n", card / ns.at("generatorWorkPerCard"));
    return 0;
}
