#pragma once

#include "game/money.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

// The record as a witness reads it: its PDF through poppler's pdftotext, and the amounts in
// euro of its lines.

// What pdftotext prints with these arguments; empty when it fails.
inline QString poppler(const QStringList& arguments) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), arguments);
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Every run of white space, line breaks and no-break spaces included, as one blank: poppler
// reads the no-break space between an amount and its "€" back as a blank.
inline QString simplified(const QString& text) {
    return QString(text).replace(QRegularExpression(QStringLiteral("[\\s\u00a0]+")),
                                 QStringLiteral(" "));
}

// The cents of "1.234,56".
inline game::Cents centsOf(const QString& amount) {
    return game::centsFromText(QString(amount).remove('.').toStdString()).value_or(-1);
}

// Every amount in euro of a text, in order, as the record writes it or poppler reads it back.
inline std::vector<game::Cents> amountsIn(const QString& text) {
    static const QRegularExpression amount(QStringLiteral("(-?[0-9.]+,[0-9][0-9])[ \u00a0]€"));
    std::vector<game::Cents> amounts;
    for (const QRegularExpressionMatch& match : amount.globalMatch(text)) {
        amounts.push_back(centsOf(match.captured(1)));
    }
    return amounts;
}
