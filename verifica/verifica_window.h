#pragma once

#include "game/board.h"
#include "game/prizes.h"
#include "game/winners.h"
#include "verifica/board_file.h"
#include "verifica/hall_screen.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The window of "Verifica cartelle": the board of drawn numbers, a card checked against it,
// and who has won among a range of cards. It shows what the game logic says and decides
// nothing itself. The board is saved on every change.
class VerificaWindow : public QWidget {
    Q_OBJECT

public:
    explicit VerificaWindow(BoardFile boardFile, QWidget* parent = nullptr);
    ~VerificaWindow() override;

private:
    QWidget* createBoard();
    QWidget* createCard();
    QWidget* createWinners();
    QWidget* createHallControls();
    QWidget* createPrizes();

    void toggleNumber(int number);
    void markTypedNumber();
    void newGame();
    void boardChanged();
    void saveEvening();
    void showBoard();
    void showCard();
    void showCheck();
    void toggleHall(bool open);
    void givePrize();
    void planChanged();
    void pickWinnerFromList();
    void showRecord();
    void exportRecord();
    void showCardInHall();
    void searchWinners();
    void startSearch();
    void stopSearch();
    void cancelRunningSearch();
    void showProgress();
    void showWinners();
    void say(const QString& message);

    BoardFile boardFile;
    game::Evening evening;
    const game::Board& board() const { return evening.current().board(); }

    std::array<QPushButton*, game::Board::highest + 1> numberButtons{};
    QLineEdit* drawnField = nullptr;
    QLabel* countLabel = nullptr;
    QLabel* lastLabel = nullptr;
    QLabel* messageLabel = nullptr;

    QLineEdit* cardField = nullptr;
    std::array<std::array<QLabel*, 9>, 3> cells{};
    std::array<QLabel*, 3> rowLabels{};
    QLabel* prizeLabel = nullptr;
    std::optional<std::int32_t> shownCard;
    game::Card card{};

    QLineEdit* firstField = nullptr;
    QLineEdit* lastField = nullptr;
    QLabel* searchLabel = nullptr;
    HallScreen* hall = nullptr; // while the hall screen is open
    QComboBox* hallScreenChoice = nullptr;
    QLabel* nextPrizeLabel = nullptr;
    std::vector<std::pair<game::PlannedPrize, QCheckBox*>> planBoxes;
    QLineEdit* prizeCardField = nullptr;
    QLineEdit* winnerNameField = nullptr;
    QComboBox* gameChoice = nullptr;
    QPlainTextEdit* recordText = nullptr;
    std::optional<game::PlannedPrize> searchedPrize; // the prize the last search looked for
    QPlainTextEdit* winnersText = nullptr;
    std::optional<std::pair<std::int32_t, std::int32_t>> searchedRange;
    std::shared_ptr<std::atomic<bool>> cancelSearch;
    std::shared_ptr<std::atomic<std::int64_t>> searchChecked; // cards checked so far
    QTimer* progressTimer = nullptr;
    QPushButton* stopButton = nullptr;
    QFutureWatcher<game::Winners> search;
    int searchedCount = 0;
};
