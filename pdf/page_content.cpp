/*
 * Turns placed numbers into the operators of one page's content stream: for each number an
 * optional white box, then its glyph pieces. The writer carries its text state from piece to
 * piece, so a text object stays open and a font is named again only when face or size changes.
 */
#include "pdf/page_content.h"

#include "pdf/pdf_syntax.h"

namespace print {

namespace {

// A page's content as it is written, and the text state it leaves. PDF puts the origin at the
// page's bottom left corner, with y upwards.
class ContentWriter {
public:
    explicit ContentWriter(double pageHeight)
        : pageHeight(pageHeight) {}

    void blank(double left, double top, double width, double height) {
        // A path may not stand inside a text object, so an open one is closed first.
        endText();
        out += "1 g ";
        appendReal(out, left);
        out += ' ';
        // PDF rectangles start at their lower left corner: a box 20 high at top 100 on a page 842
        // high gets y 722.
        appendReal(out, pageHeight - (top + height));
        out += ' ';
        appendReal(out, width);
        out += ' ';
        appendReal(out, height);
        out += " re f 0 g\n";
    }

    void piece(const GlyphPiece& piece, double left, double top) {
        if (!inText) {
            out += "BT\n";
            inText = true;
        }
        // Font and size outlive ET, so a blank between two pieces does not cause another Tf.
        if (piece.font != font || piece.points != points) {
            out += fontResourceName(piece.font);
            out += ' ';
            appendReal(out, piece.points);
            out += " Tf\n";
            font = piece.font;
            points = piece.points;
        }
        // Tm replaces the text matrix, so the advances of earlier glyphs do not shift this piece.
        out += "1 0 0 1 ";
        appendReal(out, left + piece.x);
        out += ' ';
        appendReal(out, pageHeight - (top + piece.y));
        out += " Tm<";
        out += piece.glyphs;
        out += ">Tj\n";
    }

    std::string finish() {
        endText();
        return std::move(out);
    }

private:
    void endText() {
        if (inText) {
            out += "ET\n";
            inText = false;
        }
    }

    double pageHeight;
    std::string out;
    bool inText = false;
    std::size_t font = 0;
    double points = 0; // none set yet
};

} // namespace

std::string pageContent(const std::vector<PlacedNumber>& numbers, double pageHeight) {
    ContentWriter content(pageHeight);
    for (const PlacedNumber& number : numbers) {
        if (number.blankBehind) {
            content.blank(number.left, number.top, number.shape->width, number.shape->height);
        }
        for (const GlyphPiece& piece : number.shape->pieces) {
            content.piece(piece, number.left, number.top);
        }
    }
    return content.finish();
}

std::string fontResourceName(std::size_t index) {
    return "/F" + std::to_string(index + 1);
}

} // namespace print
