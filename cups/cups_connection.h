#pragma once

#include "layout/print_error.h"

#include <cups/cups.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

namespace print {

// Whether an IPP status is a success, those with ignored or substituted attributes included.
inline bool succeeded(ipp_status_t status) {
    return status <= IPP_STATUS_OK_CONFLICTING;
}

// What libcups says of the last request's failure.
std::string lastCupsError();

// One connection to the scheduler that libcups reaches (CUPS_SERVER, client.conf, or the local
// scheduler), whose every wait ends after the stall timeout without progress. libcups' own
// connection would wait a minute for each read and forever for a write.
//
// With `cancel`, making the connection gives up once *cancel is not 0; a wait for an answer
// ends at once when another thread shuts the connection's socket down.
class CupsConnection {
public:
    explicit CupsConnection(std::chrono::milliseconds stallTimeout,
                            const std::atomic<int>* cancel = nullptr);
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;
    ~CupsConnection();

    http_t* get() const { return http; }
    int socket() const { return httpGetFd(http); }

    // The error for a step that failed: the scheduler fell silent, the connection broke, or the
    // scheduler refused with `refusal`. Decided in that order, so that no message carries the
    // status of an earlier exchange.
    PrintError failure(const std::string& step, const std::string& refusal) const;

private:
    static int giveUp(http_t*, void* self);

    std::string server;
    std::chrono::milliseconds stallTimeout;
    http_t* http;
    bool stalled = false;
};

struct IppDeleter {
    void operator()(ipp_t* message) const { ippDelete(message); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

// The attributes named in `wanted` of the job or printer at `uri` (Get-Job-Attributes with
// "job-uri", Get-Printer-Attributes with "printer-uri"), as the request's user. The answer is
// empty when the scheduler did not answer; cupsLastError() tells its status.
IppMessage askAttributes(const CupsConnection& connection, ipp_op_t operation, const char* uriName,
                         const std::string& uri, std::initializer_list<const char*> wanted);

// The URI of a job for the requests about it.
std::string jobUri(int job);

} // namespace print
