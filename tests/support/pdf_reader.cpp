/*
 * Reads a PDF back through poppler's command-line programs and checks it against a list of
 * expected numbers. readPdf turns the markup of pdftotext into pages of words measured in
 * millimetres, and compareWithExpected then works on those pages without running a program. Both
 * readers share one helper that turns a failed program into empty text, which they report as no
 * pages or as -1.
 */
#include "tests/support/pdf_reader.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr double millimetresPerPoint = 25.4 / 72.0;

// What the program printed on standard output; empty, with a warning, when it failed, so that
// a test sees a PDF without pages instead of aborting with an exception.
QString runPoppler(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is false both when the program could not be started and when it still runs
    // after 60 seconds; in the second case the destructor of `process` kills it.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s failed: %s %s", qPrintable(program), qPrintable(process.errorString()),
                 qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QList<PdfPage> readPdf(const QString& path) {
    const QString html = runPoppler(QStringLiteral("pdftotext"), {"-bbox", path, "-"});
    // One pattern with two alternatives keeps pages and words in document order: groups 1 and 2
    // belong to a page, groups 3 to 7 to a word.
    static const QRegularExpression element(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|)re"
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfPage> pages;
    for (const QRegularExpressionMatch& match : element.globalMatch(html)) {
        // Group 1 captures nothing when the word alternative matched, so its length tells the two
        // apart. A word goes to the page opened last; one before the first page is dropped.
        if (match.capturedLength(1) > 0) {
            pages.append({QSizeF(match.captured(1).toDouble() * millimetresPerPoint,
                                 match.captured(2).toDouble() * millimetresPerPoint),
                          {}});
        } else if (!pages.isEmpty()) {
            const double xMin = match.captured(3).toDouble();
            const double yMin = match.captured(4).toDouble();
            // The values follow the field order of PdfWord, where the height (yMax - yMin) comes
            // before the width (xMax - xMin).
            pages.last().words.append(
                {match.captured(7), xMin * millimetresPerPoint, yMin * millimetresPerPoint,
                 (match.captured(6).toDouble() - yMin) * millimetresPerPoint,
                 (match.captured(5).toDouble() - xMin) * millimetresPerPoint});
        }
    }
    return pages;
}

int pdfPageCount(const QString& path) {
    const QString info = runPoppler(QStringLiteral("pdfinfo"), {path});
    // The multiline option lets ^ and $ match at line ends, since the page count is one line among
    // others.
    static const QRegularExpression pages(QStringLiteral(R"re(^Pages:\s+(\d+)$)re"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString compareWithExpected(const QList<PdfPage>& pages,
                            const std::vector<ExpectedNumber>& expected, double tolerance) {
    // The last expected number gives the page count, so `expected` has to be sorted by page; an
    // empty list expects a PDF without pages.
    const int expectedPages = expected.empty() ? 0 : expected.back().page;
    if (pages.size() != expectedPages) {
        return QStringLiteral("%1 pages instead of %2").arg(pages.size()).arg(expectedPages);
    }
    for (int index = 0; index < pages.size(); ++index) {
        const PdfPage& page = pages[index];
        // A4 is 210 x 297 mm; PDF page sizes are whole points.
        if (std::abs(page.sizeMillimetres.width() - 210) > 0.5 ||
            std::abs(page.sizeMillimetres.height() - 297) > 0.5) {
            return QStringLiteral("page %1 is %2 x %3 mm, not A4 portrait")
                .arg(index + 1)
                .arg(page.sizeMillimetres.width())
                .arg(page.sizeMillimetres.height());
        }
        // Each match is taken out of this copy, so a number expected twice needs two words, and
        // what remains at the end was not expected.
        QList<PdfWord> unmatched = page.words;
        for (const ExpectedNumber& number : expected) {
            if (number.page != index + 1) {
                continue;
            }
            const auto found =
                std::find_if(unmatched.begin(), unmatched.end(), [&](const PdfWord& w) {
                    // The tolerance holds for each measure on its own: with 0.3 mm, a height from
                    // 11.42 to 12.02 mm passes.
                    return w.text == QString::number(number.number) &&
                           std::abs(w.xMillimetres - number.xMillimetres) <= tolerance &&
                           std::abs(w.yMillimetres - number.yMillimetres) <= tolerance &&
                           std::abs(w.heightMillimetres - numberHeightMillimetres) <= tolerance;
                });
            if (found == unmatched.end()) {
                return QStringLiteral("page %1 lacks %2 at (%3, %4) mm, %5 mm high")
                    .arg(index + 1)
                    .arg(number.number)
                    .arg(number.xMillimetres)
                    .arg(number.yMillimetres)
                    .arg(numberHeightMillimetres);
            }
            unmatched.erase(found);
        }
        if (!unmatched.isEmpty()) {
            const PdfWord& word = unmatched.first();
            return QStringLiteral("page %1 has the unexpected word %2 at (%3, %4) mm, %5 mm high")
                .arg(index + 1)
                .arg(word.text)
                .arg(word.xMillimetres)
                .arg(word.yMillimetres)
                .arg(word.heightMillimetres);
        }
    }
    return {};
}
