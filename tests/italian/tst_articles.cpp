/*
 * Checks the Italian article put before a number, first over the whole board from 1 to 90 and then
 * in the capitalised form that opens a sentence.
 */
#include "italian/articles.h"

#include <QTest>

// The article before a number, as it is read aloud: l'1, l'8, l'11, l'80 to l'89; il otherwise.
class TestArticles : public QObject {
    Q_OBJECT

private slots:
    void everyNumberOfTheBoard();
    void atTheStartOfASentence();
};

void TestArticles::everyNumberOfTheBoard() {
    QStringList elided;
    // Two checks work together: a text without l' must be exactly "il" and the number, while the
    // list below catches both a missing elision and one too many.
    for (int number = 1; number <= 90; ++number) {
        const QString text = italian::theNumber(number);
        if (text.startsWith(QStringLiteral("l'"))) {
            elided << text;
        } else {
            QCOMPARE(text, QStringLiteral("il %1").arg(number));
        }
    }
    QCOMPARE(elided, (QStringList{"l'1", "l'8", "l'11", "l'80", "l'81", "l'82", "l'83", "l'84",
                                  "l'85", "l'86", "l'87", "l'88", "l'89"}));
}

void TestArticles::atTheStartOfASentence() {
    QCOMPARE(italian::theNumberCapitalised(88), QStringLiteral("L'88"));
    QCOMPARE(italian::theNumberCapitalised(18), QStringLiteral("Il 18"));
    QCOMPARE(italian::theNumberCapitalised(90), QStringLiteral("Il 90"));
}

QTEST_APPLESS_MAIN(TestArticles)
#include "tst_articles.moc"
