#include "print/cups_delivery.h"

#include "print/job_options.h"
#include "print/print_error.h"

#include <QIODevice>

#include <cups/cups.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <strings.h>
#include <unistd.h>

namespace print {

namespace {

constexpr const char* jobTitle = "Cartelle";

struct DestinationDeleter {
    void operator()(cups_dest_t* destination) const { cupsFreeDests(1, destination); }
};
struct DestinationInfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
struct IppDeleter {
    void operator()(ipp_t* message) const { ippDelete(message); }
};
using Destination = std::unique_ptr<cups_dest_t, DestinationDeleter>;
using DestinationInfo = std::unique_ptr<cups_dinfo_t, DestinationInfoDeleter>;
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

bool succeeded(ipp_status_t status) {
    return status <= IPP_STATUS_OK_CONFLICTING;
}

std::string secondsText(std::chrono::milliseconds duration) {
    const auto tenths = (duration.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "," + std::to_string(tenths % 10) : "") +
           " s";
}

// One connection to the scheduler, whose every wait ends after the stall timeout without
// progress. libcups' own connection would wait a minute for each read and forever for a write.
class Connection {
public:
    explicit Connection(std::chrono::milliseconds stallTimeout)
        : server(cupsServer())
        , stallTimeout(stallTimeout)
        , http(httpConnect2(server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                            static_cast<int>(stallTimeout.count()), nullptr)) {
        if (!http) {
            throw PrintError("Il sistema di stampa non risponde: nessun servizio di stampa "
                             "raggiungibile su " +
                             server);
        }
        httpSetTimeout(http, static_cast<double>(stallTimeout.count()) / 1000.0, &giveUp, this);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { httpClose(http); }

    http_t* get() const { return http; }

    // The error for a step that failed: the scheduler fell silent, the connection broke, or the
    // scheduler refused with `refusal`. Decided in that order, so that no message carries the
    // status of an earlier exchange.
    PrintError failure(const std::string& step, const std::string& refusal) const {
        if (stalled) {
            return PrintError("Il sistema di stampa non risponde: nessuna risposta da " + server +
                              " per " + secondsText(stallTimeout) + " durante " + step);
        }
        if (httpGetStatus(http) == HTTP_STATUS_ERROR) {
            const int error = httpError(http);
            return PrintError("Il sistema di stampa non risponde: collegamento con " + server +
                              " interrotto durante " + step +
                              (error ? " (" + std::string(std::strerror(error)) + ")" : ""));
        }
        return PrintError(refusal);
    }

private:
    static int giveUp(http_t*, void* self) {
        static_cast<Connection*>(self)->stalled = true;
        return 0;
    }

    std::string server;
    std::chrono::milliseconds stallTimeout;
    http_t* http;
    bool stalled = false;
};

std::string lastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : "errore " + std::to_string(cupsLastError());
}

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
    const char* home = std::getenv("HOME");
    if (home && getuid() != 0) { // libcups reads no user lpoptions for root
        if (auto name = lpoptionsDefault(std::string(home) + "/.cups/lpoptions")) {
            return LocalDefault{*name, "~/.cups/lpoptions"};
        }
    }
    const char* serverRoot = std::getenv("CUPS_SERVERROOT");
    const std::string system = std::string(serverRoot ? serverRoot : "/etc/cups") + "/lpoptions";
    if (auto name = lpoptionsDefault(system)) {
        return LocalDefault{*name, system};
    }
    return std::nullopt;
}

// The destination CUPS takes as the default: LPDEST or PRINTER, then lpoptions, then the
// scheduler's default; with the user's lpoptions for it.
Destination defaultDestination(const Connection& connection) {
    Destination destination(cupsGetNamedDest(connection.get(), nullptr, nullptr));
    if (destination) {
        return destination;
    }
    const std::optional<LocalDefault> chosen = localDefault();
    if (!chosen) {
        throw connection.failure("la ricerca della stampante predefinita",
                                 "Nessuna stampante predefinita: impostarne una nel sistema di "
                                 "stampa");
    }
    throw connection.failure("la ricerca della stampante «" + chosen->name + "»",
                             "La stampante «" + chosen->name + "», scelta come predefinita da " +
                                 chosen->source +
                                 ", non esiste nel sistema di stampa (lpstat -p elenca le "
                                 "stampanti)");
}

// A job created at the scheduler, and what it takes to send it its document and confirm it.
class Job {
public:
    Job(const Connection& connection, cups_dest_t& destination, cups_dinfo_t& info)
        : connection(connection)
        , destination(destination)
        , info(info) {
        const JobOptions options(destination);
        const ipp_status_t status = cupsCreateDestJob(connection.get(), &destination, &info, &id,
                                                      jobTitle, options.count(), options.options());
        if (!succeeded(status) || id <= 0) {
            throw connection.failure("la creazione del lavoro", refused(lastCupsError()));
        }
    }

    int number() const { return id; }

    void send(QIODevice& pdf) {
        const char* step = "l'invio del documento";
        const http_status_t started = cupsStartDestDocument(
            connection.get(), &destination, &info, id, jobTitle, CUPS_FORMAT_PDF, 0, nullptr, 1);
        if (started != HTTP_STATUS_CONTINUE) {
            throw connection.failure(step, refused(lastCupsError()));
        }
        std::array<char, 64 * 1024> buffer;
        for (qint64 read; (read = pdf.read(buffer.data(), buffer.size())) != 0;) {
            if (read < 0) {
                throw PrintError("Impossibile leggere il documento di stampa: " +
                                 pdf.errorString().toStdString());
            }
            if (cupsWriteRequestData(connection.get(), buffer.data(), size_t(read)) !=
                HTTP_STATUS_CONTINUE) {
                throw connection.failure(step, refused(lastCupsError()));
            }
            sentBytes += read;
        }
        const ipp_status_t finished = cupsFinishDestDocument(connection.get(), &destination, &info);
        // Without an answer, libcups returns the status of the previous exchange.
        if (httpGetStatus(connection.get()) != HTTP_STATUS_OK || !succeeded(finished)) {
            throw connection.failure(step, refused(lastCupsError()));
        }
    }

    // Asks the scheduler whether it holds the job with its whole document.
    void confirm() const {
        const char* step = "la conferma del lavoro";
        IppMessage request(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
        ippAddStringf(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                      "ipp://localhost/jobs/%d", id);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                     nullptr, cupsUser());
        static const char* const wanted[] = {"job-state", "number-of-documents", "job-k-octets"};
        ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3,
                      nullptr, wanted);
        const IppMessage response(cupsDoRequest(connection.get(), request.release(), "/jobs/"));
        // A scheduler that keeps no job history forgets a job once it is printed.
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND && response) {
            return;
        }
        if (!response || !succeeded(cupsLastError())) {
            throw connection.failure(step, notConfirmed(lastCupsError()));
        }
        const int state =
            ippGetInteger(ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM), 0);
        const int documents = ippGetInteger(
            ippFindAttribute(response.get(), "number-of-documents", IPP_TAG_INTEGER), 0);
        ipp_attribute_t* kilobytes =
            ippFindAttribute(response.get(), "job-k-octets", IPP_TAG_INTEGER);
        if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
            throw PrintError(
                notConfirmed("il lavoro " + std::to_string(id) + " è stato " +
                             (state == IPP_JSTATE_CANCELED ? "annullato" : "interrotto")));
        }
        if (documents < 1 ||
            (kilobytes && qint64(ippGetInteger(kilobytes, 0)) * 1024 < sentBytes)) {
            throw PrintError(notConfirmed("il lavoro " + std::to_string(id) +
                                          " non ha ricevuto il documento intero"));
        }
    }

private:
    std::string refused(const std::string& reason) const {
        return std::string("La stampante «") + destination.name +
               "» non ha accettato la stampa: " + reason;
    }
    std::string notConfirmed(const std::string& reason) const {
        return std::string("La stampante «") + destination.name +
               "» non ha confermato la stampa: " + reason;
    }

    const Connection& connection;
    cups_dest_t& destination;
    cups_dinfo_t& info;
    int id = 0;
    qint64 sentBytes = 0;
};

// Cancels a job whose delivery failed, on a connection of its own, since the failed one may be
// in the middle of an exchange. Returns what the operator should know when that fails too.
std::string cancelFailedJob(cups_dest_t& destination, int job,
                            std::chrono::milliseconds stallTimeout) {
    try {
        const Connection connection(stallTimeout);
        if (succeeded(cupsCancelDestJob(connection.get(), &destination, job))) {
            return {};
        }
    } catch (const PrintError&) {
        // Reported below, as for a refused cancel.
    }
    return " Il lavoro " + std::to_string(job) +
           " potrebbe restare in coda: annullarlo con «cancel " + std::to_string(job) + "».";
}

} // namespace

void deliverToDefaultPrinter(QIODevice& pdf, std::chrono::milliseconds stallTimeout) {
    const Connection connection(stallTimeout);
    const Destination destination = defaultDestination(connection);
    const DestinationInfo info(cupsCopyDestInfo(connection.get(), destination.get()));
    if (!info) {
        throw connection.failure("la lettura della stampante «" + std::string(destination->name) +
                                     "»",
                                 std::string("La stampante «") + destination->name +
                                     "» non risponde: " + lastCupsError());
    }
    Job job(connection, *destination, *info);
    try {
        job.send(pdf);
        job.confirm();
    } catch (const PrintError& error) {
        throw PrintError(error.what() + cancelFailedJob(*destination, job.number(), stallTimeout));
    }
}

} // namespace print
