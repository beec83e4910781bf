#include "cups/cups_delivery.h"

#include "cups/cups_connection.h"
#include "cups/job_options.h"
#include "layout/print_error.h"

#include <QIODevice>

#include <cups/cups.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>

namespace print {

namespace {

constexpr const char* jobTitle = "Cartelle";

struct DestinationInfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using DestinationInfo = std::unique_ptr<cups_dinfo_t, DestinationInfoDeleter>;

// A job created at the scheduler, and what it takes to send it its document and confirm it.
class Job {
public:
    Job(const CupsConnection& connection, cups_dest_t& destination, cups_dinfo_t& info)
        : connection(connection)
        , destination(destination)
        , info(info) {
        const JobOptions options(destination);
        const ipp_status_t status = cupsCreateDestJob(connection.get(), &destination, &info, &id,
                                                      jobTitle, options.count(), options.options());
        if (!succeeded(status) || id <= 0) {
            throw connection.failure("la creazione del lavoro",
                                     status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS
                                         ? notAccepting()
                                         : refused(lastCupsError()));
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
                throw connection.failure(step, refused(whyTheUploadBroke()));
            }
            sentBytes += read;
        }
        const ipp_status_t finished = cupsFinishDestDocument(connection.get(), &destination, &info);
        // Without an answer, libcups returns the status of the previous exchange.
        const http_status_t answered = httpGetStatus(connection.get());
        if (answered != HTTP_STATUS_OK || !succeeded(finished)) {
            throw connection.failure(
                step,
                refused(answered == HTTP_STATUS_REQUEST_TOO_LARGE ? tooLarge : lastCupsError()));
        }
    }

    // Asks the scheduler whether it holds the job with its whole document.
    void confirm() const {
        const char* step = "la conferma del lavoro";
        const IppMessage response =
            askAttributes(connection, IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", jobUri(id),
                          {"job-state", "number-of-documents", "job-k-octets"});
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
    static constexpr const char* tooLarge =
        "il sistema di stampa non accetta documenti così grandi (HTTP 413: il suo limite è "
        "LimitRequestBody in cupsd.conf). Stampare un intervallo più piccolo.";

    // A scheduler refuses a document as too large once it has read past its limit. When more
    // is still coming, it answers and closes the connection: the write breaks, and the answer
    // waits to be read. Otherwise the answer comes as the document ends.
    std::string whyTheUploadBroke() const {
        const std::string writeError = lastCupsError();
        if (httpError(connection.get()) != EPIPE && httpError(connection.get()) != ECONNRESET) {
            return writeError;
        }
        const IppMessage answer(cupsGetResponse(connection.get(), "/"));
        if (httpGetStatus(connection.get()) == HTTP_STATUS_REQUEST_TOO_LARGE) {
            return tooLarge;
        }
        return writeError;
    }

    // A queue that refuses jobs keeps the reason its administrator gave (cupsreject -r) as its
    // state message: that is what the operator needs to hear, not the scheduler's own words.
    std::string notAccepting() const {
        const IppMessage answer = askAttributes(
            connection, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri",
            std::string("ipp://localhost/printers/") + destination.name, {"printer-state-message"});
        const char* reason =
            answer ? ippGetString(
                         ippFindAttribute(answer.get(), "printer-state-message", IPP_TAG_TEXT), 0,
                         nullptr)
                   : nullptr;
        return std::string("La stampante «") + destination.name + "» non accetta stampe" +
               (reason && *reason ? std::string(": «") + reason + "»" : std::string()) +
               ". Riattivarla dalle impostazioni delle stampanti, o chiedere a chi la gestisce."
               "\nPer chi gestisce il computer: «cupsaccept " +
               destination.name + "».";
    }
    std::string refused(const std::string& reason) const {
        return std::string("La stampante «") + destination.name +
               "» non ha accettato la stampa: " + reason;
    }
    std::string notConfirmed(const std::string& reason) const {
        return std::string("La stampante «") + destination.name +
               "» non ha confermato la stampa: " + reason;
    }

    const CupsConnection& connection;
    cups_dest_t& destination;
    cups_dinfo_t& info;
    int id = 0;
    qint64 sentBytes = 0;
};

// Whether the scheduler reports the job printed.
bool printed(const CupsConnection& connection, int job) {
    const IppMessage response =
        askAttributes(connection, IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", jobUri(job), {"job-state"});
    return response && succeeded(cupsLastError()) &&
           ippGetInteger(ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM), 0) ==
               IPP_JSTATE_COMPLETED;
}

// Cancels a job whose delivery failed, on a connection of its own, since the failed one may be
// in the middle of an exchange. Returns what the operator should know when that fails too: that
// the job may stay queued, or that it printed all the same, when the scheduler refuses the
// cancel because the job is done.
std::string cancelFailedJob(cups_dest_t& destination, int job,
                            std::chrono::milliseconds stallTimeout) {
    try {
        const CupsConnection connection(stallTimeout);
        if (succeeded(cupsCancelDestJob(connection.get(), &destination, job))) {
            return {};
        }
        if (printed(connection, job)) {
            return " Il lavoro " + std::to_string(job) +
                   " risulta però stampato per intero: le "
                   "sue cartelle non vanno stampate di nuovo.";
        }
    } catch (const PrintError&) {
        // Reported below, as for a refused cancel.
    }
    return " Il lavoro " + std::to_string(job) +
           " potrebbe restare in coda: annullarlo con «cancel " + std::to_string(job) + "».";
}

} // namespace

int deliver(QIODevice& pdf, const PrinterDestination& printer,
            std::chrono::milliseconds stallTimeout) {
    const CupsConnection connection(stallTimeout);
    cups_dest_t& destination = printer.get();
    const DestinationInfo info(cupsCopyDestInfo(connection.get(), &destination));
    if (!info) {
        throw connection.failure("la lettura della stampante «" + printer.name() + "»",
                                 "La stampante «" + printer.name() +
                                     "» non risponde: " + lastCupsError());
    }
    Job job(connection, destination, *info);
    try {
        job.send(pdf);
        job.confirm();
        return job.number();
    } catch (const PrintError& error) {
        std::string message = error.what();
        const std::string after = cancelFailedJob(destination, job.number(), stallTimeout);
        if (!after.empty() && !message.ends_with('.')) {
            message += '.';
        }
        throw PrintError(message + after);
    }
}

} // namespace print
