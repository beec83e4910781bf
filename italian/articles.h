#pragma once

#include <QString>

// Italian elides the article before a number whose name begins with a vowel: «l'1» (uno),
// «l'8» (otto), «l'11» (undici), «l'80» to «l'89» (ottanta…); every other number keeps «il»
// («il 18», diciotto).
namespace italian {

// Whether the number's name, as it is read aloud, begins with a vowel.
bool startsWithVowel(int number);

// "il 18", "l'8": the number with its article, inside a sentence.
QString theNumber(int number);
// "Il 18", "L'8": at the start of a sentence.
QString theNumberCapitalised(int number);

} // namespace italian
