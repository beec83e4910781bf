#pragma once

#include "web/board_server.h"
#include "web/board_state.h"

#include <QHostAddress>
#include <QThread>

#include <stdexcept>

namespace web {

// The players' page cannot be served: what() says why and what to do, for the operator.
class ServeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Tabellone in rete" as the window sees it: turned on at a port and off, and handed the
// evening's state as it changes. The server runs on a thread of its own, so that no client,
// however slow or many, holds up the window's event loop: the window only copies the state
// over.
class BoardService {
public:
    explicit BoardService(Limits limits = {});
    ~BoardService();
    BoardService(const BoardService&) = delete;
    BoardService& operator=(const BoardService&) = delete;

    // Serves at `port` (0: any free one) on `address`, every address of the machine by default,
    // IPv4 and IPv6. Throws ServeError, serving nothing, when the port cannot be had.
    void start(quint16 port, const QHostAddress& address = QHostAddress::Any);
    // Stops at once: no connection stays open.
    void stop();
    bool isServing() const { return serving; }
    // The port served, 0 while stopped.
    quint16 port() const;
    // The connections open now, while serving.
    std::size_t connectionCount() const;

    // The state the page shows from now on.
    void publish(const BoardState& state);

private:
    Limits limits;
    QThread thread;
    BoardServer* server = nullptr;
    bool serving = false;
    BoardState last;
};

} // namespace web
