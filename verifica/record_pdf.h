#pragma once

#include "game/game_record.h"

#include <QString>
#include <QStringList>

// Writes the record of a game of the evening as an A4 PDF that a witness can sign: the game and
// its date, the cards sold, the numbers in the order drawn with their times, the corrections,
// the prizes with their cards, rows and names, and a line for the signatures. Throws
// std::runtime_error, naming the file, when it cannot be written.
// The record's lines, as the PDF prints them and the window shows them.
QStringList recordLines(const game::GameRecord& game, int gameNumber);

void exportRecordPdf(const game::GameRecord& game, int gameNumber, const QString& path);
