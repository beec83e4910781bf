/*
 * Runs a BoardServer on a thread started and ended with it, and once it is moved there reaches it
 * through calls queued to that thread. Calls that need a result block until the server has run
 * them, so they must come from another thread; a new state is queued without waiting.
 */
#include "web/board_service.h"

#include <QMetaObject>

namespace web {

BoardService::BoardService(Limits chosen)
    : limits(chosen) {
    thread.setObjectName(QStringLiteral("tabellone in rete"));
}

BoardService::~BoardService() {
    stop();
}

void BoardService::start(quint16 port, const QHostAddress& address) {
    stop();
    thread.start();
    server = new BoardServer(limits);
    server->moveToThread(&thread);
    QString problem;
    const BoardState state = last;
    // The state goes in before the port opens, so the first request already finds it. The
    // references to locals hold because this call waits for the lambda to end.
    QMetaObject::invokeMethod(
        server,
        [this, &problem, &address, port, &state] {
            server->publish(state);
            problem = server->listen(address, port);
        },
        Qt::BlockingQueuedConnection);
    if (!problem.isEmpty()) {
        stop();
        throw ServeError(problem.toStdString());
    }
    serving = true;
}

// The server goes on its own thread, which then ends.
void BoardService::stop() {
    serving = false;
    if (server) {
        BoardServer* going = server;
        server = nullptr;
        const auto destroy = [going] { delete going; };
        // The server's timers and sockets belong to its thread, so it is deleted there, while the
        // event loop still runs and after the states queued earlier.
        QMetaObject::invokeMethod(going, destroy, Qt::BlockingQueuedConnection);
    }
    thread.quit();
    thread.wait();
}

quint16 BoardService::port() const {
    quint16 served = 0;
    if (server) {
        QMetaObject::invokeMethod(
            server, [this, &served] { served = server->port(); }, Qt::BlockingQueuedConnection);
    }
    return served;
}

std::size_t BoardService::connectionCount() const {
    std::size_t count = 0;
    if (server) {
        QMetaObject::invokeMethod(
            server, [this, &count] { count = server->connectionCount(); },
            Qt::BlockingQueuedConnection);
    }
    return count;
}

void BoardService::publish(const BoardState& state) {
    if (state == last) {
        return;
    }
    // Kept while stopped too: the next start serves it.
    last = state;
    if (server) {
        QMetaObject::invokeMethod(
            server, [going = server, state] { going->publish(state); }, Qt::QueuedConnection);
    }
}

} // namespace web
