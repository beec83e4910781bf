#include "print/generated_cards.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace print {

GeneratedCards::GeneratedCards(std::int32_t first, std::int32_t last)
    : nextFirst(first)
    , last(last)
    , blocksAtMost(static_cast<std::size_t>(QThreadPool::globalInstance()->maxThreadCount())) {
    submitBlocks();
}

// Runs on the thread pool: generateCards throws nothing.
GeneratedCards::Block GeneratedCards::makeBlock(std::int32_t first, std::int32_t last) {
    cards::CardBlock generated = cards::generateCards(first, last);
    Block block{{}, std::move(generated.overflow)};
    block.cards.resize(generated.grids.size());
    for (std::size_t index = 0; index < generated.grids.size(); ++index) {
        const auto slot = static_cast<std::int16_t>(index % CardPrinter::slotsPerPage + 1);
        const cards::CardState::Grid& cartella = generated.grids[index];
        PlacedCard::Number* placed = block.cards[index].numbers.data();
        for (std::int16_t riga = 1; riga <= cards::CardState::rowCount; ++riga) {
            for (std::int16_t colonna = 1; colonna <= cards::CardState::columnCount; ++colonna) {
                if (const std::int16_t number = cartella[riga][colonna]; number != 0) {
                    *placed++ = {number, numberPosition(riga, colonna, slot)};
                }
            }
        }
    }
    return block;
}

const PlacedCard* GeneratedCards::next() {
    while (taken == current.cards.size()) {
        if (current.overflow) {
            throw *current.overflow;
        }
        if (!takeBlock()) {
            return nullptr;
        }
    }
    return &current.cards[taken++];
}

// Keeps the pool busy with the blocks that follow the one being taken.
void GeneratedCards::submitBlocks() {
    while (submitted.size() < blocksAtMost && nextFirst <= last) {
        const auto first = static_cast<std::int32_t>(nextFirst);
        const auto blockLast =
            static_cast<std::int32_t>(std::min<std::int64_t>(nextFirst + cardsPerBlock - 1, last));
        submitted.push_back(
            QtConcurrent::run([first, blockLast] { return makeBlock(first, blockLast); }));
        nextFirst = std::int64_t{blockLast} + 1;
    }
}

// The next block in card order, once it is generated; false when there is none. A block the
// pool has not started yet is generated on this thread.
bool GeneratedCards::takeBlock() {
    if (submitted.empty()) {
        return false;
    }
    current = submitted.front().takeResult();
    submitted.pop_front();
    taken = 0;
    if (current.overflow) {
        // No card follows an overflow.
        submitted.clear();
        nextFirst = last + 1;
    } else {
        submitBlocks();
    }
    return true;
}

} // namespace print
