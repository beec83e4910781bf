#pragma once

#include "print/cups_sink.h"
#include "print/print_surface.h"

#include <QString>

#include <chrono>
#include <memory>

namespace print {

// The program's print surface: the system's default printer, through CUPS, with no dialog. No
// wait for the scheduler lasts longer than `stallTimeout` without progress. Each job the
// scheduler took goes to `follower`, if given.
std::unique_ptr<PrintSurface>
makeSystemPrinter(std::chrono::milliseconds stallTimeout = CupsSink::defaultStallTimeout,
                  JobFollower* follower = nullptr);

// A print surface that writes each document to a PDF file instead.
std::unique_ptr<PrintSurface> makePdfFilePrinter(const QString& path);

} // namespace print
