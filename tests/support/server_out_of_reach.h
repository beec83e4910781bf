#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A print server that never completes a connection, as one switched off or out of reach behind
// a network that drops what is sent to it: a listening socket on this machine whose only place
// for a connection not yet accepted is taken, so that the system ignores every further one.
class ServerOutOfReach {
public:
    ServerOutOfReach() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (listener < 0 || bind(listener, generic, sizeof address) != 0 ||
            listen(listener, 0) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            filler < 0 || connect(filler, generic, sizeof address) != 0) {
            return;
        }
        port = ntohs(address.sin_port);
    }
    ServerOutOfReach(const ServerOutOfReach&) = delete;
    ServerOutOfReach& operator=(const ServerOutOfReach&) = delete;
    ~ServerOutOfReach() {
        close(filler);
        close(listener);
    }

    // 0 when the server could not be set up.
    quint16 listeningPort() const { return port; }
    // The server as CUPS_SERVER names it.
    QByteArray cupsServer() const { return "127.0.0.1:" + QByteArray::number(port); }

    // Whether a connection to the server is being made: sent, and never answered.
    bool someoneIsConnecting() const {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray towards =
            ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            const bool synSent = fields.size() > 3 && fields[3] == "02";
            if (synSent && fields[2].endsWith(towards)) {
                return true;
            }
        }
        return false;
    }

private:
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    quint16 port = 0;
};
