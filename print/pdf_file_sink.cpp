#include "print/pdf_file_sink.h"

#include "print/print_error.h"

namespace print {

PdfFileSink::PdfFileSink(const QString& path)
    : file(path) {}

QIODevice& PdfFileSink::beginDocument() {
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw PrintError("Impossibile scrivere il file " + file.fileName().toStdString() + ": " +
                         file.errorString().toStdString());
    }
    return file;
}

void PdfFileSink::endDocument() {
    const bool written = file.flush() && file.error() == QFileDevice::NoError;
    const std::string reason = file.errorString().toStdString();
    file.close();
    if (!written) {
        throw PrintError("Impossibile scrivere il file " + file.fileName().toStdString() + ": " +
                         reason);
    }
}

} // namespace print
