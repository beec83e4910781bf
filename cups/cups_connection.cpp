/*
 * Opens and closes one connection to the print scheduler, sends attribute requests over it, and
 * words its failures in Italian for the operator. A wait that exceeds the stall timeout reaches a
 * callback that records the silence in the connection, and failure() reads that record first when
 * a caller reports which step broke. Requests leave their status in libcups, where lastCupsError()
 * finds it, so callers must read it before the next request.
 */
#include "cups/cups_connection.h"

#include "layout/tenths_text.h"

#include <cstring>

namespace print {

namespace {

// "30 s", "0,5 s".
std::string secondsText(std::chrono::milliseconds duration) {
    // Adding 50 rounds to the nearest tenth: 1250 ms gives 13 tenths, where plain division would
    // give 12.
    return tenthsText((duration.count() + 50) / 100, ',') + " s";
}

bool isThisMachine(const std::string& server) {
    // A server name that begins with a slash is the path of a local domain socket.
    return server.starts_with('/') || server == "localhost" || server == "127.0.0.1" ||
           server == "::1";
}

// This machine may lack the print service, or have it stopped; a print server elsewhere may be
// off or out of reach. What a volunteer can do comes first; the commands, for whoever runs the
// computer, on a line of their own, where no package name is broken across two.
std::string whatToDoWithoutService(const std::string& server) {
    if (isThisMachine(server)) {
        return "il servizio di stampa di questo computer è spento o non è installato. Riavviare "
               "il computer; se non basta, chiedere a chi lo gestisce.\nPer chi gestisce il "
               "computer: «sudo apt-get install cups», poi «sudo systemctl start cups» (servizio "
               "cercato su " +
               server + ").";
    }
    return "il server di stampa " + server +
           " è spento o non raggiungibile. Controllare che sia acceso e collegato alla rete.\nPer "
           "chi gestisce il computer: CUPS_SERVER e /etc/cups/client.conf dicono quale server si "
           "usa.";
}

} // namespace

std::string lastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : "errore " + std::to_string(cupsLastError());
}

// libcups polls the flag it is given to cancel a connection as a plain int.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

CupsConnection::CupsConnection(std::chrono::milliseconds stallTimeout,
                               const std::atomic<int>* cancel)
    : server(cupsServer())
    , stallTimeout(stallTimeout)
    , http(httpConnect2(server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                        static_cast<int>(stallTimeout.count()),
                        const_cast<int*>(reinterpret_cast<const int*>(cancel)))) {
    // The destructor does not run after a throw from here, and there is no connection to close.
    if (!http) {
        throw PrintError("Il sistema di stampa non risponde: " + whatToDoWithoutService(server));
    }
    // libcups takes seconds, so 500 ms becomes 0.5. It keeps the pointer to this object for the
    // callback, which holds good because the class cannot be copied.
    httpSetTimeout(http, static_cast<double>(stallTimeout.count()) / 1000.0, &giveUp, this);
}

CupsConnection::~CupsConnection() {
    httpClose(http);
}

PrintError CupsConnection::failure(const std::string& step, const std::string& refusal) const {
    if (stalled) {
        return PrintError("Il sistema di stampa non risponde: nessuna risposta da " + server +
                          " per " + secondsText(stallTimeout) + " durante " + step);
    }
    if (httpGetStatus(http) == HTTP_STATUS_ERROR) {
        // An error of 0 has no system text worth showing, so the parentheses are then left out.
        const int error = httpError(http);
        return PrintError("Il sistema di stampa non risponde: collegamento con " + server +
                          " interrotto durante " + step +
                          (error ? " (" + std::string(std::strerror(error)) + ")" : ""));
    }
    return PrintError(refusal);
}

int CupsConnection::giveUp(http_t*, void* self) {
    // The 0 tells libcups to stop waiting. The flag is not reset, so every later failure() on this
    // connection reports the silence.
    static_cast<CupsConnection*>(self)->stalled = true;
    return 0;
}

IppMessage askAttributes(const CupsConnection& connection, ipp_op_t operation, const char* uriName,
                         const std::string& uri, std::initializer_list<const char*> wanted) {
    IppMessage request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(wanted.size()), nullptr, wanted.begin());
    // cupsDoRequest frees the request itself, so ownership is released to it; keeping it would
    // free the message twice.
    return IppMessage(cupsDoRequest(connection.get(), request.release(), "/"));
}

std::string jobUri(int job) {
    return "ipp://localhost/jobs/" + std::to_string(job);
}

} // namespace print
