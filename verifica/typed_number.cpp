/*
 * Levels the digits and blanks of typed text, then has the game's parser read the result.
 */
#include "verifica/typed_number.h"

#include "game/card_number.h"

#include <QChar>
#include <QList>

std::string typedNumber(const QString& text) {
    QString plain;
    // Taken by code point: a digit outside the basic plane fills two QChars, and neither half is a
    // digit.
    for (const char32_t point : text.toUcs4()) {
        if (QChar::isDigit(point)) {
            plain += QChar(u'0' + QChar::digitValue(point));
        } else if (QChar::isSpace(point) || QChar::category(point) == QChar::Other_Format) {
            plain += u' ';
        } else {
            plain += QString::fromUcs4(&point, 1);
        }
    }
    return plain.toStdString();
}

std::int32_t typedCardNumber(const QString& text) {
    return game::parseCardNumber(typedNumber(text), text.toStdString());
}
