#pragma once

#include "layout/correction.h"
#include "pdf/number_layout.h"

#include <QFont>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <unordered_map>

class QIODevice;
class QPdfWriter;

namespace print {

// A PDF of A4 portrait pages written onto a device, drawn in millimetres from the paper's top
// left corner with no margins. Every position given is first moved by the printer's
// correction; what is drawn there keeps its size.
//
// The document begins with its first page at construction. Each number is shaped once per font
// and then drawn from that shape.
class PdfPages {
public:
    // Throws PrintError when the PDF cannot be begun on the device.
    PdfPages(QIODevice& device, const Correction& correction);
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;
    // Ends an unfinished document without checking it.
    ~PdfPages();

    // The face, size and width (in percent of the face's own) of later text; a face the system
    // lacks becomes its closest serif.
    void setFont(const QString& face, double points, int stretch = QFont::Unstretched);
    // The number's decimal digits with the top left corner of their line at (x, y). Where
    // `blankBehind`, the box of that line is filled white first.
    void drawNumber(std::int16_t number, double x, double y, bool blankBehind);
    // A straight line `points` wide.
    void drawLine(double x1, double y1, double x2, double y2, double points);
    // Text in the current font at (x, y) as given, without the correction: for notes on the
    // page that mark no position.
    void drawNote(const QString& text, double x, double y);
    // Text in the current font whose box (its advance across, the font's ascent to its descent
    // down, as PDF readers take a word's box) is placed about (x, y) as `alignment` says (left,
    // right or centred across; top, bottom or centred down), with the correction applied to
    // (x, y): for the labels of a mark.
    void drawLabel(const QString& text, double x, double y, Qt::Alignment alignment);
    // Finish the current page and begin the next; false when the writer could not.
    bool newPage();
    // Finish the document; false when it could not be completed.
    bool finish();

private:
    const NumberLayout& shaped(std::int16_t number);
    QPointF corrected(double x, double y) const;

    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    Correction correction;
    double deviceUnitsPerMillimetre = 0;
    QFont font;
    std::unordered_map<std::int16_t, NumberLayout> shapes; // in the current font
};

} // namespace print
