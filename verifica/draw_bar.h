#pragma once

#include "game/board.h"

#include <QWidget>

class QLabel;
class QLineEdit;

// The line where the operator types each number drawn: "Numero estratto", how many are drawn
// and the last one. It stays in sight above the rest of the window, however that is scrolled.
// A number typed with a minus before it ("-18") is one to take back, as a click on a drawn
// number of the board asks.
class DrawBar : public QWidget {
    Q_OBJECT

public:
    explicit DrawBar(QWidget* parent = nullptr);

    void show(const game::Board& board);
    // The keyboard back to "Numero estratto", where the next number is typed.
    void focusNumberField();

signals:
    // A number 1..90 typed and entered.
    void numberTyped(int number);
    // "-18" typed and entered: the 18 to be taken back.
    void takeBackTyped(int number);
    void message(const QString& text);

private:
    void readTypedNumber();

    QLineEdit* drawnField = nullptr;
    QLabel* countLabel = nullptr;
    QLabel* lastLabel = nullptr;
};
