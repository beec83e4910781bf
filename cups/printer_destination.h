#pragma once

#include "cups/cups_connection.h"
#include "layout/correction.h"

#include <cups/cups.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace print {

// The destination's name as CUPS writes it: "printer" or "printer/instance".
std::string destinationName(const cups_dest_t& destination);

// The correction that the options of the destination `name` hold; a value that is not set is
// 0. Throws PrintError naming the destination, the option and its value when a value is not a
// number with at most one decimal or lies beyond its limit.
Correction correctionOf(const std::string& name, int count, cups_option_t* options);

// The options that the lpoptions files keep for one destination, the user's over the machine's,
// read by the program itself: libcups reads lines of at most 8 kB, and says nothing of a file
// it cannot read.
class StoredOptions {
public:
    // The options of `name` in the texts of lpoptions files, each over the ones before it.
    static StoredOptions of(const std::string& name, const std::vector<std::string>& files);
    StoredOptions(StoredOptions&& other) noexcept;
    StoredOptions& operator=(StoredOptions&& other) noexcept;
    ~StoredOptions();

    // The value of `option`, or nullptr.
    const char* find(const char* option) const;
    // The correction they hold; throws PrintError for a value that is not valid.
    Correction correction() const;

private:
    StoredOptions(std::string name)
        : name(std::move(name)) {}

    std::string name;
    int count = 0;
    cups_option_t* options = nullptr;
};

// The destination that CUPS takes as the default, as it stands when it is looked up: LPDEST or
// PRINTER, then lpoptions, then the scheduler's default; with its options, the machine's and
// the user's lpoptions for it among them.
class PrinterDestination {
public:
    // Throws PrintError when an lpoptions file cannot be read safely, when there is no default,
    // when the default names a printer the scheduler lacks (saying where it was chosen), or
    // when the scheduler does not answer.
    static PrinterDestination findDefault(const CupsConnection& connection);
    static PrinterDestination findDefault(std::chrono::milliseconds stallTimeout);

    // "printer" or "printer/instance".
    std::string name() const { return destinationName(*destination); }
    cups_dest_t& get() const { return *destination; }
    // What the lpoptions files keep for it.
    const StoredOptions& stored() const { return storedOptions; }
    // The correction they hold; throws PrintError for a value that is not valid.
    Correction correction() const { return storedOptions.correction(); }

private:
    struct Deleter {
        void operator()(cups_dest_t* destination) const { cupsFreeDests(1, destination); }
    };
    PrinterDestination(cups_dest_t* destination, const std::vector<std::string>& files);

    std::unique_ptr<cups_dest_t, Deleter> destination;
    StoredOptions storedOptions;
};

// The texts of the lpoptions files that libcups reads, in its order: the machine's, then the
// user's; a file that is not there gives none. Throws PrintError when one is there but cannot
// be read safely: libcups would hang on a pipe or a device, and take an unreadable file for an
// empty one. Called before anything asks libcups for a destination.
std::vector<std::string> readOptionsFiles();

// Keeps `correction` as the options of the destination `name` ("printer" or "printer/instance")
// in the lpoptions file that libcups would write (the user's, or for root the machine's from
// libcups 2.4.3 on), changing only that destination's line: every other line is kept as it is,
// those of printers the scheduler does not know now among them. An instance that lpoptions does
// not have yet is added, with the options of its printer's line.
//
// Returns the file that holds the correction now, found by reading the files back; libcups is
// then asked for the destination again, and must give the correction saved. Throws PrintError
// when the printer does not exist, the scheduler does not answer, the file cannot be read or
// written safely, or the correction read back is not the one saved (a file that libcups reads
// over the one written, such as root's own lpoptions over the machine's).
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
