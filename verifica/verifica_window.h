#pragma once

#include "game/evening.h"
#include "verifica/board_file.h"

#include <QWidget>

#include <memory>

class BoardPanel;
class CardPanel;
class DrawBar;
class HallScreen;
class NetworkPanel;
class QComboBox;
class QLabel;
class QBoxLayout;
class QPushButton;
class QScrollArea;
class QScreen;
class RecordPanel;
class WinnersPanel;

// The operator's window of "Verifica cartelle", made of its parts: the board of drawn numbers,
// a claimed card checked against it, who has won among the cards sold, the prizes and the
// record of the evening's games, and the controls of the hall screen. It keeps the evening,
// saved on every change, and hands each part what it shows; the game logic decides.
//
// The keyboard stays with the operator: the focus starts in "Numero estratto" and comes back
// there after every action (a number marked or taken back, a prize given or withdrawn, the hall
// screen opened, closed or changed, a question answered), and Esc closes the hall screen. The
// message and "Numero estratto" stay in sight at the top; the rest scrolls where the screen is
// smaller than it, its two columns one above the other where the screen is too narrow for both.
// After a restart the evening is as it was: the search for the winners runs again, and the
// hall screen opens again on the screen it was on.
class VerificaWindow : public QWidget {
    Q_OBJECT

public:
    // `startProblem`, when not empty, is said at once: what kept the evening from being taken
    // for this window at start.
    explicit VerificaWindow(BoardFile boardFile, const QString& startProblem = {},
                            QWidget* parent = nullptr);
    ~VerificaWindow() override;

    // The window on the evening kept at `boardPath`, the board taken for it. None when another
    // window holds the board, which a box has said; a board that cannot be written (a full
    // disk) still shows its evening, and the window says why it is not being saved.
    static std::unique_ptr<VerificaWindow> openEvening(const QString& boardPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createHallControls();
    void listScreens();

    QWidget* createColumns();
    void fitColumns();
    void backToDrawing();

    void toggleNumber(int number);
    void mark(int number);
    void takeBack(int number);
    void markTypedNumber(int number);
    void newGame();
    void soldChosen(const game::CardsSold& cards);
    void boardChanged();
    void saveEvening();
    void showBoard();
    void toggleHall(bool open);
    bool confirmHallOnTheOnlyScreen();
    void hallClosed();
    void reopenHall();
    void rememberHall(const QScreen* screen);
    void showCardInHall();
    void showCodeInHall();
    // A problem, in red, or what was done, in green: the two never look alike.
    void say(const QString& message);
    void confirm(const QString& message);

    const game::Board& board() const { return evening.current().board(); }

    BoardFile boardFile;
    game::Evening evening;
    QString unsaved; // why the evening is not being saved, while it is not

    DrawBar* drawBar = nullptr;
    BoardPanel* boardPanel = nullptr;
    CardPanel* cardPanel = nullptr;
    WinnersPanel* winnersPanel = nullptr;
    RecordPanel* recordPanel = nullptr;
    QLabel* messageLabel = nullptr;
    QScrollArea* scroll = nullptr;
    QBoxLayout* columns = nullptr;
    QWidget* leftColumn = nullptr;
    QWidget* rightColumn = nullptr;
    QComboBox* hallScreenChoice = nullptr;
    QPushButton* hallButton = nullptr;
    HallScreen* hall = nullptr; // while the hall screen is open
    NetworkPanel* networkPanel = nullptr;
};
