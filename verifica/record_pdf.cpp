/*
 * Turns one game of an evening into finished texts, and lays those texts out as plain lines or as
 * a paged PDF. recordOf reads the evening and fills a GameRecordText; recordLines and
 * exportRecordPdf work from that alone, so the screen and the file tell the same facts. Amounts
 * come from game::accountOf and are only formatted or added up here. For the PDF, bodyOf first
 * breaks everything into lines that fit the page width, then exportRecordPdf divides them into
 * pages and paints them. The file replaces one at the same path only at the final commit.
 */
#include "verifica/record_pdf.h"

#include "italian/articles.h"
#include "verifica/panel_texts.h"

#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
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

// The day of the game: that of its first number, or today while nothing is drawn.
QDate dayOf(const game::GameRecord& game) {
    // A game that runs past midnight keeps the day of its first event. Today's date also stands in
    // when that first event has no known time.
    const auto& events = game.events();
    const std::int64_t first = events.empty() ? 0 : events.front().time;
    return first > 0 ? QDateTime::fromSecsSinceEpoch(first).date() : QDate::currentDate();
}

QString euro(game::Cents amount) {
    return QString::fromStdString(game::euroText(amount));
}

QString share(game::BasisPoints points) {
    return QString::fromStdString(game::shareText(points));
}

// Whether the game counts money: a price, or a prize worth something.
bool hasMoney(const game::GameRecord& game) {
    // A price counts by being set, whatever its amount.
    return game.money().price || !game.money().worths.empty();
}

// The price, the takings, the part kept and the pool; then what each prize of the plan is worth.
QStringList moneyFacts(const game::GameRecord& game, const game::GameAccount& account) {
    const game::GameMoney& money = game.money();
    QStringList facts;
    if (money.price) {
        const game::SoldRange sold = game.sold();
        facts << QStringLiteral("Prezzo di una cartella: ") + euro(*money.price);
        // Both ends of the range are sold, hence the +1: cards 101 to 150 are 150 - 101 + 1 = 50.
        // The upper end is widened to 64 bits before subtracting, so that a range with a very low
        // negative start can't overflow. With no range given the count is 0.
        facts << QStringLiteral("Incasso: %1 (%2 cartelle)")
                     .arg(euro(account.pool.takings))
                     .arg(sold ? std::int64_t{sold->second} - sold->first + 1 : 0);
        facts << QStringLiteral("Trattenuto dall'organizzazione: %1, %2")
                     .arg(share(money.kept), euro(account.pool.kept));
        facts << QStringLiteral("Montepremi: ") + euro(account.pool.pool);
    }
    QStringList worths;
    // Going through the payouts lists the prizes in the account's order; a prize without a worth
    // is passed over.
    for (const game::Payout& payout : account.payouts.prizes) {
        const auto found = money.worths.find(payout.prize);
        if (found == money.worths.end()) {
            continue;
        }
        const game::PrizeWorth& worth = found->second;
        QString text = QString::fromStdString(game::plannedPrizeName(payout.prize)) + ' ';
        if (worth.kind == game::PrizeWorth::Kind::goods) {
            text += QString::fromStdString(worth.goods);
            // Goods show a declared value only when one above zero was entered.
            if (worth.amount > 0) {
                text += QStringLiteral(" (valore dichiarato %1)").arg(euro(worth.amount));
            }
        } else if (worth.kind == game::PrizeWorth::Kind::share) {
            // Shares and fixed sums both print payout.amount, the figure the account arrived at,
            // and not the one stored with the worth.
            text += QStringLiteral("%1 del montepremi, %2")
                        .arg(share(worth.share), euro(payout.amount));
        } else {
            text += euro(payout.amount);
        }
        worths << text;
    }
    if (!worths.isEmpty()) {
        facts << QStringLiteral("Valore dei premi: ") + worths.join(QStringLiteral("; "));
    }
    return facts;
}

// What a prize given pays its card: the amount, or the goods; shared, with the remainder and
// where it goes.
QString paidText(const game::GameRecord& game, const game::Payout& payout, bool moneyAfter) {
    // A prize without a worth adds nothing to its line.
    const auto found = game.money().worths.find(payout.prize);
    if (found == game.money().worths.end()) {
        return {};
    }
    const std::size_t cards = payout.cards.size();
    if (found->second.kind == game::PrizeWorth::Kind::goods) {
        return QStringLiteral(" — premio: ") + QString::fromStdString(found->second.goods) +
               (cards > 1 ? QStringLiteral(", in comune fra %1 cartelle").arg(cards) : QString());
    }
    // The sum named first is what one card gets. With an amount of 10,00 €, three cards, 3,33 €
    // each and one cent carried, the line says that the card wins 3,33 €, that 10,00 € was divided
    // among 3 cards, and that 0,01 € was left over.
    QString text = QStringLiteral(" — vince ") + euro(payout.each);
    if (cards > 1) {
        text += QStringLiteral(" (%1 diviso fra %2 cartelle)").arg(euro(payout.amount)).arg(cards);
    }
    if (payout.carried > 0) {
        text += QStringLiteral("; resto di %1 %2")
                    .arg(euro(payout.carried), moneyAfter ? QStringLiteral("al premio seguente")
                                                          : QStringLiteral("all'organizzazione"));
    }
    return text;
}

// What the cards were paid in prizes: each card's share of each prize given (goods pay none).
game::Cents paidOut(const game::GameAccount& account) {
    // Multiplying the single share by the cards leaves the undivided cents out: three cards at 333
    // cents count as 999 paid, even when the prize was 1000. A payout without cards adds zero.
    game::Cents paid = 0;
    for (const game::Payout& payout : account.payouts.prizes) {
        paid += payout.each * static_cast<game::Cents>(payout.cards.size());
    }
    return paid;
}

// Each game's takings, prizes paid and the rest, which stays with the organisation, and their
// totals: they add up to the takings by construction of the rest.
QStringList summaryOf(const game::Evening& evening) {
    const auto& games = evening.all();
    // One game with money is enough for all the games to be listed. With none the list stays
    // empty, and both layouts then leave out the whole section.
    if (std::none_of(games.begin(), games.end(), hasMoney)) {
        return {};
    }
    QStringList lines;
    game::Cents takings = 0;
    game::Cents paid = 0;
    // The rest is always takings minus prizes paid, so it falls below zero when the prizes cost
    // more than was taken.
    const auto line = [](game::Cents in, game::Cents out) {
        return QStringLiteral("incasso %1, pagato in premi %2, all'organizzazione %3")
            .arg(euro(in), euro(out), euro(in - out));
    };
    for (std::size_t index = 0; index < games.size(); ++index) {
        const game::GameAccount account = game::accountOf(games[index]);
        const game::Cents gamePaid = paidOut(account);
        lines << QStringLiteral("Partita %1: ").arg(index + 1) +
                     line(account.pool.takings, gamePaid) +
                     (evening.isClosed(index) ? QString() : QStringLiteral(" (partita in corso)"));
        takings += account.pool.takings;
        paid += gamePaid;
    }
    // The totals pass through the same subtraction, so their rest equals the sum of the games'
    // rests: takings of 100 and 50 with 60 and 20 paid leave 40 and 30, and 150 - 80 is 70.
    lines << QStringLiteral("Totale della serata: ") + line(takings, paid);
    return lines;
}

QString prizeLine(const game::GameRecord& game, const game::Award& award) {
    QString line = QStringLiteral("%1: cartella %2, %3")
                       .arg(QString::fromStdString(game::plannedPrizeName(award.prize)))
                       .arg(award.card)
                       .arg(panel::rowsText(award.rows));
    // Three cases: no completing number is known, so only the number at the award is told; the
    // prize was given at the very number that completed it, told once; or it was given later, and
    // both are told. Completed with 45 but given after 62, the line names 45 first and 62 in
    // brackets.
    const std::optional<int> completed = game.completedAt(award);
    if (!completed) {
        line += QStringLiteral(", assegnato dopo ") + italian::theNumber(award.atNumber);
    } else if (*completed == award.atNumber) {
        line += QStringLiteral(", fatto con ") + italian::theNumber(*completed);
    } else {
        line += QStringLiteral(", fatto con %1 (assegnato dopo %2)")
                    .arg(italian::theNumber(*completed), italian::theNumber(award.atNumber));
    }
    line += QStringLiteral(", ") + timeText(award.time);
    if (!award.name.empty()) {
        line += QStringLiteral(" — ") + QString::fromStdString(award.name);
    }
    // A withdrawn award is marked only as withdrawn. Whether a later correction undid it is asked
    // just for awards that weren't withdrawn.
    if (award.withdrawn) {
        line += QStringLiteral(" — RITIRATO %1: dato per errore").arg(timeText(*award.withdrawn));
    } else if (const std::optional<int> undone = game.undoneBy(award)) {
        line += QStringLiteral(" — NON PIÙ VALIDO: dopo l'assegnazione è stato tolto ") +
                italian::theNumber(*undone);
    }
    return line;
}

} // namespace

// Composes all the texts of the game at `index`, counted from zero; at() throws for an index
// beyond the last game. The result holds finished strings, so later changes to the evening don't
// reach it.
GameRecordText recordOf(const game::Evening& evening, std::size_t index) {
    const game::GameRecord& game = evening.all().at(index);
    const QString day = dayOf(game).toString(QStringLiteral("dd/MM/yyyy"));
    const QString place = QString::fromStdString(evening.place());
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
    record.facts << (evening.isClosed(index)
                         ? QStringLiteral("Partita chiusa")
                         : QStringLiteral("Partita in corso, non ancora chiusa"));
    record.facts << (game.sold() ? QStringLiteral("Cartelle vendute: dalla %1 alla %2")
                                       .arg(game.sold()->first)
                                       .arg(game.sold()->second)
                                 : QStringLiteral("Cartelle vendute: non indicate"));
    QStringList plan;
    for (game::PlannedPrize prize : game.plan()) {
        plan << QString::fromStdString(game::plannedPrizeName(prize));
    }
    record.facts << QStringLiteral("Premi in programma: ") + plan.join(QStringLiteral(", "));
    const game::GameAccount account = game::accountOf(game);
    if (hasMoney(game)) {
        record.facts << moneyFacts(game, account);
    }
    // Only draws advance the count, and a correction doesn't take it back: drawing 12 and 45,
    // removing 45 and drawing 7 gives "1. 12", "2. 45", the removal without a position, then "3.
    // 7".
    int drawn = 0;
    for (const game::DrawEvent& event : game.events()) {
        record.draw.push_back({event.correction
                                   ? QStringLiteral("tolto ") + italian::theNumber(event.number)
                                   : QStringLiteral("%1. %2").arg(++drawn).arg(event.number),
                               clockText(event.time), event.correction});
    }
    const auto& payouts = account.payouts.prizes;
    // Whether a prize of money follows the one at `index`, to take the cents it carries on.
    const auto moneyAfter = [&](std::size_t index) {
        // For the last payout the range is empty and the answer is no, so its leftover cents are
        // said to go to the organisation.
        return std::any_of(payouts.begin() + static_cast<std::ptrdiff_t>(index) + 1, payouts.end(),
                           [](const game::Payout& later) { return !later.goods; });
    };
    for (const game::Award& award : game.awards()) {
        QString line = prizeLine(game, award);
        // A withdrawn award keeps its line but gets no payment text, because the loop's condition
        // stops it at once. When several cards share a prize, each one's line carries the same
        // payment text.
        for (std::size_t index = 0; index < payouts.size() && !award.withdrawn; ++index) {
            if (payouts[index].prize == award.prize) {
                line += paidText(game, payouts[index], moneyAfter(index));
            }
        }
        record.prizes << line;
    }
    // The summary covers the whole evening, not just this game, so the record of an early game
    // also lists those played after it.
    record.summary = summaryOf(evening);
    return record;
}

// Gives the record as unwrapped lines for a plain text view, with empty strings as blank lines.
QStringList recordLines(const GameRecordText& record) {
    QStringList lines{record.heading};
    lines << record.facts << QString() << QStringLiteral("Numeri estratti, nell'ordine:");
    for (const GameRecordText::Step& step : record.draw) {
        // Plain text has no italics, so a correction is marked with a word in front of it.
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

// Flattens the record into lines of equal height, which lets the pages be counted before anything
// is painted. The heading isn't among them, because exportRecordPdf repeats it on every page.
std::vector<BodyLine> bodyOf(const GameRecordText& record, const QFont& font, QPaintDevice* device,
                             qreal width) {
    std::vector<BodyLine> body;
    const auto paragraph = [&](const QString& text, bool bold = false) {
        // Bold letters can be wider, so a bold paragraph is broken with the bold face it will be
        // printed in.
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
                  .arg(panel::drawnCount(static_cast<std::size_t>(std::count_if(
                      record.draw.begin(), record.draw.end(),
                      [](const GameRecordText::Step& step) { return !step.correction; })))),
              true);
    // Ten steps make rows of 4, 4 and 2, read from left to right. Cells aren't wrapped, so the
    // text of a step has to stay short enough for its column.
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

// Throws std::runtime_error with a text meant for the operator when a step fails. Until the
// commit, QSaveFile writes to a temporary file and discards it if an exception leaves this
// function, so a file already at `path` stays as it was.
void exportRecordPdf(const GameRecordText& record, const QString& path) {
    // It always throws, so nothing after a call to it runs. Both texts are put in by a single
    // arg(), so a percent sign in the path isn't taken for a placeholder.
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
        // The writer and the painter live in a block of their own, so both are gone before the
        // file is flushed and committed. The painter is declared second and is therefore destroyed
        // before the writer it paints on.
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Verbale della tombola"));
        writer.setCreator(QStringLiteral("Verifica cartelle"));
        // The page layout is set before the painter begins, so that it already holds for the first
        // page.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) {
            fail(QStringLiteral("il PDF non si può iniziare"));
        }
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10.5);
        QFont headingFont = font;
        headingFont.setBold(true);
        // The area inside the margins, in the writer's units: the point (0, 0) is its top left
        // corner.
        const QRect page = painter.viewport();
        const qreal line = QFontMetricsF(font, &writer).lineSpacing();
        const std::vector<BodyLine> body = bodyOf(record, font, &writer, page.width());
        const QStringList heading = wrapped(record.heading, headingFont, &writer, page.width());
        // The heading and a blank line above the body, the page's number below it.
        const qreal top = (heading.size() + 1) * line;
        // Two more lines are kept free at the bottom for the page number and a gap above it. On a
        // page 60 lines high with a heading of one line, 60 - 2 - 2 leaves 56. The minimum of 1
        // avoids a division by zero just below.
        const int perPage = std::max(1, static_cast<int>((page.height() - top - 2 * line) / line));
        // Rounds up: 57 lines at 56 a page give (57 + 55) / 56 = 2 pages. The body is never empty,
        // so there is always at least one page.
        const int pages = static_cast<int>((body.size() + perPage - 1) / perPage);
        for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
            // The painter's begin has already opened the first page.
            if (pageIndex > 0) {
                writer.newPage();
            }
            painter.setFont(headingFont);
            // drawText at a point places the baseline there, so the first line starts one line
            // height down and not at 0.
            qreal y = line;
            for (const QString& headingLine : heading) {
                painter.drawText(QPointF(0, y), headingLine);
                y += line;
            }
            // At this point y is one line past the last heading baseline, so the rule falls 0.4 of
            // a line below the heading.
            painter.drawLine(QPointF(0, y - 0.6 * line), QPointF(page.width(), y - 0.6 * line));
            y = top + line;
            const std::size_t from = static_cast<std::size_t>(pageIndex) * perPage;
            for (std::size_t index = from; index < body.size() && index < from + perPage; ++index) {
                const BodyLine& bodyLine = body[index];
                QFont face = font;
                face.setBold(bodyLine.bold);
                painter.setFont(face);
                // A row of the table divides the page by the fixed number of columns, not by its
                // own cells, so a short last row stays aligned with those above it.
                const qreal cellWidth =
                    bodyLine.cells.size() > 1 ? qreal(page.width()) / tableColumns : page.width();
                for (qsizetype cell = 0; cell < bodyLine.cells.size(); ++cell) {
                    // Lines of text carry no italic flags, hence the check of the size before
                    // reading one.
                    face.setItalic(bodyLine.italic.size() > std::size_t(cell) &&
                                   bodyLine.italic[std::size_t(cell)]);
                    painter.setFont(face);
                    painter.drawText(QPointF(cell * cellWidth, y), bodyLine.cells[cell]);
                }
                y += line;
            }
            // The last cell may have left a bold or italic face set; the page number returns to
            // the plain one.
            painter.setFont(font);
            painter.drawText(QRectF(0, page.height() - line, page.width(), line),
                             Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("pagina %1 di %2").arg(pageIndex + 1).arg(pages));
        }
        // Ending the painter completes the PDF, which must happen before the file is flushed.
        if (!painter.end()) {
            fail(QStringLiteral("il PDF non si può completare"));
        }
    }
    // Flushing first brings out write errors, such as a full disk, before the commit. The reason
    // is read before cancelling, so that cancelling can't change it.
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    // Only here does the finished file take its place at `path`.
    if (!file.commit()) {
        fail(file.errorString());
    }
}
