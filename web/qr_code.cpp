/*
 * Encodes the text with libqrencode, then paints each dark module as a square on a white image.
 */
#include "web/qr_code.h"

#include <qrencode.h>

#include <QPainter>

#include <memory>
#include <stdexcept>

namespace web {

namespace {

constexpr int quietZone = 4;

struct FreeCode {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

QImage qrCode(const QString& text, int module) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits the text.
    const std::unique_ptr<QRcode, FreeCode> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M));
    if (!code) {
        throw std::runtime_error("Impossibile fare il codice QR di " + utf8.toStdString());
    }
    // The margin counts on both sides: 21 modules at 6 pixels give (21 + 8) * 6 = 174.
    const int side = (code->width + 2 * quietZone) * module;
    QImage image(side, side, QImage::Format_RGB32);
    // A new QImage starts uninitialised; this fill also supplies the margin and the light modules,
    // which the loop skips.
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each module says whether it is dark.
            if (code->data[y * code->width + x] & 1) {
                painter.fillRect((x + quietZone) * module, (y + quietZone) * module, module, module,
                                 Qt::black);
            }
        }
    }
    return image;
}

} // namespace web
