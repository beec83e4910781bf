#pragma once

#include "game/board.h"

#include <QGroupBox>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// The operator's tabellone: the 90 numbers in their six blocks, a field to type a number drawn,
// how many are drawn and the last one, and "Nuova partita". It shows the board it is given and
// says what the operator asks for.
class BoardPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit BoardPanel(QWidget* parent = nullptr);

    void show(const game::Board& board);
    // The keyboard back to "Numero estratto", where the next number is typed.
    void focusNumberField();

signals:
    void numberClicked(int number);
    // A number 1..90 typed and entered.
    void numberTyped(int number);
    void message(const QString& text);
    void newGameRequested();

private:
    void readTypedNumber();

    std::array<QPushButton*, game::Board::highest + 1> numberButtons{};
    QLineEdit* drawnField = nullptr;
    QLabel* countLabel = nullptr;
    QLabel* lastLabel = nullptr;
};
