#pragma once

#include "game/evening.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// The record of one game of the evening, for the witness to sign: a heading that names the game,
// its date and place; what is known of it (closed or in progress, the cards sold, the plan of
// prizes); the draw in order, with its corrections and times; each prize with its card, rows,
// the number that completed it and the number after which it was given, its winner, and any
// withdrawal or correction that undid it.
struct GameRecordText {
    struct Step {
        QString text; // "1. 12", numbered by the board's count after it, or "tolto l'80"
        QString time; // "20:01:03", or empty when not known
        bool correction;
    };

    QString heading;
    QStringList facts;
    std::vector<Step> draw;
    // The numbers on the board at the end of the draw, as the hall counts them: a number taken
    // back is not among them.
    std::size_t drawn = 0;
    QStringList prizes;
    // For an evening with money, a line a game up to this one (takings, paid in prizes, what
    // stays with the organisation) and their totals; empty otherwise. The games after it are
    // not counted: its record stays as it was when it closed.
    QStringList summary;
};

// `game` counts from 0.
GameRecordText recordOf(const game::Evening& evening, std::size_t game);

// The record as the window shows it, a line each.
QStringList recordLines(const GameRecordText& record);

// The record as an A4 PDF: the heading and "pagina N di M" on every page, the draw in a compact
// table, long lines wrapped within the page, and a line for the signatures. Throws
// std::runtime_error, naming the file, when it cannot be written.
void exportRecordPdf(const GameRecordText& record, const QString& path);

// The file name offered for the record: "verbale-2026-12-19-partita-2.pdf".
QString recordFileName(const game::Evening& evening, std::size_t game);

// The folder offered for the record: the user's documents, or the home folder when there is
// no such folder (the one the desktop names may not exist); never the folder the program was
// started from.
QString recordFolder();

// The signatures' line that ends every record.
extern const QString signaturesLine;
