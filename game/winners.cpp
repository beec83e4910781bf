/*
 * Finds the winners in a range of card numbers by generating the cards and checking them on
 * several threads. findWinners() cuts the range into consecutive slices; each worker has its own
 * generator and its own place in the results, and shares with the others only the board, which it
 * reads, and the two atomics. The slices are joined in order, so the winners come out by card
 * number without sorting.
 */
#include "game/winners.h"

#include "cards/card_state.h"
#include "cards/fast_mt19937_source.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace game {

namespace {

// Generates cards one after another, with the fast reseed.
class CardMaker {
public:
    Card make(std::int32_t cardNumber) {
        state.setNumCartella(cardNumber);
        state.calcola();
        return cardIn(state);
    }

private:
    // Declared before the state, which is built on it: members are constructed in the order of
    // declaration.
    cards::FastMt19937Source generator;
    cards::CardState state{generator};
};

// The winners of one slice of the range, in order.
Winners searchSlice(std::int64_t first, std::int64_t last, const Board& board,
                    const std::atomic<bool>* cancelled, std::atomic<std::int64_t>* checked,
                    Prize atLeast) {
    CardMaker maker;
    Winners found;
    for (std::int64_t number = first; number <= last; ++number) {
        // Every 1024 cards: the cancel is looked at, and the progress told.
        if ((number & 1023) == 0) {
            // Relaxed order is enough, as the flag guards no other data. What was found before the
            // stop is still returned.
            if (cancelled && cancelled->load(std::memory_order_relaxed)) {
                found.complete = false;
                break;
            }
            if (checked && number != first) {
                checked->fetch_add(1024, std::memory_order_relaxed);
            }
        }
        const CardCheck check = checkCard(maker.make(static_cast<std::int32_t>(number)), board);
        // With a fixed prize to reach, a better card does not displace the others. The rows come
        // from rowsHolding(): for an ambo, counts of 4, 2 and 0 give rows 1 and 2, where
        // winningRows has only row 1.
        if (atLeast != Prize::none) {
            if (check.best >= atLeast) {
                found.prize = atLeast;
                found.cards.push_back(
                    {static_cast<std::int32_t>(number), rowsHolding(check, atLeast)});
            }
            continue;
        }
        if (check.best == Prize::none || check.best < found.prize) {
            continue;
        }
        // A better prize makes the cards gathered so far worthless: after two ambos, a terno
        // leaves one card in the list.
        if (check.best > found.prize) {
            found.prize = check.best;
            found.cards.clear();
        }
        found.cards.push_back({static_cast<std::int32_t>(number), check.winningRows});
    }
    return found;
}

} // namespace

Winners findWinners(std::int32_t first, std::int32_t last, const Board& board, unsigned threads,
                    const std::atomic<bool>* cancelled, std::atomic<std::int64_t>* checked,
                    Prize atLeast) {
    if (first > last || last > cards::CardState::highestCardNumber) {
        throw std::invalid_argument("intervallo di cartelle non valido");
    }
    // Widened first, so that the count of a very large range does not overflow 32 bits.
    const std::int64_t count = std::int64_t{last} - first + 1;
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    // Small ranges are not worth a thread.
    const std::int64_t slices = std::clamp<std::int64_t>(count / 4096, 1, threads);
    // Sized before any worker starts, so the elements stay in place while each thread writes its
    // own.
    std::vector<Winners> results(static_cast<std::size_t>(slices));
    {
        // The jthreads join when this vector is destroyed at the end of the block, so the results
        // are complete before they are read below.
        std::vector<std::jthread> workers;
        for (std::int64_t slice = 0; slice < slices; ++slice) {
            // Each slice ends just before the next begins, with no gap or overlap: 10001 cards
            // from 1 in two slices give 1 to 5000 and 5001 to 10001.
            const std::int64_t from = first + count * slice / slices;
            const std::int64_t to = first + count * (slice + 1) / slices - 1;
            workers.emplace_back([&, slice, from, to] {
                results[static_cast<std::size_t>(slice)] =
                    searchSlice(from, to, board, cancelled, checked, atLeast);
            });
        }
    }
    Winners all;
    for (const Winners& result : results) {
        all.complete = all.complete && result.complete;
        all.prize = std::max(all.prize, result.prize);
    }
    for (Winners& result : results) {
        // The best prize of all slices has to be known first; a slice whose best is lower adds no
        // cards.
        if (result.prize == all.prize && all.prize != Prize::none) {
            all.cards.insert(all.cards.end(), std::make_move_iterator(result.cards.begin()),
                             std::make_move_iterator(result.cards.end()));
        }
    }
    return all;
}

} // namespace game
