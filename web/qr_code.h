#pragma once

#include <QImage>
#include <QString>

namespace web {

// The QR code of `text`, black on white with its quiet zone of four modules, each module
// `module` pixels square. Throws std::runtime_error when the text cannot be encoded.
QImage qrCode(const QString& text, int module = 6);

} // namespace web
