#pragma once

#include "game/board.h"
#include "game/prizes.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QScreen;
class QStackedWidget;

// The window for the hall: full screen on a screen of its own, with no controls and no cursor,
// readable from the back row. It shows the tabellone in its six blocks with the drawn numbers
// lit, the last number very large, the five before it and how many are drawn; or, on the
// operator's command, a claimed card as printed, its drawn numbers marked, and its prize.
// It shows what it is given, and decides nothing.
class HallScreen : public QWidget {
    Q_OBJECT

public:
    explicit HallScreen(QWidget* parent = nullptr);

    // The screen the hall screen takes by default: another than the operator's, when there is
    // one.
    static QScreen* defaultScreen(const QScreen* operatorScreen);
    // Full screen on `screen`.
    void showOn(QScreen* screen);

    void showBoard(const game::Board& board);
    void showCard(std::int32_t number, const game::Card& card, const game::Board& board,
                  const QString& prize);
    // Back to the board, as it was last given.
    void showBoardAgain();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* createBoardPage();
    QWidget* createCardPage();
    void fitTexts();

    QStackedWidget* pages = nullptr;
    std::array<QLabel*, game::Board::highest + 1> numbers{};
    QLabel* lastNumber = nullptr;
    QLabel* before = nullptr;
    QLabel* count = nullptr;
    std::array<std::array<QLabel*, 9>, 3> cells{};
    QLabel* cardTitle = nullptr;
    QLabel* cardPrize = nullptr;
};
