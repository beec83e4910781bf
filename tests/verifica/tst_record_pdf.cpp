#include "game/game_record.h"
#include "verifica/record_pdf.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The record of a game as a witness signs it, read back from the PDF with poppler.
class TestRecordPdf : public QObject {
    Q_OBJECT

private slots:
    void recordHoldsTheDrawInOrderTheCorrectionsAndThePrizes();
    void unwritableFileIsAnError();
};

namespace {

QString pdfText(const QString& path) {
    QProcess poppler;
    poppler.start(QStringLiteral("pdftotext"), {"-layout", path, "-"});
    if (!poppler.waitForFinished(30000) || poppler.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(poppler.readAllStandardOutput());
}

QString at(std::int64_t time) {
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

void TestRecordPdf::recordHoldsTheDrawInOrderTheCorrectionsAndThePrizes() {
    game::GameRecord record;
    record.setSold(1, 600);
    const game::Card card = game::cardFor(1);
    std::vector<int> row;
    for (int number : card[0]) {
        if (number) {
            row.push_back(number);
        }
    }
    const std::int64_t start = 1734550000;
    record.mark(row[0], start);
    record.mark(90, start + 10);
    record.takeBack(90, start + 20);
    record.mark(row[1], start + 30);
    record.give(game::PlannedPrize::ambo, 1, "Maria Rossi", start + 40);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("verbale.pdf"));
    exportRecordPdf(record, 2, path);
    const QString text = pdfText(path);

    const QStringList expected{
        QStringLiteral("Verbale della tombola — partita 2"),
        QStringLiteral("Cartelle vendute: dalla 1 alla 600"),
        QStringLiteral("1. %1 alle %2").arg(row[0]).arg(at(start)),
        QStringLiteral("2. 90 alle %1").arg(at(start + 10)),
        QStringLiteral("correzione: tolto il 90 alle %1").arg(at(start + 20)),
        QStringLiteral("3. %1 alle %2").arg(row[1]).arg(at(start + 30)),
        QStringLiteral("ambo: cartella 1, riga 1, al numero %1, alle %2 — Maria Rossi")
            .arg(row[1])
            .arg(at(start + 40)),
        QStringLiteral("Firma del testimone")};
    qsizetype from = 0;
    for (const QString& line : expected) {
        const qsizetype found = text.indexOf(line, from);
        QVERIFY2(found >= 0,
                 qPrintable(line + QStringLiteral(" is missing or out of order in:\n") + text));
        from = found + line.size();
    }
}

void TestRecordPdf::unwritableFileIsAnError() {
    try {
        exportRecordPdf(game::GameRecord{}, 1, QStringLiteral("/nonexistent/verbale.pdf"));
        QFAIL("written");
    } catch (const std::runtime_error& error) {
        QVERIFY2(QString::fromUtf8(error.what()).startsWith("Impossibile scrivere il verbale in "),
                 error.what());
    }
}

QTEST_MAIN(TestRecordPdf)
#include "tst_record_pdf.moc"
