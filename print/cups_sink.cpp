#include "print/cups_sink.h"

#include "print/job_options.h"
#include "print/print_error.h"

#include <cups/cups.h>

#include <array>
#include <memory>
#include <string>

namespace print {

namespace {

constexpr const char* jobTitle = "Cartelle";

struct DestinationDeleter {
    void operator()(cups_dest_t* destination) const { cupsFreeDests(1, destination); }
};
struct DestinationInfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using Destination = std::unique_ptr<cups_dest_t, DestinationDeleter>;
using DestinationInfo = std::unique_ptr<cups_dinfo_t, DestinationInfoDeleter>;

std::string lastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : "errore " + std::to_string(cupsLastError());
}

bool succeeded(ipp_status_t status) {
    return status <= IPP_STATUS_OK_CONFLICTING;
}

bool schedulerAnswers() {
    constexpr int timeoutMilliseconds = 5000;
    http_t* connection = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                      1, timeoutMilliseconds, nullptr);
    httpClose(connection);
    return connection != nullptr;
}

Destination defaultDestination() {
    Destination destination(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (destination) {
        return destination;
    }
    // libcups says "no default destination" also when it reached no scheduler at all.
    if (!schedulerAnswers()) {
        throw PrintError(std::string("Il sistema di stampa non risponde: nessun servizio di "
                                     "stampa raggiungibile su ") +
                         cupsServer());
    }
    throw PrintError("Nessuna stampante predefinita: impostarne una nel sistema di stampa");
}

// The scheduler's job for one document, cancelled unless the document was delivered whole.
class Job {
public:
    Job(cups_dest_t* destination, cups_dinfo_t* info)
        : destination(destination)
        , info(info) {
        const JobOptions options(*destination);
        const ipp_status_t status = cupsCreateDestJob(CUPS_HTTP_DEFAULT, destination, info, &id,
                                                      jobTitle, options.count(), options.options());
        if (!succeeded(status)) {
            throw refused();
        }
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() {
        if (!delivered) {
            cupsCancelDestJob(CUPS_HTTP_DEFAULT, destination, id);
        }
    }

    void send(QIODevice& pdf) {
        if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, destination, info, id, jobTitle,
                                  CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
            throw refused();
        }
        std::array<char, 64 * 1024> buffer;
        for (qint64 read; (read = pdf.read(buffer.data(), buffer.size())) != 0;) {
            if (read < 0) {
                cupsFinishDestDocument(CUPS_HTTP_DEFAULT, destination, info);
                throw PrintError("Impossibile leggere il documento di stampa: " +
                                 pdf.errorString().toStdString());
            }
            if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer.data(), size_t(read)) !=
                HTTP_STATUS_CONTINUE) {
                cupsFinishDestDocument(CUPS_HTTP_DEFAULT, destination, info);
                throw refused();
            }
        }
        if (!succeeded(cupsFinishDestDocument(CUPS_HTTP_DEFAULT, destination, info))) {
            throw refused();
        }
        delivered = true;
    }

private:
    PrintError refused() const {
        return PrintError(std::string("La stampante «") + destination->name +
                          "» non ha accettato la stampa: " + lastCupsError());
    }

    cups_dest_t* destination;
    cups_dinfo_t* info;
    int id = 0;
    bool delivered = false;
};

} // namespace

QIODevice& CupsSink::beginDocument() {
    pdf.close();
    if (!pdf.open() || !pdf.resize(0)) {
        throw PrintError("Impossibile creare il file temporaneo di stampa: " +
                         pdf.errorString().toStdString());
    }
    return pdf;
}

void CupsSink::endDocument() {
    if (!pdf.flush() || !pdf.seek(0)) {
        throw PrintError("Impossibile scrivere il documento di stampa: " +
                         pdf.errorString().toStdString());
    }
    const Destination destination = defaultDestination();
    const DestinationInfo info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, destination.get()));
    if (!info) {
        throw PrintError(std::string("La stampante «") + destination->name +
                         "» non risponde: " + lastCupsError());
    }
    Job job(destination.get(), info.get());
    job.send(pdf);
    pdf.resize(0); // the printed cards stay with the scheduler only
    pdf.close();
}

} // namespace print
