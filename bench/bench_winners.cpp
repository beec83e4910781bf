// "Who has won" over 100,000 cards: milliseconds per search, on one thread and on all cores,
// with the program's fast reseed, and the cost of a card with either generator.
//
// Prints figures; it is never a test.

#include "cards/card_state.h"
#include "cards/fast_mt19937_source.h"
#include "cards/mt19937_source.h"
#include "game/winners.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work> double bestMilliseconds(Work work, int rounds = 5) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

template <typename Source> double nanosecondsPerCard(int cards) {
    Source generator;
    cards::CardState state(generator);
    volatile int sink = 0; // keeps the cards from being optimised away
    const double milliseconds = bestMilliseconds([&] {
        for (int number = 1; number <= cards; ++number) {
            state.setNumCartella(number);
            state.calcola();
            sink = state.cell(1, 1);
        }
    });
    return milliseconds * 1e6 / cards;
}

} // namespace

int main() {
    constexpr int cards = 100000;
    game::Board board;
    for (int number : {5, 17, 23, 38, 41, 52, 66, 70, 84, 90, 12, 29, 33, 47, 58, 61, 75, 88}) {
        board.mark(number);
    }
    std::printf("cards: %d, numbers drawn: %d, cores: %u\n", cards, board.count(),
                std::thread::hardware_concurrency());
    std::printf("ns per card, std::mt19937 reseed:   %8.0f\n",
                nanosecondsPerCard<cards::Mt19937Source>(cards));
    std::printf("ns per card, fast reseed:           %8.0f\n",
                nanosecondsPerCard<cards::FastMt19937Source>(cards));
    game::Winners winners;
    for (unsigned threads : {1u, 0u}) {
        const double milliseconds =
            bestMilliseconds([&] { winners = game::findWinners(1, cards, board, threads); });
        std::printf("who has won, %s: %8.1f ms (%zu cards with %s)\n",
                    threads == 1 ? "one thread" : "all cores ", milliseconds, winners.cards.size(),
                    game::prizeName(winners.prize).c_str());
    }
}
