/*
 * Finds the default CUPS destination and saves a print correction as options in an lpoptions file.
 * Both paths first run readOptionsFiles, so that a file which cannot be read throws before libcups
 * opens it, and only then call cupsGetNamedDest. The program parses the files itself into
 * StoredOptions, which owns the option array. A save checks that the printer exists, edits one
 * file, reads the files back, then asks libcups for the destination again and compares. The table
 * correctionValues drives both the reading and the writing of options, so the two directions cover
 * the same values.
 */
#include "cups/printer_destination.h"

#include "cups/lpoptions_file.h"
#include "layout/print_error.h"
#include "layout/tenths_text.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace print {

std::string destinationName(const cups_dest_t& destination) {
    std::string name = destination.name;
    if (destination.instance) {
        name += std::string("/") + destination.instance;
    }
    return name;
}

Correction correctionOf(const std::string& name, int count, cups_option_t* options) {
    Correction correction;
    for (const CorrectionValue& value : correctionValues) {
        // An option that is not set is skipped and leaves its field as Correction starts it;
        // correctionIn therefore looks for missing options itself.
        const char* text = cupsGetOption(value.option, count, options);
        if (!text) {
            continue;
        }
        // The first value that does not pass ends the reading with an exception: no partly filled
        // correction is returned.
        const std::optional<std::int32_t> tenths = validTenths(value, text);
        if (!tenths) {
            throw PrintError("La correzione della stampante «" + name +
                             "» non è valida: " + value.option + "=" + text +
                             " (serve un numero da " + tenthsText(-value.limitTenths) + " a " +
                             tenthsText(value.limitTenths) + " " + value.unit +
                             ", con al più un decimale). Correggerla con Allineamento cartelle."
                             "\nPer chi gestisce il computer: «lpoptions -p " +
                             name + " -o " + value.option + "=0».");
        }
        // `field` is a pointer to member, so this one loop fills whichever field the table entry
        // names.
        correction.*value.field = *tenths;
    }
    return correction;
}

namespace {

// A default destination set on this machine rather than at the scheduler, and where it was set.
struct LocalDefault {
    std::string name; // "printer" or "printer/instance"
    std::string source;
};

// The first "Default" line of an lpoptions file, which has been seen to be safe to read.
std::optional<std::string> lpoptionsDefault(const std::string& path) {
    const std::optional<std::string> text = readOptionsFile(path);
    // No file and a file without a "Default" line give the same answer: nothing.
    return text ? defaultDestination(*text) : std::nullopt;
}

// Where libcups looks for a default before it asks the scheduler, in its order.
std::optional<LocalDefault> localDefault() {
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, and so does PRINTER=lp; LPDEST=lp is still taken as a
        // destination called "lp".
        if (value && *value &&
            !(std::strcmp(variable, "PRINTER") == 0 && std::strcmp(value, "lp") == 0)) {
            // Both texts are copied into strings, so the result does not depend on the environment
            // staying unchanged.
            return LocalDefault{value, variable};
        }
    }
    // libcups reads the user's lpoptions for root too, from root's home.
    if (auto name = lpoptionsDefault(userOptionsFile())) {
        // The source is only shown to the user in findDefault's message; it is not opened as a
        // path.
        return LocalDefault{*name, "~/.cups/lpoptions"};
    }
    if (auto name = lpoptionsDefault(machineOptionsFile())) {
        return LocalDefault{*name, machineOptionsFile()};
    }
    return std::nullopt;
}

// The correction that the lpoptions file at `path` keeps for `name`, as the program reads it;
// nothing unless the file sets every value of it.
std::optional<Correction> correctionIn(const std::string& path, const std::string& name) {
    const std::optional<std::string> text = readOptionsFile(path);
    if (!text) {
        return std::nullopt;
    }
    const StoredOptions stored = StoredOptions::of(name, {*text});
    for (const CorrectionValue& value : correctionValues) {
        // Without this test a file that says nothing of the destination would read as a correction
        // of zeros, and a save of zeros would seem to be found in it.
        if (!stored.find(value.option)) {
            return std::nullopt;
        }
    }
    return stored.correction();
}

const std::string noDefaultPrinter =
    "Nessuna stampante predefinita: aggiungere una stampante e sceglierla come predefinita "
    "nelle impostazioni del sistema (Stampanti).\nPer chi gestisce il computer: «lpadmin -d "
    "NOME» (lpstat -p elenca le stampanti); per stampare su file PDF:\n«sudo apt-get install "
    "printer-driver-cups-pdf».";

// cupsFreeDests needs the length of the array, so the deleter carries it; cupsGetNamedDest gives a
// single destination, hence the {1} where this is used.
struct DestinationsDeleter {
    int count;
    void operator()(cups_dest_t* destinations) const { cupsFreeDests(count, destinations); }
};

} // namespace

StoredOptions StoredOptions::of(const std::string& name, const std::vector<std::string>& files) {
    StoredOptions stored(name);
    for (const std::string& text : files) {
        // cupsParseOptions adds to the array it is given, replaces an option already there and
        // returns the new count. With "a=1 b=2" in the first text and "a=3" in the second, the
        // result is a=3, b=2 and a count of 2. The order of `files` is thus their priority.
        stored.count =
            cupsParseOptions(destinationOptions(text, name).c_str(), stored.count, &stored.options);
    }
    return stored;
}

// The source is left with no options and a count of 0, so its destructor has nothing to free and
// the array has one owner.
StoredOptions::StoredOptions(StoredOptions&& other) noexcept
    : name(std::move(other.name))
    , count(std::exchange(other.count, 0))
    , options(std::exchange(other.options, nullptr)) {}

// Swapping hands the old array to `other`, whose destructor frees it; assigning an object to
// itself changes nothing.
StoredOptions& StoredOptions::operator=(StoredOptions&& other) noexcept {
    std::swap(name, other.name);
    std::swap(count, other.count);
    std::swap(options, other.options);
    return *this;
}

StoredOptions::~StoredOptions() {
    cupsFreeOptions(count, options);
}

// The text returned belongs to the option array: it is valid only while this object lives and is
// not assigned to.
const char* StoredOptions::find(const char* option) const {
    return cupsGetOption(option, count, options);
}

Correction StoredOptions::correction() const {
    return correctionOf(name, count, options);
}

// libcups reads the machine's file, then the user's over it.
std::vector<std::string> readOptionsFiles() {
    std::vector<std::string> texts;
    for (const std::string& path : {machineOptionsFile(), userOptionsFile()}) {
        // A file that is not there adds no entry, so the result holds from none to two texts and a
        // position in it does not tell which file it came from.
        if (std::optional<std::string> text = readOptionsFile(path)) {
            texts.push_back(std::move(*text));
        }
    }
    return texts;
}

// Takes ownership of `destination`, which must not be null. The unique_ptr member is declared
// first and so built first: if reading the stored options throws, the destination is still freed.
PrinterDestination::PrinterDestination(cups_dest_t* destination,
                                       const std::vector<std::string>& files)
    : destination(destination)
    , storedOptions(StoredOptions::of(destinationName(*destination), files)) {}

PrinterDestination PrinterDestination::findDefault(const CupsConnection& connection) {
    // Read, and seen to be safe, before libcups reads them.
    const std::vector<std::string> files = readOptionsFiles();
    // A null name asks libcups for the default destination, with its instance if it has one.
    if (cups_dest_t* found = cupsGetNamedDest(connection.get(), nullptr, nullptr)) {
        return PrinterDestination(found, files);
    }
    // Looked up only after libcups has failed, to tell a missing default from a default that names
    // a printer which cannot be found.
    const std::optional<LocalDefault> chosen = localDefault();
    if (!chosen) {
        throw connection.failure("la ricerca della stampante predefinita", noDefaultPrinter);
    }
    throw connection.failure("la ricerca della stampante «" + chosen->name + "»",
                             "La stampante «" + chosen->name + "», scelta come predefinita da " +
                                 chosen->source +
                                 ", non esiste nel sistema di stampa (lpstat -p elenca le "
                                 "stampanti)");
}

// The connection is needed only during the lookup: the destination returned keeps no reference to
// it.
PrinterDestination PrinterDestination::findDefault(std::chrono::milliseconds stallTimeout) {
    const CupsConnection connection(stallTimeout);
    return findDefault(connection);
}

// libcups 2.4.3 and later write root's options to the machine's file.
std::string savedOptionsFile() {
    // CUPS_VERSION writes minor and patch as two digits each: 2.4.3 is 2.0403, while 2.4.2 is
    // 2.0402 and selects the user's file even for root.
    return getuid() == 0 && CUPS_VERSION >= 2.0403 ? machineOptionsFile() : userOptionsFile();
}

std::string machineOptionsFile() {
    const char* serverRoot = std::getenv("CUPS_SERVERROOT");
    // An empty CUPS_SERVERROOT counts as unset; otherwise the path would be "/lpoptions".
    return std::string(serverRoot && *serverRoot ? serverRoot : "/etc/cups") + "/lpoptions";
}

std::string userOptionsFile() {
    // libcups' own choice: the home of HOME, else of the user, root's included.
    const char* home = std::getenv("HOME");
    std::string folder = home ? home : "";
    if (folder.empty()) {
        // getpwuid returns storage that a later call may overwrite, so the folder is copied at
        // once.
        if (const passwd* user = getpwuid(getuid())) {
            folder = user->pw_dir;
        }
    }
    return folder + "/.cups/lpoptions";
}

std::string saveCorrection(const std::string& name, const Correction& correction,
                           std::chrono::milliseconds stallTimeout) {
    readOptionsFiles(); // seen to be safe before libcups reads them
    const CupsConnection connection(stallTimeout);
    // "Office/draft" splits into printer "Office" and instance "draft"; for "Office" alone, substr
    // takes the whole name and the instance is null. `instance` points into `name`, which outlives
    // its use here.
    const auto slash = name.find('/');
    const std::string printer = name.substr(0, slash);
    const char* instance = slash == std::string::npos ? nullptr : name.c_str() + slash + 1;
    // Asked without the instance, because a new instance is unknown to libcups until its line has
    // been written.
    if (!std::unique_ptr<cups_dest_t, DestinationsDeleter>(
            cupsGetNamedDest(connection.get(), printer.c_str(), nullptr), {1})) {
        // Not found means that the printer is missing; any other error means that the list could
        // not be had, and gets its own message.
        if (cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
            throw connection.failure("la lettura delle stampanti",
                                     "Impossibile leggere le stampanti: " + lastCupsError());
        }
        throw PrintError("La stampante «" + printer +
                         "» non esiste nel sistema di stampa (lpstat -p elenca le stampanti)");
    }
    std::vector<std::string> written;
    for (const CorrectionValue& value : correctionValues) {
        // Built before the edit, which may run again if the file changes meanwhile: each run then
        // puts in the same options.
        written.push_back(std::string(value.option) + "=" + tenthsText(correction.*value.field));
    }
    const std::string wanted = savedOptionsFile();
    replaceOptionsFile(
        wanted, [&](std::string_view text) { return withDestinationOptions(text, name, written); });
    std::string saved;
    // The file just written comes first. It is also one of the other two, so it may be read twice,
    // without effect on the result.
    for (const std::string& file : {wanted, userOptionsFile(), machineOptionsFile()}) {
        // A file that lacks any of the values gives nothing, which equals no correction.
        if (correctionIn(file, name) == correction) {
            saved = file;
            break;
        }
    }
    if (saved.empty()) {
        throw PrintError("La correzione di «" + name + "» non risulta salvata: né " +
                         userOptionsFile() + " né " + machineOptionsFile() + " la contengono");
    }
    // Asked with the instance this time, to get the options as libcups merges them from both files
    // for this very destination.
    const std::unique_ptr<cups_dest_t, DestinationsDeleter> again(
        cupsGetNamedDest(connection.get(), printer.c_str(), instance), {1});
    const std::optional<Correction> readBack =
        again ? std::optional(correctionOf(name, again->num_options, again->options))
              : std::nullopt;
    // A destination that is not found gives nothing and also differs. The file already written is
    // not put back when this throws.
    if (readBack != correction) {
        throw PrintError(
            "La correzione di «" + name + "» è salvata in " + saved +
            ", ma il sistema di stampa legge per essa " +
            (readBack ? correctionText(*readBack) : std::string("nessuna correzione")) +
            ": un altro file lpoptions la sostituisce (" + userOptionsFile() + " vale sopra " +
            machineOptionsFile() + "). Togliere da quel file le opzioni cartelle-… di «" + name +
            "».");
    }
    return saved;
}

} // namespace print
