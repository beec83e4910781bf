#pragma once

#include "game/evening.h"

#include <QGroupBox>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class MoneyPanel;

// "Premi e verbale": the plan of the game's prizes and its money, the prize it is at and its
// giving to a card, the closing of the game, and the record of each game of the evening, shown
// and exported. It changes the
// evening it is given only through the game logic, and says so, so that the window saves it.
class RecordPanel : public QGroupBox {
    Q_OBJECT

public:
    RecordPanel(game::Evening& evening, QWidget* parent = nullptr);

    // The evening changed: shows it as it now is.
    void show();
    // A card picked elsewhere, to be given the prize.
    void setCard(const QString& card);

signals:
    void eveningChanged();
    // Something went wrong, or was refused.
    void message(const QString& text);
    // Something was done, as asked.
    void confirmed(const QString& text);
    // A prize was given, or its withdrawal answered: the operator goes back to the draw.
    void prizeHandled();

private:
    void givePrize();
    void withdrawPrize();
    void closeGame();
    void placeChanged();
    void planChanged();
    void moneyChosen(const game::GameMoney& money);
    void showRecord();
    void exportRecord();
    void openExportedRecord();

    game::Evening& evening;
    std::vector<std::pair<game::PlannedPrize, QCheckBox*>> planBoxes;
    MoneyPanel* moneyPanel = nullptr;
    QLabel* nextPrizeLabel = nullptr;
    QLineEdit* prizeCardField = nullptr;
    QLineEdit* winnerNameField = nullptr;
    QPushButton* giveButton = nullptr;
    QPushButton* withdrawButton = nullptr;
    QPushButton* closeButton = nullptr;
    QComboBox* gameChoice = nullptr;
    QLineEdit* placeField = nullptr;
    QPlainTextEdit* recordText = nullptr;
    QPushButton* openButton = nullptr;
    QString exported; // the record's PDF last written, to be opened
};
