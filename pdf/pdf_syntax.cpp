#include "pdf/pdf_syntax.h"

#include "layout/print_error.h"

// The input that zlib reads is const.
#define ZLIB_CONST
#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace print {

void appendReal(std::string& out, double value) {
    // Far beyond any page; a value that is not a number would spoil the whole document.
    if (!std::isfinite(value) || std::abs(value) >= 1e9) {
        throw PrintError("Posizione o misura non valida nel documento di stampa: " +
                         std::to_string(value));
    }
    // Rounded first, so that no "-0" comes out of a value just below zero.
    const double rounded = std::round(value * 1000) / 1000;
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, rounded == 0 ? 0.0 : rounded,
                                      std::chars_format::fixed, 3);
    if (error != std::errc()) {
        throw PrintError("Numero non rappresentabile nel documento di stampa: " +
                         std::to_string(value));
    }
    while (end[-1] == '0') {
        --end;
    }
    if (end[-1] == '.') {
        --end;
    }
    out.append(text, end);
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

std::string reference(int object) {
    return std::to_string(object) + " 0 R";
}

std::string flateStream(std::string_view entries, std::string_view compressed) {
    std::string body("<<");
    body.append(entries).append("/Length ").append(std::to_string(compressed.size()));
    body.append("/Filter/FlateDecode>>\nstream\n").append(compressed).append("\nendstream");
    return body;
}

void checkObjectOffset(std::int64_t offset) {
    if (offset > largestObjectOffset) {
        throw PrintError("Il documento di stampa supera i 10 GB che un PDF può indirizzare: "
                         "stampare un intervallo più piccolo.");
    }
}

void writeCrossReference(const std::deque<std::int64_t>& offsets,
                         const std::function<void(std::string_view)>& write) {
    for (std::size_t object = 1; object < offsets.size(); ++object) {
        checkObjectOffset(offsets[object]);
    }
    // A long table is written a piece at a time, so that the end of a long document takes no
    // more memory than its beginning.
    constexpr std::size_t piece = 16 * 1024;
    std::string table = "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
    for (std::size_t object = 1; object < offsets.size(); ++object) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                      static_cast<long long>(offsets[object]));
        table += entry;
        if (table.size() >= piece) {
            write(table);
            table.clear();
        }
    }
    write(table);
}

namespace {

// A zlib stream kept by each thread: setting one up takes a quarter of a megabyte, which costs
// more to clear and give back than a page takes to compress.
class Deflater {
public:
    Deflater() { status = deflateInit(&stream, Z_DEFAULT_COMPRESSION); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (status == Z_OK) {
            deflateEnd(&stream);
        }
    }

    std::string deflated(std::string_view bytes) {
        if (status == Z_OK) {
            status = deflateReset(&stream);
        }
        std::string out;
        if (status == Z_OK) {
            out.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
            stream.next_in = reinterpret_cast<const Bytef*>(bytes.data());
            stream.avail_in = static_cast<uInt>(bytes.size());
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            const int ended = deflate(&stream, Z_FINISH);
            if (ended != Z_STREAM_END) {
                status = ended == Z_OK ? Z_BUF_ERROR : ended;
            }
        }
        if (status != Z_OK) {
            throw PrintError("Impossibile comprimere una pagina del documento di stampa (zlib: " +
                             std::string(zError(status)) + ")");
        }
        out.resize(stream.total_out);
        return out;
    }

private:
    z_stream stream{};
    int status = Z_OK;
};

} // namespace

std::string deflated(std::string_view bytes) {
    thread_local Deflater deflater;
    return deflater.deflated(bytes);
}

} // namespace print
