/*
 * Drives a web::BoardService through real loopback sockets and judges it by the bytes it sends,
 * the connections it keeps and the ones it closes. Each test, and each row of a table-driven one,
 * makes its own service, so no state passes between them; most start it on port 0, where the
 * system picks a free port, and read it back with port(). One-shot requests go through exchange(),
 * which reads until the server closes, while tests that keep a connection open start from
 * connected(). The blocking socket waits do not run this thread's event loop, so the service has
 * to answer without it.
 */
#include "game/prizes.h"
#include "web/board_service.h"
#include "web/pages.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

// The players' page's server on the loopback address, as a phone and as a hostile client see it:
// what it answers and with which headers, what it refuses, and that no client, however many,
// slow or silent, keeps it from the others.
class TestBoardServer : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it
    // fills the table for the slot of the same name, which then runs once per row.
    void answersOnlyItsOwnPathsAndMethods_data();
    void answersOnlyItsOwnPathsAndMethods();
    void givesTheCardAsPrinted();
    void answersAClientThatStopsSendingAfterItsRequest_data();
    void answersAClientThatStopsSendingAfterItsRequest();
    void refusesAHugeHeaderAndGoesOn();
    void closesConnectionsBeyondTheBoundAndThoseThatSayNothing();
    void dropsAFollowerThatNeverReadsWhileTheOthersFollow();
    void servesNothingWhileOffAndStopsAtOnce();
    void saysInPlainWordsThatThePortIsInUse();

private:
    static std::unique_ptr<QTcpSocket> connected(quint16 port);
    // The whole answer to `request`, up to the server's closing of the connection; the client
    // closes its sending side once it has asked when `thenStopSending`.
    static QByteArray exchange(quint16 port, const QByteArray& request,
                               bool thenStopSending = false);
    // Everything before the first carriage return, so "HTTP/1.1 200 OK" from a full answer.
    // split() gives at least one piece even for an empty answer, so front() has something to
    // return.
    static QByteArray status(const QByteArray& answer) { return answer.split('\r').front(); }
};

// Gives up with qFatal, which ends the whole test program: QVERIFY fails by a plain return and so
// does not fit a function that returns a value.
std::unique_ptr<QTcpSocket> TestBoardServer::connected(quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000)) {
        qFatal("no connection to the server: %s", qPrintable(socket->errorString()));
    }
    return socket;
}

QByteArray TestBoardServer::exchange(quint16 port, const QByteArray& request,
                                     bool thenStopSending) {
    const std::unique_ptr<QTcpSocket> socket = connected(port);
    socket->write(request);
    // write() only fills the socket's own buffer, so the request must reach the system before the
    // sending side is shut. SHUT_WR on the descriptor closes that one direction; the QTcpSocket
    // still counts as connected and goes on reading.
    if (thenStopSending) {
        if (!socket->waitForBytesWritten(5000) ||
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR) != 0) {
            qFatal("the request not sent whole: %s", qPrintable(socket->errorString()));
        }
    }
    QByteArray answer;
    QDeadlineTimer deadline(10'000);
    // Ends when the server closes the connection or after ten seconds. Waiting in steps of 100 ms
    // lets the deadline be looked at even when nothing arrives. A deadline that passes is not
    // reported here: the caller gets what has come so far.
    while (socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket->waitForReadyRead(100);
        answer += socket->readAll();
    }
    // waitForBytesWritten() can also take in the answer and the closing, and then the loop above
    // never runs; what it left in the buffer is collected here.
    answer += socket->readAll();
    return answer;
}

void TestBoardServer::answersOnlyItsOwnPathsAndMethods_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("type");
    // Completes a request line and ends the header with its blank line. It does not ask for the
    // connection to be closed: exchange() counts on the server doing that by itself.
    const QByteArray end = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QTest::newRow("the page") << "GET /" + end << QByteArray("200") << QByteArray("text/html");
    QTest::newRow("its style") << "GET /tabellone.css" + end << QByteArray("200")
                               << QByteArray("text/css");
    QTest::newRow("its script") << "GET /tabellone.js" + end << QByteArray("200")
                                << QByteArray("text/javascript");
    QTest::newRow("the state") << "GET /stato" + end << QByteArray("200")
                               << QByteArray("application/json");
    QTest::newRow("the page's head")
        << "HEAD /" + end << QByteArray("200") << QByteArray("text/html");
    // The query is no part of the path looked up, so the page is still found.
    QTest::newRow("a query on the page")
        << "GET /?cartelle=1" + end << QByteArray("200") << QByteArray("text/html");
    QTest::newRow("POST") << "POST /" + end << QByteArray("405") << QByteArray("text/plain");
    QTest::newRow("PUT") << "PUT /stato" + end << QByteArray("405") << QByteArray("text/plain");
    QTest::newRow("DELETE") << "DELETE /" + end << QByteArray("405") << QByteArray("text/plain");
    QTest::newRow("OPTIONS") << "OPTIONS /" + end << QByteArray("405") << QByteArray("text/plain");
    // Well formed though not served, so it earns a 405 and not the 400 of a malformed request. The
    // next row holds because HTTP methods are case-sensitive: "get" is not GET.
    QTest::newRow("a method with a dash")
        << "M-SEARCH /" + end << QByteArray("405") << QByteArray("text/plain");
    QTest::newRow("a method in small letters")
        << "get /" + end << QByteArray("405") << QByteArray("text/plain");
    // A body is refused even with a method that is served. The chunked row states no length
    // beforehand, so the refusal cannot rest on Content-Length alone.
    QTest::newRow("a body") << QByteArray("GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello")
                            << QByteArray("413") << QByteArray("text/plain");
    QTest::newRow("a chunked body")
        << QByteArray("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
        << QByteArray("413") << QByteArray("text/plain");
    QTest::newRow("up from the root")
        << "GET /../../etc/passwd" + end << QByteArray("404") << QByteArray("text/plain");
    QTest::newRow("up, encoded") << "GET /%2e%2e/%2e%2e/etc/passwd" + end << QByteArray("404")
                                 << QByteArray("text/plain");
    QTest::newRow("up, slashes encoded")
        << "GET /..%2f..%2fetc%2fpasswd" + end << QByteArray("404") << QByteArray("text/plain");
    // One decoding turns %252e into %2e, and only a second one would make it a dot. The 404 must
    // hold however often the path is decoded.
    QTest::newRow("up, twice encoded")
        << "GET /%252e%252e/etc/passwd" + end << QByteArray("404") << QByteArray("text/plain");
    QTest::newRow("up, backslashes")
        << "GET /..\\..\\etc\\passwd" + end << QByteArray("404") << QByteArray("text/plain");
    QTest::newRow("a resource's own path")
        << "GET /web/tabellone.css" + end << QByteArray("404") << QByteArray("text/plain");
    QTest::newRow("Qt's resource path")
        << "GET /:/web/tabellone.css" + end << QByteArray("404") << QByteArray("text/plain");
    // 400 is for a target that does not begin with a slash, as here and in the next row; a
    // well-formed path that is not served gets 404.
    QTest::newRow("no leading slash")
        << "GET ../etc/passwd" + end << QByteArray("400") << QByteArray("text/plain");
    QTest::newRow("an absolute URL")
        << "GET http://127.0.0.1/" + end << QByteArray("400") << QByteArray("text/plain");
    QTest::newRow("not HTTP") << QByteArray("hello\r\n\r\n") << QByteArray("400")
                              << QByteArray("text/plain");
    // The header does end with a proper blank line, but its first line ends in a bare line feed.
    // In the next row no carriage return ever comes, so the server must answer without waiting for
    // one, or exchange() would run to its deadline.
    QTest::newRow("a bare line feed") << QByteArray("GET / HTTP/1.1\nHost: x\r\n\r\n")
                                      << QByteArray("400") << QByteArray("text/plain");
    QTest::newRow("line feeds alone") << QByteArray("GET / HTTP/1.1\nHost: x\n\n")
                                      << QByteArray("400") << QByteArray("text/plain");
    QTest::newRow("a card that is not")
        << "GET /cartella?numero=../../x" + end << QByteArray("404") << QByteArray("text/plain");
    // The largest signed 32-bit number: it can be read without overflow, so it must be refused as
    // a number that has no card. 2147474774, in givesTheCardAsPrinted(), is still served.
    QTest::newRow("a card too high")
        << "GET /cartella?numero=2147483647" + end << QByteArray("404") << QByteArray("text/plain");
}

// Each answer says only what it must, with the headers that keep a browser to the page itself:
// its own resources, its type never sniffed, never cached.
void TestBoardServer::answersOnlyItsOwnPathsAndMethods() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, type);
    web::BoardService service;
    service.start(0, QHostAddress::LocalHost);
    const QByteArray answer = exchange(service.port(), request);
    // "HTTP/1.1 200 " is 13 characters, so the reason phrase is taken from the answer itself and
    // only the version and the code are really compared. A mismatch still shows the whole status
    // line.
    QCOMPARE(status(answer), "HTTP/1.1 " + expected + ' ' + status(answer).sliced(13));
    // The leading line break ties the match to the start of a header line. No line break follows
    // the type, so a parameter such as a charset may come after it.
    QVERIFY2(answer.contains("\r\nContent-Type: " + type), answer.constData());
    QVERIFY(answer.contains("\r\nContent-Security-Policy: default-src 'self'"));
    QVERIFY(answer.contains("\r\nX-Content-Type-Options: nosniff\r\n"));
    QVERIFY(answer.contains("\r\nCache-Control: no-store\r\n"));
    if (expected == "405") {
        QVERIFY(answer.contains("\r\nAllow: GET, HEAD\r\n"));
    }
    // The body begins after the four characters of the blank line, and 16 is the length of
    // "Content-Length: ": from "Content-Length: 120\r\n" the text kept is "120".
    const qsizetype bodyStart = answer.indexOf("\r\n\r\n") + 4;
    const QByteArray length = answer.sliced(answer.indexOf("Content-Length: ") + 16).split('\r')[0];
    // The answer to HEAD stops at the blank line yet still states a length above zero, while any
    // other answer must carry exactly as many bytes as it states.
    if (request.startsWith("HEAD")) {
        QCOMPARE(answer.size(), bodyStart);
        QVERIFY(length.toInt() > 0);
    } else {
        QCOMPARE(answer.size() - bodyStart, length.toInt());
    }
    // "root:" is how a Unix password file usually begins, so a refusal must not hold any of the
    // file that the path was reaching for.
    if (expected == "404") {
        QVERIFY(!answer.contains("root:"));
    }
}

void TestBoardServer::answersAClientThatStopsSendingAfterItsRequest_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("the page") << QByteArray("GET / HTTP/1.0\r\n\r\n") << QByteArray("200");
    QTest::newRow("its script") << QByteArray("GET /tabellone.js HTTP/1.0\r\n\r\n")
                                << QByteArray("200");
    QTest::newRow("the page's head") << QByteArray("HEAD / HTTP/1.1\r\n\r\n") << QByteArray("200");
    // Following the stream with GET keeps the connection open, but its HEAD must end like any
    // other, or exchange() would wait out its ten seconds.
    QTest::newRow("the stream's head")
        << QByteArray("HEAD /eventi HTTP/1.1\r\n\r\n") << QByteArray("200");
    QTest::newRow("a path not served")
        << QByteArray("GET /nessuna HTTP/1.1\r\n\r\n") << QByteArray("404");
    QTest::newRow("a method refused") << QByteArray("POST / HTTP/1.1\r\n\r\n") << QByteArray("405");
}

// A client may close its sending side once it has asked, as a command-line client does: it is
// still sent its whole answer before the connection ends.
void TestBoardServer::answersAClientThatStopsSendingAfterItsRequest() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    web::BoardService service;
    service.start(0, QHostAddress::LocalHost);
    const QByteArray answer = exchange(service.port(), request, true);
    QVERIFY2(status(answer).startsWith("HTTP/1.1 " + expected), answer.left(80).constData());
    const qsizetype bodyStart = answer.indexOf("\r\n\r\n") + 4;
    const QByteArray length = answer.sliced(answer.indexOf("Content-Length: ") + 16).split('\r')[0];
    // For HEAD the parsed length plays no part: the answer has to end at the blank line. For the
    // other rows a body cut short by the client's half-closed connection would show here as a
    // difference in size.
    QCOMPARE(answer.size() - bodyStart, request.startsWith("HEAD") ? 0 : length.toInt());
}

// The card a phone shows is the card printed for its number.
void TestBoardServer::givesTheCardAsPrinted() {
    web::BoardService service;
    service.start(0, QHostAddress::LocalHost);
    // The last number is 8873 below the largest signed 32-bit value, so it shows whether a long
    // number comes through the query and the JSON whole.
    for (const std::int32_t number : {1, 191, 2147474774}) {
        const QByteArray answer =
            exchange(service.port(),
                     "GET /cartella?numero=" + QByteArray::number(number) + " HTTP/1.1\r\n\r\n");
        QCOMPARE(status(answer), QByteArray("HTTP/1.1 200 OK"));
        // A body that is not JSON gives an empty object, whose "numero" reads as 0, and the
        // comparison below then fails.
        const QJsonObject json =
            QJsonDocument::fromJson(answer.sliced(answer.indexOf("\r\n\r\n") + 4)).object();
        QCOMPARE(json.value("numero").toInteger(), number);
        const game::Card card = game::cardFor(number);
        const QJsonArray rows = json.value("righe").toArray();
        QCOMPARE(rows.size(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(rows[row].toArray().size(), 9);
            for (int column = 0; column < 9; ++column) {
                QCOMPARE(rows[row].toArray()[column].toInt(), card[row][column]);
            }
        }
    }
}

// A megabyte of header is refused or cut off after the bound, never read whole; the next
// client is answered as usual.
void TestBoardServer::refusesAHugeHeaderAndGoesOn() {
    web::Limits limits;
    limits.patience = 60'000; // so that only the bound can close it in time
    web::BoardService service(limits);
    service.start(0, QHostAddress::LocalHost);
    QElapsedTimer took;
    took.start();
    const QByteArray huge =
        "GET / HTTP/1.1\r\nX-Filler: " + QByteArray(1024 * 1024, 'a') + "\r\n\r\n";
    const QByteArray answer = exchange(service.port(), huge);
    // An empty answer is accepted because closing a connection with unread bytes can reset it, and
    // the 431 may then be lost on its way to the client.
    QVERIFY2(answer.isEmpty() || status(answer).startsWith("HTTP/1.1 431"), answer.left(80));
    // exchange() gives up by itself after ten seconds, so a shorter time shows that the server
    // ended the connection.
    QVERIFY2(took.elapsed() < 10'000, "closed only by the time allowed, not by the bound");
    QCOMPARE(status(exchange(service.port(), "GET / HTTP/1.1\r\n\r\n")),
             QByteArray("HTTP/1.1 200 OK"));
}

// Connections past the bound are closed as they come; those that hold on saying nothing, or
// send their request a byte at a time, are closed once their time is up; then the page is
// served again.
void TestBoardServer::closesConnectionsBeyondTheBoundAndThoseThatSayNothing() {
    web::Limits limits;
    limits.connections = 20;
    // In milliseconds. It has to outlast the opening of the 30 connections and the checks that
    // find 20 of them open; a much shorter value would close those first.
    limits.patience = 1500;
    web::BoardService service(limits);
    service.start(0, QHostAddress::LocalHost);
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // All 30 connect, even the ten beyond the bound: the system completes the handshake before the
    // server decides, so connected() does not fail for them.
    for (int count = 0; count < 30; ++count) {
        held.push_back(connected(service.port()));
    }
    held.front()->write("GET / HTTP/1.1\r\n"); // then a byte now and then, never the end
    QTRY_COMPARE_WITH_TIMEOUT(service.connectionCount(), std::size_t{20}, 5000);
    // The short wait lets each socket take in a closing that has already arrived; state() alone
    // tells only what the socket has noticed so far.
    const auto stillOpen = [&] {
        return std::count_if(held.begin(), held.end(), [](const auto& socket) {
            socket->waitForReadyRead(1);
            return socket->state() == QAbstractSocket::ConnectedState;
        });
    };
    QTRY_COMPARE_WITH_TIMEOUT(stillOpen(), 20, 5000);
    // flush() sends each byte on its own. None of them completes the header, so this connection
    // must run out of time like the silent ones.
    for (int byte = 0; byte < 5; ++byte) {
        held.front()->write("X");
        held.front()->flush();
    }
    QTRY_COMPARE_WITH_TIMEOUT(service.connectionCount(), std::size_t{0}, 10'000);
    QTRY_COMPARE_WITH_TIMEOUT(stillOpen(), 0, 5000);
    QCOMPARE(status(exchange(service.port(), "GET / HTTP/1.1\r\n\r\n")),
             QByteArray("HTTP/1.1 200 OK"));
}

// A follower whose socket takes nothing more is dropped once its backlog is full; another that
// reads is sent every state, the last one too, at once.
void TestBoardServer::dropsAFollowerThatNeverReadsWhileTheOthersFollow() {
    web::Limits limits;
    limits.backlog = 64 * 1024;
    web::BoardService service(limits);
    service.start(0, QHostAddress::LocalHost);
    // A plain socket with a small receive buffer, set before it connects, and never read.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(silent >= 0);
    // Little fits in the system's buffer, so the server's data soon piles up on its own side. A
    // QTcpSocket would not do for this client, since it reads by itself whenever events are
    // processed.
    const int small = 4096;
    QCOMPARE(::setsockopt(silent, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(service.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const QByteArray follow = "GET /eventi HTTP/1.1\r\n\r\n";
    QCOMPARE(::write(silent, follow.constData(), static_cast<size_t>(follow.size())),
             follow.size());
    const std::unique_ptr<QTcpSocket> reader = connected(service.port());
    reader->write(follow);
    QByteArray read;
    // Nothing has been published yet, so this first state must come from the following itself. The
    // comma expression waits, collects and tests on each try; its outer parentheses keep the macro
    // from taking the commas as its own.
    QTRY_VERIFY_WITH_TIMEOUT(
        (reader->waitForReadyRead(1), read += reader->readAll(), read.contains("data: ")), 5000);
    // Both followers must be counted before publishing, since the loop below runs only while the
    // count is 2.
    QTRY_COMPARE_WITH_TIMEOUT(service.connectionCount(), std::size_t{2}, 5000);
    web::BoardState state;
    for (int step = 0; step < 3000 && service.connectionCount() == 2; ++step) {
        // Runs from 1 to 90 and round again: step 89 gives 90, step 90 gives 1. With the game
        // number rising too, no two states are alike.
        state.order = {step % 90 + 1};
        state.game = static_cast<std::size_t>(step + 1);
        service.publish(state);
        // Every fiftieth step the reader is emptied, so that its own backlog does not fill and get
        // it dropped as well.
        if (step % 50 == 0) {
            reader->waitForReadyRead(1);
            reader->readAll();
        }
    }
    // The count tells that one follower went, not which. The state published next settles it: its
    // game number, far above the 3000 the loop can reach, must arrive at the reader.
    QTRY_COMPARE_WITH_TIMEOUT(service.connectionCount(), std::size_t{1}, 10'000);
    state.game = 100'000;
    service.publish(state);
    read.clear();
    QTRY_VERIFY_WITH_TIMEOUT((reader->waitForReadyRead(1), read += reader->readAll(),
                              read.contains("\"partita\":100000")),
                             1000);
    ::close(silent);
}

// Before it starts and once it stops, nothing answers at its port: not a connection open.
void TestBoardServer::servesNothingWhileOffAndStopsAtOnce() {
    // Borrows a free port and gives it back, so that the same number can be tried before the
    // service starts, while it runs and after it stops.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    web::BoardService service;
    QCOMPARE(service.port(), quint16{0});
    QTcpSocket before;
    before.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!before.waitForConnected(2000));
    service.start(port, QHostAddress::LocalHost);
    QCOMPARE(service.port(), port);
    const std::unique_ptr<QTcpSocket> follower = connected(port);
    follower->write("GET /eventi HTTP/1.1\r\n\r\n");
    // Waits until the service has counted the follower, so that stop() has an open stream to end
    // and not just a listening port.
    QTRY_COMPARE_WITH_TIMEOUT(service.connectionCount(), std::size_t{1}, 5000);
    service.stop();
    QVERIFY(!service.isServing());
    QTRY_COMPARE_WITH_TIMEOUT((follower->waitForReadyRead(1), follower->state()),
                              QAbstractSocket::UnconnectedState, 2000);
    QTcpSocket after;
    after.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!after.waitForConnected(2000));
}

// The start must fail with a ServeError whose text names the port and advises another. QFAIL
// returns at once, so a start that wrongly succeeds ends the test there.
void TestBoardServer::saysInPlainWordsThatThePortIsInUse() {
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost));
    web::BoardService service;
    try {
        service.start(other.serverPort(), QHostAddress::LocalHost);
        QFAIL("a port in use was taken");
    } catch (const web::ServeError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(QStringLiteral("La porta %1 è già usata da un altro programma")
                                      .arg(other.serverPort())),
                 error.what());
        QVERIFY(message.contains(QStringLiteral("scegliere un'altra porta")));
    }
    // A failed start must leave the service off but usable: the same object is then started again
    // on a free port.
    QVERIFY(!service.isServing());
    service.start(0, QHostAddress::LocalHost); // the evening goes on: another port serves
    QVERIFY(service.port() != 0);
}

QTEST_GUILESS_MAIN(TestBoardServer)
#include "tst_board_server.moc"
