#pragma once

#include "game/board.h"

#include <QGroupBox>

#include <array>

class QPushButton;

// The operator's tabellone: the 90 numbers in their six blocks, and "Nuova partita". It shows
// the board it is given and says what the operator asks for; a click never changes what it
// shows by itself, so a number being asked about stays drawn until the board says otherwise.
class BoardPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit BoardPanel(QWidget* parent = nullptr);

    void show(const game::Board& board);

signals:
    void numberClicked(int number);
    void newGameRequested();

private:
    std::array<QPushButton*, game::Board::highest + 1> numberButtons{};
};
