#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct hb_face_t;
struct hb_font_t;

namespace print {

// A TrueType font as a PDF embeds it: the subset of the glyphs drawn with it, cut by HarfBuzz
// out of the font's own file, with the glyph numbers kept, so that the glyph numbers that Qt
// shapes are the ones the PDF shows. Widths, ascent and descent are the font's own, so a
// reader puts each glyph and its box where Qt lays it out.
class EmbeddedFont {
public:
    // The file that the system's font configuration names for the font's family and style,
    // checked to be the very font Qt draws with. Throws PrintError when there is no such file.
    explicit EmbeddedFont(const QRawFont& font);
    EmbeddedFont(const EmbeddedFont&) = delete;
    EmbeddedFont& operator=(const EmbeddedFont&) = delete;
    ~EmbeddedFont();

    // The glyph's advance, in thousandths of the font's size.
    double advance(quint32 glyph) const;
    // Marks the glyph as drawn, standing for `character`.
    void use(quint32 glyph, char32_t character);

    // The PDF objects of the font, numbered from `first` on, without their "obj" lines; the
    // font that a page's resources name is `first`. Throws PrintError when HarfBuzz cannot cut
    // the subset.
    std::vector<std::string> objects(int first) const;
    // The subset's six capital letters, drawn from its font and glyphs, as subsetters do: two
    // subsets of one font with other glyphs never share a name.
    std::string subsetTag() const;
    static constexpr int objectCount = 5;

private:
    std::string subsetProgram() const;

    QString family;
    std::string postScriptName;
    double ascent = 0; // in thousandths of the size, as the layout uses them
    double descent = 0;
    double capHeight = 0;
    double stemWidth = 0;
    double defaultWidth = 0; // a space's, for any glyph the widths do not name
    int box[4] = {};         // the font's bounding box, in thousandths of the size, rounded out
    std::unique_ptr<hb_face_t, void (*)(hb_face_t*)> face;
    std::unique_ptr<hb_font_t, void (*)(hb_font_t*)> unscaled;
    double thousandthsPerUnit = 0;
    std::map<quint32, char32_t> used; // glyph, and the character it stands for
};

} // namespace print
