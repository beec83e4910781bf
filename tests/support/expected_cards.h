#pragma once

#include "cards/card_state.h"
#include "cards/mt19937_source.h"
#include "layout/correction.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// What a print run of the cards first..last must put on paper, worked out from the contract's
// generator and the page geometry, independently of the printing code.
struct ExpectedNumber {
    int page; // from 1
    int number;
    double xMillimetres;
    double yMillimetres;
};

// Calls `visit(cardIndex, card)` for each card first..last, cardIndex counted from 0.
template <typename Visit> void forEachCard(std::int32_t first, std::int32_t last, Visit visit) {
    cards::Mt19937Source generator;
    cards::CardState card(generator);
    int index = 0;
    for (std::int64_t number = first; number <= last; ++number, ++index) {
        card.setNumCartella(static_cast<std::int32_t>(number));
        card.calcola();
        visit(index, card);
    }
}

// Calls `visit(row, column, number)` for each number of the card, row by row, left to right.
template <typename Visit> void forEachNumber(const cards::CardState& card, Visit visit) {
    for (std::int16_t row = 1; row <= 3; ++row) {
        for (std::int16_t column = 1; column <= 9; ++column) {
            if (card.cell(row, column) != 0) {
                visit(row, column, card.cell(row, column));
            }
        }
    }
}

inline double expectedX(int column) {
    return 40 + 17 * (column - 1);
}
inline double expectedY(int row, int slot) {
    return 18 + 16 * (row - 1) + 73 * (slot - 1);
}

inline std::vector<ExpectedNumber> expectedNumbers(std::int32_t first, std::int32_t last) {
    std::vector<ExpectedNumber> numbers;
    forEachCard(first, last, [&](int index, const cards::CardState& card) {
        forEachNumber(card, [&](int row, int column, int number) {
            numbers.push_back(
                {index / 4 + 1, number, expectedX(column), expectedY(row, index % 4 + 1)});
        });
    });
    return numbers;
}

// The same numbers where a printer's correction moves them, worked out from its formula.
inline std::vector<ExpectedNumber> corrected(std::vector<ExpectedNumber> numbers,
                                             const print::Correction& correction) {
    for (ExpectedNumber& number : numbers) {
        number.xMillimetres = correction.offsetXTenths / 10.0 +
                              number.xMillimetres * (1 + correction.stretchXTenths / 10000.0);
        number.yMillimetres = correction.offsetYTenths / 10.0 +
                              number.yMillimetres * (1 + correction.stretchYTenths / 10000.0);
    }
    return numbers;
}

// The operations a recording surface sees for a run that prints first..last and ends normally.
inline QStringList expectedOperations(std::int32_t first, std::int32_t last) {
    QStringList operations;
    forEachCard(first, last, [&](int index, const cards::CardState& card) {
        operations.append(
            {"unit 6", "font Times New Roman", "size 30", "transparent 1", "width 1"});
        forEachNumber(card, [&](int row, int column, int number) {
            operations << QStringLiteral("x %1").arg(expectedX(column))
                       << QStringLiteral("y %1").arg(expectedY(row, index % 4 + 1))
                       << QStringLiteral("print %1").arg(number);
        });
        if (index % 4 == 3) {
            operations << "newPage";
        }
    });
    operations << "endDoc";
    return operations;
}
