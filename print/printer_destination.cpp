#include "print/printer_destination.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

namespace print {

namespace {

// A default destination set on this machine rather than at the scheduler, and where it was set.
struct LocalDefault {
    std::string name; // "printer" or "printer/instance"
    std::string source;
};

// The first "Default" line of an lpoptions file.
std::optional<std::string> lpoptionsDefault(const std::string& path) {
    std::ifstream file(path);
    std::string keyword;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string name;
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
        if (value && *value &&
            !(std::strcmp(variable, "PRINTER") == 0 && std::strcmp(value, "lp") == 0)) {
            return LocalDefault{value, variable};
        }
    }
    // libcups reads the user's lpoptions for root too, from root's home.
    if (auto name = lpoptionsDefault(savedOptionsFile())) {
        return LocalDefault{*name, "~/.cups/lpoptions"};
    }
    const char* serverRoot = std::getenv("CUPS_SERVERROOT");
    const std::string system = std::string(serverRoot ? serverRoot : "/etc/cups") + "/lpoptions";
    if (auto name = lpoptionsDefault(system)) {
        return LocalDefault{*name, system};
    }
    return std::nullopt;
}

const std::string noDefaultPrinter =
    "Nessuna stampante predefinita: aggiungere una stampante e sceglierla come predefinita "
    "nelle impostazioni del sistema (Stampanti).\nPer chi gestisce il computer: «lpadmin -d "
    "NOME» (lpstat -p elenca le stampanti); per stampare su file PDF:\n«sudo apt-get install "
    "printer-driver-cups-pdf».";

struct DestinationsDeleter {
    int count;
    void operator()(cups_dest_t* destinations) const { cupsFreeDests(count, destinations); }
};

} // namespace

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

PrinterDestination PrinterDestination::findDefault(std::chrono::milliseconds stallTimeout) {
    const CupsConnection connection(stallTimeout);
    return findDefault(connection);
}

std::string savedOptionsFile() {
    // libcups' own choice: the home of HOME, else of the user, root's included.
    const char* home = std::getenv("HOME");
    std::string folder = home ? home : "";
    if (folder.empty()) {
        if (const passwd* user = getpwuid(getuid())) {
            folder = user->pw_dir;
        }
    }
    return folder + "/.cups/lpoptions";
}

void saveCorrection(const std::string& name, const Correction& correction,
                    std::chrono::milliseconds stallTimeout) {
    const CupsConnection connection(stallTimeout);
    cups_dest_t* list = nullptr;
    int count = cupsGetDests2(connection.get(), &list);
    if (count == 0 && !succeeded(cupsLastError())) {
        throw connection.failure("la lettura delle stampanti",
                                 "Impossibile leggere le stampanti: " + lastCupsError());
    }
    const auto slash = name.find('/');
    const std::string printer = name.substr(0, slash);
    const char* instance = slash == std::string::npos ? nullptr : name.c_str() + slash + 1;
    if (!cupsGetDest(printer.c_str(), nullptr, count, list)) {
        cupsFreeDests(count, list);
        throw PrintError("La stampante «" + printer +
                         "» non esiste nel sistema di stampa (lpstat -p elenca le stampanti)");
    }
    // Adding an instance copies the printer's options into it.
    count = cupsAddDest(printer.c_str(), instance, count, &list);
    const std::unique_ptr<cups_dest_t, DestinationsDeleter> destinations(list, {count});
    cups_dest_t* destination = cupsGetDest(printer.c_str(), instance, count, list);
    for (const CorrectionValue& value : correctionValues) {
        destination->num_options =
            cupsAddOption(value.option, tenthsText(correction.*value.field).c_str(),
                          destination->num_options, &destination->options);
    }
    errno = 0;
    if (cupsSetDests2(connection.get(), count, list) != 0) {
        const int error = errno;
        throw connection.failure("il salvataggio della correzione",
                                 "Impossibile salvare la correzione di «" + name + "» in " +
                                     savedOptionsFile() +
                                     (error ? ": " + std::string(std::strerror(error)) : ""));
    }
}

} // namespace print
