#include "verifica/record_pdf.h"

#include "italian/articles.h"
#include "verifica/panel_texts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextLayout>

#include <algorithm>
#include <stdexcept>

// Closes both the plain lines and the PDF, so the two carry the same places to sign.
const QString signaturesLine = QStringLiteral(
    "Firma di chi estrae: ______________________    Firma del testimone: ______________________");

namespace {

// A time of zero or less means that none is known and gives an empty text. recordLines then writes
// "ora non nota" and bodyOf a dash. Other times are shown in the computer's local time.
QString clockText(std::int64_t time) {
    return time > 0 ? QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss"))
                    : QString();
}

// "alle 20:01:03", or "ora non nota" for a time the earliest program did not keep.
QString timeText(std::int64_t time) {
    return time > 0 ? QStringLiteral("alle ") + clockText(time) : QStringLiteral("ora non nota");
}

// The day of the game: that of its first number; of its closing when none was drawn; today
// while it is in progress with nothing drawn.
QDate dayOf(const game::GameRecord& game) {
    const auto& events = game.events();
    const std::int64_t first = !events.empty()  ? events.front().time
                               : game.closing() ? game.closing()->time
                                                : 0;
    return first > 0 ? QDateTime::fromSecsSinceEpoch(first).date() : QDate::currentDate();
}

// "Partita chiusa alle 22:40:12", "Partita chiusa" when its time is not known, or in progress.
QString closingText(const game::Evening& evening, std::size_t index) {
    if (!evening.isClosed(index)) {
        return QStringLiteral("Partita in corso, non ancora chiusa");
    }
    const std::optional<game::Closing>& closing = evening.all().at(index).closing();
    return closing && closing->time > 0
               ? QStringLiteral("Partita chiusa ") + timeText(closing->time)
               : QStringLiteral("Partita chiusa");
}

// Whether the game counts money, or gives goods: a price, or a prize in goods.
bool hasWorths(const game::GameRecord& game) {
    const auto& worths = game.money().worths;
    return game.money().price || std::any_of(worths.begin(), worths.end(), [](const auto& worth) {
               return worth.second.kind == game::PrizeWorth::Kind::goods;
           });
}

// "cesto natalizio (valore dichiarato 40,00 €)".
QString goodsText(const game::PrizeWorth& worth) {
    QString text = QString::fromStdString(worth.goods);
    if (worth.amount > 0) {
        text += QStringLiteral(" (valore dichiarato %1)").arg(panel::euro(worth.amount));
    }
    return text;
}

// "15,00 € + 0,01 € dall'ambo": a prize's worth and the cents an earlier prize carried on to it.
QString withReceived(const game::Payout& payout) {
    QString text = panel::euro(payout.worth);
    if (payout.received > 0) {
        text += QStringLiteral(" + %1 %2")
                    .arg(panel::euro(payout.received), panel::fromPrize(*payout.receivedFrom));
    }
    return text;
}

// The price, the takings, the part kept and the pool; then what each prize of the plan is worth,
// its own part, which add up to the pool, and any cents it received.
QStringList moneyFacts(const game::GameRecord& game, const game::GameAccount& account) {
    const game::GameMoney& money = game.money();
    QStringList facts;
    if (money.price) {
        facts << QStringLiteral("Prezzo di una cartella: ") + panel::euro(*money.price);
        facts << QStringLiteral("Incasso: %1 (%2 cartelle)")
                     .arg(panel::euro(account.pool.takings))
                     .arg(game.sold().count());
        facts << QStringLiteral("Trattenuto dall'organizzazione: %1, %2")
                     .arg(panel::share(money.kept), panel::euro(account.pool.kept));
        facts << QStringLiteral("Montepremi: ") + panel::euro(account.pool.pool);
    }
    QStringList worths;
    for (const game::Payout& payout : account.payouts.prizes) {
        const QString name = QString::fromStdString(game::plannedPrizeName(payout.prize)) + ' ';
        if (payout.kind == game::Payout::Kind::goods) {
            worths << name + goodsText(money.worths.at(payout.prize));
        } else if (payout.kind == game::Payout::Kind::money) {
            const game::PrizeWorth& worth = money.worths.at(payout.prize);
            worths
                << name +
                       (worth.kind == game::PrizeWorth::Kind::share
                            ? QStringLiteral("%1 del montepremi, ").arg(panel::share(worth.share))
                            : QString()) +
                       withReceived(payout);
        }
    }
    if (!worths.isEmpty()) {
        facts << QStringLiteral("Valore dei premi: ") + worths.join(QStringLiteral("; "));
    }
    const game::BasisPoints off = game::sharesOffBy(money, game.plan());
    if (money.price && game::hasShares(money, game.plan()) && off < 0) {
        const game::Cents rest =
            account.pool.pool - game::partOf(account.pool.pool, game::wholePool + off);
        facts << QStringLiteral("Le quote fanno il %1 del montepremi: il %2 (%3) resta "
                                "all'organizzazione")
                     .arg(panel::share(game::wholePool + off), panel::share(-off),
                          panel::euro(rest));
    }
    return facts;
}

// What a prize given pays the card: the amount, or the goods; shared, with the remainder and
// where it goes, said once, on the line of the last card that shares it.
QString paidText(const game::GameRecord& game, const game::Payout& payout, std::int32_t card) {
    const std::size_t cards = payout.cards.size();
    if (payout.kind == game::Payout::Kind::goods) {
        return QStringLiteral(" — premio: ") +
               QString::fromStdString(game.money().worths.at(payout.prize).goods) +
               (cards > 1 ? QStringLiteral(", in comune fra %1 cartelle").arg(cards) : QString());
    }
    if (payout.kind != game::Payout::Kind::money) {
        return {};
    }
    QString text = QStringLiteral(" — vince ") + panel::euro(payout.each);
    QStringList how;
    if (payout.received > 0) {
        how << withReceived(payout);
    }
    if (cards > 1) {
        how << QStringLiteral("%1 diviso fra %2 cartelle")
                   .arg(panel::euro(payout.amount))
                   .arg(cards);
    }
    if (!how.isEmpty()) {
        text += QStringLiteral(" (") + how.join(QStringLiteral(", ")) + ')';
    }
    if (payout.carried > 0 && card == payout.cards.back()) {
        text += QStringLiteral("; resto di %1 %2")
                    .arg(panel::euro(payout.carried), payout.carriedTo
                                                          ? panel::toPrize(*payout.carriedTo)
                                                          : QStringLiteral("all'organizzazione"));
    }
    return text;
}

// A game's money as the summary counts it: the takings, what the cards were paid (goods pay no
// cents), what the prizes not won are worth (still to be won while the game is in progress, not
// given once it is closed), and the goods given.
struct Tally {
    game::Cents takings = 0;
    game::Cents paid = 0;
    game::Cents toWin = 0;
    game::Cents notGiven = 0;
    QStringList goods;
};

Tally tallyOf(const game::GameRecord& game, bool closed) {
    const game::GameAccount account = game::accountOf(game);
    Tally tally;
    tally.takings = account.pool.takings;
    for (const game::Payout& payout : account.payouts.prizes) {
        tally.paid += payout.each * static_cast<game::Cents>(payout.cards.size());
        if (payout.kind == game::Payout::Kind::money && payout.cards.empty()) {
            (closed ? tally.notGiven : tally.toWin) += payout.amount;
        }
        if (payout.kind == game::Payout::Kind::goods && !payout.cards.empty()) {
            tally.goods << QString::fromStdString(game.money().worths.at(payout.prize).goods);
        }
    }
    return tally;
}

// "incasso 100,00 €, pagato in premi 60,00 €, ancora da vincere 30,00 €, all'organizzazione
// 10,00 €; in merce: cesto natalizio". The prizes not won are never the organisation's. The
// parts add up to the takings by construction of the organisation's part.
QString tallyText(const Tally& tally, bool hasPrice) {
    QStringList parts;
    if (hasPrice) {
        parts << QStringLiteral("incasso ") + panel::euro(tally.takings)
              << QStringLiteral("pagato in premi ") + panel::euro(tally.paid);
        if (tally.notGiven > 0) {
            parts << QStringLiteral("premi non assegnati ") + panel::euro(tally.notGiven);
        }
        if (tally.toWin > 0) {
            parts << QStringLiteral("ancora da vincere ") + panel::euro(tally.toWin);
        }
        parts << QStringLiteral("all'organizzazione ") +
                     panel::euro(tally.takings - tally.paid - tally.notGiven - tally.toWin);
    } else {
        parts << QStringLiteral("senza prezzo delle cartelle");
    }
    QString text = parts.join(QStringLiteral(", "));
    if (!tally.goods.isEmpty()) {
        text += QStringLiteral("; in merce: ") + tally.goods.join(QStringLiteral(", "));
    }
    return text;
}

// The money and goods of each game up to `last`, and their totals: the games after it are not
// in its record, which stays as it was when it closed.
QStringList summaryOf(const game::Evening& evening, std::size_t last) {
    const auto& games = evening.all();
    const auto end = games.begin() + static_cast<std::ptrdiff_t>(last) + 1;
    if (std::none_of(games.begin(), end, hasWorths)) {
        return {};
    }
    QStringList lines;
    Tally total;
    bool anyPrice = false;
    for (std::size_t index = 0; index <= last; ++index) {
        const bool closed = evening.isClosed(index);
        const Tally tally = tallyOf(games[index], closed);
        const bool priced = games[index].money().price.has_value();
        lines << QStringLiteral("Partita %1: ").arg(index + 1) + tallyText(tally, priced) +
                     (closed ? QString() : QStringLiteral(" (partita in corso)"));
        total.takings += tally.takings;
        total.paid += tally.paid;
        total.toWin += tally.toWin;
        total.notGiven += tally.notGiven;
        total.goods << tally.goods;
        anyPrice = anyPrice || priced;
    }
    lines << QStringLiteral("Totale della serata fino alla partita %1: ").arg(last + 1) +
                 tallyText(total, anyPrice);
    return lines;
}

QString prizeLine(const game::GameRecord& game, const game::Award& award) {
    QString line = QStringLiteral("%1: cartella %2, %3")
                       .arg(QString::fromStdString(game::plannedPrizeName(award.prize)))
                       .arg(award.card)
                       .arg(panel::rowsText(award.rows));
    // Each word about the prize agrees with it: «l'ambo … fatto», «la quaterna … fatta».
    const auto agreeing = [&](const char* masculine, const char* feminine) {
        return panel::agreeing(award.prize, QString::fromUtf8(masculine),
                               QString::fromUtf8(feminine));
    };
    const QString givenAfter = agreeing("assegnato dopo", "assegnata dopo");
    const QString madeWith = agreeing("fatto con", "fatta con");
    const std::optional<int> completed = game.completedAt(award);
    if (!completed) {
        line += QStringLiteral(", %1 %2").arg(givenAfter, italian::theNumber(award.atNumber));
    } else if (*completed == award.atNumber) {
        line += QStringLiteral(", %1 %2").arg(madeWith, italian::theNumber(*completed));
    } else {
        line += QStringLiteral(", %1 %2 (%3 %4)")
                    .arg(madeWith, italian::theNumber(*completed), givenAfter,
                         italian::theNumber(award.atNumber));
    }
    line += QStringLiteral(", ") + timeText(award.time);
    if (!award.name.empty()) {
        line += QStringLiteral(" — ") + QString::fromStdString(award.name);
    }
    if (award.withdrawn) {
        line += QStringLiteral(" — %1 %2: %3 per errore")
                    .arg(agreeing("RITIRATO", "RITIRATA"), timeText(*award.withdrawn),
                         agreeing("dato", "data"));
    } else if (const std::optional<int> undone = game.undoneBy(award)) {
        line += QStringLiteral(" — NON PIÙ %1: dopo l'assegnazione è stato tolto %2")
                    .arg(agreeing("VALIDO", "VALIDA"), italian::theNumber(*undone));
    }
    return line;
}

} // namespace

GameRecordText recordOf(const game::Evening& evening, std::size_t index) {
    const game::GameRecord& game = evening.all().at(index);
    const QString day = dayOf(game).toString(QStringLiteral("dd/MM/yyyy"));
    const QString place = QString::fromStdString(evening.placeOf(index));
    GameRecordText record;
    record.heading =
        QStringLiteral("Verbale della tombola — partita %1 — %2").arg(index + 1).arg(day);
    if (!place.isEmpty()) {
        record.heading += QStringLiteral(" — ") + place;
    }
    record.facts << QStringLiteral("Data: ") + day;
    if (!place.isEmpty()) {
        record.facts << QStringLiteral("Luogo: ") + place;
    }
    record.facts << closingText(evening, index);
    const game::CardsSold& sold = game.sold();
    // One range as a sentence, several in full: the witness signs every one of them.
    record.facts << (sold.isSet()
                         ? QStringLiteral("Cartelle vendute: %1 (%2 cartelle)")
                               .arg(QString::fromStdString(
                                   sold.ranges().size() == 1 ? sold.described() : sold.text()))
                               .arg(sold.count())
                         : QStringLiteral("Cartelle vendute: non indicate"));
    QStringList plan;
    for (game::PlannedPrize prize : game.plan()) {
        plan << QString::fromStdString(game::plannedPrizeName(prize));
    }
    record.facts << QStringLiteral("Premi in programma: ") + plan.join(QStringLiteral(", "));
    const game::GameAccount account = game::accountOf(game);
    if (hasWorths(game)) {
        record.facts << moneyFacts(game, account);
    }
    // Each number drawn is numbered by the board's count after it, as the hall counts it: a
    // number taken back lowers the count, and the next one drawn takes its place.
    int drawn = 0;
    for (const game::DrawEvent& event : game.events()) {
        drawn += event.correction ? -1 : 1;
        record.draw.push_back({event.correction
                                   ? QStringLiteral("tolto ") + italian::theNumber(event.number)
                                   : QStringLiteral("%1. %2").arg(drawn).arg(event.number),
                               clockText(event.time), event.correction});
    }
    record.drawn = static_cast<std::size_t>(game.board().count());
    for (const game::Award& award : game.awards()) {
        QString line = prizeLine(game, award);
        for (const game::Payout& payout : account.payouts.prizes) {
            const bool paid = !award.withdrawn && payout.prize == award.prize &&
                              std::find(payout.cards.begin(), payout.cards.end(), award.card) !=
                                  payout.cards.end();
            if (paid) {
                line += paidText(game, payout, award.card);
            }
        }
        record.prizes << line;
    }
    record.summary = summaryOf(evening, index);
    return record;
}

QStringList recordLines(const GameRecordText& record) {
    QStringList lines{record.heading};
    lines << record.facts << QString()
          << QStringLiteral("Numeri estratti, nell'ordine (%1):")
                 .arg(panel::drawnCount(record.drawn));
    for (const GameRecordText::Step& step : record.draw) {
        lines << (step.correction ? QStringLiteral("    correzione: ") : QString()) + step.text +
                     (step.time.isEmpty() ? QStringLiteral(" ora non nota")
                                          : QStringLiteral(" alle ") + step.time);
    }
    lines << QString() << QStringLiteral("Premi assegnati:");
    lines << (record.prizes.isEmpty() ? QStringList{QStringLiteral("nessuno")} : record.prizes);
    if (!record.summary.isEmpty()) {
        lines << QString() << QStringLiteral("Riepilogo della serata:") << record.summary;
    }
    lines << QString() << QString() << signaturesLine;
    return lines;
}

// `game` is the index from zero, while the name counts from one: index 2 gives "partita-3". The
// date uses hyphens, since the slashes of the heading's date can't stand in a file name, and
// starting with the year makes the files sort by day.
QString recordFileName(const game::Evening& evening, std::size_t game) {
    return QStringLiteral("verbale-%1-partita-%2.pdf")
        .arg(dayOf(evening.all().at(game)).toString(QStringLiteral("yyyy-MM-dd")))
        .arg(game + 1);
}

QString recordFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

namespace {

// One line of a page's body: a line of text, or a row of the draw's table.
struct BodyLine {
    QStringList cells; // one for a line of text
    bool bold = false;
    std::vector<bool> italic; // of each cell: a correction stands out from the numbers drawn
};

// The lines that `text` takes within `width`, broken between words where it can and anywhere
// where a word is longer than the line.
QStringList wrapped(const QString& text, const QFont& font, QPaintDevice* device, qreal width) {
    // The text is measured for the device it will be painted on. Font, device and width must match
    // those of the painting, or the lines won't fit the page.
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's start and length are read, since it decides
        // how much text the line takes.
        line.setLineWidth(width);
        QString piece = text.mid(line.textStart(), line.textLength());
        // A line's range includes the spaces at which it was broken; they are dropped from the
        // piece.
        while (piece.endsWith(' ')) {
            piece.chop(1);
        }
        lines << piece;
    }
    layout.endLayout();
    // At least one line always comes back, even for an empty text; bodyOf depends on this for its
    // blank lines.
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

// The draw in rows of this many steps.
constexpr int tableColumns = 4;

std::vector<BodyLine> bodyOf(const GameRecordText& record, const QFont& font, QPaintDevice* device,
                             qreal width) {
    std::vector<BodyLine> body;
    const auto paragraph = [&](const QString& text, bool bold = false) {
        QFont face = font;
        face.setBold(bold);
        for (const QString& line : wrapped(text, face, device, width)) {
            body.push_back({{line}, bold, {}});
        }
    };
    for (const QString& fact : record.facts) {
        paragraph(fact);
    }
    paragraph({});
    paragraph(QStringLiteral("Numeri estratti, nell'ordine, con le correzioni in corsivo (%1):")
                  .arg(panel::drawnCount(record.drawn)),
              true);
    for (std::size_t first = 0; first < record.draw.size(); first += tableColumns) {
        BodyLine row;
        for (std::size_t index = first; index < first + tableColumns && index < record.draw.size();
             ++index) {
            const GameRecordText::Step& step = record.draw[index];
            row.cells << step.text + QStringLiteral("  ") +
                             (step.time.isEmpty() ? QStringLiteral("—") : step.time);
            row.italic.push_back(step.correction);
        }
        body.push_back(row);
    }
    paragraph({});
    paragraph(QStringLiteral("Premi assegnati:"), true);
    if (record.prizes.isEmpty()) {
        paragraph(QStringLiteral("nessuno"));
    }
    for (const QString& prize : record.prizes) {
        paragraph(prize);
    }
    if (!record.summary.isEmpty()) {
        paragraph({});
        paragraph(QStringLiteral("Riepilogo della serata:"), true);
        for (const QString& line : record.summary) {
            paragraph(line);
        }
    }
    paragraph({});
    paragraph({});
    paragraph(signaturesLine);
    return body;
}

} // namespace

void exportRecordPdf(const GameRecordText& record, const QString& path) {
    const auto fail = [&](const QString& reason) {
        throw std::runtime_error(QStringLiteral("Impossibile scrivere il verbale in %1: %2")
                                     .arg(QDir::toNativeSeparators(path), reason)
                                     .toStdString());
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(file.errorString());
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Verbale della tombola"));
        writer.setCreator(QStringLiteral("Verifica cartelle"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) {
            fail(QStringLiteral("il PDF non si può iniziare"));
        }
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10.5);
        // Letter by letter, without ligatures, so that the PDF's text reads back as written:
        // «fino», never «ﬁno».
        font.setStyleStrategy(QFont::PreferNoShaping);
        QFont headingFont = font;
        headingFont.setBold(true);
        const QRect page = painter.viewport();
        const qreal line = QFontMetricsF(font, &writer).lineSpacing();
        const std::vector<BodyLine> body = bodyOf(record, font, &writer, page.width());
        const QStringList heading = wrapped(record.heading, headingFont, &writer, page.width());
        // The heading and a blank line above the body, the page's number below it.
        const qreal top = (heading.size() + 1) * line;
        const int perPage = std::max(1, static_cast<int>((page.height() - top - 2 * line) / line));
        const int pages = static_cast<int>((body.size() + perPage - 1) / perPage);
        for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
            if (pageIndex > 0) {
                writer.newPage();
            }
            painter.setFont(headingFont);
            qreal y = line;
            for (const QString& headingLine : heading) {
                painter.drawText(QPointF(0, y), headingLine);
                y += line;
            }
            painter.drawLine(QPointF(0, y - 0.6 * line), QPointF(page.width(), y - 0.6 * line));
            y = top + line;
            const std::size_t from = static_cast<std::size_t>(pageIndex) * perPage;
            for (std::size_t index = from; index < body.size() && index < from + perPage; ++index) {
                const BodyLine& bodyLine = body[index];
                QFont face = font;
                face.setBold(bodyLine.bold);
                painter.setFont(face);
                const qreal cellWidth =
                    bodyLine.cells.size() > 1 ? qreal(page.width()) / tableColumns : page.width();
                for (qsizetype cell = 0; cell < bodyLine.cells.size(); ++cell) {
                    face.setItalic(bodyLine.italic.size() > std::size_t(cell) &&
                                   bodyLine.italic[std::size_t(cell)]);
                    painter.setFont(face);
                    painter.drawText(QPointF(cell * cellWidth, y), bodyLine.cells[cell]);
                }
                y += line;
            }
            painter.setFont(font);
            painter.drawText(QRectF(0, page.height() - line, page.width(), line),
                             Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("pagina %1 di %2").arg(pageIndex + 1).arg(pages));
        }
        if (!painter.end()) {
            fail(QStringLiteral("il PDF non si può completare"));
        }
    }
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    if (!file.commit()) {
        fail(file.errorString());
    }
}
