#pragma once

#include "web/board_state.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <unordered_map>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace web {

// What the server allows each client and all of them together, so that no client, and no number
// of them, can take more than its share of the machine.
struct Limits {
    // Connections at once; the rest are closed as they come.
    int connections = 512;
    // The time a client has to send its request, and then to take the answer, in milliseconds.
    int patience = 10'000;
    // The bytes waiting for one following client before it is dropped as too slow.
    qint64 backlog = 256 * 1024;
    // How often a following client is sent a comment, to keep the connection open.
    int heartbeat = 15'000;
};

// The players' page's server, on the thread of its own that it is moved to: it answers GET and
// HEAD on its few paths, streams the state to the pages that follow it, and closes whatever does
// not keep to the limits. Everything it serves is made from the last state it was given and the
// files compiled into the program.
class BoardServer : public QObject {
    Q_OBJECT

public:
    explicit BoardServer(Limits limits);
    ~BoardServer() override;

    // Empty when listening on `address` at `port` (0: any free port); otherwise why not, for the
    // operator.
    QString listen(const QHostAddress& address, quint16 port);
    // Stops listening and closes every connection.
    void close();
    quint16 port() const;
    std::size_t connectionCount() const { return clients.size(); }

    // The state from now on: sent at once to every page that follows.
    void publish(const BoardState& state);

private:
    struct Client {
        QByteArray received;
        QDeadlineTimer deadline;
        bool following = false;
        bool answered = false;
    };

    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, Client& client, const QByteArray& method,
                const QByteArray& path, const QByteArray& query);
    void send(QTcpSocket* socket, Client& client, QByteArray status, const QByteArray& type,
              const QByteArray& body, bool withBody = true);
    void handOver(QTcpSocket* socket);
    void follow(QTcpSocket* socket, Client& client, bool withBody);
    void sendToFollower(QTcpSocket* socket, const QByteArray& data);
    void written(QTcpSocket* socket);
    void drop(QTcpSocket* socket);
    void sweep();
    std::vector<QTcpSocket*> followers() const;
    void beat();

    Limits limits;
    QTcpServer* tcp = nullptr;
    QTimer* sweeper = nullptr; // children, so that they move to the server's thread with it
    QTimer* heart = nullptr;
    std::unordered_map<QTcpSocket*, Client> clients;
    BoardState state;
    QByteArray page;
    QByteArray json;
    QByteArray event;
};

} // namespace web
