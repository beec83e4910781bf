#pragma once

#include <QFontMetrics>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// What the parts of the operator's window share: how a drawn number stands out, and a few texts.
namespace panel {

inline const QString markedStyle =
    QStringLiteral("background: #c62828; color: white; font-weight: bold;");

// "1 numero estratto", "2 numeri estratti": a count with its noun in the right number.
inline QString counted(std::size_t count, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

inline QString drawnCount(std::size_t count) {
    return counted(count, QStringLiteral("numero estratto"), QStringLiteral("numeri estratti"));
}

// "riga 2", "righe 1, 3".
inline QString rowsText(const std::vector<int>& rows) {
    QStringList numbers;
    for (int row : rows) {
        numbers << QString::number(row);
    }
    return (rows.size() == 1 ? QStringLiteral("riga ") : QStringLiteral("righe ")) +
           numbers.join(QStringLiteral(", "));
}

// Wide enough for any card number, the widest with its sign.
inline void fitCardNumbers(QLineEdit* field) {
    const int text = field->fontMetrics().horizontalAdvance(QStringLiteral("-2147483648"));
    field->setMinimumWidth(text + 4 * field->fontMetrics().averageCharWidth());
}

} // namespace panel
