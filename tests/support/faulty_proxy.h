#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// A scheduler that misbehaves as stalled print servers and broken networks do: a proxy on a
// unix socket in front of a real CUPS scheduler's socket, run on a thread of its own so that
// a test can print through it synchronously. A fault is armed for the first connection
// accepted after it is set; later connections (a cancel, say) pass through, except with
// neverAnswer(), which holds for every connection.
class FaultyProxy {
public:
    FaultyProxy(QString listenPath, QString upstreamPath);
    FaultyProxy(const FaultyProxy&) = delete;
    FaultyProxy& operator=(const FaultyProxy&) = delete;
    ~FaultyProxy();

    // Empty on success, else what went wrong.
    QString start();

    // Every connection is accepted, and nothing is ever read from it or answered.
    void neverAnswer();
    // After `bytes` from the client, nothing more is read from it.
    void stallUploadAfter(long long bytes);
    // The answer to the first request of this IPP operation (IPP_OP_CREATE_JOB, ...) and all
    // that follows it never reach the client.
    void swallowAnswerTo(int ippOperation);
    // The scheduler's answer to the first request of this IPP operation is read, and `answer`
    // (an IPP response, whose request id is set to the request's) reaches the client instead.
    void replaceAnswerTo(int ippOperation, QByteArray answer);
    // The scheduler's answer to the first request of this IPP operation reaches the client with
    // this status instead of its own.
    void changeStatusOfAnswerTo(int ippOperation, int status);
    // The client's bytes reach the scheduler at this pace, in pieces of `bytes` every
    // `milliseconds`.
    void throttleUpload(int bytes, int milliseconds);
    void passThrough();

    QString socketPath() const { return listenPath; }

    enum class Kind {
        PassThrough,
        NeverAnswer,
        StallUpload,
        SwallowAnswer,
        ReplaceAnswer,
        Throttle
    };
    struct Fault {
        Kind kind = Kind::PassThrough;
        long long amount = 0; // bytes, or the IPP operation
        int milliseconds = 0; // or the status of an answer changed
        QByteArray answer;
    };

private:
    class Connection;
    void arm(Fault fault);
    Fault takeFault();
    void run();

    QString listenPath;
    QString upstreamPath;
    int listener = -1;
    int wakeup[2] = {-1, -1};
    std::atomic<bool> stopping = false;
    std::mutex faultLock;
    Fault armed;
    std::thread worker;
};
