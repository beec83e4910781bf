/*
 * Finds the default CUPS destination and keeps a printer's correction in lpoptions. The lookup
 * itself is left to libcups; the environment variables and lpoptions files are searched here only
 * after it found nothing, so that the error can say where the absent printer was chosen. Saving
 * uses one connection throughout: the destinations are read, one of them gets the new options, and
 * the list is written back. The result is then checked twice, first as text in the files and then
 * through a fresh lookup, because one lpoptions file can override the other.
 */
#include "print/printer_destination.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include <algorithm>
#include <vector>

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace print {

namespace {

// A default destination set on this machine rather than at the scheduler, and where it was set.
struct LocalDefault {
    std::string name; // "printer" or "printer/instance"
    // What the error message gives as the place of the choice: a variable's name or a file's path.
    std::string source;
};

// The first "Default" line of an lpoptions file.
std::optional<std::string> lpoptionsDefault(const std::string& path) {
    // A file that cannot be opened yields no lines, so it counts as one without a default.
    std::ifstream file(path);
    std::string keyword;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string name;
        // Only the first two words matter: "Default Ufficio/cartoncino media=A4" gives
        // "Ufficio/cartoncino". "Dest" lines are passed over.
        if (words >> keyword >> name && strcasecmp(keyword.c_str(), "default") == 0) {
            return name;
        }
    }
    return std::nullopt;
}

// Where libcups looks for a default before it asks the scheduler, in its order.
std::optional<LocalDefault> localDefault() {
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. The value "lp" is passed over in PRINTER but accepted
        // in LPDEST.
        if (value && *value &&
            !(std::strcmp(variable, "PRINTER") == 0 && std::strcmp(value, "lp") == 0)) {
            return LocalDefault{value, variable};
        }
    }
    // libcups reads the user's lpoptions for root too, from root's home.
    if (auto name = lpoptionsDefault(userOptionsFile())) {
        return LocalDefault{*name, "~/.cups/lpoptions"};
    }
    if (auto name = lpoptionsDefault(machineOptionsFile())) {
        return LocalDefault{*name, machineOptionsFile()};
    }
    return std::nullopt;
}

// Whether the lpoptions file at `path` has a line for the destination `name` that holds every
// one of `options` ("name=value") as written. Only a regular file of sane size is read.
bool holdsOptions(const std::string& path, const std::string& name,
                  const std::vector<std::string>& options) {
    // The kind of file is checked before opening, since opening a pipe could wait for a writer
    // without end.
    struct stat about = {};
    if (stat(path.c_str(), &about) != 0 || !S_ISREG(about.st_mode) ||
        about.st_size > 16 * 1024 * 1024) {
        return false;
    }
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string keyword;
        std::string destination;
        // The keyword matches in any case, the destination only exactly and with its instance: a
        // line for "Ufficio/cartoncino" does not answer for "Ufficio".
        if (!(words >> keyword >> destination) || destination != name ||
            (strcasecmp(keyword.c_str(), "dest") != 0 &&
             strcasecmp(keyword.c_str(), "default") != 0)) {
            continue;
        }
        std::vector<std::string> held;
        for (std::string word; words >> word;) {
            held.push_back(word);
        }
        // The first line for the destination decides. Whole words are compared, so
        // "cartelle-offset-x=1" is not found in "cartelle-offset-x=10".
        return std::all_of(options.begin(), options.end(), [&](const std::string& option) {
            return std::find(held.begin(), held.end(), option) != held.end();
        });
    }
    return false;
}

const std::string noDefaultPrinter =
    "Nessuna stampante predefinita: aggiungere una stampante e sceglierla come predefinita "
    "nelle impostazioni del sistema (Stampanti).\nPer chi gestisce il computer: «lpadmin -d "
    "NOME» (lpstat -p elenca le stampanti); per stampare su file PDF:\n«sudo apt-get install "
    "printer-driver-cups-pdf».";

// cupsFreeDests needs the length of the array, which a bare pointer does not carry, so the deleter
// keeps it.
struct DestinationsDeleter {
    int count;
    void operator()(cups_dest_t* destinations) const { cupsFreeDests(count, destinations); }
};

} // namespace

// Given neither name nor instance, libcups picks the default itself. localDefault() then serves
// only to choose between two messages: no default at all, or a default whose printer is absent.
PrinterDestination PrinterDestination::findDefault(const CupsConnection& connection) {
    if (cups_dest_t* found = cupsGetNamedDest(connection.get(), nullptr, nullptr)) {
        return PrinterDestination(found);
    }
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

// The connection closes on return; the destination stays usable because it holds its own data.
PrinterDestination PrinterDestination::findDefault(std::chrono::milliseconds stallTimeout) {
    const CupsConnection connection(stallTimeout);
    return findDefault(connection);
}

// libcups 2.4.3 and later write root's options to the machine's file.
std::string savedOptionsFile() {
    // CUPS_VERSION is fixed at compile time and writes 2.4.3 as 2.0403.
    return getuid() == 0 && CUPS_VERSION >= 2.0403 ? machineOptionsFile() : userOptionsFile();
}

// An empty CUPS_SERVERROOT counts as unset; "/srv/cups" would give "/srv/cups/lpoptions".
std::string machineOptionsFile() {
    const char* serverRoot = std::getenv("CUPS_SERVERROOT");
    return std::string(serverRoot && *serverRoot ? serverRoot : "/etc/cups") + "/lpoptions";
}

std::string userOptionsFile() {
    // libcups' own choice: the home of HOME, else of the user, root's included.
    const char* home = std::getenv("HOME");
    // An empty HOME is treated like an unset one, so both fall back to the password entry.
    std::string folder = home ? home : "";
    if (folder.empty()) {
        if (const passwd* user = getpwuid(getuid())) {
            folder = user->pw_dir;
        }
    }
    return folder + "/.cups/lpoptions";
}

std::string saveCorrection(const std::string& name, const Correction& correction,
                           std::chrono::milliseconds stallTimeout) {
    const CupsConnection connection(stallTimeout);
    cups_dest_t* list = nullptr;
    int count = cupsGetDests2(connection.get(), &list);
    // No destinations is not in itself a failure: the last status tells an empty list from a
    // request that failed. An empty list goes on to the message for an unknown printer.
    if (count == 0 && !succeeded(cupsLastError())) {
        throw connection.failure("la lettura delle stampanti",
                                 "Impossibile leggere le stampanti: " + lastCupsError());
    }
    // "Ufficio/cartoncino" splits into "Ufficio" and "cartoncino". Without a slash the whole name
    // is the printer and the instance is null. `instance` points into `name`, not into a copy.
    const auto slash = name.find('/');
    const std::string printer = name.substr(0, slash);
    const char* instance = slash == std::string::npos ? nullptr : name.c_str() + slash + 1;
    // This must come before cupsAddDest, which would add an unknown printer as a new entry. The
    // list has no owner yet, so it is freed by hand here.
    if (!cupsGetDest(printer.c_str(), nullptr, count, list)) {
        cupsFreeDests(count, list);
        throw PrintError("La stampante «" + printer +
                         "» non esiste nel sistema di stampa (lpstat -p elenca le stampanti)");
    }
    // Adding an instance copies the printer's options into it.
    count = cupsAddDest(printer.c_str(), instance, count, &list);
    // Ownership starts only now because cupsAddDest may move the array and change its count.
    // `destination` points into the array, so nothing may be added to the list after this.
    const std::unique_ptr<cups_dest_t, DestinationsDeleter> destinations(list, {count});
    cups_dest_t* destination = cupsGetDest(printer.c_str(), instance, count, list);
    std::vector<std::string> written;
    // Zeros are written too, so that they replace older values. Options of other names stay as
    // they are, and `written` keeps the exact words to look for in the file.
    for (const CorrectionValue& value : correctionValues) {
        const std::string text = tenthsText(correction.*value.field);
        destination->num_options = cupsAddOption(value.option, text.c_str(),
                                                 destination->num_options, &destination->options);
        written.push_back(std::string(value.option) + "=" + text);
    }
    const std::string wanted = savedOptionsFile();
    // Cleared so that a value found after a failure was set during this call.
    errno = 0;
    if (cupsSetDests2(connection.get(), count, list) != 0) {
        // Copied at once, because building the message may change errno.
        const int error = errno;
        throw connection.failure("il salvataggio della correzione",
                                 "Impossibile salvare la correzione di «" + name + "» in " +
                                     wanted +
                                     (error ? ": " + std::string(std::strerror(error)) : ""));
    }
    // The expected file is searched first, so it is the one reported when both files hold the
    // options.
    std::string saved;
    for (const std::string& file : {wanted, userOptionsFile(), machineOptionsFile()}) {
        if (holdsOptions(file, name, written)) {
            saved = file;
            break;
        }
    }
    if (saved.empty()) {
        throw PrintError("La correzione di «" + name + "» non risulta salvata: né " +
                         userOptionsFile() + " né " + machineOptionsFile() + " la contengono");
    }
    // Finding the text in a file does not show that it takes effect, so libcups is asked what a
    // print would get.
    const std::unique_ptr<cups_dest_t, DestinationsDeleter> again(
        cupsGetNamedDest(connection.get(), printer.c_str(), instance), {1});
    const std::optional<Correction> readBack =
        again ? std::optional(correctionOf(*again)) : std::nullopt;
    // An empty optional differs from every correction, so a destination that has vanished
    // meanwhile fails here too.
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
