/*
 * Turns a BoardState into what the server sends: the whole HTML page, or the JSON that brings an
 * open page up to date. Both are put together from the same small text and HTML helpers, so a page
 * just loaded and one updated later read alike. Cards are written as JSON from their number alone,
 * and the style sheet and script are read from the program's resources. No state is kept between
 * calls.
 */
#include "web/pages.h"

#include "game/prizes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace web {

namespace {

// For text that ends up inside HTML: "pane & vino" becomes "pane &amp; vino". It leaves "%" as it
// is, which matters where the page is filled in.
QString escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// Decides the article in forPrize and is sent to the page as "femminile"; a prize not named here
// counts as masculine.
bool isFeminine(game::PlannedPrize prize) {
    return prize == game::PlannedPrize::quaterna || prize == game::PlannedPrize::cinquina ||
           prize == game::PlannedPrize::tombola;
}

// "per l'ambo", "per il terno", "per la cinquina".
QString forPrize(game::PlannedPrize prize) {
    const QString name = QString::fromStdString(game::plannedPrizeName(prize));
    // Ambo goes first because its article is elided and joined to the name without a space.
    if (prize == game::PlannedPrize::ambo) {
        return QStringLiteral("per l'") + name;
    }
    return (isFeminine(prize) ? QStringLiteral("per la ") : QStringLiteral("per il ")) + name;
}

QString capitalised(game::PlannedPrize prize) {
    QString name = QString::fromStdString(game::plannedPrizeName(prize));
    // Needs a name of at least one character.
    name[0] = name[0].toUpper();
    return name;
}

QString lastText(const BoardState& state) {
    return state.order.empty() ? QStringLiteral("–") : QString::number(state.order.back());
}

// The five numbers drawn before the last, the latest first.
QString beforeText(const BoardState& state) {
    QStringList earlier;
    // Starts one past the latest number, which lastText shows, but only if there is one: stepping
    // past the end of an empty order is undefined. With 7, 42, 88 drawn, the last is 88 and this
    // gives "Precedenti: 42  7".
    for (auto drawn = state.order.rbegin() + (state.order.empty() ? 0 : 1);
         drawn != state.order.rend() && earlier.size() < 5; ++drawn) {
        earlier << QString::number(*drawn);
    }
    return earlier.isEmpty() ? QStringLiteral("Precedenti: nessuno")
                             : QStringLiteral("Precedenti: ") + earlier.join(QStringLiteral("  "));
}

QString countText(const BoardState& state) {
    return QStringLiteral("Estratti: %1 su 90").arg(state.order.size());
}

QString gameText(const BoardState& state) {
    return QStringLiteral("Partita %1").arg(state.game);
}

QString playingText(const BoardState& state) {
    if (!state.playing) {
        return QStringLiteral("Premi tutti assegnati");
    }
    // The result is HTML, not plain text: the worth may be goods in free words, so it is escaped
    // here and must not be escaped again by the callers. A prize without a worth ends after its
    // name, with no colon.
    return QStringLiteral("Si gioca ") + forPrize(*state.playing) +
           (state.playingWorth.empty() ? QString()
                                       : QStringLiteral(": ") + escaped(state.playingWorth));
}

// "cartella 191", "cartelle 12 e 45", "cartelle 3, 12 e 45".
QString cardsText(const std::vector<std::int32_t>& cards) {
    QStringList numbers;
    for (std::int32_t card : cards) {
        numbers << QString::number(card);
    }
    if (numbers.size() == 1) {
        return QStringLiteral("cartella ") + numbers.front();
    }
    // Takes the last number off so that the commas join only those before it: 3, 12, 45 leaves "3,
    // 12" and then " e 45". The list must not be empty; givenIn puts at least one card under each
    // prize.
    const QString last = numbers.takeLast();
    return QStringLiteral("cartelle ") + numbers.join(QStringLiteral(", ")) +
           QStringLiteral(" e ") + last;
}

QString givenHtml(const BoardState& state) {
    if (state.given.empty()) {
        return QStringLiteral("<li>Nessuno, per ora</li>");
    }
    QString items;
    for (const GivenPrize& given : state.given) {
        items +=
            QStringLiteral("<li>%1: %2</li>").arg(capitalised(given.prize), cardsText(given.cards));
    }
    return items;
}

// The tabellone in six blocks of three rows of five, 1–5 and 6–10 on the first row of the first
// two, as the hall's board is laid out.
QString boardHtml(const BoardState& state) {
    // Indexed by the number itself, so 90 numbers need 91 places and place 0 stays unused. Filling
    // it through at() makes a number outside the array throw instead of writing past it.
    std::array<bool, 91> drawn{};
    for (int number : state.order) {
        drawn.at(static_cast<std::size_t>(number)) = true;
    }
    // With nothing drawn, 0 matches no cell, as the cells start from 1.
    const int last = state.order.empty() ? 0 : state.order.back();
    QString html;
    for (int block = 0; block < 6; ++block) {
        html += QStringLiteral("<table class=\"blocco\"><tbody>");
        for (int row = 0; row < 3; ++row) {
            html += QStringLiteral("<tr>");
            for (int column = 0; column < 5; ++column) {
                // Each pair of blocks covers thirty numbers, each row ten of them, the left block
                // the first five and the right one the rest. Block 3, row 1, column 2 gives (1 * 3
                // + 1) * 10 + 5 + 2 + 1 = 48.
                const int number = ((block / 2) * 3 + row) * 10 + (block % 2) * 5 + column + 1;
                const auto index = static_cast<std::size_t>(number);
                // The drawn test comes first, then the latest number is told from the earlier
                // ones. The words in the spans say the same as the classes, for whoever does not
                // see the colours.
                html += !drawn[index] ? QStringLiteral("<td>%1</td>").arg(number)
                        : number == last
                            ? QStringLiteral("<td class=\"e u\">%1<span "
                                             "class=\"nascosto\"> ultimo</span></td>")
                                  .arg(number)
                            : QStringLiteral("<td class=\"e\">%1<span "
                                             "class=\"nascosto\"> estratto</span></td>")
                                  .arg(number);
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</tbody></table>");
    }
    return html;
}

QJsonValue prizeJson(const BoardState& state) {
    if (!state.playing) {
        return QJsonValue::Null;
    }
    // "numeri" is the enumerator's own numeric value, so renumbering game::Prize changes what the
    // page receives.
    const game::Prize needs = game::cardPrize(*state.playing);
    return QJsonObject{
        {QStringLiteral("nome"), QString::fromStdString(game::plannedPrizeName(*state.playing))},
        {QStringLiteral("per"), forPrize(*state.playing)},
        {QStringLiteral("femminile"), isFeminine(*state.playing)},
        {QStringLiteral("numeri"), static_cast<int>(needs)},
    };
}

// Reads the file anew at each call. One that cannot be opened throws, so that it is not served as
// an empty answer.
QByteArray resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("La pagina del tabellone manca del file " + path.toStdString());
    }
    return file.readAll();
}

} // namespace

QByteArray pageHtml(const BoardState& state) {
    // The ids "partita", "ultimo", "precedenti", "conteggio", "premio", "assegnati" and "blocchi"
    // are also the keys under "testi" and "parti" in stateJson: rename them together. Without
    // JavaScript the page reloads itself every %1 seconds, and the form to add cards stays hidden.
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"it\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Tabellone della tombola</title>"
        "<noscript><meta http-equiv=\"refresh\" content=\"%1\"></noscript>"
        "<link rel=\"stylesheet\" href=\"/tabellone.css\">"
        "<script src=\"/tabellone.js\" defer></script></head>\n<body>"
        "<header><h1>Tombola · <span id=\"partita\">%2</span></h1></header>\n<main>"
        "<section id=\"estrazione\" aria-label=\"Ultimo numero\">"
        "<p class=\"etichetta\">Ultimo numero</p>"
        "<p id=\"ultimo\" role=\"status\" aria-live=\"polite\" aria-atomic=\"true\">%3</p>"
        "<p id=\"precedenti\">%4</p><p id=\"conteggio\">%5</p></section>\n"
        "<section id=\"gioco\" aria-labelledby=\"titoloPremi\"><p id=\"premio\">%6</p>"
        "<h2 id=\"titoloPremi\">Premi assegnati</h2><ul id=\"assegnati\">%7</ul></section>\n"
        "<section id=\"tabellone\" aria-labelledby=\"titoloTabellone\">"
        "<h2 id=\"titoloTabellone\">Tabellone</h2><div id=\"blocchi\">%8</div></section>\n"
        "<section id=\"mie\" aria-labelledby=\"titoloMie\"><h2 id=\"titoloMie\">Le mie "
        "cartelle</h2>"
        "<noscript><p>Per vedere le proprie cartelle serve JavaScript nel browser.</p>"
        "</noscript>"
        "<form id=\"aggiungi\" hidden><label for=\"numeroCartella\">Numero della cartella</label>"
        "<input id=\"numeroCartella\" name=\"numero\" inputmode=\"numeric\" autocomplete=\"off\" "
        "maxlength=\"11\"><button type=\"submit\">Aggiungi</button></form>"
        "<p id=\"avvisoCartelle\" role=\"status\"></p><div id=\"cartelle\"></div>"
        "<p class=\"nota\">La vincita la verifica sempre il banco.</p></section>\n"
        "</main></body></html>\n");
    // All eight values go into a single arg() call, in the order of their places. It fills them in
    // one pass, so a "%1" within the goods' text stays as written; chained calls would take it for
    // a place to fill. This form accepts only strings, hence QString::number.
    return page
        .arg(QString::number(reloadSeconds), gameText(state), lastText(state), beforeText(state),
             countText(state), playingText(state), givenHtml(state), boardHtml(state))
        .toUtf8();
}

QByteArray stateJson(const BoardState& state) {
    QJsonArray order;
    for (int number : state.order) {
        order.append(number);
    }
    // One [first, last] pair for each range; an empty array means that any card is in play.
    QJsonArray sold;
    for (const game::CardRange& range : state.sold) {
        sold.append(QJsonArray{range.first, range.last});
    }
    // These are plain texts, while those under "parti" are HTML, already escaped where needed: a
    // value moved from one group to the other would be shown wrongly.
    const QJsonObject texts{
        {QStringLiteral("partita"), gameText(state)},
        {QStringLiteral("ultimo"), lastText(state)},
        {QStringLiteral("precedenti"), beforeText(state)},
        {QStringLiteral("conteggio"), countText(state)},
    };
    const QJsonObject parts{
        {QStringLiteral("premio"), playingText(state)},
        {QStringLiteral("assegnati"), givenHtml(state)},
        {QStringLiteral("blocchi"), boardHtml(state)},
    };
    const QJsonObject json{
        {QStringLiteral("partita"), static_cast<qint64>(state.game)},
        {QStringLiteral("estratti"), order},
        {QStringLiteral("premio"), prizeJson(state)},
        {QStringLiteral("vendute"), sold},
        {QStringLiteral("testi"), texts},
        {QStringLiteral("parti"), parts},
    };
    // Compact keeps the JSON on one line, with any line break in a text escaped. The server sends
    // it after a single "data: ", and in an event stream a line break would end that field.
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

QByteArray cardJson(std::int32_t number) {
    const game::Card card = game::cardFor(number);
    QJsonArray rows;
    // The card's rows and cells keep their order and values, and the number goes back with them,
    // so the answer says which card it is for.
    for (const auto& row : card) {
        QJsonArray cells;
        for (std::int16_t cell : row) {
            cells.append(cell);
        }
        rows.append(cells);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("numero"), static_cast<qint64>(number)},
                                     {QStringLiteral("righe"), rows}})
        .toJson(QJsonDocument::Compact);
}

QByteArray styleSheet() {
    // The leading ":" names a resource compiled into the program, not a file on disk.
    return resource(QStringLiteral(":/web/tabellone.css"));
}

QByteArray script() {
    return resource(QStringLiteral(":/web/tabellone.js"));
}

} // namespace web
