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
// option it holds: the user's file, or for root the machine's from libcups 2.4.3 on. An
// instance that lpoptions does not have yet is added, with the printer's options.
//
// Returns the file that holds the correction now, found by reading the files back; libcups is
// then asked for the destination again, and must give the correction saved. Throws PrintError
// when the printer does not exist, the scheduler does not answer, the file cannot be written,
// or the correction read back is not the one saved (a file that libcups reads over the one it
// wrote, such as root's own lpoptions where libcups writes the machine's).
std::string saveCorrection(const std::string& name, const Correction& correction,
                           std::chrono::milliseconds stallTimeout);

// The lpoptions file that libcups writes for this user: the user's own, or for root the
// machine's from libcups 2.4.3 on.
std::string savedOptionsFile();
// The user's lpoptions file, which libcups reads over the machine's.
std::string userOptionsFile();
// The machine's lpoptions file: CUPS_SERVERROOT's, or /etc/cups/lpoptions.
std::string machineOptionsFile();

} // namespace print
