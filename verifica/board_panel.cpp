#include "verifica/board_panel.h"

#include "verifica/panel_texts.h"
#include "verifica/tabellone.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The space between two blocks of the tabellone, in pixels.
constexpr int blockGap = 12;

} // namespace

BoardPanel::BoardPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Tabellone"), parent) {
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        auto* button = new QPushButton(QString::number(number), this);
        button->setObjectName(QStringLiteral("numero%1").arg(number));
        button->setCheckable(true);
        button->setAutoDefault(false);
        // A click marks the number and leaves the keyboard in "Numero estratto".
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(34, 30);
        button->setStyleSheet(QStringLiteral("QPushButton:checked { %1 }").arg(panel::markedStyle));
        // The click has toggled the button: put back until the board changes, since a take-back
        // is asked first and may be refused.
        connect(button, &QPushButton::clicked, this, [this, button, number] {
            button->setChecked(!button->isChecked());
            emit numberClicked(number);
        });
        const auto [row, column] = tabellone::cellOf(number);
        grid->addWidget(button, row, column);
        numberButtons[number] = button;
    }
    grid->setColumnMinimumWidth(tabellone::gapColumn, blockGap);
    for (int gap : tabellone::gapRows) {
        grid->setRowMinimumHeight(gap, blockGap);
    }

    auto* newGameButton = new QPushButton(QStringLiteral("Nuova &partita"), this);
    newGameButton->setObjectName(QStringLiteral("nuovaPartita"));
    newGameButton->setAutoDefault(false);
    connect(newGameButton, &QPushButton::clicked, this, &BoardPanel::newGameRequested);

    auto* line = new QHBoxLayout;
    line->addStretch();
    line->addWidget(newGameButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(line);
    // The board at the top of its box, however tall the column beside it.
    layout->addStretch();
}

void BoardPanel::show(const game::Board& board) {
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        const bool drawn = board.isDrawn(number);
        numberButtons[number]->setChecked(drawn);
        numberButtons[number]->setAccessibleName(drawn ? QStringLiteral("%1, estratto").arg(number)
                                                       : QString::number(number));
    }
}
