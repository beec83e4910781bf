#pragma once

#include "print/print_surface.h"

#include <QString>

#include <memory>

namespace print {

// The program's print surface: the system's default printer, through CUPS, with no dialog.
std::unique_ptr<PrintSurface> makeSystemPrinter();

// A print surface that writes each document to a PDF file instead.
std::unique_ptr<PrintSurface> makePdfFilePrinter(const QString& path);

} // namespace print
