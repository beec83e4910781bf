#pragma once

#include "web/board_state.h"

#include <QByteArray>

#include <cstdint>

// What the players' page is made of, from the evening's state: the page itself, whole without
// JavaScript, the state its script follows, and a card from its number.
namespace web {

// How often the page reloads itself where no script runs, in seconds.
inline constexpr int reloadSeconds = 5;

// The page, in Italian: the board in its six blocks, the last number with the five before and
// the count, the game, the prize being played and the prizes given, and "Le mie cartelle".
QByteArray pageHtml(const BoardState& state);

// The state as one line of JSON, for the page's script: the drawn numbers, the prize being
// played and what a row needs for it, the cards sold, and the texts and parts of the page
// ready to put in place.
QByteArray stateJson(const BoardState& state);

// The card of `number` as printed, as JSON: {"numero": n, "righe": [[9 cells], …]}, 0 for an
// empty cell. Throws std::overflow_error above the highest card number.
QByteArray cardJson(std::int32_t number);

// The page's style and script, compiled into the program.
QByteArray styleSheet();
QByteArray script();

} // namespace web
