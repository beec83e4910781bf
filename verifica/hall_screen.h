#pragma once

#include "game/board.h"
#include "game/prizes.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QScreen;

// The window for the hall: full screen on a screen of its own, with no controls and no cursor,
// readable from the back row. It shows the tabellone in its six blocks with the drawn numbers
// lit and the last one marked, the last number very large, the five before it, how many are
// drawn, the prize being played and who has just won it; or, on the operator's command, a claimed
// card as printed, its drawn numbers marked, and its prize. It shows what it is given, and decides
// nothing.
//
// Everything is placed from the screen's width and height alone, in fixed shares, and every
// text is fitted to its place: nothing it shows can make it larger than its screen. It stays
// above the other windows, the operator's too when they share the screen, and never takes the
// keyboard from the operator's window; Esc or a click on it closes it.
class HallScreen : public QWidget {
    Q_OBJECT

public:
    explicit HallScreen(QWidget* parent = nullptr);

    // The colours of a number on the board: not drawn, drawn, and the last one drawn.
    struct Colours {
        QColor text;
        QColor background;
    };
    static const Colours unlit;
    static const Colours lit;
    static const Colours last;
    // Who has just won.
    static const Colours winner;

    // The screen the hall screen takes by default: another than the operator's, when there is
    // one.
    static QScreen* defaultScreen(const QScreen* operatorScreen);
    // Full screen on `screen`, without taking the focus.
    void showOn(QScreen* screen);

    // `playing` says which prize the game is at, for the hall; `justWon`, when not empty, who
    // won the prize just given.
    void showBoard(const game::Board& board, const QString& playing, const QString& justWon);
    void showCard(std::int32_t number, const game::Card& card, const game::Board& board,
                  const QString& prize);
    // The QR code of the players' page in the side column, under "Segui il tabellone sul
    // telefono"; a null image takes it away.
    void showFollowCode(const QImage& code);
    // Back to the board, as it was last given.
    void showBoardAgain();

signals:
    // Closed however it was: Esc, a click, the window manager.
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createBoardPage();
    void createCardPage();
    void layOutBoardPage();
    void layOutCardPage();
    void fitSideTexts();

    QWidget* boardPage = nullptr;
    QWidget* cardPage = nullptr;
    std::array<QLabel*, game::Board::highest + 1> numbers{};
    QLabel* playing = nullptr;
    QLabel* lastNumber = nullptr;
    QLabel* before = nullptr;
    QLabel* count = nullptr;
    QLabel* won = nullptr;
    QLabel* followCode = nullptr;
    QLabel* followText = nullptr;
    std::array<std::array<QLabel*, 9>, 3> cells{};
    QLabel* cardTitle = nullptr;
    QLabel* cardPrize = nullptr;
};
