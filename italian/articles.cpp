#include "italian/articles.h"

namespace italian {

// Uno, otto, undici, ottanta and its compounds; a negative number is read "meno …".
bool startsWithVowel(int number) {
    return number == 1 || number == 8 || number == 11 || (number >= 80 && number <= 89);
}

QString theNumber(int number) {
    return (startsWithVowel(number) ? QStringLiteral("l'") : QStringLiteral("il ")) +
           QString::number(number);
}

QString theNumberCapitalised(int number) {
    QString text = theNumber(number);
    text[0] = text[0].toUpper();
    return text;
}

} // namespace italian
