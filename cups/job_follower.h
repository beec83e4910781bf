#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
// nothing while it goes its way or once it completed; otherwise a message that names the job,
// the printer and the reason. `done` says whether the job has ended, and so needs no further
// following; a job that waits on a stopped or faulty printer is followed on. `settled` is false
// for a fault of a printer that still works on its jobs: the scheduler may be about to stop it
// for that fault, or its report may be half read, so a second look is to confirm it.
struct JobVerdict {
    bool done = false;
    std::optional<std::string> message;
    bool settled = true;
};
JobVerdict assessJob(const DeliveredJob& job, const JobStatus& status);

// The printer's state reasons in words for a person, joined: the common keywords in Italian
// ("carta esaurita", "carta inceppata", ...), any other one as it stands; reasons that only
// inform ("-report", "-warning", "none") are left out.
std::string reasonsText(const std::vector<std::string>& reasons);

// What the follower tells of a job.
struct JobNews {
    int job = 0;
    std::string message;
    bool printed = false; // the job was told waiting on its printer, and has now printed
};

// What the operator has heard of each followed job, and what the verdict of a new look at one
// adds to it: news when its message differs from the last one told; for a fault of a printer
// that still works, only once the next look finds the same, so that a printer that the
// scheduler stops for that fault is told once, stopped, and a report read in the middle is not
// told; and, for a job told waiting that ends printed, that it has printed. A job's record goes
// when its verdict says it is done.
class JobNewsLog {
public:
    std::optional<JobNews> take(const DeliveredJob& job, const JobVerdict& verdict);

private:
    // Whether the verdict's message is to be told, given the job's last look.
    bool stands(int job, const JobVerdict& verdict);

    std::map<int, std::string> told;      // the last message told of each job
    std::map<int, std::string> unsettled; // the fault found at each job's last look, untold
};

// Follows jobs that the scheduler took until each ends, on a thread of its own, with a look at
// every job and its printer every `interval`. When a job ends otherwise than printed (aborted,
// cancelled, held) or its printer is stopped or reports a fault while the job waits or prints,
// the handler is called for that job, from the follower's thread, with its number and the
// message; again when that message changes, and once more when a job told waiting has printed
// after all. A job that simply completes is not reported. The first look at a job is taken at
// once, so a printer that was already stopped is told as the job is delivered; a fault of a
// printer that still prints is told at the second look in a row that finds it (see
// JobNewsLog).
//
// No look waits longer than `stallTimeout` for the scheduler. Destroying the follower stops its
// thread and waits for it, which takes a moment only: a look in progress has its connection
// shut down, and reports nothing.
class JobFollower {
public:
    using Handler = std::function<void(const JobNews& news)>;

    JobFollower(std::chrono::milliseconds interval, std::chrono::milliseconds stallTimeout);
    JobFollower(const JobFollower&) = delete;
    JobFollower& operator=(const JobFollower&) = delete;
    ~JobFollower();

    // Called from the follower's thread; set it before following any job.
    void setHandler(Handler handler);
    void follow(DeliveredJob job);
    // How many jobs are still followed.
    std::size_t following() const;
    // How many looks at the scheduler have ended, answered or not: a caller can wait for the
    // next one.
    std::size_t looksTaken() const;

private:
    void run();
    // The jobs' verdicts at one look; nothing when the scheduler did not answer.
    std::vector<std::pair<DeliveredJob, JobVerdict>> look(const std::vector<DeliveredJob>& jobs);
    void take(const DeliveredJob& job, const JobVerdict& verdict);

    const std::chrono::milliseconds interval;
    const std::chrono::milliseconds stallTimeout;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::atomic<int> stopped = 0;
    int lookingThrough = -1; // the socket of the look in progress, to be shut down on stopping
    bool added = false;
    std::size_t looks = 0;
    Handler handler;
    std::vector<DeliveredJob> jobs;
    JobNewsLog news;    // what was told of the jobs followed
    std::thread worker; // last, so that it starts once all above is made
};

} // namespace print
