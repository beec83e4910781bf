#pragma once

#include "game/board.h"
#include "game/game_record.h"
#include "game/prizes.h"

#include <QGroupBox>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;

// A claimed card, checked from its number: typed in "Cartella n.", shown as printed with its
// drawn numbers marked, how many of each row's five are drawn, and the best prize it holds.
class CardPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit CardPanel(QWidget* parent = nullptr);

    // Checks the card shown, if any, against this board, and says when it is not among the
    // cards sold.
    void show(const game::Board& board, const game::GameRecord& game);

    std::optional<std::int32_t> shownNumber() const { return shown; }
    const game::Card& card() const { return printed; }
    QString prize() const;

signals:
    void message(const QString& text);

private:
    void readCardNumber();
    void refresh();

    QLineEdit* cardField = nullptr;
    std::array<std::array<QLabel*, 9>, 3> cells{};
    std::array<QLabel*, 3> rowLabels{};
    QLabel* prizeLabel = nullptr;
    std::optional<std::int32_t> shown;
    game::Card printed{};
    game::Board board;
    game::CardsSold sold;
};
