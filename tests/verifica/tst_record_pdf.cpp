/*
 * Builds evenings of tombola, either by calling the game objects or by parsing their saved text,
 * and checks what recordOf makes of one game, chosen by its index from 0. The record is examined
 * in two renderings: the lines of recordLines, and the PDF that exportRecordPdf writes, read back
 * as text or as word boxes. Expected phrases are mostly searched in order, each from the end of
 * the one before, so a phrase out of place fails like a missing one. Every test makes its own
 * evening, and its own temporary folder when it needs one, so the tests can run in any order.
 */
#include "game/evening.h"
#include "game/money.h"
#include "italian/articles.h"
#include "tests/support/temporary_home.h"
#include "tests/verifica/record_reading.h"
#include "verifica/record_pdf.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// The record of a game as a witness signs it, read back from the PDF with poppler.
class TestRecordPdf : public QObject {
    Q_OBJECT

private slots:
    void recordHoldsEverythingAWitnessSigns();
    void timesTheEarlierProgramDidNotKeepAreSaidUnknown();
    void recordCountsTheMoney();
    // Qt Test calls a slot whose name ends in _data first, then runs the slot of the same name
    // once for each row it added, so the two names must stay in step.
    void closedGamesRecordStaysAsItWas_data();
    void closedGamesRecordStaysAsItWas();
    void moneyAddsUpOnEveryLine_data();
    void moneyAddsUpOnEveryLine();
    void prizeWordsAgreeWithThePrize_data();
    void prizeWordsAgreeWithThePrize();
    void amountsStayWithTheirSign();
    void unwritableFileIsAnError();
    void recordIsOfferedWhereDocumentsAreKept_data();
    void recordIsOfferedWhereDocumentsAreKept();
};

namespace {

// Local time, so an expected time follows the zone of the machine that runs the test. at(0) is
// what a missing time would print if it were taken for a real one: 00:00:00 in UTC.
QString at(std::int64_t time) {
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss"));
}

// A word of a page as poppler's -bbox places it, in points from the page's top left.
struct PlacedWord {
    QString text;
    // Heights grow downwards, so top is less than bottom, and a word lower on the page has the
    // larger top.
    double top;
    double bottom;
};

// Takes the words in the order poppler lists them. The text is kept as it stands in the markup,
// with any entity such as &amp; still escaped. A page without words gives an empty list.
std::vector<PlacedWord> wordsOf(const QString& page) {
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PlacedWord> words;
    // The captures follow the markup (top, bottom, text) while PlacedWord starts with the text,
    // hence the order 3, 1, 2.
    for (const QRegularExpressionMatch& match : word.globalMatch(page)) {
        words.push_back(
            {match.captured(3), match.captured(1).toDouble(), match.captured(2).toDouble()});
    }
    return words;
}

// «pagina N di M» alone on the page's last line, and every other word at least a line above it.
void pageNumberStandsApart(const QString& page) {
    const std::vector<PlacedWord> words = wordsOf(page);
    // Finds the lowest «pagina» of the page: each such word is ranked by its top and all the
    // others by -1, so the same word higher up, in the body, is not taken for the page's number.
    // Without any «pagina» all rank equal and the first word comes back, which the next check
    // refuses; with no words at all the result is end().
    const auto number = std::max_element(words.begin(), words.end(),
                                         [](const PlacedWord& one, const PlacedWord& other) {
                                             return (one.text == "pagina" ? one.top : -1) <
                                                    (other.text == "pagina" ? other.top : -1);
                                         });
    QVERIFY(number != words.end() && number->text == "pagina");
    // The height of the word's own box is the unit for the distances below, so the check does not
    // depend on the size of the font.
    const double line = number->bottom - number->top;
    QStringList onItsLine;
    for (const PlacedWord& word : words) {
        // Words of one line may differ a little in their tops: with a box 12 pt high, less than 3
        // pt apart counts as the same line.
        if (std::abs(word.top - number->top) < line / 4) {
            onItsLine << word.text;
        } else {
            // With the number's top at 780 pt and a box of 12 pt, every other word must end at 768
            // pt or higher. A word below the number fails as well, since its bottom is past that
            // limit.
            QVERIFY2(word.bottom + line <= number->top,
                     qPrintable(QStringLiteral("«%1» from %2 to %3 pt, the page's number at %4 pt")
                                    .arg(word.text)
                                    .arg(word.top)
                                    .arg(word.bottom)
                                    .arg(number->top)));
        }
    }
    // «pagina 1 di 3» makes four words with «di» as the third; a fifth word means that body text
    // shares the line.
    QVERIFY2(onItsLine.size() == 4 && onItsLine[2] == "di", qPrintable(onItsLine.join(' ')));
}

} // namespace

// A long game: the whole board drawn, corrections, a prize given after the number that
// completed it to a winner with a very long name, a prize withdrawn. Every page carries the
// heading and its number; nothing runs off the page.
void TestRecordPdf::recordHoldsEverythingAWitnessSigns() {
    // The evening is used with its first game only, which exists from the start and has index 0.
    game::Evening evening;
    evening.setPlace("Oratorio San Luca");
    game::GameRecord& record = evening.current();
    record.setSold(1, 600);
    const game::Card card = game::cardFor(1);
    std::vector<int> row;
    // A 0 in a card's row is a blank cell, so row ends up with the numbers of the first row alone,
    // from left to right.
    for (int number : card[0]) {
        if (number) {
            row.push_back(number);
        }
    }
    int other = 1; // a number card 1 does not hold
    while (std::any_of(card.begin(), card.end(), [&](const auto& line) {
        return std::find(line.begin(), line.end(), other) != line.end();
    })) {
        ++other;
    }
    // The times put the events in the order the record must tell: row[1] completes the ambo at
    // +10, another number is drawn at +20, and the prize is given at +30. That is why the expected
    // line names both the number that made the prize and the one it was given after.
    const std::int64_t start = 1734550000;
    record.mark(row[0], start);
    record.mark(row[1], start + 10);
    record.mark(other, start + 20);
    // 300 letters without a blank cannot fit on one line, so the PDF has to break inside a word;
    // the line break near the end checks that a name cannot start a line of its own in the record.
    const std::string name = std::string(300, 'M') + " Rossi e i suoi sei nipoti " +
                             std::string(150, 'x') + "\nseconda riga";
    record.give(game::PlannedPrize::ambo, 1, name, start + 30);
    std::int64_t time = start + 40;
    // Three of these numbers are already on the board. The expected «90. 90» holds only if marking
    // them again adds nothing: 3 drawn before and 87 new ones make 90.
    for (int number = 1; number <= 90; ++number) {
        record.mark(number, time++);
    }
    // Each round takes a number off a full board, leaving 89, and draws it again as the 90th, so
    // «90. 41» to «90. 80» follow one another. The 40 corrections and 40 new draws also lengthen
    // the list enough to need a second page.
    for (int number = 41; number <= 80; ++number) {
        record.takeBack(number, time++);
        record.mark(number, time++);
    }
    // With the whole board drawn, every row of card 1 holds a terno, hence «righe 1, 2, 3». The
    // withdrawal after it concerns this last prize only: the ambo must stay.
    record.give(game::PlannedPrize::terno, 1, {}, time++);
    record.withdrawLast(time++);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("verbale.pdf"));
    exportRecordPdf(recordOf(evening, 0), path);

    const QString day = QDateTime::fromSecsSinceEpoch(start).toString(QStringLiteral("dd/MM/yyyy"));
    // A form feed ends each page in poppler's text, so the split leaves an empty piece after the
    // last one; skipping it keeps pages.size() equal to the number of pages.
    const QStringList pages = poppler({path, "-"}).split('\f', Qt::SkipEmptyParts);
    QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const QString text = simplified(pages[page]);
        QVERIFY2(text.contains(QStringLiteral("Verbale della tombola — partita 1 — %1 — Oratorio "
                                              "San Luca")
                                   .arg(day)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("pagina %1 di %2").arg(page + 1).arg(pages.size())),
                 qPrintable(text));
    }
    // The body alone, without each page's heading and number.
    QStringList bodies;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        // The first section drops everything up to the place that ends the heading, the second
        // everything from the page's number on. A later «Oratorio San Luca», such as the one in
        // «Luogo:» on the first page, survives, because the range 1 to -1 keeps the separators
        // inside it.
        bodies << simplified(pages[page])
                      .section(QStringLiteral("Oratorio San Luca"), 1, -1)
                      .section(QStringLiteral("pagina %1 di").arg(page + 1), 0, 0);
    }
    // Joined without headings and numbers, the pages read as one text, so a phrase that runs over
    // the end of a page can still be found.
    const QString text = bodies.join(' ');
    const QStringList expected{
        QStringLiteral("Luogo: Oratorio San Luca"),
        QStringLiteral("Partita in corso, non ancora chiusa"),
        QStringLiteral("Cartelle vendute: dalla 1 alla 600"),
        QStringLiteral("Premi in programma: ambo, terno, quaterna, cinquina, tombola"),
        // The hall's count: 90 on the board, however many were taken back and drawn again.
        QStringLiteral("Numeri estratti, nell'ordine, con le correzioni in corsivo (90 numeri "
                       "estratti):"),
        QStringLiteral("1. %1 %2").arg(row[0]).arg(at(start)), QStringLiteral("90. 90"),
        QStringLiteral("tolto il 41"), QStringLiteral("90. 41"), QStringLiteral("tolto l'80"),
        QStringLiteral("90. 80"),
        QStringLiteral("ambo: cartella 1, riga 1, fatto con %1 (assegnato dopo %2), alle %3")
            .arg(italian::theNumber(row[1]), italian::theNumber(other), at(start + 30)),
        QStringLiteral("terno: cartella 1, righe 1, 2, 3"), QStringLiteral("RITIRATO alle"),
        QStringLiteral("Firma del testimone")};
    // Searching on from the last match matters for repeated entries: «90. 41» counts only after
    // «tolto il 41», and «90. 80» only after «tolto l'80».
    qsizetype from = 0;
    for (const QString& line : expected) {
        const qsizetype found = text.indexOf(line, from);
        QVERIFY2(found >= 0,
                 qPrintable(line + QStringLiteral(" is missing or out of order in:\n") + text));
        from = found + line.size();
    }
    // A number taken back leaves the count. If it did not, the first one drawn again, 41, would be
    // numbered 91.
    QVERIFY2(!text.contains(QStringLiteral("91. ")), qPrintable(text));
    // The window's lines have no italics, so their heading does not mention them and each
    // correction is introduced by the word «correzione» instead.
    const QString lines = recordLines(recordOf(evening, 0)).join('\n');
    QVERIFY2(lines.contains(QStringLiteral("Numeri estratti, nell'ordine (90 numeri estratti):")),
             qPrintable(lines));
    // The line breaks in the pattern prove that the new draw of 41 comes directly after its
    // correction, with nothing between them.
    QVERIFY2(lines.contains(QRegularExpression(
                 QStringLiteral("correzione: tolto il 41 alle [0-9:]+\\n90\\. 41 alle "))),
             qPrintable(lines));
    // The name whole, its line break a blank, however it was broken across lines.
    QVERIFY(QString(text).remove(' ').contains(
        QString::fromStdString(name).replace('\n', ' ').remove(' ')));

    // Every word within the page's margins of 20 mm.
    const QString boxes = poppler({"-bbox", path, "-"});
    const QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" "
                                                 "xMax=\"([0-9.]+)\""));
    // Counted because a pattern that matched nothing would let the loop pass without checking a
    // single word.
    int words = 0;
    for (const QRegularExpressionMatch& match : word.globalMatch(boxes)) {
        ++words;
        const double left = match.captured(1).toDouble();
        const double right = match.captured(2).toDouble();
        // 20 mm are 56.7 pt (20 / 25.4 × 72), so 56 leaves less than a point of tolerance. 595.3
        // pt is the width of an A4 page, which puts the right limit at 539.3.
        QVERIFY2(left >= 56 && right <= 595.3 - 56, qPrintable(match.captured(0)));
    }
    QVERIFY(words > 100);
    // The page's number under its body, a blank line apart on the full first page too.
    for (const QString& page : boxes.split(QStringLiteral("<page "), Qt::SkipEmptyParts).mid(1)) {
        // Each piece is the markup of one page; mid(1) has dropped what comes before the first
        // page tag.
        pageNumberStandsApart(page);
        // A QVERIFY that fails inside the helper returns from the helper only, so the failure has
        // to be asked for here to stop the test at the first bad page.
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    // The file is named after the day of the first draw, not the day of the export, and counts
    // games from 1 where recordOf counts from 0.
    QCOMPARE(recordFileName(evening, 0),
             QStringLiteral("verbale-%1-partita-1.pdf")
                 .arg(QDateTime::fromSecsSinceEpoch(start).toString(QStringLiteral("yyyy-MM-dd"))));
}

// The board of the earlier program kept no times: its numbers and prizes say so, never a time
// of 1 January 1970.
void TestRecordPdf::timesTheEarlierProgramDidNotKeepAreSaidUnknown() {
    // In this older form the heading is followed by the bare numbers, one on each line in the
    // order they were drawn: 12, 45, 3.
    game::Evening evening = game::Evening::fromText("Verifica cartelle: tabellone 1\n12\n45\n3\n");
    // The award is filled by position, so a change in the order of the members of game::Award
    // changes what these values mean. The record must read it as the ambo of card 7 on row 1,
    // given after the 3, at no known time.
    game::Award prize{game::PlannedPrize::ambo, 7, {1}, 3, {}, 0, 3, std::nullopt};
    evening.current().restore(std::move(prize)); // as a file restores a prize of no known time
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("verbale.pdf"));
    exportRecordPdf(recordOf(evening, 0), path);

    // The window's record, and the PDF's table, which shows a dash.
    const QString lines = recordLines(recordOf(evening, 0)).join('\n');
    QVERIFY2(lines.contains(QStringLiteral("1. 12 ora non nota")), qPrintable(lines));
    QVERIFY2(lines.contains(QStringLiteral("ambo: cartella 7, riga 1, assegnato dopo il 3, ora "
                                           "non nota")),
             qPrintable(lines));
    // Looks for an «alle » that no digit follows: the word that introduces a time must go away
    // together with the time.
    QVERIFY2(!lines.contains(QRegularExpression(QStringLiteral("alle (?![0-9])"))),
             qPrintable(lines));
    const QString text = simplified(poppler({path, "-"}));
    QVERIFY2(text.contains(QStringLiteral("1. 12 — 2. 45 — 3. 3 —")), qPrintable(text));
    for (const QString& shown : {lines, text}) {
        // Besides the year, the hour that a time of zero would print is looked for, since the
        // record gives most times without their date.
        QVERIFY2(!shown.contains(QStringLiteral("1970")) && !shown.contains(at(0)),
                 qPrintable(shown));
    }
}

// 200 cards at 0,50 €, nothing kept: a pool of 100,00 €. The ambo, a tenth of it, is shared by
// three cards; the cent that does not divide passes the tombola's goods, which take no cents,
// and stays with the organisation.
void TestRecordPdf::recordCountsTheMoney() {
    // The saved text has one entry to a line. The price is in cents, a «quota» in hundredths of a
    // percent (1000 is 10 %), and the value of goods in cents (4000 is 40,00 €). A «premio» line
    // gives the prize, card, row, number it was given after, and time.
    const game::Evening evening = game::Evening::fromText(
        "Verifica cartelle: serata 2\npartita\nprogramma ambo tombola\nvendute 1 200\n"
        "prezzo 50\nvalore ambo quota 1000\nvalore tombola merce 4000 cesto natalizio\n"
        "estratto 5 1734500000\npremio ambo 11 1 5 1734500010 \npremio ambo 12 1 5 1734500010 "
        "\npremio ambo 13 1 5 1734500010 \n");
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("verbale.pdf"));
    exportRecordPdf(recordOf(evening, 0), path);

    // The sums behind these lines, in cents: 200 × 50 = 10000 taken, 1000 for the ambo, 1000 / 3 =
    // 333 for each card and 1 left over. Paid is 3 × 333 = 999, and the organisation keeps 10000 -
    // 999 = 9001, because the tombola is paid in goods and takes nothing from the pool.
    const QStringList expected{
        QStringLiteral("Prezzo di una cartella: 0,50\u00a0€"),
        QStringLiteral("Incasso: 100,00\u00a0€ (200 cartelle)"),
        QStringLiteral("Trattenuto dall'organizzazione: 0 %, 0,00\u00a0€"),
        QStringLiteral("Montepremi: 100,00\u00a0€"),
        QStringLiteral("Valore dei premi: ambo 10 % del montepremi, 10,00\u00a0€; tombola cesto "
                       "natalizio (valore dichiarato 40,00\u00a0€)"),
        QStringLiteral("ambo: cartella 11"),
        QStringLiteral("vince 3,33\u00a0€ (10,00\u00a0€ diviso fra 3 cartelle)"),
        QStringLiteral("ambo: cartella 13"),
        QStringLiteral(
            "vince 3,33\u00a0€ (10,00\u00a0€ diviso fra 3 cartelle); resto di 0,01\u00a0€ "
            "all'organizzazione"),
        QStringLiteral("Riepilogo della serata:"),
        QStringLiteral(
            "Partita 1: incasso 100,00\u00a0€, pagato in premi 9,99\u00a0€, all'organizzazione "
            "90,01\u00a0€ (partita in corso)"),
        QStringLiteral("Totale della serata fino alla partita 1: incasso 100,00\u00a0€, pagato in "
                       "premi 9,99\u00a0€, "
                       "all'organizzazione 90,01\u00a0€")};
    const QString lines = recordLines(recordOf(evening, 0)).join(' ');
    const QString text = simplified(poppler({path, "-"}));
    // The ordered search would not notice a remainder repeated on the line of card 11 or 12, so
    // the count is checked apart.
    QCOMPARE(lines.count(QStringLiteral("resto di")), 1); // one remainder, said once
    for (const QString& shown : {simplified(lines), text}) {
        qsizetype from = 0;
        for (const QString& line : expected) {
            // Both sides go through simplified(), so a phrase is found even where the PDF has
            // broken it across lines.
            const qsizetype found = shown.indexOf(simplified(line), from);
            QVERIFY2(found >= 0, qPrintable(line + QStringLiteral(" is missing in:\n") + shown));
            from = found + line.size();
        }
    }
}

namespace {

// "estratto 5 1734500000\n…": the numbers drawn, a second apart.
std::string drawn(const std::vector<int>& numbers) {
    // Every entry ends with a line break, so the result can be followed directly by the next lines
    // of a saved game. The times start at 1734500000, before those of the prizes in the rows that
    // use it.
    std::string lines;
    std::int64_t time = 1734500000;
    for (int number : numbers) {
        lines += "estratto " + std::to_string(number) + ' ' + std::to_string(time++) + '\n';
    }
    return lines;
}

} // namespace

// The money of a game read as the witness reads it: each row an evening, and the lines its
// record must hold, in order. Besides, on every record: what the cards were paid, line by line,
// is what the summary says was paid; the paid, the still to be won and the organisation's part
// add up to the takings; and shares of the whole pool add up to it.
void TestRecordPdf::closedGamesRecordStaysAsItWas_data() {
    QTest::addColumn<bool>("closedFirst");
    QTest::newRow("closed, then a new game") << true;
    QTest::newRow("closed by the new game") << false;
}

// A game's record, once the game is closed, is what the witness signed then: the next game's
// place, money, cards sold, prizes and times do not reach it, in the window or in the PDF.
void TestRecordPdf::closedGamesRecordStaysAsItWas() {
    // The evening holds two games by the end in both rows: game 0, whose record is kept and
    // compared, and game 1, which tries to change it.
    QFETCH(bool, closedFirst);
    const std::int64_t start = 1734550000;
    game::Evening evening;
    evening.setPlace("Oratorio San Luca");
    game::GameMoney money;
    money.price = 50;
    // The values are, in order, the kind of worth, a share of 10 % in hundredths of a percent, a
    // declared value of 0 and an empty description. With 200 cards at 50 cents the ambo is worth
    // 10,00 €.
    money.worths[game::PlannedPrize::ambo] = {game::PrizeWorth::Kind::share, 1000, 0, {}};
    evening.current().setMoney(money);
    evening.current().setSold(1, 200);
    const game::Card card = game::cardFor(1);
    std::vector<int> row;
    for (int number : card[0]) {
        if (number) {
            row.push_back(number);
        }
    }
    evening.current().mark(row[0], start);
    evening.current().mark(row[1], start + 10);
    evening.current().give(game::PlannedPrize::ambo, 1, "Maria", start + 20);
    const std::int64_t closing = start + 30;
    // A game can be closed by itself or by opening the next one, and the time given must become
    // its closing time either way. closeGame opens no game, which is why the next one is opened
    // further down in that case alone.
    if (closedFirst) {
        evening.closeGame(closing);
    } else {
        evening.newGame(closing);
    }
    // Taken before anything else happens to the evening; this is the copy that the record is
    // compared with at the end.
    const QStringList signedThen = recordLines(recordOf(evening, 0));
    // On a list of strings, contains() wants an entry equal to the whole text, so the line must
    // end right after the time.
    QVERIFY2(signedThen.contains(QStringLiteral("Partita chiusa alle ") + at(closing)),
             qPrintable(signedThen.join('\n')));
    QVERIFY2(signedThen.contains(QStringLiteral("Luogo: Oratorio San Luca")),
             qPrintable(signedThen.join('\n')));

    // The next game, a day later, elsewhere, dearer, with more cards and a prize of its own.
    if (closedFirst) {
        evening.newGame(closing + 10);
    }
    // The place is set on the evening and not on a game, so the closed game has to hold on to its
    // own: the record of game 0 must still say «Oratorio San Luca».
    evening.setPlace("Sala del teatro");
    money.price = 100;
    evening.current().setMoney(money);
    evening.current().setSold(1, 400);
    // The same two numbers are drawn a day later (86400 seconds), so card 1 makes the ambo again,
    // and a mix-up between the games would show in the times and in the winner's name.
    evening.current().mark(row[0], start + 86400);
    evening.current().mark(row[1], start + 86410);
    evening.current().give(game::PlannedPrize::ambo, 1, "Paolo Bianchi", start + 86420);
    evening.current().mark(90, start + 86430);
    evening.closeGame(start + 86440);

    const QStringList later = recordLines(recordOf(evening, 0));
    // The whole list is compared, so one line added, lost or changed is enough to fail.
    QCOMPARE(later, signedThen);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("verbale.pdf"));
    exportRecordPdf(recordOf(evening, 0), path);
    const QString text = simplified(poppler({path, "-"}));
    const GameRecordText written = recordOf(evening, 0);
    // The PDF is compared with the facts, prizes and summary of the record itself, part by part,
    // because its list of numbers is laid out differently from the window's.
    for (const QString& line : written.facts + written.prizes + written.summary) {
        QVERIFY2(text.contains(simplified(line)),
                 qPrintable(line + QStringLiteral(" in:\n") + text));
    }
    // Each text can come only from the second game. «400» stands for both its 400 cards and its
    // takings of 400,00 €.
    for (const char* after : {"Sala del teatro", "Partita 2", "Paolo Bianchi", "400"}) {
        QVERIFY2(!text.contains(QString::fromUtf8(after)), after);
    }
    // The second game's record counts both games, and is closed too.
    const QString second = recordLines(recordOf(evening, 1)).join('\n');
    // 200 cards at 0,50 € are 100,00 €, and 400 at 1,00 € are 400,00 €: together 500,00 €.
    QVERIFY2(second.contains(QStringLiteral("Totale della serata fino alla partita 2: incasso "
                                            "500,00\u00a0€")),
             qPrintable(second));
    QVERIFY2(second.contains(QStringLiteral("Partita chiusa alle ") + at(start + 86440)),
             qPrintable(second));

    // A game closed with nothing drawn is of the day it closed, not of the day it is exported.
    game::Evening empty;
    // No place is set, so the heading ends with the day; with one set, the place would come after
    // it. The closing time is the only time this game has.
    empty.closeGame(start);
    const QString day = QDateTime::fromSecsSinceEpoch(start).toString(QStringLiteral("dd/MM/yyyy"));
    QVERIFY2(recordOf(empty, 0).heading.endsWith(day), qPrintable(recordOf(empty, 0).heading));
}

// Each row is a saved evening put together from pieces in the order a file has them: heading,
// plan, cards and price, worths, draws, prizes. A second «partita» closes the first game, and the
// rows without one expect «(partita in corso)». The checks are on the first game in every row.
void TestRecordPdf::moneyAddsUpOnEveryLine_data() {
    QTest::addColumn<QString>("evening");
    QTest::addColumn<QStringList>("lines");

    const std::string head = "Verifica cartelle: serata 2\npartita\n";
    const std::string fivePrizes = "programma ambo terno quaterna cinquina tombola\n";
    // 200 cards at 0,50 €: a pool of 100,00 €.
    const std::string priced = fivePrizes + "vendute 1 200\nprezzo 50\n";
    // 10, 15, 20, 25 and 30 % make the whole pool, so nothing is left to the organisation, and a
    // lost cent would show in the summary.
    const std::string shares = "valore ambo quota 1000\nvalore terno quota 1500\n"
                               "valore quaterna quota 2000\nvalore cinquina quota 2500\n"
                               "valore tombola quota 3000\n";
    // The ambo's 1000 cents make 333 for each of three cards and leave 1, which raises the terno
    // to 1501. Paid is 999 + 1501 = 2500, and the other three prizes, 2000 + 2500 + 3000 = 7500,
    // are still to be won.
    QTest::newRow("a tie's cent on the next prize's line, naming it")
        << QString::fromStdString(head + priced + shares + drawn({5}) +
                                  "premio ambo 11 1 5 1734500010 \npremio ambo 12 1 5 1734500010 \n"
                                  "premio ambo 13 1 5 1734500010 \n" +
                                  "premio terno 20 1 5 1734500011 \n")
        << QStringList{"Valore dei premi: ambo 10 % del montepremi, 10,00\u00a0€; terno 15 % del "
                       "montepremi, "
                       "15,00\u00a0€ + 0,01\u00a0€ dall'ambo; quaterna 20 % del montepremi, "
                       "20,00\u00a0€; cinquina 25 % "
                       "del montepremi, 25,00\u00a0€; tombola 30 % del montepremi, 30,00\u00a0€",
                       "ambo: cartella 13",
                       "vince 3,33\u00a0€ (10,00\u00a0€ diviso fra 3 cartelle); resto di "
                       "0,01\u00a0€ al terno",
                       "terno: cartella 20",
                       "vince 15,01\u00a0€ (15,00\u00a0€ + 0,01\u00a0€ dall'ambo)",
                       // The prizes to come are still to be won, not the organisation's.
                       "Partita 1: incasso 100,00\u00a0€, pagato in premi 25,00\u00a0€, ancora da "
                       "vincere 75,00\u00a0€, "
                       "all'organizzazione 0,00\u00a0€ (partita in corso)"};
    // 99 cards at 1,01 €: 99,99 €, a quarter each on four prizes and nothing on the tombola.
    QTest::newRow("a prize with no worth passed by")
        << QString::fromStdString(
               head + fivePrizes + "vendute 1 99\nprezzo 101\nvalore ambo quota 2500\n" +
               "valore terno quota 2500\nvalore quaterna quota 2500\nvalore cinquina quota "
               "2500\n" +
               drawn({5}) +
               "premio ambo 1 1 5 1734500010 \npremio terno 2 1 5 1734500010 \n"
               "premio quaterna 3 1 5 1734500010 \npremio cinquina 4 1 5 1734500010 \n"
               "premio cinquina 5 1 5 1734500010 \npremio cinquina 6 1 5 1734500010 \n"
               "premio tombola 7 1 5 1734500010 \n")
        << QStringList{
               "Montepremi: 99,99\u00a0€",
               "Valore dei premi: ambo 25 % del montepremi, 24,99\u00a0€; terno 25 % del "
               "montepremi, 25,00\u00a0€; quaterna 25 % del montepremi, 25,00\u00a0€; cinquina 25 "
               "% "
               "del montepremi, 25,00\u00a0€",
               "cinquina: cartella 6",
               "vince 8,33\u00a0€ (25,00\u00a0€ diviso fra 3 cartelle); resto di 0,01\u00a0€ "
               "all'organizzazione",
               "Partita 1: incasso 99,99\u00a0€, pagato in premi 99,98\u00a0€, all'organizzazione "
               "0,01\u00a0€ (partita in corso)"};
    // 20 cards at 50 cents make 1000, half for the ambo: 500 / 3 = 166 and 2 left over. The terno
    // is goods and takes no money, so the 2 cents reach the tombola, 500 + 2 = 502. Paid is 498 +
    // 502 = 1000.
    QTest::newRow("a cent past goods, to the money after them; the goods in the summary")
        << QString::fromStdString(head +
                                  "programma ambo terno tombola\nvendute 1 20\nprezzo 50\n"
                                  "valore ambo quota 5000\nvalore terno merce 0 bottiglia di "
                                  "vino\nvalore tombola quota 5000\n" +
                                  drawn({5}) +
                                  "premio ambo 1 1 5 1734500010 \npremio ambo 2 1 5 1734500010 "
                                  "\npremio ambo 3 1 5 1734500010 \npremio terno 4 1 5 "
                                  "1734500010 \npremio tombola 5 1 5 1734500010 \n" +
                                  "partita\nprogramma ambo\n")
        << QStringList{
               "vince 1,66\u00a0€ (5,00\u00a0€ diviso fra 3 cartelle); resto di 0,02\u00a0€ alla "
               "tombola",
               "terno: cartella 4", "premio: bottiglia di vino",
               "vince 5,02\u00a0€ (5,00\u00a0€ + 0,02\u00a0€ dall'ambo)",
               "Partita 1: incasso 10,00\u00a0€, pagato in premi 10,00\u00a0€, all'organizzazione "
               "0,00\u00a0€; in merce: bottiglia di vino"};
    // The same 90,00 € would be «ancora da vincere» in a game still open; once it is closed nobody
    // can win them, and the record calls them «premi non assegnati».
    QTest::newRow("a closed game's prizes not given")
        << QString::fromStdString(head + priced + shares + drawn({5}) +
                                  "premio ambo 11 1 5 1734500010 \npartita\nprogramma ambo\n")
        << QStringList{
               "Partita 1: incasso 100,00\u00a0€, pagato in premi 10,00\u00a0€, premi non "
               "assegnati "
               "90,00\u00a0€, all'organizzazione 0,00\u00a0€",
               "Totale della serata fino alla partita 1: incasso 100,00\u00a0€, pagato in premi "
               "10,00\u00a0€, premi non "
               "assegnati 90,00\u00a0€, all'organizzazione 0,00\u00a0€"};
    // The organisation first keeps 10 % of the takings, and the shares are of the 9000 cents that
    // remain: 3600 and 4950. The missing 5 % is 450, so the organisation's part is 1000 + 450 =
    // 1450, and 8550 are still to be won.
    QTest::newRow("shares short of the pool: the rest said")
        << QString::fromStdString(head + priced + "trattenuta 1000\nvalore ambo quota 4000\n" +
                                  "valore tombola quota 5500\n")
        << QStringList{
               "Trattenuto dall'organizzazione: 10 %, 10,00\u00a0€", "Montepremi: 90,00\u00a0€",
               "Valore dei premi: ambo 40 % del montepremi, 36,00\u00a0€; tombola 55 % del "
               "montepremi, 49,50\u00a0€",
               "Le quote fanno il 95 % del montepremi: il 5 % (4,50\u00a0€) resta "
               "all'organizzazione",
               "Partita 1: incasso 100,00\u00a0€, pagato in premi 0,00\u00a0€, ancora da vincere "
               "85,50\u00a0€, all'organizzazione 14,50\u00a0€ (partita in corso)"};
    // Without a price there is no pool for the ambo's 50 % to be part of, so the ambo is left out
    // of the worths and the summary has no amounts.
    QTest::newRow("goods without a price: no amounts but their declared value")
        << QString::fromStdString(head + "programma ambo tombola\nvendute 1 200\n" +
                                  "valore ambo quota 5000\nvalore tombola merce 4000 cesto "
                                  "natalizio\n")
        << QStringList{"Valore dei premi: tombola cesto natalizio (valore dichiarato 40,00\u00a0€)",
                       "Partita 1: senza prezzo delle cartelle (partita in corso)"};
    // A declared value of 0 is not written, while the 4000 of the basket is. The summary names
    // only the goods that were given, so the basket, which nobody has won, is not in it.
    QTest::newRow("goods alone without a price: their worths and the summary")
        << QString::fromStdString(head + "programma ambo tombola\nvendute 1 200\n" +
                                  "valore ambo merce 0 bottiglia di vino\nvalore tombola merce "
                                  "4000 cesto natalizio\n" +
                                  drawn({5}) + "premio ambo 11 1 5 1734500010 \n")
        << QStringList{"Valore dei premi: ambo bottiglia di vino; tombola cesto natalizio (valore "
                       "dichiarato 40,00\u00a0€)",
                       "ambo: cartella 11",
                       "premio: bottiglia di vino",
                       "Riepilogo della serata:",
                       "Partita 1: senza prezzo delle cartelle; in merce: bottiglia di vino "
                       "(partita in corso)",
                       "Totale della serata fino alla partita 1: senza prezzo delle cartelle; in "
                       "merce: bottiglia di vino"};
    // The withdrawn line ends with its withdrawal: what the prize pays is said once, on the line
    // of the prize given again.
    QTest::newRow("a prize withdrawn and given again to the same card is paid once")
        << QString::fromStdString(head + priced + shares + drawn({5}) +
                                  "premio ambo 11 1 5 1734500010 \nritirato 1734500011\n"
                                  "premio ambo 11 1 5 1734500012 \n")
        << QStringList{QStringLiteral("ambo: cartella 11, riga 1, assegnato dopo il 5, alle %1 "
                                      "— RITIRATO alle %2: dato per errore ambo: cartella 11")
                           .arg(at(1734500010), at(1734500011)),
                       "vince 10,00\u00a0€",
                       "Partita 1: incasso 100,00\u00a0€, pagato in premi 10,00\u00a0€, ancora da "
                       "vincere 90,00\u00a0€, all'organizzazione 0,00\u00a0€ (partita in corso)"};

    // Card 1 makes the ambo on its first row, then a correction takes its second number back.
    const game::Card card = game::cardFor(1);
    std::vector<int> row;
    for (int number : card[0]) {
        if (number) {
            row.push_back(number);
        }
    }
    // The draws are at 1734500000 and the second after, the prize at 1734500005 and the correction
    // at 1734500006. The prize stays in the record, marked as no longer valid, and its 20 % goes
    // back among the money still to be won: 2000 + 8000 = 10000.
    QTest::newRow("a prize undone by a correction pays nothing")
        << QString::fromStdString(head + "programma ambo tombola\nvendute 1 200\nprezzo 50\n" +
                                  "valore ambo quota 2000\nvalore tombola quota 8000\n" +
                                  drawn({row[0], row[1]}) + "premio ambo 1 1 " +
                                  std::to_string(row[1]) + " 1734500005 \ntolto " +
                                  std::to_string(row[1]) + " 1734500006\n")
        << QStringList{
               QStringLiteral("NON PIÙ VALIDO: dopo l'assegnazione è stato tolto ") +
                   italian::theNumber(row[1]),
               "Partita 1: incasso 100,00\u00a0€, pagato in premi 0,00\u00a0€, ancora da vincere "
               "100,00\u00a0€, all'organizzazione 0,00\u00a0€"};
}

// Checks the lines the row expects first, then the sums that hold for any game. Those are worked
// out from the record's own text, so a new row gets them without adding anything.
void TestRecordPdf::moneyAddsUpOnEveryLine() {
    QFETCH(QString, evening);
    QFETCH(QStringList, lines);
    const game::Evening read = game::Evening::fromText(evening.toStdString());
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("verbale.pdf"));
    exportRecordPdf(recordOf(read, 0), path);

    const QStringList shown = recordLines(recordOf(read, 0));
    const QString text = simplified(poppler({path, "-"}));
    for (const QString& record : {simplified(shown.join(' ')), text}) {
        qsizetype from = 0;
        for (const QString& line : lines) {
            const qsizetype found = record.indexOf(simplified(line), from);
            QVERIFY2(found >= 0, qPrintable(line + QStringLiteral(" is missing in:\n") + record));
            from = found + line.size();
        }
        // A remainder is said only where there is one.
        static const QRegularExpression remainder(QStringLiteral("resto di ([0-9.]+,[0-9][0-9])"));
        // «resto di 0,00» would be read as 0 cents and fail.
        for (const QRegularExpressionMatch& match : remainder.globalMatch(record)) {
            QVERIFY2(centsOf(match.captured(1)) > 0, qPrintable(record));
        }
    }
    game::Cents paid = 0;
    for (const QString& line : shown) {
        // The first amount after «vince» is what the card gets; those in brackets only explain it.
        // «vince 3,33 € (10,00 € diviso fra 3 cartelle)» adds 333. Lines of goods, and of prizes
        // withdrawn or undone, have no «vince» and add nothing.
        const qsizetype won = line.indexOf(QStringLiteral(" — vince "));
        if (won >= 0) {
            paid += amountsIn(line.mid(won)).front();
        }
    }
    const auto summary = std::find_if(shown.begin(), shown.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Partita 1: incasso"));
    });
    // A game without a price has a summary that starts otherwise, so it is not found and there are
    // no sums to check.
    if (summary != shown.end()) {
        const std::vector<game::Cents> amounts = amountsIn(*summary);
        // The least a summary holds is the takings, what was paid and the organisation's part;
        // money still to be won or not assigned makes a fourth amount.
        QVERIFY2(amounts.size() >= 3, qPrintable(*summary));
        QCOMPARE(amounts[1], paid);
        game::Cents parts = 0;
        // Starts from 1 because amount 0 is the total the others must add up to: in the row of the
        // tie, 25,00 + 75,00 + 0,00 = 100,00.
        for (std::size_t index = 1; index < amounts.size(); ++index) {
            parts += amounts[index];
        }
        QCOMPARE(parts, amounts[0]);
    }
    const auto worths = std::find_if(shown.begin(), shown.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Valore dei premi: "));
    });
    const auto pool = std::find_if(shown.begin(), shown.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Montepremi: "));
    });
    // The line «Le quote fanno» appears when the shares fall short of the pool; their sum is then
    // smaller by right and is not compared.
    const bool wholePool = std::none_of(shown.begin(), shown.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Le quote fanno"));
    });
    if (worths != shown.end() && pool != shown.end() && wholePool) {
        game::Cents shares = 0;
        // Only the amount directly after «del montepremi, » is taken. A cent carried over from a
        // tie («+ 0,01 € dall'ambo») and the declared value of goods are not shares, and counting
        // them would push the sum past the pool.
        static const QRegularExpression ofPool(
            QStringLiteral("del montepremi, ([0-9.]+,[0-9]+)\u00a0€"));
        for (const QRegularExpressionMatch& match : ofPool.globalMatch(*worths)) {
            shares += centsOf(match.captured(1));
        }
        // The hard case is 99,99 € in quarters of 2499.75 cents: 24,99 and three times 25,00 add
        // up exactly, while cutting each quarter down alone would give 99,96, and rounding each to
        // the nearest cent 100,00.
        QCOMPARE(shares, amountsIn(*pool).front());
    }
}

void TestRecordPdf::prizeWordsAgreeWithThePrize_data() {
    QTest::addColumn<game::PlannedPrize>("prize");
    QTest::addColumn<int>("numbers"); // of the card's first row, or its whole card
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("otherGender"); // the same words

    // The two lists hold the same words in the two genders. Each row requires one list in full and
    // forbids the other, so a word with a fixed gender fails for half of the prizes.
    const QStringList masculine{"fatto con", "assegnato dopo", "RITIRATO alle", "dato per errore",
                                "NON PIÙ VALIDO"};
    const QStringList feminine{"fatta con", "assegnata dopo", "RITIRATA alle", "data per errore",
                               "NON PIÙ VALIDA"};
    QTest::newRow("ambo") << game::PlannedPrize::ambo << 2 << masculine << feminine;
    QTest::newRow("terno") << game::PlannedPrize::terno << 3 << masculine << feminine;
    QTest::newRow("quaterna") << game::PlannedPrize::quaterna << 4 << feminine << masculine;
    QTest::newRow("cinquina") << game::PlannedPrize::cinquina << 5 << feminine << masculine;
    QTest::newRow("tombola") << game::PlannedPrize::tombola << 15 << feminine << masculine;
    QTest::newRow("tombolino") << game::PlannedPrize::tombolino << 15 << masculine << feminine;
}

// Every word of the record about a prize agrees with its name: given after another number,
// withdrawn, given again and undone by a correction.
void TestRecordPdf::prizeWordsAgreeWithThePrize() {
    QFETCH(game::PlannedPrize, prize);
    QFETCH(int, numbers);
    QFETCH(QStringList, words);
    QFETCH(QStringList, otherGender);
    game::Evening evening;
    game::GameRecord& game = evening.current();
    // The plan holds this prize alone, so the name of another prize cannot bring words of the
    // other gender into the record.
    game.setPlan({prize});
    const game::Card card = game::cardFor(1);
    std::vector<int> held;
    for (std::size_t row = 0; row < card.size(); ++row) {
        for (int number : card[row]) {
            // Takes the first cells that are not blank, up to the count: 4 numbers of the first
            // row for the quaterna, while 15 is the mark of a prize on the whole card and lets the
            // other rows in.
            if (number && int(held.size()) < numbers && (row == 0 || numbers == 15)) {
                held.push_back(number);
            }
        }
    }
    std::int64_t time = 1734550000;
    for (int number : held) {
        game.mark(number, time++);
    }
    int other = 1; // a number card 1 does not hold
    while (std::find(held.begin(), held.end(), other) != held.end() ||
           std::any_of(card.begin(), card.end(), [&](const auto& line) {
               return std::find(line.begin(), line.end(), other) != line.end();
           })) {
        ++other;
    }
    // Drawn after the card is complete, so that the record has to say both which number made the
    // prize and which it was given after.
    game.mark(other, time++);
    // Each step brings out some of the words: giving the prize, «fatto con» and «assegnato dopo»;
    // withdrawing it, «RITIRATO alle» and «dato per errore»; giving it again and then taking back
    // its last number, «NON PIÙ VALIDO». The second award is needed because the first is already
    // withdrawn when the correction comes.
    game.give(prize, 1, {}, time++);
    game.withdrawLast(time++);
    game.give(prize, 1, {}, time++);
    game.takeBack(held.back(), time++);

    const GameRecordText record = recordOf(evening, 0);
    const QString lines = record.prizes.join('\n');
    for (const QString& word : words) {
        QVERIFY2(lines.contains(word), qPrintable(word + QStringLiteral(" in:\n") + lines));
    }
    // Nothing of the other gender, anywhere in the record, nor a feminine article before
    // a masculine prize.
    const QString all = recordLines(record).join('\n');
    // The wrong articles are listed for masculine prizes only, since «la tombola» is right and
    // also stands in every heading.
    for (const QString& word : otherGender + QStringList{"la tombolino", "la ambo", "la terno"}) {
        QVERIFY2(!all.contains(word), qPrintable(word + QStringLiteral(" in:\n") + all));
    }
}

// An amount is never parted from its "€": a no-break space, which the record's font draws and
// poppler reads back; however the lines fall, each "€" stands on the line of its amount.
void TestRecordPdf::amountsStayWithTheirSign() {
    // Checked first, so that a font without this character is reported as such and not as a fault
    // in how the lines break.
    QVERIFY(
        QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans"))).supportsCharacter(QChar::Nbsp));
    game::Evening evening;
    game::GameMoney money;
    money.price = 50;
    money.worths[game::PlannedPrize::ambo] = {game::PrizeWorth::Kind::share, 1000, 0, {}};
    evening.current().setMoney(money);
    // 3000 cards at 50 cents make 1500,00 €, and the ambo's tenth is 150,00 €. Shared by the 90
    // cards below, that is 1,66 € each with 0,60 € left over.
    evening.current().setSold(1, 3000);
    for (int number = 1; number <= 30; ++number) {
        evening.current().mark(number, 1734550000 + number);
    }
    // Cards that share the ambo, each with a name one letter longer than the last: their lines
    // break at every place, the amounts among them.
    std::vector<std::int32_t> cards;
    // Goes through the cards from number 1 and keeps those with at least two numbers of one row
    // among the 30 drawn, until there are 90. They are chosen by asking the game, so no list of
    // winning cards has to be kept here.
    for (std::int32_t card = 1; cards.size() < 90; ++card) {
        const game::CardCheck check =
            game::checkCard(game::cardFor(card), evening.current().board());
        if (!game::rowsHolding(check, game::Prize::ambo).empty()) {
            cards.push_back(card);
        }
    }
    for (std::size_t index = 0; index < cards.size(); ++index) {
        // All the prizes have the same time and come after the same number, so the cards count as
        // tied and every line explains the division.
        evening.current().give(game::PlannedPrize::ambo, cards[index], std::string(index + 1, 'm'),
                               1734550100);
    }
    const GameRecordText record = recordOf(evening, 0);
    // Looks at the record before the PDF is made, which tells a missing no-break space in the text
    // from one lost in drawing or reading.
    QVERIFY(record.prizes.front().contains(QStringLiteral("\u00a0€")));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("verbale.pdf"));
    exportRecordPdf(record, path);
    // Left as poppler gives it, without simplified(): joining the lines would hide the very break
    // this test looks for.
    const QString text = poppler({path, "-"});
    static const QRegularExpression withItsAmount(QStringLiteral("[0-9],[0-9][0-9] €"));
    // Each of the 90 lines has two signs, one for the card's part and one for the amount divided,
    // and the lines on price and takings add more. The limit shows that there was something to
    // compare.
    QVERIFY(text.count(QStringLiteral("€")) > 2 * 90);
    // Equal counts mean that no sign stands without its amount in front of it on the same line.
    QCOMPARE(text.count(withItsAmount), text.count(QStringLiteral("€")));
}

void TestRecordPdf::unwritableFileIsAnError() {
    try {
        // The folder does not exist, so the file cannot be created. An export that returned
        // quietly would reach QFAIL; only the start of the message is checked, as the path comes
        // after it.
        exportRecordPdf(recordOf(game::Evening{}, 0), QStringLiteral("/nonexistent/verbale.pdf"));
        QFAIL("written");
    } catch (const std::runtime_error& error) {
        QVERIFY2(QString::fromUtf8(error.what()).startsWith("Impossibile scrivere il verbale in "),
                 error.what());
    }
}

void TestRecordPdf::recordIsOfferedWhereDocumentsAreKept_data() {
    QTest::addColumn<QStringList>("folders"); // made in the home folder
    QTest::addColumn<QString>("named");       // by the desktop's user-dirs.dirs, if any
    QTest::addColumn<QString>("offered");     // in the home folder; empty: the home folder

    QTest::newRow("no documents folder") << QStringList{} << QString() << QString();
    QTest::newRow("Documents") << QStringList{"Documents"} << QString() << "Documents";
    QTest::newRow("the desktop's, in Italian")
        << QStringList{"Documents", "Documenti"} << "Documenti"
        << "Documenti";
    // The choice of the desktop counts even when its folder is missing: the record is then offered
    // at home, though a «Documents» folder is there.
    QTest::newRow("the desktop's, missing") << QStringList{"Documents"} << "Documenti" << QString();
}

// The export starts in the user's documents, or at home when the folder the desktop names for
// them is not there; never in the folder the program was started from.
void TestRecordPdf::recordIsOfferedWhereDocumentsAreKept() {
    QFETCH(QStringList, folders);
    QFETCH(QString, named);
    QFETCH(QString, offered);
    // Made before recordFolder() is first called and kept until the end of the test, since every
    // path below lies inside it.
    const TemporaryHome home;
    QVERIFY(home.isValid());
    // From here on at is this folder and hides the function at() of the same file.
    QDir at(home.path());
    for (const QString& folder : folders) {
        QVERIFY(at.mkpath(folder));
    }
    // The rows that name no folder leave the settings file out altogether, which is the case of a
    // desktop without one.
    if (!named.isEmpty()) {
        QVERIFY(at.mkpath(QStringLiteral(".config")));
        QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // $HOME is written literally, as such a file has it, and is left for its reader to expand.
        // The file closes at the end of this block, so its content is on disk before
        // recordFolder() looks for it.
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/" + named.toUtf8() + "\"\n");
    }
    const QString expected = offered.isEmpty() ? home.path() : home.filePath(offered);
    // canonicalPath() resolves symbolic links, so a temporary folder reached through a link still
    // compares equal. It gives an empty text for a folder that does not exist, so an answer naming
    // a missing folder fails.
    QCOMPARE(QDir(recordFolder()).canonicalPath(), QDir(expected).canonicalPath());
    // An empty path would mean the current folder to QDir, so this also catches an answer that is
    // empty or relative to where the program was started.
    QVERIFY(QDir(recordFolder()).canonicalPath() != QDir::current().canonicalPath());
}

// The application object that fonts and PDF drawing need is made here, before the first slot runs.
// The moc file is included below because the test class, with its Q_OBJECT, is declared in this
// source and not in a header.
QTEST_MAIN(TestRecordPdf)
#include "tst_record_pdf.moc"
