#include "web/board_server.h"

#include "game/card_number.h"
#include "web/http_request.h"
#include "web/pages.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <string>

namespace web {

namespace {

// Every answer's headers: the page uses only what the program serves, is never sniffed for
// another type, never kept by a cache, and never shown inside another site's page.
const QByteArray commonHeaders =
    "Content-Security-Policy: default-src 'self'; base-uri 'none'; form-action 'self'; "
    "frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Cache-Control: no-store\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Connection: close\r\n";

const QByteArray html = "text/html; charset=utf-8";
const QByteArray plain = "text/plain; charset=utf-8";
const QByteArray jsonType = "application/json";

QString listenProblem(const QTcpServer& server, quint16 port) {
    switch (server.serverError()) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("La porta %1 è già usata da un altro programma: scegliere un'altra "
                              "porta (per esempio %2) e riaccendere «Tabellone in rete».")
            .arg(port)
            .arg(port < 65535 ? port + 1 : 8090);
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("La porta %1 è riservata al sistema: scegliere una porta fra 1024 "
                              "e 65535 e riaccendere «Tabellone in rete».")
            .arg(port);
    default:
        return QStringLiteral("Il tabellone in rete non si avvia sulla porta %1 (%2): scegliere "
                              "un'altra porta e riaccendere «Tabellone in rete».")
            .arg(port)
            .arg(server.errorString());
    }
}

} // namespace

BoardServer::BoardServer(Limits chosen)
    : limits(chosen) {
    sweeper = new QTimer(this);
    sweeper->setInterval(250);
    connect(sweeper, &QTimer::timeout, this, &BoardServer::sweep);
    heart = new QTimer(this);
    heart->setInterval(limits.heartbeat);
    connect(heart, &QTimer::timeout, this, &BoardServer::beat);
    publish({});
}

BoardServer::~BoardServer() {
    close();
}

QString BoardServer::listen(const QHostAddress& address, quint16 port) {
    close();
    tcp = new QTcpServer(this);
    connect(tcp, &QTcpServer::newConnection, this, &BoardServer::accept);
    if (!tcp->listen(address, port)) {
        const QString problem = listenProblem(*tcp, port);
        delete tcp;
        tcp = nullptr;
        return problem;
    }
    sweeper->start();
    heart->start();
    return {};
}

void BoardServer::close() {
    sweeper->stop();
    heart->stop();
    // The connections first: they are the listener's children, and go with it.
    while (!clients.empty()) {
        drop(clients.begin()->first);
    }
    delete tcp;
    tcp = nullptr;
}

quint16 BoardServer::port() const {
    return tcp ? tcp->serverPort() : 0;
}

void BoardServer::publish(const BoardState& given) {
    state = given;
    page = pageHtml(state);
    json = stateJson(state);
    event = "data: " + json + "\n\n";
    for (QTcpSocket* socket : followers()) {
        sendToFollower(socket, event);
    }
}

// A connection beyond the bound is closed as it comes, before anything of it is read.
void BoardServer::accept() {
    while (QTcpSocket* socket = tcp->nextPendingConnection()) {
        if (std::ssize(clients) >= limits.connections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(largestHead + 1);
        clients.emplace(socket, Client{{}, QDeadlineTimer(limits.patience), false, false});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { written(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    }
}

void BoardServer::read(QTcpSocket* socket) {
    const auto found = clients.find(socket);
    if (found == clients.end()) {
        return;
    }
    Client& client = found->second;
    if (client.answered) {
        // A request has no body, and only one is answered on a connection.
        socket->readAll();
        return;
    }
    client.received += socket->read(largestHead + 1 - client.received.size());
    const RequestHead head = readHead(client.received);
    switch (head.verdict) {
    case RequestHead::Verdict::incomplete:
        return;
    case RequestHead::Verdict::tooLarge:
        send(socket, client, "431 Request Header Fields Too Large", plain,
             "Richiesta troppo lunga.\n");
        return;
    case RequestHead::Verdict::malformed:
        send(socket, client, "400 Bad Request", plain, "Richiesta non valida.\n");
        return;
    case RequestHead::Verdict::ok:
        break;
    }
    if (head.method != "GET" && head.method != "HEAD") {
        send(socket, client, "405 Method Not Allowed\r\nAllow: GET, HEAD", plain,
             "Questa pagina si può solo leggere.\n");
        return;
    }
    if (head.hasBody) {
        send(socket, client, "413 Content Too Large", plain, "Questa pagina non riceve niente.\n");
        return;
    }
    answer(socket, client, head.method, head.path, head.query);
}

// The server's few paths, compared as sent: nothing of a path is decoded, and nothing of it
// names a file.
void BoardServer::answer(QTcpSocket* socket, Client& client, const QByteArray& method,
                         const QByteArray& path, const QByteArray& query) {
    const bool withBody = method == "GET";
    if (path == "/") {
        send(socket, client, "200 OK", html, page, withBody);
    } else if (path == "/stato") {
        send(socket, client, "200 OK", jsonType, json, withBody);
    } else if (path == "/eventi") {
        follow(socket, client, withBody);
    } else if (path == "/tabellone.css") {
        send(socket, client, "200 OK", "text/css; charset=utf-8", styleSheet(), withBody);
    } else if (path == "/tabellone.js") {
        send(socket, client, "200 OK", "text/javascript; charset=utf-8", script(), withBody);
    } else if (path == "/cartella") {
        const QByteArray number = queryValue(query, "numero").value_or(QByteArray());
        try {
            send(socket, client, "200 OK", jsonType,
                 cardJson(game::parseCardNumber(number.toStdString())), withBody);
        } catch (const std::exception& error) {
            send(socket, client, "404 Not Found", plain, QByteArray(error.what()) + '\n', withBody);
        }
    } else {
        send(socket, client, "404 Not Found", plain, "Pagina inesistente.\n", withBody);
    }
}

void BoardServer::send(QTcpSocket* socket, Client& client, QByteArray status,
                       const QByteArray& type, const QByteArray& body, bool withBody) {
    client.answered = true;
    client.deadline = QDeadlineTimer(limits.patience);
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
                  commonHeaders + "\r\n" + (withBody ? body : QByteArray()));
    handOver(socket);
}

// What is written goes to the system at once, as far as it takes it (every answer here is a few
// kilobytes, and fits), not at the next turn of the event loop: a client that closed its
// sending side after its request would otherwise have its connection closed, and the answer
// thrown away, when that end is read first. An answer taken whole ends its connection from
// here and drops its client, so nothing of the client is used after this.
void BoardServer::handOver(QTcpSocket* socket) {
    socket->flush();
}

// A page that follows the evening: the stream stays open, with the state at once and again at
// every change, and the browser told to come back within a second if it breaks.
void BoardServer::follow(QTcpSocket* socket, Client& client, bool withBody) {
    client.answered = true;
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n" + commonHeaders +
                  "\r\n");
    if (!withBody) {
        client.deadline = QDeadlineTimer(limits.patience);
        handOver(socket);
        return;
    }
    client.following = true;
    client.deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    sendToFollower(socket, "retry: 1000\n\n" + event);
}

// A follower that lets too much wait for it is dropped, and the others go on.
void BoardServer::sendToFollower(QTcpSocket* socket, const QByteArray& data) {
    socket->write(data);
    if (socket->bytesToWrite() > limits.backlog) {
        drop(socket);
    }
}

// An answer taken whole ends its connection; a follower's stream goes on.
void BoardServer::written(QTcpSocket* socket) {
    const auto found = clients.find(socket);
    if (found != clients.end() && found->second.answered && !found->second.following &&
        socket->bytesToWrite() == 0) {
        socket->disconnectFromHost();
    }
}

void BoardServer::drop(QTcpSocket* socket) {
    if (clients.erase(socket) == 0) {
        return;
    }
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Whoever is past its time, to send its request or to take its answer, is closed.
void BoardServer::sweep() {
    std::vector<QTcpSocket*> late;
    for (const auto& [socket, client] : clients) {
        if (client.deadline.hasExpired()) {
            late.push_back(socket);
        }
    }
    for (QTcpSocket* socket : late) {
        drop(socket);
    }
}

// Taken apart from the clients first: sending may drop one.
std::vector<QTcpSocket*> BoardServer::followers() const {
    std::vector<QTcpSocket*> found;
    for (const auto& [socket, client] : clients) {
        if (client.following) {
            found.push_back(socket);
        }
    }
    return found;
}

void BoardServer::beat() {
    for (QTcpSocket* socket : followers()) {
        sendToFollower(socket, ":\n\n");
    }
}

} // namespace web
