#pragma once

#include "cups/printer_destination.h"

#include <chrono>

class QIODevice;

namespace print {

// Sends the PDF that `pdf` reads, from its current position to its end, as one job titled
// "Cartelle" to `printer`, with the layout options of JobOptions. Returns the job's number once
// the scheduler has confirmed that it holds the job with the whole document; throws PrintError
// naming the
// failed step otherwise, after cancelling the job where it was created. Every wait for the
// scheduler ends after `stallTimeout` without progress.
int deliver(QIODevice& pdf, const PrinterDestination& printer,
            std::chrono::milliseconds stallTimeout);

} // namespace print
