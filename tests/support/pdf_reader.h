#pragma once

#include "tests/support/expected_cards.h"

#include <QList>
#include <QSizeF>
#include <QString>

// A PDF as poppler's pdftotext and pdfinfo read it back.
struct PdfWord {
    QString text;
    double xMillimetres; // the word's top left corner
    double yMillimetres;
    double heightMillimetres; // of the word's box, which grows and shrinks with the font size
    double widthMillimetres;
};

struct PdfPage {
    QSizeF sizeMillimetres;
    QList<PdfWord> words;
};

// The pages of the PDF at `path`, with their words; none, with a warning, when poppler cannot
// read it.
QList<PdfPage> readPdf(const QString& path);

// The number of pages that pdfinfo reports; -1 when it cannot read the PDF.
int pdfPageCount(const QString& path);

// The height of the box that poppler gives a number set in "Times New Roman" (Liberation Serif)
// at 30 points.
constexpr double numberHeightMillimetres = 11.72;

// Empty when the PDF holds exactly the expected numbers, each on its page, within `tolerance`
// millimetres of its position and of the height of a number at 30 points, on A4 portrait pages;
// otherwise what differs. The height catches a page that was scaled about its origin.
QString compareWithExpected(const QList<PdfPage>& pages,
                            const std::vector<ExpectedNumber>& expected,
                            double toleranceMillimetres = 0.3);
