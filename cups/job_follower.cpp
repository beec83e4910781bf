/*
 * Watches delivered print jobs from a worker thread and tells a handler what the operator should
 * know about them. At each interval, or as soon as a job is added, the worker copies the list of
 * jobs, asks the scheduler about each without holding the lock, and turns the answers into
 * verdicts. The news log then decides which verdicts are worth telling, so that a lasting problem
 * is not repeated at every look. The lock guards the job list, the handler and the socket in use,
 * and stopping shuts that socket down to end a pending wait.
 */
#include "cups/job_follower.h"

#include "cups/cups_connection.h"

#include <cups/cups.h>

#include <QScopeGuard>

#include <algorithm>
#include <string_view>

#include <sys/socket.h>

namespace print {

namespace {

std::string withoutSeverity(std::string keyword) {
    // The loop does not stop at a match, but a usual keyword has one suffix: "media-empty-error"
    // becomes "media-empty".
    for (std::string_view suffix : {"-error", "-warning", "-report"}) {
        if (keyword.ends_with(suffix)) {
            keyword.resize(keyword.size() - suffix.size());
        }
    }
    return keyword;
}

// Keys carry no severity suffix, since lookups strip it first. An entry here does more than
// translate: isFault() counts a listed keyword as a fault even without "-error", so adding one can
// raise new messages.
const std::map<std::string, std::string, std::less<>> printerReasonWords{
    {"media-empty", "carta esaurita"},
    {"media-needed", "manca la carta"},
    {"media-jam", "carta inceppata"},
    {"toner-empty", "toner esaurito"},
    {"marker-supply-empty", "toner o inchiostro esaurito"},
    {"door-open", "sportello aperto"},
    {"cover-open", "coperchio aperto"},
    {"input-tray-missing", "cassetto della carta mancante"},
    {"output-area-full", "vassoio di uscita pieno"},
    {"offline", "stampante spenta o non raggiungibile"},
    {"connecting-to-device", "stampante non raggiungibile"},
    {"timed-out", "stampante non raggiungibile"},
    {"shutdown", "stampante spenta"},
    {"paused", "fermata da un amministratore"},
};

// A keyword missing from this table is shown to the operator as the scheduler wrote it.
const std::map<std::string, std::string, std::less<>> jobReasonWords{
    {"job-canceled-by-user", "annullato da un utente"},
    {"job-canceled-by-operator", "annullato da un operatore"},
    {"job-canceled-at-device", "annullato alla stampante"},
    {"aborted-by-system", "interrotto dal sistema di stampa"},
    {"job-aborted-by-system", "interrotto dal sistema di stampa"},
    {"document-format-error", "documento che la stampante non sa stampare"},
    {"document-unprintable-error", "documento che la stampante non sa stampare"},
    {"job-hold-until-specified", "in attesa di essere rilasciato"},
    {"job-held-for-review", "in attesa di approvazione"},
    {"job-held-on-create", "in attesa di essere rilasciato"},
    {"printer-stopped", "stampante ferma"},
};

// Reasons that say nothing the operator needs.
bool onlyInforms(std::string_view keyword) {
    static const std::string_view routine[] = {"none",
                                               "job-queued",
                                               "job-printing",
                                               "job-incoming",
                                               "job-completed-successfully",
                                               "processing-to-stop-point"};
    return std::find(std::begin(routine), std::end(routine), keyword) != std::end(routine) ||
           keyword.ends_with("-report") || keyword.ends_with("-warning");
}

// A reason that keeps a job from printing even while the printer is not stopped.
bool isFault(const std::string& keyword) {
    if (onlyInforms(keyword)) {
        return false;
    }
    // "media-empty-error" is a fault by its suffix and plain "media-empty" by the table, while
    // "media-empty-warning" was turned away above. The two excluded keywords count only when they
    // carry "-error".
    const std::string bare = withoutSeverity(keyword);
    return keyword.ends_with("-error") ||
           (printerReasonWords.count(bare) && bare != "connecting-to-device" && bare != "paused");
}

std::string wordsFor(const std::vector<std::string>& reasons,
                     const std::map<std::string, std::string, std::less<>>& words) {
    std::string text;
    for (const std::string& reason : reasons) {
        if (onlyInforms(reason)) {
            continue;
        }
        const auto known = words.find(withoutSeverity(reason));
        const std::string said = known != words.end() ? known->second : reason;
        // Several keywords share one wording, which is said once. The test looks for a substring,
        // so after "offline" has given "stampante spenta o non raggiungibile", "shutdown" adds
        // nothing, its "stampante spenta" being already there.
        if (text.find(said) == std::string::npos) {
            text += (text.empty() ? "" : ", ") + said;
        }
    }
    return text;
}

// assessJob() compares against this text to learn that no reason was given, so why() must return
// it unaltered.
const std::string noReason = "nessun motivo indicato";

// The reasons, then the message in the printer's own words, or a note that it gave none.
std::string why(const std::string& reasons, const std::string& message) {
    if (reasons.empty() && message.empty()) {
        return noReason;
    }
    if (message.empty()) {
        return reasons;
    }
    return reasons.empty() ? "«" + message + "»" : reasons + " («" + message + "»)";
}

std::string jobName(const DeliveredJob& job) {
    return "Il lavoro " + std::to_string(job.id) + " sulla stampante «" + job.printer + "»";
}

} // namespace

std::string reasonsText(const std::vector<std::string>& reasons) {
    return wordsFor(reasons, printerReasonWords);
}

JobVerdict assessJob(const DeliveredJob& job, const JobStatus& status) {
    const std::string jobWhy = why(wordsFor(status.jobReasons, jobReasonWords), status.jobMessage);
    const std::string printerWhy = why(reasonsText(status.printerReasons), status.printerMessage);
    switch (status.jobState) {
    case IPP_JSTATE_CANCELED:
        // The program cancels no job it follows, and a scheduler gives a job cancelled before
        // it printed no reason.
        return {true,
                jobName(job) + " è stato annullato: " +
                    (jobWhy == noReason ? "annullato da un utente o alla stampante" : jobWhy) +
                    "."};
    case IPP_JSTATE_ABORTED:
        return {true, jobName(job) + " è stato interrotto: " + jobWhy +
                          ". Le sue cartelle non sono state stampate, o non tutte."};
    // A held job can still be released and printed, so it is not done and stays followed.
    case IPP_JSTATE_HELD:
        return {false, jobName(job) + " è trattenuto in coda: " + jobWhy +
                           ". Per stamparlo, rilasciarlo dalla coda della stampante nelle "
                           "impostazioni delle stampanti.\nPer chi gestisce il computer: «lp -i " +
                           std::to_string(job.id) + " -H resume»."};
    // These states say nothing of why a job waits, so the printer's own state decides below.
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_PROCESSING:
    case IPP_JSTATE_STOPPED:
        break;
    default: // completed, or forgotten by a scheduler that keeps no history of printed jobs
        return {true, std::nullopt};
    }
    // Tested before the reasons, since a stopped printer usually reports faults too and this
    // message already includes them, together with what to do.
    if (status.printerState == IPP_PSTATE_STOPPED) {
        return {false, "La stampante «" + job.printer + "» è ferma: " + printerWhy +
                           ". Il lavoro " + std::to_string(job.id) +
                           " aspetta in coda e sarà stampato quando la stampante riparte: "
                           "controllare la stampante (accesa, collegata, con la carta) e "
                           "riattivarla dalle impostazioni delle stampanti.\nPer chi gestisce il "
                           "computer: «cupsenable " +
                           job.printer + "»."};
    }
    // The printer has not stopped, so the fault may pass by itself. The last value marks the
    // verdict as unsettled, and JobNewsLog::stands() holds it back until a second look finds the
    // same message.
    if (std::any_of(status.printerReasons.begin(), status.printerReasons.end(), isFault)) {
        return {false,
                "La stampante «" + job.printer + "» segnala un problema durante il lavoro " +
                    std::to_string(job.id) + ": " + printerWhy + ".",
                false};
    }
    return {false, std::nullopt};
}

namespace {

std::vector<std::string> keywords(ipp_t* response, const char* name) {
    std::vector<std::string> values;
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_KEYWORD);
    // A missing attribute is null and yields an empty list.
    for (int index = 0; attribute && index < ippGetCount(attribute); ++index) {
        values.emplace_back(ippGetString(attribute, index, nullptr));
    }
    return values;
}

std::string text(ipp_t* response, const char* name) {
    // ippGetString returns null for a missing attribute, from which a std::string must not be
    // built.
    const char* value = ippGetString(ippFindAttribute(response, name, IPP_TAG_TEXT), 0, nullptr);
    return value ? value : "";
}

// An answer of the scheduler; nothing for a job or printer it does not know.
IppMessage ask(const CupsConnection& connection, ipp_op_t operation, const char* uriName,
               const std::string& uri, std::initializer_list<const char*> wanted) {
    IppMessage response = askAttributes(connection, operation, uriName, uri, wanted);
    // Tested before the general failure, which would throw and so abandon the look at all the
    // other jobs because of one that is gone.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        return nullptr;
    }
    if (!response || !succeeded(cupsLastError())) {
        throw connection.failure("il controllo dei lavori", lastCupsError());
    }
    return response;
}

JobStatus lookAt(const CupsConnection& connection, const DeliveredJob& job) {
    JobStatus status;
    const IppMessage jobAnswer =
        ask(connection, IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", jobUri(job.id),
            {"job-state", "job-state-reasons", "job-printer-state-message"});
    if (!jobAnswer) {
        return status; // a job the scheduler no longer knows
    }
    status.jobState =
        ippGetInteger(ippFindAttribute(jobAnswer.get(), "job-state", IPP_TAG_ENUM), 0);
    status.jobReasons = keywords(jobAnswer.get(), "job-state-reasons");
    status.jobMessage = text(jobAnswer.get(), "job-printer-state-message");
    const IppMessage printerAnswer =
        ask(connection, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri",
            "ipp://localhost/printers/" + job.printer,
            {"printer-state", "printer-state-message", "printer-state-reasons"});
    // For a printer the scheduler does not know, the printer fields keep their defaults and the
    // job's state alone is judged.
    if (printerAnswer) {
        status.printerState =
            ippGetInteger(ippFindAttribute(printerAnswer.get(), "printer-state", IPP_TAG_ENUM), 0);
        status.printerMessage = text(printerAnswer.get(), "printer-state-message");
        status.printerReasons = keywords(printerAnswer.get(), "printer-state-reasons");
    }
    return status;
}

} // namespace

// The thread starts running on this object at once, so worker must be declared after every member
// that run() uses: declaration order, not this list, sets the order of initialisation.
JobFollower::JobFollower(std::chrono::milliseconds interval, std::chrono::milliseconds stallTimeout)
    : interval(interval)
    , stallTimeout(stallTimeout)
    , worker(&JobFollower::run, this) {}

// A look in progress may wait for a silent scheduler (libcups waits a second for an answer it
// does not need, whatever the timeout): its socket is shut down, so that the wait ends at once.
JobFollower::~JobFollower() {
    {
        // Setting the flag under the lock keeps the worker from missing it between testing its
        // wait condition and falling asleep. The same flag cancels a connection still being made,
        // when there is no socket to shut down yet.
        const std::lock_guard guard(lock);
        stopped = 1;
        handler = nullptr;
        if (lookingThrough >= 0) {
            shutdown(lookingThrough, SHUT_RDWR);
        }
    }
    // Outside the lock, because the worker must take it again before it can leave its loop;
    // joining while holding it would never end.
    wake.notify_all();
    worker.join();
}

void JobFollower::setHandler(Handler newHandler) {
    // The handler is called under this lock, so once this returns the former handler is neither
    // running nor called again by the worker.
    const std::lock_guard guard(lock);
    handler = std::move(newHandler);
}

void JobFollower::follow(DeliveredJob job) {
    const std::lock_guard guard(lock);
    jobs.push_back(std::move(job));
    // Ends the worker's wait early. If the worker is busy with a look, the flag stays set and its
    // next wait returns at once, so the new job does not wait a whole interval.
    added = true;
    wake.notify_all();
}

std::size_t JobFollower::following() const {
    const std::lock_guard guard(lock);
    return jobs.size();
}

std::size_t JobFollower::looksTaken() const {
    const std::lock_guard guard(lock);
    return looks;
}

std::vector<std::pair<DeliveredJob, JobVerdict>>
JobFollower::look(const std::vector<DeliveredJob>& jobs) {
    std::vector<std::pair<DeliveredJob, JobVerdict>> verdicts;
    // A failure on one job also discards the verdicts already reached, so a look gives a verdict
    // for every job or for none.
    try {
        const CupsConnection connection(stallTimeout, &stopped);
        {
            const std::lock_guard guard(lock);
            // The destructor may have run while the connection was being made, when it had no
            // socket to shut down. Without this test the requests below could wait on a silent
            // scheduler while the destructor waits for the thread.
            if (stopped) {
                return {};
            }
            lookingThrough = connection.socket();
        }
        // Before the connection closes its socket, whose number may then be given to another.
        const auto done = qScopeGuard([this] {
            const std::lock_guard guard(lock);
            lookingThrough = -1;
        });
        // The parameter hides the member of the same name: this is the caller's copy, which needs
        // no lock while follow() adds to the member.
        for (const DeliveredJob& job : jobs) {
            verdicts.emplace_back(job, assessJob(job, lookAt(connection, job)));
        }
    } catch (const PrintError&) {
        // A scheduler that does not answer now is asked again at the next look.
        verdicts.clear();
    }
    return verdicts;
}

bool JobNewsLog::stands(int job, const JobVerdict& verdict) {
    // A settled verdict is told at once if it has a message. Either way the remembered message is
    // dropped, so a fault that clears for one look has to be seen twice again.
    if (verdict.settled || !verdict.message) {
        unsettled.erase(job);
        return verdict.message.has_value();
    }
    // The first look that finds "toner esaurito" stores the message and returns false; the second,
    // finding the same text, returns true. A different text in between starts the count anew.
    const auto before = unsettled.find(job);
    const bool foundBefore = before != unsettled.end() && before->second == *verdict.message;
    unsettled[job] = *verdict.message;
    return foundBefore;
}

std::optional<JobNews> JobNewsLog::take(const DeliveredJob& job, const JobVerdict& verdict) {
    const auto before = told.find(job.id);
    // Printing is news only after a problem was told; a job that went smoothly ends without a
    // message.
    const bool printed = verdict.done && !verdict.message && before != told.end();
    const std::string message =
        printed ? jobName(job) + " ora è stato stampato." : verdict.message.value_or(std::string());
    // The last message told is kept even when the problem clears, so the same one coming back is
    // not repeated, but a different one is told. With messages A, A, B, A, each standing, the
    // second A alone is silent.
    const bool toTell =
        (printed || stands(job.id, verdict)) && (before == told.end() || before->second != message);
    if (toTell) {
        told[job.id] = message;
    }
    // The job leaves the log once its end is known, and "before" may no longer point to an entry
    // from here on.
    if (verdict.done) {
        told.erase(job.id);
        unsettled.erase(job.id);
    }
    return toTell ? std::optional<JobNews>(JobNews{job.id, message, printed}) : std::nullopt;
}

// Called with the lock held.
void JobFollower::take(const DeliveredJob& job, const JobVerdict& verdict) {
    const std::optional<JobNews> told = news.take(job, verdict);
    // The handler runs on the worker thread with the lock held, so follow() and the destructor,
    // called from other threads, wait until it returns.
    if (told && handler) {
        handler(*told);
    }
    if (verdict.done) {
        // Removing from the member is possible here because run() walks through verdicts that hold
        // copies of the jobs.
        std::erase_if(jobs, [&](const DeliveredJob& followed) { return followed.id == job.id; });
    }
}

void JobFollower::run() {
    std::unique_lock guard(lock);
    while (!stopped) {
        // The condition is tested before sleeping and after each wake-up, so a job added during
        // the last look is not missed and a spurious wake-up does not start a look early.
        wake.wait_for(guard, interval, [&] { return stopped || added; });
        added = false;
        if (stopped || jobs.empty()) {
            continue;
        }
        // The copy lets the slow exchange with the scheduler go on unlocked, so that adding a job
        // does not block its caller. Jobs added meanwhile are left for the next look.
        const std::vector<DeliveredJob> now = jobs;
        guard.unlock();
        const std::vector<std::pair<DeliveredJob, JobVerdict>> verdicts = look(now);
        guard.lock();
        // Looks that failed count too, as do those that gave no verdicts.
        ++looks;
        for (const auto& [job, verdict] : verdicts) {
            // The destructor may have set the flag while the lock was free; the verdicts of that
            // look are then dropped untold.
            if (stopped) {
                break;
            }
            take(job, verdict);
        }
    }
}

} // namespace print
