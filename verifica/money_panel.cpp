/*
 * Turns what the organiser types about money into a game::GameMoney, and shows at once what it
 * comes to. Typing, the agreement box and show() all end in edited(), which reads the fields,
 * refreshes the figures, judges the shares and, when all is good and something changed, emits
 * moneyChosen. The member shownMoney ties the two directions together: show() refills the fields
 * only when the game's money differs from it, and edited() emits only when the typed money does.
 * Once the game's money is fixed, the same path still runs for display but stops before the
 * signal.
 */
#include "verifica/money_panel.h"

#include "italian/articles.h"
#include "verifica/panel_texts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// "il 95 %", "l'8 %", "l'80,5 %": a share with its article, as it is read aloud.
QString theShare(game::BasisPoints share) {
    // The share is in hundredths of a percent, and the article follows the whole part alone: 8050
    // / 100 is 80, so "80,5 %" is judged by 80.
    return (italian::startsWithVowel(share / 100) ? QStringLiteral("l'") : QStringLiteral("il ")) +
           panel::share(share);
}

// "10", "12,5": a share as its field shows it, beside its "%".
QString editableShare(game::BasisPoints share) {
    // Relies on panel::share ending in a blank and a percent sign, exactly the two characters cut
    // off here.
    QString text = panel::share(share);
    text.chop(2); // " %"
    return text;
}

bool inPlan(const std::vector<game::PlannedPrize>& plan, game::PlannedPrize prize) {
    return std::find(plan.begin(), plan.end(), prize) != plan.end();
}

} // namespace

// Lays out eight grid rows, 0 to 7, over three columns; texts and the nested prize grid span all
// three. No game is known yet, so the fields stay empty until show() is called.
MoneyPanel::MoneyPanel(QWidget* parent)
    : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto addField = [&](int row, const QString& label, const QString& name,
                              const QString& accessible, const QString& limits) {
        auto* field = new QLineEdit(this);
        field->setObjectName(name);
        field->setAccessibleName(accessible);
        auto* caption = new QLabel(label, this);
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        auto* beside = new QLabel(limits, this);
        beside->setObjectName(name + QStringLiteral("Limiti"));
        grid->addWidget(beside, row, 2);
        // textEdited comes from the user's typing and not from setText, so fill() can write the
        // fields one after the other without edited() reading a half-filled panel.
        connect(field, &QLineEdit::textEdited, this, &MoneyPanel::edited);
        return field;
    };
    priceField = addField(0, QStringLiteral("Pre&zzo di una cartella:"), QStringLiteral("prezzo"),
                          QStringLiteral("Prezzo di una cartella"),
                          QStringLiteral("€, da 0 a 10.000; vuoto: senza soldi"));
    priceField->setPlaceholderText(QStringLiteral("0,50"));
    keptField =
        addField(1, QStringLiteral("Trattenuta per l'or&ganizzazione:"),
                 QStringLiteral("trattenuta"), QStringLiteral("Trattenuta per l'organizzazione"),
                 QStringLiteral("%, da 0 a 100, un decimale"));
    keptField->setPlaceholderText(QStringLiteral("0"));
    figuresLabel = new QLabel(this);
    figuresLabel->setObjectName(QStringLiteral("contoSoldi"));
    panel::wrapOnTwoLines(figuresLabel);
    grid->addWidget(figuresLabel, 2, 0, 1, 3);
    auto* hint = new QLabel(
        QStringLiteral("Valore di ogni premio: «10 %» del montepremi, «25 €» fissi, o la merce: "
                       "«cesto natalizio (40 €)»; vuoto: nessun valore."),
        this);
    hint->setObjectName(QStringLiteral("valoreLimiti"));
    panel::wrapOnTwoLines(hint);
    grid->addWidget(hint, 3, 0, 1, 3);
    // Two prizes a line, in the order of the game.
    auto* prizes = new QGridLayout;
    for (std::size_t index = 0; index < prizeRows.size(); ++index) {
        const game::PlannedPrize prize = game::allPlannedPrizes[index];
        const QString name = QString::fromStdString(game::plannedPrizeName(prize));
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("valore_") + name);
        field->setAccessibleName(QStringLiteral("Valore del premio %1").arg(name));
        connect(field, &QLineEdit::textEdited, this, &MoneyPanel::edited);
        // Alt+1 to Alt+6, in the order of the game: the letters are the window's other keys.
        auto* caption = new QLabel(QStringLiteral("&%1 %2:").arg(index + 1).arg(name), this);
        caption->setBuddy(field);
        auto* worth = new QLabel(this);
        worth->setObjectName(QStringLiteral("soldi_") + name);
        // Room for the longest fixed text, so that the columns do not shift as a prize enters or
        // leaves the plan.
        worth->setMinimumWidth(
            worth->fontMetrics().horizontalAdvance(QStringLiteral("non in programma")));
        const int line = static_cast<int>(index / 2);
        const int column = static_cast<int>(index % 2) * 3;
        prizes->addWidget(caption, line, column);
        prizes->addWidget(field, line, column + 1);
        prizes->addWidget(worth, line, column + 2);
        prizes->setColumnStretch(column + 1, 1);
        prizeRows[index] = {prize, field, worth};
    }
    grid->addLayout(prizes, 4, 0, 1, 3);
    sharesLabel = new QLabel(this);
    sharesLabel->setObjectName(QStringLiteral("quote"));
    panel::wrapOnTwoLines(sharesLabel);
    grid->addWidget(sharesLabel, 5, 0, 1, 3);
    restAgreed = new QCheckBox(QStringLiteral("&D'accordo: il resto va all'organizzazione"), this);
    restAgreed->setObjectName(QStringLiteral("restoAllOrganizzazione"));
    restAgreed->setEnabled(false);
    connect(restAgreed, &QCheckBox::toggled, this, [this](bool agreed) {
        // The agreement is to one total, not to any shortfall. No total of shares is negative, so
        // -1 matches none and the box has to be ticked again.
        agreedShares = agreed ? sharesShown : -1; // taken back: the shares wait again
        edited();
    });
    grid->addWidget(restAgreed, 6, 0, 1, 3);
    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("problemaSoldi"));
    problemLabel->setStyleSheet(QStringLiteral("color: #b00020;"));
    panel::wrapOnTwoLines(problemLabel);
    grid->addWidget(problemLabel, 7, 0, 1, 3);
    grid->setColumnStretch(1, 1);
}

// The plan, the cards sold and the fixed state are stored first, because fill() and edited() work
// from them.
void MoneyPanel::show(const game::GameRecord& game, std::size_t index) {
    plan = game.plan();
    cardsSold = game.sold().count();
    fixed = game.isFixed();
    // Refilling on each call would wipe out text still being typed, for example when only the
    // number of cards sold has changed. On the first call shownGame is empty, which differs from
    // any index, so the fields are filled then.
    if (shownGame != index || game.money() != shownMoney) {
        shownGame = index;
        fill(game.money());
    }
    for (QLineEdit* field : {priceField, keptField}) {
        field->setReadOnly(fixed);
    }
    for (const PrizeRow& row : prizeRows) {
        // A prize outside the plan keeps its text but cannot be edited; typedMoney() still reads
        // it into the money.
        row.field->setReadOnly(fixed || !inPlan(plan, row.prize));
    }
    edited();
}

// Writes the fields without judging them: show() calls edited() afterwards. No price and a kept
// share of 0 both leave their field empty, so the placeholder shows.
void MoneyPanel::fill(const game::GameMoney& money) {
    shownMoney = money;
    priceField->setText(money.price ? QString::fromStdString(game::editableEuroText(*money.price))
                                    : QString());
    keptField->setText(money.kept ? editableShare(money.kept) : QString());
    for (const PrizeRow& row : prizeRows) {
        const auto worth = money.worths.find(row.prize);
        row.field->setText(worth != money.worths.end()
                               ? QString::fromStdString(game::worthText(worth->second))
                               : QString());
    }
    // Shares short of the pool were agreed to when they were set.
    agreedShares = game::wholePool + game::sharesOffBy(money, plan);
}

// Reads all the fields even after a bad one, so that each bad field is marked at the same time;
// `problem` takes the first message alone, in the order price, kept share, prizes.
std::optional<game::GameMoney> MoneyPanel::typedMoney() {
    game::GameMoney money;
    QStringList problems;
    // Runs one reader on the trimmed text. A reader reports bad text by throwing, and the message
    // is put after the field's name; an empty message takes away a mark left by earlier typing.
    const auto check = [&](QLineEdit* field, const QString& named, auto read) {
        try {
            read(field->text().trimmed().toStdString());
            panel::markField(field, {});
        } catch (const std::exception& error) {
            const QString message = named + QStringLiteral(": ") + QString::fromUtf8(error.what());
            panel::markField(field, message);
            problems << message;
        }
    };
    check(priceField, QStringLiteral("Prezzo di una cartella"), [&](const std::string& text) {
        // Leaves the price unset, which is not the same as a typed 0: without a price there are no
        // takings to show.
        if (text.empty()) {
            return;
        }
        money.price = game::centsFromText(text);
        if (!money.price || *money.price > game::largestPrice) {
            throw game::MoneyError("scrivere un importo in euro da 0 a " +
                                   game::euroText(game::largestPrice) +
                                   ", come 0,50 o 1; vuoto per una partita senza soldi");
        }
    });
    check(keptField, QStringLiteral("Trattenuta per l'organizzazione"),
          [&](const std::string& text) {
              if (text.empty()) {
                  return;
              }
              const std::optional<game::BasisPoints> kept = game::shareFromText(text);
              // One decimal at most means a multiple of ten hundredths: 12,5 is 1250 and passes,
              // 12,55 is 1255 and is refused.
              if (!kept || *kept % 10 != 0) {
                  throw game::MoneyError("scrivere una percentuale da 0 a 100, con un decimale "
                                         "al massimo, come 10 o 12,5");
              }
              money.kept = *kept;
          });
    for (const PrizeRow& row : prizeRows) {
        check(row.field,
              QStringLiteral("Valore del premio ") +
                  QString::fromStdString(game::plannedPrizeName(row.prize)),
              [&](const std::string& text) {
                  // A result without a value leaves the prize out of the map, and fill() shows
                  // such a prize as an empty field.
                  if (const std::optional<game::PrizeWorth> worth = game::worthFromText(text)) {
                      money.worths[row.prize] = *worth;
                  }
              });
    }
    if (!problems.isEmpty()) {
        problem = problems.front();
        return std::nullopt;
    }
    return money;
}

// Fills the line of takings and the worth beside each prize. It is called only with money that
// could be read, so while a field is bad the earlier figures stay on view.
void MoneyPanel::showFigures(const game::GameMoney& money) {
    if (!money.price) {
        figuresLabel->setText(QStringLiteral("Senza prezzo: nessun incasso e nessun premio in "
                                             "denaro; la merce resta un premio."));
    }
    // Declared outside the try so that an exception leaves it empty: the message then takes the
    // place of the figures, and the planned prizes show no worth.
    game::Payouts payouts;
    try {
        const game::Pool pool = game::poolOf(money, cardsSold);
        payouts = game::payoutsOf(money, plan, pool.pool, {});
        if (money.price) {
            figuresLabel->setText(QStringLiteral("Incasso %1 (%2), trattenuta %3, montepremi %4")
                                      .arg(panel::euro(pool.takings),
                                           cardsSold
                                               ? QString::fromStdString(game::soldCount(cardsSold))
                                               : QStringLiteral("scrivere le cartelle vendute"),
                                           panel::euro(pool.kept), panel::euro(pool.pool)));
        }
    } catch (const std::exception& error) {
        figuresLabel->setText(QString::fromUtf8(error.what()));
    }
    for (const PrizeRow& row : prizeRows) {
        // Stays empty for a planned prize without a payout, which also clears the text of the time
        // before.
        QString worth;
        if (!inPlan(plan, row.prize)) {
            worth = QStringLiteral("non in programma");
        }
        for (const game::Payout& payout : payouts.prizes) {
            if (payout.prize != row.prize) {
                continue;
            }
            worth = payout.kind == game::Payout::Kind::money   ? panel::euro(payout.amount)
                    : payout.kind == game::Payout::Kind::goods ? QStringLiteral("merce")
                                                               : QString();
        }
        row.worth->setText(worth);
    }
}

// Returns whether the shares may stand, and sets `problem` when they may not. Without shares there
// is nothing to add up, and the money is good as far as this goes.
bool MoneyPanel::showShares(const game::GameMoney& money) {
    restAgreed->setEnabled(false);
    if (!game::hasShares(money, plan)) {
        sharesLabel->clear();
        return true;
    }
    const game::BasisPoints off = game::sharesOffBy(money, plan);
    const game::BasisPoints total = game::wholePool + off;
    // Kept for the agreement box, whose handler takes it as the total agreed to. Shares of 95 %
    // give off = -500 and total = 9500.
    sharesShown = total;
    if (off == 0) {
        sharesLabel->setText(QStringLiteral("Le quote fanno il 100 % del montepremi."));
        return true;
    }
    // More than the pool cannot be agreed to, so the box stays disabled: 10500 gives off = 500,
    // and 5 % must be taken away.
    if (off > 0) {
        const QString over =
            QStringLiteral("Le quote fanno %1: togliere %2").arg(theShare(total), theShare(off));
        sharesLabel->setText(over);
        problem = over;
        return false;
    }
    sharesLabel->setText(QStringLiteral("Le quote fanno %1: %2 resta all'organizzazione")
                             .arg(theShare(total), theShare(-off)));
    restAgreed->setEnabled(!fixed);
    // Without the blocker, setChecked would run the box's handler, which overwrites agreedShares
    // and calls edited() again from inside itself.
    const QSignalBlocker quiet(restAgreed);
    // Agreed at 9500, then changed to 9000, the box loses its tick and the shares wait; back at
    // 9500 the tick returns, because agreedShares was left alone.
    restAgreed->setChecked(agreedShares == total);
    if (agreedShares != total) {
        problem = QStringLiteral("Le quote fanno %1: spuntare «D'accordo» perché %2 resti "
                                 "all'organizzazione, o cambiarle")
                      .arg(theShare(total), theShare(-off));
        return false;
    }
    return true;
}

// The one place where typed money becomes the game's. `problem` is cleared first, then set again
// by typedMoney() or showShares(), so pending() gives the state of this last pass.
void MoneyPanel::edited() {
    problem.clear();
    const std::optional<game::GameMoney> money = typedMoney();
    if (money) {
        showFigures(*money);
    }
    // The shares are judged only when all the fields could be read; otherwise `problem` already
    // holds the bad field's message.
    const bool good = money && showShares(*money);
    if (fixed) {
        // Nothing typed is waiting once the money is fixed, so pending() must be empty whatever
        // the checks above found. The return also keeps moneyChosen from being emitted.
        problem.clear();
        problemLabel->setText(QStringLiteral("I soldi sono fissati dal primo premio: si cambiano "
                                             "all'inizio della prossima partita."));
        problemLabel->setStyleSheet(QString());
        return;
    }
    problemLabel->setStyleSheet(QStringLiteral("color: #b00020;"));
    problemLabel->setText(problem);
    if (good && *money != shownMoney) {
        // Set before the signal: if a receiver calls show() with this money, the fields are not
        // refilled under the cursor, and the edited() that follows finds no difference and does
        // not emit again.
        shownMoney = *money;
        emit moneyChosen(*money);
    }
}
