#include "verifica/record_pdf.h"

#include "verifica/panel_texts.h"

#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <stdexcept>

namespace {

QString timeText(std::int64_t time) {
    return time > 0 ? QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss"))
                    : QStringLiteral("ora non nota");
}

} // namespace

QStringList recordLines(const game::GameRecord& game, int gameNumber) {
    const auto& events = game.events();
    const std::int64_t first = events.empty() ? 0 : events.front().time;
    const QDateTime day =
        first > 0 ? QDateTime::fromSecsSinceEpoch(first) : QDateTime::currentDateTime();
    QStringList lines{QStringLiteral("Verbale della tombola — partita %1").arg(gameNumber),
                      QStringLiteral("Data: %1").arg(day.toString(QStringLiteral("dd/MM/yyyy"))),
                      game.sold() ? QStringLiteral("Cartelle vendute: dalla %1 alla %2")
                                        .arg(game.sold()->first)
                                        .arg(game.sold()->second)
                                  : QStringLiteral("Cartelle vendute: non indicate"),
                      QString(), QStringLiteral("Numeri estratti, nell'ordine:")};
    int drawn = 0;
    for (const game::DrawEvent& event : events) {
        lines << (event.correction ? QStringLiteral("    correzione: tolto il %1 alle %2")
                                         .arg(event.number)
                                         .arg(timeText(event.time))
                                   : QStringLiteral("%1. %2 alle %3")
                                         .arg(++drawn)
                                         .arg(event.number)
                                         .arg(timeText(event.time)));
    }
    lines << QString() << QStringLiteral("Premi assegnati:");
    if (game.awards().empty()) {
        lines << QStringLiteral("nessuno");
    }
    for (const game::Award& award : game.awards()) {
        lines << QStringLiteral("%1: cartella %2, %3, al numero %4, alle %5%6")
                     .arg(QString::fromStdString(game::plannedPrizeName(award.prize)))
                     .arg(award.card)
                     .arg(panel::rowsText(award.rows))
                     .arg(award.atNumber)
                     .arg(timeText(award.time))
                     .arg(award.name.empty()
                              ? QString()
                              : QStringLiteral(" — ") + QString::fromStdString(award.name));
    }
    lines << QString() << QString()
          << QStringLiteral("Firma di chi estrae: ______________________    Firma del testimone: "
                            "______________________");
    return lines;
}

void exportRecordPdf(const game::GameRecord& game, int gameNumber, const QString& path) {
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
                                         QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) {
            fail(QStringLiteral("il PDF non si può iniziare"));
        }
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(11);
        painter.setFont(font);
        const int lineHeight = painter.fontMetrics().lineSpacing();
        const int bottom = painter.viewport().height();
        int y = lineHeight;
        for (const QString& line : recordLines(game, gameNumber)) {
            if (y > bottom) {
                writer.newPage();
                y = lineHeight;
            }
            painter.drawText(0, y, line);
            y += lineHeight;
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
