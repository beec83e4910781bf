#pragma once

#include "game/board.h"
#include "game/cards_sold.h"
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

// What a search for the winners goes by: the board now, the prize the game is at, the prize
// just given at this number that another card can still share, and the prizes given and
// standing (not withdrawn), whose cards are not listed again.
struct SearchBasis {
    game::Board board;
    std::optional<game::PlannedPrize> prize;
    std::optional<game::PlannedPrize> shared;
    std::vector<game::Award> awards;
};

// What a search found: the cards that hold the prize the game is at, and those that hold the
// prize just given, at this same number, and are still due their share of it.
struct SearchFound {
    game::Winners next;
    game::Winners tied;
};

// "Chi ha vinto?": the cards sold, as ranges ("1-200, 301-350, 360"), and the cards among them
// that hold the prize the game is at; first among them, until the next number, those tied with
// a prize just given that are still due it. The cards sold are taken when their field is left or
// Enter is pressed in it. The search runs on other threads, beside the window, shows how far it
// has got, can be stopped, and starts again by itself on every change of the board.
class WinnersPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit WinnersPanel(QWidget* parent = nullptr);
    // A running search is told to stop, and ends within a moment.
    ~WinnersPanel() override;

    // The cards sold of the game shown, as its record holds them.
    void setSold(const game::CardsSold& cards);
    // Whether the cards sold can no longer be changed in this game (a prize was given on them):
    // the field then only shows them.
    void setSoldFixed(bool fixed);
    // The board or the prizes changed: a search under way starts again with them.
    void update(SearchBasis basis);

signals:
    void soldChosen(const game::CardsSold& cards);
    // A line of the list, clicked: its card.
    void cardPicked(const QString& card);
    void message(const QString& text);

private:
    void soldEdited();
    // Reads the cards sold and, when they are good, searches among them; says what is wrong
    // otherwise. `quietWhenEmpty`: an empty field, with no cards sold yet, says nothing.
    void readSoldAndSearch(bool quietWhenEmpty);
    void showSoldCount();
    void startSearch();
    void stopSearch();
    void cancelRunningSearch();
    void showProgress();
    void showWinners();
    bool hasAlready(std::int32_t card, game::PlannedPrize prize) const;
    QString foundText(std::size_t winners, std::size_t tied) const;
    void pickFromList();

    SearchBasis basis;
    QLineEdit* soldField = nullptr;
    QLabel* soldCountLabel = nullptr;
    QLabel* searchLabel = nullptr;
    QPlainTextEdit* winnersText = nullptr;
    QPushButton* stopButton = nullptr;
    QTimer* progressTimer = nullptr;
    game::CardsSold sold;
    bool searching = false; // from "Chi ha vinto?" until "Ferma" or cards sold refused
    std::optional<game::PlannedPrize> searchedPrize;
    std::optional<game::PlannedPrize> searchedShared;
    int searchedCount = 0;
    std::shared_ptr<std::atomic<bool>> cancelSearch;
    std::shared_ptr<std::atomic<std::int64_t>> searchChecked; // cards checked so far
    QFutureWatcher<SearchFound> search;
};
