/*
 * Builds print surfaces by joining a surface that makes PDF documents to the sink that receives
 * them: the CUPS scheduler, or a file at the given path.
 */
#include "print/system_printer.h"

#include "print/cups_sink.h"
#include "print/pdf_file_sink.h"
#include "print/pdf_surface.h"

namespace print {

std::unique_ptr<PrintSurface> makeSystemPrinter(std::chrono::milliseconds stallTimeout,
                                                JobFollower* follower) {
    return std::make_unique<PdfSurface>(std::make_unique<CupsSink>(stallTimeout, follower));
}

std::unique_ptr<PrintSurface> makePdfFilePrinter(const QString& path) {
    return std::make_unique<PdfSurface>(std::make_unique<PdfFileSink>(path));
}

} // namespace print
