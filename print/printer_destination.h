#pragma once

#include "print/correction.h"
#include "print/cups_connection.h"

#include <cups/cups.h>

#include <chrono>
#include <memory>
#include <string>

namespace print {

// The destination that CUPS takes as the default, as it stands when it is looked up: LPDEST or
// PRINTER, then lpoptions, then the scheduler's default; with its options, the machine's and
// the user's lpoptions for it among them.
class PrinterDestination {
public:
    // Throws PrintError when there is no default, when the default names a printer the
    // scheduler lacks (saying where it was chosen), or when the scheduler does not answer.
    static PrinterDestination findDefault(const CupsConnection& connection);
    static PrinterDestination findDefault(std::chrono::milliseconds stallTimeout);

    // "printer" or "printer/instance".
    std::string name() const { return destinationName(*destination); }
    cups_dest_t& get() const { return *destination; }
    // The correction its options hold; throws PrintError for a value that is not valid.
    Correction correction() const { return correctionOf(*destination); }

private:
    struct Deleter {
        void operator()(cups_dest_t* destination) const { cupsFreeDests(1, destination); }
    };
    explicit PrinterDestination(cups_dest_t* destination)
        : destination(destination) {}

    std::unique_ptr<cups_dest_t, Deleter> destination;
};

// Keeps `correction` as the options of the destination `name` ("printer" or "printer/instance")
// in lpoptions, through libcups, which writes the file anew with every other destination and
// option it holds. An instance that lpoptions does not have yet is added, with the printer's
// options. Throws PrintError when the printer does not exist, the scheduler does not answer or
// the file cannot be written.
void saveCorrection(const std::string& name, const Correction& correction,
                    std::chrono::milliseconds stallTimeout);

// The lpoptions file that saveCorrection writes.
std::string savedOptionsFile();

} // namespace print
