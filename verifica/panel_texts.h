#pragma once

#include "game/game_record.h"
#include "italian/articles.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

// What the parts of the operator's window share: how a drawn number stands out, and a few texts.
namespace panel {

inline const QString markedStyle =
    QStringLiteral("background: #c62828; color: white; font-weight: bold;");

// "25,00 €", "1.234,50 €".
inline QString euro(game::Cents amount) {
    return QString::fromStdString(game::euroText(amount));
}

// "25 %", "12,5 %".
inline QString share(game::BasisPoints points) {
    return QString::fromStdString(game::shareText(points));
}

// "1 numero estratto", "2 numeri estratti": a count with its noun in the right number.
inline QString counted(std::size_t count, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

inline QString drawnCount(std::size_t count) {
    return counted(count, QStringLiteral("numero estratto"), QStringLiteral("numeri estratti"));
}

// "riga 2", "righe 1, 3".
inline QString rowsText(const std::vector<int>& rows) {
    QStringList numbers;
    for (int row : rows) {
        numbers << QString::number(row);
    }
    return (rows.size() == 1 ? QStringLiteral("riga ") : QStringLiteral("righe ")) +
           numbers.join(QStringLiteral(", "));
}

// Whether the prize's name is feminine: la quaterna, la cinquina, la tombola; l'ambo, il terno
// and il tombolino are masculine.
inline bool isFeminine(game::PlannedPrize prize) {
    switch (prize) {
    case game::PlannedPrize::ambo:
    case game::PlannedPrize::terno:
    case game::PlannedPrize::tombolino:
        return false;
    case game::PlannedPrize::quaterna:
    case game::PlannedPrize::cinquina:
    case game::PlannedPrize::tombola:
        break;
    }
    return true;
}

// A word that agrees with the prize: `masculine` ("fatto") or `feminine` ("fatta").
inline QString agreeing(game::PlannedPrize prize, const QString& masculine,
                        const QString& feminine) {
    return isFeminine(prize) ? feminine : masculine;
}

// "Ambo", "Quaterna": the prize's name at the start of a sentence.
inline QString prizeAtTheStart(game::PlannedPrize prize) {
    QString name = QString::fromStdString(game::plannedPrizeName(prize));
    name[0] = name[0].toUpper();
    return name;
}

// "l'ambo", "il terno", "la quaterna", "la cinquina", "la tombola", "il tombolino".
inline QString prizeWithArticle(game::PlannedPrize prize) {
    const QString name = QString::fromStdString(game::plannedPrizeName(prize));
    if (prize == game::PlannedPrize::ambo) {
        return QStringLiteral("l'") + name;
    }
    return agreeing(prize, QStringLiteral("il "), QStringLiteral("la ")) + name;
}

// The prize with its article joined to a preposition: "dall'ambo", "dal terno", "dalla
// quaterna" for "da"; "all'ambo", "al terno", "alla quaterna" for "a".
inline QString prizeAfter(const QString& preposition, game::PlannedPrize prize) {
    const QString named = prizeWithArticle(prize);
    if (named.startsWith(QStringLiteral("il "))) {
        return preposition + QStringLiteral("l ") + named.mid(3);
    }
    return preposition + QStringLiteral("l") + named; // l'ambo, la quaterna
}

inline QString fromPrize(game::PlannedPrize prize) {
    return prizeAfter(QStringLiteral("da"), prize);
}

inline QString toPrize(game::PlannedPrize prize) {
    return prizeAfter(QStringLiteral("a"), prize);
}

// What the next prize is worth, as the hall says it: "25,00 €", "cesto natalizio"; nothing for
// a game without money, or for a share of the pool while no card is priced.
inline QString nextPrizeWorth(const game::GameRecord& game) {
    const std::optional<game::PlannedPrize> next = game.nextPrize();
    if (!next) {
        return {};
    }
    // A record's price and cards sold are bounded, so its account can always be counted.
    for (const game::Payout& payout : game::accountOf(game).payouts.prizes) {
        if (payout.prize != *next) {
            continue;
        }
        if (payout.kind == game::Payout::Kind::goods) {
            return QString::fromStdString(game.money().worths.at(*next).goods);
        }
        if (payout.kind == game::Payout::Kind::money) {
            return euro(payout.amount);
        }
    }
    return {};
}

// What the game is at, for the hall: "Si gioca per l'ambo", "Si gioca per la cinquina:
// 25,00 €".
inline QString playingFor(const game::GameRecord& game) {
    const std::optional<game::PlannedPrize> next = game.nextPrize();
    if (!next) {
        return QStringLiteral("Premi tutti assegnati");
    }
    const QString worth = nextPrizeWorth(game);
    return QStringLiteral("Si gioca per ") + prizeWithArticle(*next) +
           (worth.isEmpty() ? QString() : QStringLiteral(": ") + worth);
}

// Who won the prize given last, for the hall: "Ambo alla cartella 191", "Terno diviso fra le
// cartelle 12 e 45", "Tombola divisa fra le cartelle 3, 12 e 45", with every card that shares
// it (given it at the same number). Nothing once a number is drawn or taken back after it, or
// once it is withdrawn.
inline QString justWon(const game::GameRecord& game) {
    const std::vector<game::Award>& awards = game.awards();
    if (awards.empty() || awards.back().withdrawn ||
        awards.back().drawSteps != game.events().size()) {
        return {};
    }
    const game::Award& last = awards.back();
    QStringList cards;
    for (const game::Award* award : game.standing()) {
        if (award->prize == last.prize && award->atNumber == last.atNumber) {
            cards << QString::number(award->card);
        }
    }
    const QString prize = prizeAtTheStart(last.prize);
    if (cards.size() == 1) {
        return QStringLiteral("%1 alla cartella %2").arg(prize, cards.front());
    }
    const QString shared =
        isFeminine(last.prize) ? QStringLiteral("divisa") : QStringLiteral("diviso");
    const QString lastCard = cards.takeLast();
    return QStringLiteral("%1 %2 fra le cartelle %3 e %4")
        .arg(prize, shared, cards.join(QStringLiteral(", ")), lastCard);
}

// A label that wraps its text on two lines it keeps for it, so that a longer text never makes
// the window taller, nor asks the scrolled window to lay out by height for width.
inline void wrapOnTwoLines(QLabel* label) {
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label->setFixedHeight(2 * label->fontMetrics().lineSpacing());
}

// A field whose value is refused stands out in red, and says why to a screen reader; an empty
// `problem` makes it plain again.
inline void markField(QWidget* field, const QString& problem) {
    field->setProperty("problem", !problem.isEmpty());
    field->setStyleSheet(problem.isEmpty()
                             ? QString()
                             : QStringLiteral("border: 2px solid #b00020; color: #b00020;"));
    field->setAccessibleDescription(problem);
}

// Wide enough for any card number, the widest with its sign.
inline void fitCardNumbers(QLineEdit* field) {
    const int text = field->fontMetrics().horizontalAdvance(QStringLiteral("-2147483648"));
    field->setMinimumWidth(text + 4 * field->fontMetrics().averageCharWidth());
}

} // namespace panel
