#pragma once

#include "game/board.h"
#include "game/game_record.h"
#include "game/winners.h"

#include <QFutureWatcher>
#include <QGroupBox>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// What a search for the winners goes by: the board now, the prize the game is at, and the
// prizes given and standing (not withdrawn), whose cards are not listed again.
struct SearchBasis {
    game::Board board;
    std::optional<game::PlannedPrize> prize;
    std::vector<game::Award> awards;
};

// "Chi ha vinto?": the range of the cards sold, and the cards among them that hold the prize
// the game is at. The search runs on other threads, beside the window, shows how far it has
// got, can be stopped, and starts again by itself on every change of the board.
class WinnersPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit WinnersPanel(QWidget* parent = nullptr);
    // A running search is told to stop, and ends within a moment.
    ~WinnersPanel() override;

    void setRange(std::optional<std::pair<std::int32_t, std::int32_t>> range);
    // The board or the prizes changed: a search under way starts again with them.
    void update(SearchBasis basis);

signals:
    void rangeChosen(std::int32_t first, std::int32_t last);
    // A line of the list, clicked: its card.
    void cardPicked(const QString& card);
    void message(const QString& text);

private:
    void searchWinners();
    void startSearch();
    void stopSearch();
    void cancelRunningSearch();
    void showProgress();
    void showWinners();
    void pickFromList();

    SearchBasis basis;
    QLineEdit* firstField = nullptr;
    QLineEdit* lastField = nullptr;
    QLabel* searchLabel = nullptr;
    QPlainTextEdit* winnersText = nullptr;
    QPushButton* stopButton = nullptr;
    QTimer* progressTimer = nullptr;
    std::optional<std::pair<std::int32_t, std::int32_t>> searchedRange;
    std::optional<game::PlannedPrize> searchedPrize;
    int searchedCount = 0;
    std::shared_ptr<std::atomic<bool>> cancelSearch;
    std::shared_ptr<std::atomic<std::int64_t>> searchChecked; // cards checked so far
    QFutureWatcher<game::Winners> search;
};
