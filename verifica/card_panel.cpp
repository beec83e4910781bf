/*
 * Turns a typed card number into a card and redraws its grid, row counts and prize line. Two
 * inputs meet in one redraw: an entered number replaces the card, a call to show replaces the
 * board and the cards sold, and both end in refresh, which works from the stored members. Either
 * may therefore come first, and a card on display is checked again each time show passes a new
 * board.
 */
#include "verifica/card_panel.h"

#include "game/card_number.h"
#include "verifica/panel_texts.h"
#include "verifica/typed_number.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CardPanel::CardPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Cartella"), parent) {
    cardField = new QLineEdit(this);
    cardField->setObjectName(QStringLiteral("numeroCartella"));
    cardField->setPlaceholderText(QStringLiteral("numero della cartella"));
    cardField->setAccessibleName(QStringLiteral("Cartella da controllare"));
    panel::fitCardNumbers(cardField);
    connect(cardField, &QLineEdit::returnPressed, this, &CardPanel::readCardNumber);
    auto* showButton = new QPushButton(QStringLiteral("&Mostra"), this);
    showButton->setObjectName(QStringLiteral("mostra"));
    // In a dialog, Return in the field would also press an auto-default button, and the number
    // would be read twice.
    showButton->setAutoDefault(false);
    connect(showButton, &QPushButton::clicked, this, &CardPanel::readCardNumber);

    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 9; ++column) {
            auto* cell = new QLabel(this);
            // Names count from 1, row then column: row 0, column 8 is "cella19".
            cell->setObjectName(QStringLiteral("cella%1%2").arg(row + 1).arg(column + 1));
            cell->setAlignment(Qt::AlignCenter);
            cell->setMinimumSize(30, 28);
            cell->setFrameShape(QFrame::Box);
            grid->addWidget(cell, row, column);
            cells[row][column] = cell;
        }
        rowLabels[row] = new QLabel(this);
        rowLabels[row]->setObjectName(QStringLiteral("riga%1").arg(row + 1));
        grid->addWidget(rowLabels[row], row, 9);
    }
    prizeLabel = new QLabel(this);
    prizeLabel->setObjectName(QStringLiteral("premio"));
    panel::wrapOnTwoLines(prizeLabel);

    auto* line = new QHBoxLayout;
    auto* cardLabel = new QLabel(QStringLiteral("&Cartella n."), this);
    cardLabel->setBuddy(cardField);
    line->addWidget(cardLabel);
    line->addWidget(cardField);
    line->addWidget(showButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addLayout(grid);
    layout->addWidget(prizeLabel);
}

QString CardPanel::prize() const {
    return prizeLabel->text();
}

void CardPanel::readCardNumber() {
    try {
        // Both calls come before shown is set, so an exception from either leads to the empty
        // panel. After a failure printed may still hold the previous card: it counts only while
        // shown has a value.
        const std::int32_t number = typedCardNumber(cardField->text());
        printed = game::cardFor(number);
        shown = number;
        emit message({});
    } catch (const std::exception& error) {
        shown.reset();
        emit message(QString::fromUtf8(error.what()));
    }
    refresh();
}

// Hides QWidget::show() for calls made through a CardPanel. The board and the cards sold are kept
// because readCardNumber refreshes without being given them.
void CardPanel::show(const game::Board& current, const game::GameRecord& game) {
    board = current;
    sold = game.sold();
    refresh();
}

void CardPanel::refresh() {
    const game::CardCheck check = shown ? game::checkCard(printed, board) : game::CardCheck{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 9; ++column) {
            // 0 stands for an empty cell, and for every cell when no card is shown; isDrawn is
            // then not asked.
            const int number = shown ? printed[row][column] : 0;
            QLabel* cell = cells[row][column];
            cell->setText(number ? QString::number(number) : QString());
            const bool drawn = number != 0 && board.isDrawn(number);
            cell->setProperty("drawn", drawn);
            cell->setStyleSheet(drawn ? panel::markedStyle : QString());
            // A screen reader cannot see the colour: the cell says it.
            const QString place =
                QStringLiteral("Riga %1, colonna %2: ").arg(row + 1).arg(column + 1);
            cell->setAccessibleName(place + (!number ? QStringLiteral("vuota")
                                             : drawn ? QStringLiteral("%1, estratto").arg(number)
                                                     : QString::number(number)));
        }
        rowLabels[row]->setText(
            shown ? QStringLiteral("Riga %1: %2 su 5").arg(row + 1).arg(check.drawnInRow[row])
                  : QString());
    }
    // Everything below dereferences shown, which must hold a number.
    if (!shown) {
        prizeLabel->clear();
        return;
    }
    // An unsold card is still checked: the remark is added after its prize, or after "nessun
    // premio".
    const QString unsold = !sold.contains(*shown)
                               ? QStringLiteral(" — non venduta (vendute %1)")
                                     .arg(QString::fromStdString(sold.described()))
                               : QString();
    if (check.best == game::Prize::none) {
        prizeLabel->setText(QStringLiteral("Cartella %1: nessun premio%2").arg(*shown).arg(unsold));
    } else {
        // For card 12 the first arg gives "Cartella 12: %2 (%3)%4"; the second fills the other
        // three places in one pass, so a percent sign inside one text is not taken for a place.
        prizeLabel->setText(QStringLiteral("Cartella %1: %2 (%3)%4")
                                .arg(*shown)
                                .arg(QString::fromStdString(game::prizeName(check.best)),
                                     panel::rowsText(check.winningRows), unsold));
    }
}
