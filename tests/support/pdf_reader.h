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
};

struct PdfPage {
    QSizeF sizeMillimetres;
    QList<PdfWord> words;
};

// The pages of the PDF at `path`, with their words. Throws std::runtime_error when poppler
// cannot read it.
QList<PdfPage> readPdf(const QString& path);

// The number of pages that pdfinfo reports.
int pdfPageCount(const QString& path);

// Empty when the PDF holds exactly the expected numbers, each on its page and within `tolerance`
// millimetres of its position, on A4 portrait pages; otherwise what differs.
QString compareWithExpected(const QList<PdfPage>& pages,
                            const std::vector<ExpectedNumber>& expected,
                            double toleranceMillimetres = 0.3);
