#pragma once

#include "game/game_record.h"

#include <QWidget>

#include <array>
#include <cstddef>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

// The money of the game in progress, set by the organiser: the price of a card, the part the
// organisation keeps and what each prize of the plan is worth. As they are typed it shows the
// takings, the part kept, the pool and each prize's worth in euro, and by how much the shares
// are off the whole pool. What is typed becomes the game's money once every field is good and
// the shares do not exceed the pool; shares short of it only once the organiser agrees that the
// rest stays with the organisation. From the game's first prize on, or its closing, it is fixed,
// and shown.
class MoneyPanel : public QWidget {
    Q_OBJECT

public:
    explicit MoneyPanel(QWidget* parent = nullptr);

    // The game in progress, the `index`-th of the evening: its money goes into the fields when
    // it changed other than by them (a start, a new game); its plan and cards sold give the
    // figures.
    void show(const game::GameRecord& game, std::size_t index);

    // Why what is typed is not the game's money yet; empty when it is.
    QString pending() const { return problem; }

signals:
    void moneyChosen(const game::GameMoney& money);

private:
    struct PrizeRow {
        game::PlannedPrize prize;
        QLineEdit* field = nullptr;
        QLabel* worth = nullptr;
    };

    void edited();
    void fill(const game::GameMoney& money);
    // The money typed; nothing, with `problem` and the field marked, when a field is not good.
    std::optional<game::GameMoney> typedMoney();
    void showFigures(const game::GameMoney& money);
    // "Le quote fanno il 95 %: …": what the shares of the plan's prizes come to; whether they
    // may stand.
    bool showShares(const game::GameMoney& money);

    QLineEdit* priceField = nullptr;
    QLineEdit* keptField = nullptr;
    std::array<PrizeRow, 6> prizeRows{};
    QLabel* figuresLabel = nullptr;
    QLabel* sharesLabel = nullptr;
    QCheckBox* restAgreed = nullptr;
    QLabel* problemLabel = nullptr;

    std::vector<game::PlannedPrize> plan;
    std::int64_t cardsSold = 0;
    std::optional<std::size_t> shownGame;
    game::GameMoney shownMoney;         // the game's money as the fields last took or gave it
    game::BasisPoints agreedShares = 0; // the shares' total the organiser agreed to
    game::BasisPoints sharesShown = 0;  // the shares' total typed now
    bool fixed = false;
    QString problem;
};
