/*
 * Builds an evening, either by calls on its game record or from saved text, exports its record
 * with exportRecordPdf and checks what a reader of the PDF would see. The file goes through the
 * external pdftotext program, and its blanks and line breaks are collapsed, so the checks compare
 * words and not layout. Expected lines are searched one after the other, each from the end of the
 * one before, which also proves their order. Two tests hold recordLines, the text form of the same
 * record, to the same expectations.
 */
#include "game/evening.h"
#include "italian/articles.h"
#include "verifica/record_pdf.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The record of a game as a witness signs it, read back from the PDF with poppler.
class TestRecordPdf : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, in the order they are declared here.
    void recordHoldsEverythingAWitnessSigns();
    void timesTheEarlierProgramDidNotKeepAreSaidUnknown();
    void recordCountsTheMoney();
    void unwritableFileIsAnError();
};

namespace {

// Callers pass "-" as the output file, so that the text comes back on standard output. A failure
// gives an empty string, which then fails the caller's own checks on the content.
QString poppler(const QStringList& arguments) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), arguments);
    // This is also false when the program could not be started, so a machine without pdftotext
    // fails the tests after no long wait.
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The time is in the machine's own time zone, so the expected texts follow the zone the test runs
// in.
QString at(std::int64_t time) {
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss"));
}

// A phrase that the page breaks across two lines becomes searchable as one. The copy is needed
// because replace() changes the string it is called on.
QString simplified(const QString& text) {
    return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

} // namespace

// A long game: the whole board drawn, corrections, a prize given after the number that
// completed it to a winner with a very long name, a prize withdrawn. Every page carries the
// heading and its number; nothing runs off the page.
void TestRecordPdf::recordHoldsEverythingAWitnessSigns() {
    game::Evening evening;
    evening.setPlace("Oratorio San Luca");
    // A reference into the evening: what is marked and given below is what recordOf reads later.
    game::GameRecord& record = evening.current();
    record.setSold(1, 600);
    const game::Card card = game::cardFor(1);
    std::vector<int> row;
    // A zero in a card's row is an empty cell and not a number.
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
    const std::int64_t start = 1734550000;
    // The order matters: row[1] completes the ambo, then another number is drawn, then the prize
    // is given. The record must therefore name both, the number that made the ambo and the one
    // after which it was assigned.
    record.mark(row[0], start);
    record.mark(row[1], start + 10);
    record.mark(other, start + 20);
    // The runs of 300 and 150 letters have no blank in them, so a line can end only inside the
    // word. The line break in the name must not break the record's own lines.
    const std::string name = std::string(300, 'M') + " Rossi e i suoi sei nipoti " +
                             std::string(150, 'x') + "\nseconda riga";
    record.give(game::PlannedPrize::ambo, 1, name, start + 30);
    std::int64_t time = start + 40;
    for (int number = 1; number <= 90; ++number) {
        record.mark(number, time++);
    }
    // Forty numbers are taken back and drawn again, which adds eighty timed events and pushes the
    // record past one page.
    for (int number = 41; number <= 80; ++number) {
        record.takeBack(number, time++);
        record.mark(number, time++);
    }
    // With the whole board drawn, card 1 has all three rows complete, hence "righe 1, 2, 3" below.
    // The withdrawal that follows must leave this entry in the record, marked RITIRATO.
    record.give(game::PlannedPrize::terno, 1, {}, time++);
    record.withdrawLast(time++);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("verbale.pdf"));
    exportRecordPdf(recordOf(evening, 0), path);

    const QString day = QDateTime::fromSecsSinceEpoch(start).toString(QStringLiteral("dd/MM/yyyy"));
    // pdftotext ends each page with a form feed. The split has to come before simplified(), which
    // would turn the form feeds into blanks; the empty part after the last one is skipped.
    const QStringList pages = poppler({path, "-"}).split('\f', Qt::SkipEmptyParts);
    // A single page would not show that the heading is repeated, and an empty result from
    // poppler() stops here too.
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
        // The first section drops the text up to the place name in the heading, and the second
        // cuts at the page number. A later "Oratorio San Luca", as in the "Luogo:" line, stays,
        // because the sections from 1 to the end keep their separators.
        bodies << simplified(pages[page])
                      .section(QStringLiteral("Oratorio San Luca"), 1, -1)
                      .section(QStringLiteral("pagina %1 di").arg(page + 1), 0, 0);
    }
    const QString text = bodies.join(' ');
    const QStringList expected{
        QStringLiteral("Luogo: Oratorio San Luca"),
        QStringLiteral("Partita in corso, non ancora chiusa"),
        QStringLiteral("Cartelle vendute: dalla 1 alla 600"),
        QStringLiteral("Premi in programma: ambo, terno, quaterna, cinquina, tombola"),
        QStringLiteral("1. %1 %2").arg(row[0]).arg(at(start)),
        QStringLiteral("tolto il 41"),
        QStringLiteral("ambo: cartella 1, riga 1, fatto con %1 (assegnato dopo %2), alle %3")
            .arg(italian::theNumber(row[1]), italian::theNumber(other), at(start + 30)),
        QStringLiteral("terno: cartella 1, righe 1, 2, 3"),
        QStringLiteral("RITIRATO alle"),
        QStringLiteral("Firma del testimone")};
    qsizetype from = 0;
    for (const QString& line : expected) {
        const qsizetype found = text.indexOf(line, from);
        QVERIFY2(found >= 0,
                 qPrintable(line + QStringLiteral(" is missing or out of order in:\n") + text));
        // The next search starts after this match, so a line that stands too early counts as
        // missing.
        from = found + line.size();
    }
    // The name whole, its line break a blank, however it was broken across lines.
    QVERIFY(QString(text).remove(' ').contains(
        QString::fromStdString(name).replace('\n', ' ').remove(' ')));

    // Every word within the page's margins of 20 mm.
    const QString boxes = poppler({"-bbox", path, "-"});
    // With -bbox, pdftotext writes each word with its box in points; the two captures are the left
    // and right edges.
    const QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" "
                                                 "xMax=\"([0-9.]+)\""));
    int words = 0;
    for (const QRegularExpressionMatch& match : word.globalMatch(boxes)) {
        ++words;
        const double left = match.captured(1).toDouble();
        const double right = match.captured(2).toDouble();
        // 20 mm are about 56.7 points and an A4 page is about 595.3 wide. The limits are thus 56
        // and 539.3, which leaves a little under a point for rounding.
        QVERIFY2(left >= 56 && right <= 595.3 - 56, qPrintable(match.captured(0)));
    }
    // Without this, a pattern that matches nothing would let the loop above pass unnoticed.
    QVERIFY(words > 100);
    QCOMPARE(recordFileName(evening, 0),
             QStringLiteral("verbale-%1-partita-1.pdf")
                 .arg(QDateTime::fromSecsSinceEpoch(start).toString(QStringLiteral("yyyy-MM-dd"))));
}

// The board of the earlier program kept no times: its numbers and prizes say so, never a time
// of 1 January 1970.
void TestRecordPdf::timesTheEarlierProgramDidNotKeepAreSaidUnknown() {
    // This format has one number a line and no times. The order is that of the draw, so 3 comes
    // last in the record.
    game::Evening evening = game::Evening::fromText("Verifica cartelle: tabellone 1\n12\n45\n3\n");
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("verbale.pdf"));
    exportRecordPdf(recordOf(evening, 0), path);

    // The window's record, and the PDF's table, which shows a dash.
    const QString lines = recordLines(recordOf(evening, 0)).join('\n');
    QVERIFY2(lines.contains(QStringLiteral("1. 12 ora non nota")), qPrintable(lines));
    const QString text = simplified(poppler({path, "-"}));
    QVERIFY2(text.contains(QStringLiteral("1. 12 — 2. 45 — 3. 3 —")), qPrintable(text));
    // at(0) is how a zero time would look in this machine's zone, for instance 01:00:00 one hour
    // ahead of UTC.
    for (const QString& shown : {lines, text}) {
        QVERIFY2(!shown.contains(QStringLiteral("1970")) && !shown.contains(at(0)),
                 qPrintable(shown));
    }
}

// 200 cards at 0,50 €, nothing kept: a pool of 100,00 €. The ambo, a tenth of it, is shared by
// three cards; the cent that does not divide passes the tombola's goods, which take no cents,
// and stays with the organisation.
void TestRecordPdf::recordCountsTheMoney() {
    // Amounts are in cents and the share in hundredths of a percent: "prezzo 50" is 0,50 €, "quota
    // 1000" is 10 % and "merce 4000" is 40,00 €.
    const game::Evening evening = game::Evening::fromText(
        "Verifica cartelle: serata 2\npartita\nprogramma ambo tombola\nvendute 1 200\n"
        "prezzo 50\nvalore ambo quota 1000\nvalore tombola merce 4000 cesto natalizio\n"
        "estratto 5 1734500000\npremio ambo 11 1 5 1734500010 \npremio ambo 12 1 5 1734500010 "
        "\npremio ambo 13 1 5 1734500010 \n");
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("verbale.pdf"));
    exportRecordPdf(recordOf(evening, 0), path);

    // Three cards at 3,33 € make 9,99 € paid, and 100,00 − 9,99 leaves 90,01 € with the
    // organisation. The 40,00 € declared for the goods stay out of these sums.
    const QStringList expected{
        QStringLiteral("Prezzo di una cartella: 0,50 €"),
        QStringLiteral("Incasso: 100,00 € (200 cartelle)"),
        QStringLiteral("Trattenuto dall'organizzazione: 0 %, 0,00 €"),
        QStringLiteral("Montepremi: 100,00 €"),
        QStringLiteral("Valore dei premi: ambo 10 % del montepremi, 10,00 €; tombola cesto "
                       "natalizio (valore dichiarato 40,00 €)"),
        QStringLiteral("ambo: cartella 11"),
        QStringLiteral("vince 3,33 € (10,00 € diviso fra 3 cartelle); resto di 0,01 € "
                       "all'organizzazione"),
        QStringLiteral("ambo: cartella 13"),
        QStringLiteral("Riepilogo della serata:"),
        QStringLiteral("Partita 1: incasso 100,00 €, pagato in premi 9,99 €, all'organizzazione "
                       "90,01 € (partita in corso)"),
        QStringLiteral("Totale della serata: incasso 100,00 €, pagato in premi 9,99 €, "
                       "all'organizzazione 90,01 €")};
    // Joined with blanks and not line breaks, so that the same expected texts fit both this and
    // the collapsed PDF text.
    const QString lines = recordLines(recordOf(evening, 0)).join(' ');
    const QString text = simplified(poppler({path, "-"}));
    for (const QString& shown : {lines, text}) {
        qsizetype from = 0;
        for (const QString& line : expected) {
            const qsizetype found = shown.indexOf(line, from);
            QVERIFY2(found >= 0, qPrintable(line + QStringLiteral(" is missing in:\n") + shown));
            from = found + line.size();
        }
    }
}

// Asks for a PDF in a folder that does not exist and expects a std::runtime_error whose message
// starts with the Italian text for the user. If nothing is thrown, QFAIL ends the test as failed.
void TestRecordPdf::unwritableFileIsAnError() {
    try {
        exportRecordPdf(recordOf(game::Evening{}, 0), QStringLiteral("/nonexistent/verbale.pdf"));
        QFAIL("written");
    } catch (const std::runtime_error& error) {
        QVERIFY2(QString::fromUtf8(error.what()).startsWith("Impossibile scrivere il verbale in "),
                 error.what());
    }
}

// The moc file is included below because the class with Q_OBJECT is declared in this source and
// not in a header.
QTEST_MAIN(TestRecordPdf)
#include "tst_record_pdf.moc"
