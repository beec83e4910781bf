/*
 * Lays out a grid of toggling buttons, one for each number, above a line with a typed-number
 * field, two labels and a button, and keeps no board of its own. What the operator does leaves as
 * a signal: from a number's button at once, from the field after its text has been checked. A
 * click flips its button's mark before anyone has agreed to it, so the receiver must call show()
 * with the board afterwards, even when the number changed nothing.
 */
#include "verifica/board_panel.h"

#include "verifica/panel_texts.h"
#include "verifica/tabellone.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// The space between two blocks of the tabellone, in pixels.
constexpr int blockGap = 12;

// The number an operator typed for a drawn number: 1 to 90, nothing else.
std::optional<int> drawnNumber(const QString& text) {
    // toInt() clears the flag for empty text, decimals and values too large for an int. So " 45 "
    // gives 45, while "0", "91" and "4x" give nothing.
    bool isNumber = false;
    const int number = text.trimmed().toInt(&isNumber);
    if (!isNumber || number < game::Board::lowest || number > game::Board::highest) {
        return std::nullopt;
    }
    return number;
}

} // namespace

BoardPanel::BoardPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Tabellone"), parent) {
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    // The array is indexed by the number itself, so entry 0 stays null and loops over it must
    // start at lowest.
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        auto* button = new QPushButton(QString::number(number), this);
        button->setObjectName(QStringLiteral("numero%1").arg(number));
        button->setCheckable(true);
        // In a dialog, an auto-default button would be pressed by the Enter that ends a typed
        // number.
        button->setAutoDefault(false);
        // A click marks the number and leaves the keyboard in "Numero estratto".
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(34, 30);
        button->setStyleSheet(QStringLiteral("QPushButton:checked { %1 }").arg(panel::markedStyle));
        // The number is captured by value: the loop variable is gone when the click comes.
        connect(button, &QPushButton::clicked, this,
                [this, number] { emit numberClicked(number); });
        const auto [row, column] = tabellone::cellOf(number);
        grid->addWidget(button, row, column);
        numberButtons[number] = button;
    }
    grid->setColumnMinimumWidth(tabellone::gapColumn, blockGap);
    for (int gap : tabellone::gapRows) {
        grid->setRowMinimumHeight(gap, blockGap);
    }

    drawnField = new QLineEdit(this);
    drawnField->setObjectName(QStringLiteral("numeroEstratto"));
    drawnField->setPlaceholderText(QStringLiteral("1–90, poi Invio"));
    drawnField->setAccessibleName(QStringLiteral("Numero estratto"));
    // Measured from the placeholder, so it must follow the line that sets it; three more
    // characters leave room for the frame.
    drawnField->setMinimumWidth(
        drawnField->fontMetrics().horizontalAdvance(drawnField->placeholderText()) +
        3 * drawnField->fontMetrics().averageCharWidth());
    // The field has no validator, so Enter reports whatever it holds and readTypedNumber() does
    // the refusing.
    connect(drawnField, &QLineEdit::returnPressed, this, &BoardPanel::readTypedNumber);
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("estratti"));
    lastLabel = new QLabel(this);
    lastLabel->setObjectName(QStringLiteral("ultimo"));
    // Room for their longest texts from the start, so that marking numbers moves nothing.
    countLabel->setMinimumWidth(
        countLabel->fontMetrics().horizontalAdvance(QStringLiteral("Estratti: 90")));
    lastLabel->setMinimumWidth(
        lastLabel->fontMetrics().horizontalAdvance(QStringLiteral("Ultimo: 90")));
    auto* newGameButton = new QPushButton(QStringLiteral("Nuova &partita"), this);
    newGameButton->setObjectName(QStringLiteral("nuovaPartita"));
    newGameButton->setAutoDefault(false);
    connect(newGameButton, &QPushButton::clicked, this, &BoardPanel::newGameRequested);

    auto* line = new QHBoxLayout;
    auto* drawnLabel = new QLabel(QStringLiteral("&Numero estratto:"), this);
    drawnLabel->setBuddy(drawnField);
    line->addWidget(drawnLabel);
    line->addWidget(drawnField);
    line->addWidget(countLabel);
    line->addWidget(lastLabel);
    line->addStretch();
    line->addWidget(newGameButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(line);
}

// Hides QWidget::show() in this class: it fills the panel from the board and leaves its visibility
// alone.
void BoardPanel::show(const game::Board& board) {
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        const bool drawn = board.isDrawn(number);
        // setChecked() does not emit clicked, so refreshing the marks cannot come back as
        // numberClicked.
        numberButtons[number]->setChecked(drawn);
        numberButtons[number]->setAccessibleName(drawn ? QStringLiteral("%1, estratto").arg(number)
                                                       : QString::number(number));
    }
    countLabel->setText(QStringLiteral("Estratti: %1").arg(board.count()));
    const std::optional<int> last = board.last();
    lastLabel->setText(QStringLiteral("Ultimo: %1").arg(last ? QString::number(*last) : "—"));
}

void BoardPanel::focusNumberField() {
    drawnField->setFocus(Qt::OtherFocusReason);
}

void BoardPanel::readTypedNumber() {
    const std::optional<int> number = drawnNumber(drawnField->text());
    if (!number) {
        // The refused text stays in the field to be corrected; the message quotes at most its
        // first 24 characters.
        emit message(QStringLiteral("«%1» non è un numero del tabellone: scrivere un numero da 1 "
                                    "a 90")
                         .arg(drawnField->text().left(24)));
        return;
    }
    // Cleared before the signal, so that the field is ready for the next number whatever the
    // receiver does.
    drawnField->clear();
    emit numberTyped(*number);
}
