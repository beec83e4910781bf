/*
 * Finds the font file behind a Qt font, reads its metrics in thousandths of the size, and turns it
 * into five PDF objects around a subset of its glyphs. The constructor throws unless the file
 * opens and its header equals the one Qt holds, so the other methods can count on a loaded face.
 * Glyphs gathered by use() feed the widths, the character map, the subset and its tag alike, so
 * objects() belongs after the last use(). The HarfBuzz and fontconfig handles sit in unique
 * pointers that carry their destroy functions.
 */
#include "pdf/embedded_font.h"

#include "layout/print_error.h"
#include "pdf/pdf_syntax.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>
#include <cstdint>

namespace print {

namespace {

using FacePointer = std::unique_ptr<hb_face_t, void (*)(hb_face_t*)>;
using BlobPointer = std::unique_ptr<hb_blob_t, void (*)(hb_blob_t*)>;

struct FontFile {
    std::string path;
    int index = 0;
};

// The file of the family and style, as fontconfig matches them for every program.
FontFile fileOf(const QRawFont& font) {
    std::unique_ptr<FcPattern, void (*)(FcPattern*)> pattern(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(font.familyName().toUtf8().constData()));
    FcPatternAddString(pattern.get(), FC_STYLE,
                       reinterpret_cast<const FcChar8*>(font.styleName().toUtf8().constData()));
    // Fontconfig expects the configuration's rules and then the defaults to be applied to a
    // pattern before it is matched.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, void (*)(FcPattern*)> match(
        FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
    FcChar8* path = nullptr;
    FontFile file;
    if (match && FcPatternGetString(match.get(), FC_FILE, 0, &path) == FcResultMatch) {
        // The path belongs to the matched pattern, which is destroyed on return, so it is copied.
        file.path = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match.get(), FC_INDEX, 0, &file.index);
    }
    return file;
}

// The bytes are copied, since the blob is released on return. A table the face lacks comes back
// empty.
QByteArray tableOf(hb_face_t* face, const char* tag) {
    BlobPointer blob(hb_face_reference_table(face, hb_tag_from_string(tag, 4)), hb_blob_destroy);
    unsigned int length = 0;
    const char* data = hb_blob_get_data(blob.get(), &length);
    return QByteArray(data, static_cast<qsizetype>(length));
}

// The cast to 16 bits restores the sign: bytes FF 38 make 65336, which becomes -200. A table too
// short for the offset reads as 0.
int bigEndianInt16(const QByteArray& table, int offset) {
    if (table.size() < offset + 2) {
        return 0;
    }
    return static_cast<std::int16_t>((static_cast<unsigned char>(table[offset]) << 8) |
                                     static_cast<unsigned char>(table[offset + 1]));
}

// A PDF name may hold printable ASCII but its delimiters; anything else is left out.
std::string pdfNameOf(const std::string& text) {
    std::string name;
    for (const char c : text) {
        if (c > ' ' && c < 127 && std::string_view("()<>[]{}/%#").find(c) == std::string::npos) {
            name += c;
        }
    }
    return name.empty() ? std::string("Font") : name;
}

// HarfBuzz cuts the name to fit the buffer and ends it with a null. Without such a name the buffer
// stays empty, and pdfNameOf falls back to "Font".
std::string postScriptNameOf(hb_face_t* face) {
    char name[128] = {};
    unsigned int size = sizeof name;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
    return pdfNameOf(name);
}

// The character in UTF-16, as a ToUnicode map gives it.
std::string utf16Hex(char32_t character) {
    if (character < 0x10000) {
        return hex4(character);
    }
    // Past U+FFFF a character takes a surrogate pair: for U+1F600 the remainder is F600, whose top
    // bits 3D give D83D and low ten bits 200 give DE00.
    const char32_t above = character - 0x10000;
    return hex4(0xD800 + (above >> 10)) + hex4(0xDC00 + (above & 0x3FF));
}

} // namespace

EmbeddedFont::EmbeddedFont(const QRawFont& font)
    : family(font.familyName())
    , face(nullptr, hb_face_destroy)
    , unscaled(nullptr, hb_font_destroy) {
    const FontFile file = fileOf(font);
    BlobPointer blob(hb_blob_create_from_file_or_fail(file.path.c_str()), hb_blob_destroy);
    if (blob) {
        // The face takes its own reference to the blob, so the file's data outlives the local
        // pointer.
        face.reset(hb_face_create(blob.get(), static_cast<unsigned>(file.index)));
    }
    // The header holds the font's checksum and dates: the same header is the same font.
    const QByteArray header = face ? tableOf(face.get(), "head") : QByteArray();
    // Fontconfig answers with the nearest font it has, which may be another one; its glyph numbers
    // would then not be those Qt shaped.
    if (header.isEmpty() || header != font.fontTable("head")) {
        throw PrintError("Il carattere «" + family.toStdString() +
                         "» dei numeri non si trova tra i file dei caratteri del sistema: "
                         "impossibile includerlo nel documento di stampa");
    }
    // A new HarfBuzz font is scaled to the face's units per em, so its advances and metrics come
    // in font units. With 2048 units per em, 1024 units become 500 thousandths.
    unscaled.reset(hb_font_create(face.get()));
    const double unitsPerEm = hb_face_get_upem(face.get());
    thousandthsPerUnit = 1000 / unitsPerEm;
    postScriptName = postScriptNameOf(face.get());

    QRawFont atEm(font);
    // At a pixel size equal to the units per em, Qt's metrics come in font units too and take the
    // same factor.
    atEm.setPixelSize(unitsPerEm);
    ascent = atEm.ascent() * thousandthsPerUnit;
    // Qt measures descent as a positive distance below the baseline; a PDF wants it negative.
    descent = -atEm.descent() * thousandthsPerUnit;
    stemWidth = atEm.lineThickness() * thousandthsPerUnit;
    hb_position_t capUnits = 0;
    capHeight = hb_ot_metrics_get_position(unscaled.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &capUnits)
                    ? capUnits * thousandthsPerUnit
                    : ascent;
    hb_codepoint_t space = 0;
    // advance() needs both the unscaled font and the factor, so this has to follow their setting.
    defaultWidth = hb_font_get_nominal_glyph(unscaled.get(), ' ', &space) ? advance(space) : 0;
    // xMin, yMin, xMax, yMax: the box holds every glyph, so it is rounded outward.
    for (int corner = 0; corner < 4; ++corner) {
        // The four values lie side by side from byte 36 of the header, two bytes each. With 2048
        // units per em, an xMin of -100 is -48.8 and becomes -49, while an xMax of 2100 is 1025.4
        // and becomes 1026.
        const double at = bigEndianInt16(header, 36 + 2 * corner) * thousandthsPerUnit;
        box[corner] = static_cast<int>(corner < 2 ? std::floor(at) : std::ceil(at));
    }
}

std::string EmbeddedFont::subsetTag() const {
    // FNV-1a over the font's name and the glyphs kept.
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](std::uint64_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const char c : postScriptName) {
        mix(static_cast<unsigned char>(c));
    }
    // The map is sorted by glyph, so the order of drawing does not change the tag.
    for (const auto& [glyph, character] : used) {
        for (int shift = 0; shift < 32; shift += 8) {
            mix((glyph >> shift) & 0xFF);
        }
    }
    std::string tag(6, 'A');
    for (char& letter : tag) {
        // The letters are the hash's lowest base-26 digits, lowest first: a hash of 27 would give
        // BBAAAA.
        letter = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

EmbeddedFont::~EmbeddedFont() = default;

double EmbeddedFont::advance(quint32 glyph) const {
    return hb_font_get_glyph_h_advance(unscaled.get(), glyph) * thousandthsPerUnit;
}

// The first character given for a glyph stays; later calls with that glyph change nothing.
void EmbeddedFont::use(quint32 glyph, char32_t character) {
    used.emplace(glyph, character);
}

std::string EmbeddedFont::subsetProgram() const {
    std::unique_ptr<hb_subset_input_t, void (*)(hb_subset_input_t*)> input(
        hb_subset_input_create_or_fail(), hb_subset_input_destroy);
    if (!input) {
        throw PrintError("Memoria insufficiente per includere il carattere nel documento");
    }
    // The set belongs to the subset input and is freed with it.
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    for (const auto& [glyph, character] : used) {
        hb_set_add(glyphs, glyph);
    }
    // The PDF picks glyphs by number and shapes nothing: the layout tables are left out. So are
    // the hints, as Qt leaves them out: a reader fitting the glyphs to its pixels would draw them
    // otherwise than Qt's PDFs show them.
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern"}) {
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    }
    // Without retained glyph numbers HarfBuzz would renumber the subset, and the numbers already
    // in the page contents would pick other glyphs.
    hb_subset_input_set_flags(input.get(),
                              HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    FacePointer subset(hb_subset_or_fail(face.get(), input.get()), hb_face_destroy);
    if (!subset) {
        throw PrintError("Impossibile ridurre il carattere «" + family.toStdString() +
                         "» per il documento di stampa");
    }
    BlobPointer program(hb_face_reference_blob(subset.get()), hb_blob_destroy);
    unsigned int length = 0;
    const char* data = hb_blob_get_data(program.get(), &length);
    return std::string(data, length);
}

// The order of the returned strings must match the numbers given out here, and their count
// objectCount, which the caller reserves. With `first` 10, the descendant font is 11, the
// descriptor 12, the font program 13 and the ToUnicode map 14.
std::vector<std::string> EmbeddedFont::objects(int first) const {
    const std::string name = "/" + subsetTag() + "+" + postScriptName;
    const int descendant = first + 1, descriptor = first + 2, program = first + 3,
              toUnicode = first + 4;

    std::string widths = "[";
    std::string characters;
    for (const auto& [glyph, character] : used) {
        // Each glyph gets its own entry in the width array: glyph 20 with advance 500 is written
        // 20[500].
        widths += std::to_string(glyph) + "[";
        appendReal(widths, advance(glyph));
        widths += "]";
        // Appended piece by piece: GCC 12 at -O3 takes "<" + a temporary for an overlap.
        characters.append("<").append(hex4(glyph)).append("><");
        characters.append(utf16Hex(character)).append(">\n");
    }
    widths += "]";

    std::string defaultAdvance;
    appendReal(defaultAdvance, defaultWidth);

    std::string metrics = "/Ascent ";
    appendReal(metrics, ascent);
    metrics += "/Descent ";
    appendReal(metrics, descent);
    metrics += "/CapHeight ";
    appendReal(metrics, capHeight);
    metrics += "/StemV ";
    appendReal(metrics, stemWidth);
    metrics += "/FontBBox[" + std::to_string(box[0]) + " " + std::to_string(box[1]) + " " +
               std::to_string(box[2]) + " " + std::to_string(box[3]) + "]";

    const std::string fontProgram = subsetProgram();
    // Codes are the two-byte glyph numbers themselves, as Identity-H reads them, so this map is
    // what lets a reader copy or search the text.
    const std::string unicodeMap =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
        "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n" +
        std::to_string(used.size()) + " beginbfchar\n" + characters +
        "endbfchar\nendcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";

    // Length1 is the font program's size before compression, so it is taken from fontProgram and
    // not from the deflated bytes.
    return {
        "<</Type/Font/Subtype/Type0/BaseFont" + name + "/Encoding/Identity-H/DescendantFonts[" +
            reference(descendant) + "]/ToUnicode " + reference(toUnicode) + ">>",
        "<</Type/Font/Subtype/CIDFontType2/BaseFont" + name +
            "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
            reference(descriptor) + "/CIDToGIDMap/Identity/DW " + defaultAdvance + "/W" + widths +
            ">>",
        "<</Type/FontDescriptor/FontName" + name + "/Flags 4/ItalicAngle 0" + metrics +
            "/FontFile2 " + reference(program) + ">>",
        flateStream("/Length1 " + std::to_string(fontProgram.size()), deflated(fontProgram)),
        flateStream("", deflated(unicodeMap)),
    };
}

} // namespace print
