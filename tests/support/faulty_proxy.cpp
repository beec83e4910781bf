/*
 * Relays HTTP between clients on one Unix socket and the scheduler on another, and spoils a
 * connection with the fault that was armed when it was accepted. A single worker thread polls the
 * sockets, accepts clients and pumps bytes both ways, while the test's thread hands it faults
 * under a lock. A fault must therefore be armed before the client connects. To hit the answer to
 * one IPP operation, a scanner follows the requests byte by byte, and a second one tells when the
 * scheduler's answer is whole.
 */
#include "tests/support/faulty_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns a connected descriptor that the caller must close, or -1. A connection given -1 ends as
// soon as its client's first bytes cannot be passed on.
int connectTo(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::memcpy(address.sun_path, name.constData(),
                std::min<std::size_t>(name.size(), sizeof address.sun_path - 1));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        return fd;
    }
    if (fd >= 0) {
        close(fd);
    }
    return -1;
}

// Follows the HTTP messages that one side sends on one connection (headers, then a body of a
// fixed length or in chunks) and reports the IPP operation of each request, read from the first
// bytes of its body, with its request id; and how many messages it has seen whole.
class RequestScanner {
public:
    int requestId() const { return lastRequestId; }
    int completed() const { return messages; }
    // The body of the last message seen whole, or of the one under way.
    QByteArray body() const { return bodyBytes; }

    // Returns the operation of a request whose body began in these bytes, if any.
    std::optional<int> feed(const char* data, std::size_t size) {
        std::optional<int> operation;
        for (std::size_t index = 0; index < size; ++index) {
            if (const auto found = step(data[index])) {
                // When two requests begin in the same bytes, the later one is reported.
                operation = found;
            }
        }
        return operation;
    }

private:
    // A fixed body leads from Headers to FixedBody and back. A chunked one goes round ChunkSize,
    // ChunkData and ChunkEnd until a chunk of size zero leads to Trailer, whose empty line returns
    // to Headers. The state is kept between calls, so a message may be cut at any byte.
    enum class State { Headers, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailer };

    std::optional<int> step(char byte) {
        switch (state) {
        case State::Headers:
            line += byte;
            if (line.size() >= 4 && line.compare(line.size() - 4, 4, "\r\n\r\n") == 0) {
                startBody();
            }
            return std::nullopt;
        case State::ChunkSize:
        case State::Trailer:
            line += byte;
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
                endLine();
            }
            return std::nullopt;
        case State::ChunkEnd:
            if (byte == '\n') {
                state = State::ChunkSize;
            }
            return std::nullopt;
        case State::FixedBody:
        case State::ChunkData:
            return bodyByte(byte);
        }
        return std::nullopt;
    }

    void startBody() {
        std::string headers = line;
        std::transform(headers.begin(), headers.end(), headers.begin(), ::tolower);
        line.clear();
        prefix.clear();
        // Cleared only when the next headers end, so that body() still gives the last message
        // after it was seen whole.
        bodyBytes.clear();
        if (headers.find("transfer-encoding: chunked") != std::string::npos) {
            state = State::ChunkSize;
            return;
        }
        const auto length = headers.find("content-length:");
        // 15 is the length of "content-length:". The conversion skips the space and stops at the
        // line end, so "content-length: 312" gives 312.
        remaining = length == std::string::npos ? 0 : std::stoll(headers.substr(length + 15));
        state = remaining > 0 ? State::FixedBody : State::Headers;
        // A message without a body is whole once its headers end, and no later byte would count
        // it.
        messages += state == State::Headers;
    }

    void endLine() {
        const std::string text = line.substr(0, line.size() - 2);
        line.clear();
        if (state == State::Trailer) {
            if (text.empty()) {
                state = State::Headers;
                ++messages;
            }
            return;
        }
        // Chunk sizes are hexadecimal, and the conversion stops at an extension: "1a;x" gives 26.
        remaining = std::stoll(text, nullptr, 16);
        state = remaining > 0 ? State::ChunkData : State::Trailer;
    }

    std::optional<int> bodyByte(char byte) {
        std::optional<int> operation;
        bodyBytes += byte;
        // Gathers the fixed start of an IPP message, even when it is spread over several chunks:
        // version in bytes 0 and 1, operation (in an answer, status) in 2 and 3, request id in 4
        // to 7, high byte first. The bytes 01 01 00 0B 00 00 00 05 give operation 11 and id 5.
        if (prefix.size() < 8) {
            prefix += byte;
            if (prefix.size() == 8) {
                const auto at = [this](std::size_t index) {
                    return static_cast<unsigned char>(prefix[index]);
                };
                lastRequestId = (at(4) << 24) | (at(5) << 16) | (at(6) << 8) | at(7);
                operation = (at(2) << 8) | at(3);
            }
        }
        if (--remaining == 0) {
            // The end of a fixed body ends the message; the end of a chunk ends only that chunk.
            const bool whole = state == State::FixedBody;
            state = whole ? State::Headers : State::ChunkEnd;
            messages += whole;
        }
        return operation;
    }

    State state = State::Headers;
    std::string line;
    std::string prefix;
    long long remaining = 0;
    int lastRequestId = 0;
    int messages = 0;
    QByteArray bodyBytes;
};

} // namespace

// One client connection and its connection to the scheduler, with the fault it was given.
class FaultyProxy::Connection {
public:
    // Takes over both descriptors and closes them when destroyed; `upstream` may be -1.
    Connection(int client, int upstream, Fault fault)
        : client(client)
        , upstream(upstream)
        , fault(fault) {}
    ~Connection() {
        close(client);
        if (upstream >= 0) {
            close(upstream);
        }
    }

    // Tells the poll loop whether to ask for the client's bytes. While this is false they stay in
    // the socket, and a client that sends enough finds its writes blocked.
    bool readsClient() const {
        switch (fault.kind) {
        case Kind::NeverAnswer:
            return false;
        case Kind::StallUpload:
            return fromClient < fault.amount;
        case Kind::Throttle:
            return Clock::now() >= nextPiece;
        default:
            return true;
        }
    }

    // Moves what each side has sent to the other; false once either side has closed.
    bool pump(const pollfd& clientState, const pollfd& upstreamState) {
        // The client is served before the scheduler, so a request is recognised, and its fault
        // switched on, before any answer to it is read. Input is tested before hang-up, so that
        // bytes sent just before closing are still forwarded.
        if (clientState.revents & POLLIN) {
            if (!forwardFromClient()) {
                return false;
            }
        } else if (clientState.revents & (POLLHUP | POLLERR)) {
            return false; // the client gave up
        }
        if (upstream >= 0 && (upstreamState.revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[64 * 1024];
            const ssize_t read = ::read(upstream, buffer, sizeof buffer);
            if (read <= 0) {
                return false;
            }
            if (replacing) {
                return replaceAnswer(buffer, read);
            }
            // A swallowed answer is still read, so the scheduler is not held up; the client just
            // goes on waiting.
            if (!swallowing && !writeAll(client, buffer, read)) {
                return false;
            }
        }
        return true;
    }

    int client;
    int upstream;

private:
    bool forwardFromClient() {
        long long wanted = 64 * 1024;
        if (fault.kind == Kind::StallUpload) {
            // Lets exactly `amount` bytes through: of 100000, a full first read takes 65536 and
            // leaves 34464 for the next. The difference is above zero here because readsClient()
            // stops the polling at the limit; a read of zero bytes would look like a closed
            // client.
            wanted = std::min(wanted, fault.amount - fromClient);
        } else if (fault.kind == Kind::Throttle) {
            wanted = std::min(wanted, fault.amount);
            nextPiece = Clock::now() + std::chrono::milliseconds(fault.milliseconds);
        }
        char buffer[64 * 1024];
        const ssize_t read = ::read(client, buffer, static_cast<std::size_t>(wanted));
        if (read <= 0) {
            return false;
        }
        fromClient += read;
        // For these two faults `amount` holds an operation, for the others a number of bytes, so a
        // chance match with those sets neither flag. The request is forwarded in any case, and the
        // scheduler carries it out.
        if (const auto operation = requests.feed(buffer, static_cast<std::size_t>(read));
            operation && *operation == fault.amount) {
            swallowing = fault.kind == Kind::SwallowAnswer;
            if (fault.kind == Kind::ReplaceAnswer) {
                replacing = true;
                answersBefore = answers.completed();
            }
        }
        return writeAll(upstream, buffer, read);
    }

    // Reads the scheduler's answer to the request whole, then sends the fault's answer in its
    // place, with the request's id; or the scheduler's own with the fault's status.
    bool replaceAnswer(const char* data, ssize_t size) {
        // An interim answer ("100 Continue") lets the client go on with its request: it passes.
        const std::string_view received(data, static_cast<std::size_t>(size));
        if (received.starts_with("HTTP/1.1 1") || received.starts_with("HTTP/1.0 1")) {
            const auto end = received.find("\r\n\r\n");
            const ssize_t interim =
                end == std::string_view::npos ? size : static_cast<ssize_t>(end + 4);
            if (!writeAll(client, data, interim)) {
                return false;
            }
            data += interim;
            size -= interim;
        }
        answers.feed(data, static_cast<std::size_t>(size));
        // Nothing reaches the client until the answer is whole, however many reads that takes.
        if (answers.completed() == answersBefore) {
            return true;
        }
        replacing = false;
        QByteArray body = fault.answer.isEmpty() ? answers.body() : fault.answer;
        if (body.size() < 8) {
            return false; // no IPP answer to stand in for
        }
        // The client matches an answer to its request by this id, which a prepared answer cannot
        // know beforehand. It is written high byte first: 258 becomes 0, 0, 1, 2.
        const int id = requests.requestId();
        for (int index = 0; index < 4; ++index) {
            body[4 + index] = static_cast<char>((id >> (8 * (3 - index))) & 0xff);
        }
        if (fault.answer.isEmpty()) {
            // With no prepared answer, `milliseconds` carries the status instead of a time: 1286
            // is written as the bytes 5 and 6.
            body[2] = static_cast<char>(fault.milliseconds >> 8);
            body[3] = static_cast<char>(fault.milliseconds & 0xff);
        }
        // The headers are written afresh with the length of the new body, so an answer that came
        // in chunks leaves with a fixed length.
        const QByteArray message = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                                   "Content-Length: " +
                                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        return writeAll(client, message.constData(), message.size());
    }

    static bool writeAll(int fd, const char* data, ssize_t size) {
        // A write may take only part of the data, so it is repeated from where the last one
        // stopped.
        while (size > 0) {
            const ssize_t written = ::write(fd, data, static_cast<std::size_t>(size));
            if (written <= 0) {
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }

    Fault fault;
    // Counts everything read from the client, HTTP headers included.
    long long fromClient = 0;
    bool swallowing = false;
    bool replacing = false;
    int answersBefore = 0;
    Clock::time_point nextPiece = Clock::now();
    RequestScanner requests;
    // Fed only while an answer is being replaced.
    RequestScanner answers;
};

FaultyProxy::FaultyProxy(QString listenPath, QString upstreamPath)
    : listenPath(std::move(listenPath))
    , upstreamPath(std::move(upstreamPath)) {}

FaultyProxy::~FaultyProxy() {
    // The order matters: the flag is set before the byte that wakes the poll, and the descriptors
    // are closed only after the worker, which uses them, has ended.
    stopping = true;
    if (wakeup[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(wakeup[1], &byte, 1);
    }
    if (worker.joinable()) {
        worker.join();
    }
    for (int fd : {listener, wakeup[0], wakeup[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

// Returns an empty string on success, otherwise the reason. The socket is listening before the
// thread starts, so a client may connect as soon as this returns.
QString FaultyProxy::start() {
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = listenPath.toLocal8Bit();
    // The path must leave room for its terminating zero.
    if (name.size() >= qsizetype(sizeof address.sun_path)) {
        return QStringLiteral("socket path too long: ") + listenPath;
    }
    std::memcpy(address.sun_path, name.constData(), name.size());
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        listen(listener, 16) || pipe2(wakeup, O_CLOEXEC)) {
        return QStringLiteral("cannot listen on %1: %2").arg(listenPath, strerror(errno));
    }
    worker = std::thread([this] { run(); });
    return {};
}

// Replaces a fault still waiting; connections already accepted keep the one they took.
void FaultyProxy::arm(Fault fault) {
    const std::lock_guard lock(faultLock);
    armed = fault;
}

FaultyProxy::Fault FaultyProxy::takeFault() {
    const std::lock_guard lock(faultLock);
    const Fault fault = armed;
    // A fault serves one connection and then gives way to the default, but NeverAnswer stays until
    // something else is armed, so a client that reconnects meets it again.
    if (fault.kind != Kind::NeverAnswer) {
        armed = Fault{};
    }
    return fault;
}

void FaultyProxy::neverAnswer() {
    arm({Kind::NeverAnswer, 0, 0, {}});
}
void FaultyProxy::stallUploadAfter(long long bytes) {
    arm({Kind::StallUpload, bytes, 0, {}});
}
void FaultyProxy::swallowAnswerTo(int ippOperation) {
    arm({Kind::SwallowAnswer, ippOperation, 0, {}});
}
void FaultyProxy::replaceAnswerTo(int ippOperation, QByteArray answer) {
    arm({Kind::ReplaceAnswer, ippOperation, 0, std::move(answer)});
}
void FaultyProxy::changeStatusOfAnswerTo(int ippOperation, int status) {
    // The empty answer is what makes replaceAnswer() keep the scheduler's own and change only its
    // status.
    arm({Kind::ReplaceAnswer, ippOperation, status, {}});
}
void FaultyProxy::throttleUpload(int bytes, int milliseconds) {
    arm({Kind::Throttle, bytes, milliseconds, {}});
}
void FaultyProxy::passThrough() {
    arm({});
}

void FaultyProxy::run() {
    // A list, because its elements stay in place: a copied Connection would close the same
    // descriptors twice.
    std::list<Connection> connections;
    while (!stopping) {
        // Rebuilt on every turn: the wakeup pipe, the listener, then two entries for each
        // connection in list order, so the third connection has entries 6 and 7.
        std::vector<pollfd> watched{{wakeup[0], POLLIN, 0}, {listener, POLLIN, 0}};
        for (const Connection& connection : connections) {
            // Even with no events asked for, poll reports a hang-up, which is how a client that is
            // not being read is seen to leave.
            watched.push_back({connection.client, short(connection.readsClient() ? POLLIN : 0), 0});
            watched.push_back({connection.upstream, POLLIN, 0});
        }
        // Wakes up now and then, so that a throttled client is read again.
        if (poll(watched.data(), watched.size(), 10) < 0) {
            continue;
        }
        std::size_t index = 2;
        // The index moves on by two even after an erase, since `watched` still holds the entries
        // of the connection removed.
        for (auto connection = connections.begin(); connection != connections.end(); index += 2) {
            if (connection->pump(watched[index], watched[index + 1])) {
                ++connection;
            } else {
                connection = connections.erase(connection);
            }
        }
        // Accepted after the others are served: it has no entry in `watched` yet.
        if (watched[1].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            const Fault fault = takeFault();
            const int upstream = fault.kind == Kind::NeverAnswer ? -1 : connectTo(upstreamPath);
            if (client >= 0) {
                connections.emplace_back(client, upstream, fault);
            } else if (upstream >= 0) {
                close(upstream);
            }
        }
    }
}
