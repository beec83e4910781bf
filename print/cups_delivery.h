#pragma once

#include <chrono>

class QIODevice;

namespace print {

// Sends the PDF that `pdf` reads, from its current position to its end, as one job titled
// "Cartelle" to the default destination of CUPS, with the layout options of JobOptions. Returns
// once the scheduler has confirmed that it holds the job with the whole document; throws
// PrintError naming the failed step otherwise, after cancelling the job where it was created.
// Every wait for the scheduler ends after `stallTimeout` without progress.
void deliverToDefaultPrinter(QIODevice& pdf, std::chrono::milliseconds stallTimeout);

} // namespace print
