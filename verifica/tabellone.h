#pragma once

#include <utility>

// The tabellone as Italian players know it: ten numbers a row, nine rows, in six blocks of
// fifteen (three rows of five: 1-5, 11-15, 21-25 is the first block, 6-10, 16-20, 26-30 the
// second, and so on), with a gap between the blocks. In a grid, the gaps take the column
// gapColumn and the rows gapRows of their own.
namespace tabellone {

inline constexpr int gapColumn = 5;
inline constexpr int gapRows[] = {3, 7};

// The grid row and column of a number 1..90.
constexpr std::pair<int, int> cellOf(int number) {
    const int row = (number - 1) / 10;
    const int column = (number - 1) % 10;
    return {row + row / 3, column + column / 5};
}

} // namespace tabellone
