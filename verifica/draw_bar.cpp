#include "verifica/draw_bar.h"

#include "verifica/typed_number.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <optional>

namespace {

// The number an operator typed for a drawn number: 1 to 90, nothing else.
std::optional<int> drawnNumber(const QString& text) {
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (!isNumber || number < game::Board::lowest || number > game::Board::highest) {
        return std::nullopt;
    }
    return number;
}

// A minus as typed on any keyboard: the ASCII one, the minus sign and the dashes.
bool startsWithMinus(const QString& text) {
    return !text.isEmpty() && QStringLiteral("-\u2212\u2013\u2014").contains(text.front());
}

} // namespace

DrawBar::DrawBar(QWidget* parent)
    : QWidget(parent) {
    drawnField = new QLineEdit(this);
    drawnField->setObjectName(QStringLiteral("numeroEstratto"));
    drawnField->setPlaceholderText(QStringLiteral("1–90, poi Invio"));
    drawnField->setAccessibleName(QStringLiteral("Numero estratto"));
    drawnField->setAccessibleDescription(
        QStringLiteral("Un numero da 1 a 90 e Invio lo segna; un meno davanti, come -18, lo "
                       "toglie"));
    drawnField->setMinimumWidth(
        drawnField->fontMetrics().horizontalAdvance(drawnField->placeholderText()) +
        3 * drawnField->fontMetrics().averageCharWidth());
    drawnField->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(drawnField, &QLineEdit::returnPressed, this, &DrawBar::readTypedNumber);
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("estratti"));
    lastLabel = new QLabel(this);
    lastLabel->setObjectName(QStringLiteral("ultimo"));
    // Room for their longest texts from the start, so that marking numbers moves nothing.
    countLabel->setMinimumWidth(
        countLabel->fontMetrics().horizontalAdvance(QStringLiteral("Estratti: 90")));
    lastLabel->setMinimumWidth(
        lastLabel->fontMetrics().horizontalAdvance(QStringLiteral("Ultimo: 90")));

    auto* drawnLabel = new QLabel(QStringLiteral("&Numero estratto:"), this);
    drawnLabel->setBuddy(drawnField);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(9, 2, 9, 2);
    line->addWidget(drawnLabel);
    line->addWidget(drawnField);
    line->addSpacing(2 * fontMetrics().averageCharWidth());
    line->addWidget(countLabel);
    line->addWidget(lastLabel);
    line->addStretch();
}

void DrawBar::show(const game::Board& board) {
    countLabel->setText(QStringLiteral("Estratti: %1").arg(board.count()));
    const std::optional<int> last = board.last();
    lastLabel->setText(QStringLiteral("Ultimo: %1").arg(last ? QString::number(*last) : "—"));
}

void DrawBar::focusNumberField() {
    drawnField->setFocus(Qt::OtherFocusReason);
}

// Whatever is entered leaves the field ready for the next ball: cleared when taken, selected
// when refused, so that the next number typed replaces it instead of joining it.
void DrawBar::readTypedNumber() {
    const QString typed = QString::fromStdString(typedNumber(drawnField->text())).trimmed();
    if (typed.isEmpty()) {
        emit message(QStringLiteral("Scrivere un numero da 1 a 90"));
        return;
    }
    const bool takeBack = startsWithMinus(typed);
    const std::optional<int> number = drawnNumber(takeBack ? typed.mid(1).trimmed() : typed);
    if (!number) {
        drawnField->selectAll();
        emit message(QStringLiteral("«%1» non è un numero del tabellone: scrivere un numero da 1 "
                                    "a 90")
                         .arg(drawnField->text().trimmed().left(24)));
        return;
    }
    drawnField->clear();
    if (takeBack) {
        emit takeBackTyped(*number);
    } else {
        emit numberTyped(*number);
    }
}
