#pragma once

#include "game/evening.h"
#include "verifica/board_file.h"

#include <QWidget>

class BoardPanel;
class CardPanel;
class HallScreen;
class QComboBox;
class QLabel;
class RecordPanel;
class WinnersPanel;

// The operator's window of "Verifica cartelle", made of its parts: the board of drawn numbers,
// a claimed card checked against it, who has won among the cards sold, the prizes and the
// record of the evening's games, and the controls of the hall screen. It keeps the evening,
// saved on every change, and hands each part what it shows; the game logic decides.
class VerificaWindow : public QWidget {
    Q_OBJECT

public:
    explicit VerificaWindow(BoardFile boardFile, QWidget* parent = nullptr);
    ~VerificaWindow() override;

private:
    QWidget* createHallControls();

    void toggleNumber(int number);
    void markTypedNumber(int number);
    void newGame();
    void soldChosen(std::int32_t first, std::int32_t last);
    void boardChanged();
    void saveEvening();
    void showBoard();
    void toggleHall(bool open);
    void showCardInHall();
    void say(const QString& message);

    const game::Board& board() const { return evening.current().board(); }

    BoardFile boardFile;
    game::Evening evening;

    BoardPanel* boardPanel = nullptr;
    CardPanel* cardPanel = nullptr;
    WinnersPanel* winnersPanel = nullptr;
    RecordPanel* recordPanel = nullptr;
    QLabel* messageLabel = nullptr;
    QComboBox* hallScreenChoice = nullptr;
    HallScreen* hall = nullptr; // while the hall screen is open
};
