#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace print {

// A job that the scheduler took: its number and the queue that holds it.
struct DeliveredJob {
    int id = 0;
    std::string printer; // the queue, without an instance
};

// What the scheduler says of a job and of its printer at one look, as IPP keywords and values.
struct JobStatus {
    int jobState = 0; // IPP job-state: 3 pending ... 9 completed; 0 when the job is not known
    std::vector<std::string> jobReasons;
    std::string jobMessage; // what the printer said while it worked on the job
    int printerState = 0;   // IPP printer-state: 3 idle, 4 processing, 5 stopped
    std::string printerMessage;
    std::vector<std::string> printerReasons;
};

// What the operator must hear of a followed job, given what the scheduler says of it now:
// nothing while it goes its way or once it completed; otherwise one message that names the job,
// the printer and the reason. `done` says whether the job needs no further following.
struct JobVerdict {
    bool done = false;
    std::optional<std::string> message;
};
JobVerdict assessJob(const DeliveredJob& job, const JobStatus& status);

// The printer's state reasons in words for a person, joined: the common keywords in Italian
// ("carta esaurita", "carta inceppata", ...), any other one as it stands; reasons that only
// inform ("-report", "-warning", "none") are left out.
std::string reasonsText(const std::vector<std::string>& reasons);

// Follows jobs that the scheduler took until each completes, on a thread of its own, with a look
// at every job and its printer every `interval`. When a job ends otherwise (aborted, cancelled,
// held) or its printer is stopped or reports a fault while the job waits or prints, the handler
// is called once for that job, from the follower's thread, with the message; a job that
// completes is not reported. The first look at a job is taken at once, so a printer that was
// already stopped is told as the job is delivered.
//
// No look waits longer than `stallTimeout` for the scheduler. Destroying the follower returns
// at once: a look in progress is left to end on its own, and reports nothing more.
class JobFollower {
public:
    using Handler = std::function<void(const std::string& message)>;

    JobFollower(std::chrono::milliseconds interval, std::chrono::milliseconds stallTimeout);
    JobFollower(const JobFollower&) = delete;
    JobFollower& operator=(const JobFollower&) = delete;
    ~JobFollower();

    // Called from the follower's thread; set it before following any job.
    void setHandler(Handler handler);
    void follow(DeliveredJob job);
    // How many jobs are still followed.
    std::size_t following() const;

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared;
};

} // namespace print
