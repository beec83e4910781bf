// "Tabellone in rete" with 300 phones following a game of 90 numbers, all on the loopback
// address: the delay from each mark to each phone (median and 99th percentile), the operator's
// key-to-mark time in the real window with and without them, and the program's memory. Prints
// its figures; it checks nothing.
#include "verifica/board_file.h"
#include "verifica/network_panel.h"
#include "verifica/verifica_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int phones = 300;

struct Phone {
    std::unique_ptr<QTcpSocket> socket;
    int messages = 0;
    std::vector<qint64> arrivals; // nanoseconds on the shared clock, one a message
};

// Finds the VmRSS line: "VmRSS:  51200 kB" loses its first six characters and the blanks around
// the rest, and the first word, 51200, is the result. Gives -1 when the file cannot be opened or
// lacks the line.
qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLongLong();
        }
    }
    return -1;
}

// Takes the value at the rounded-down rank of a sorted copy: with 90 values and a share of 0.99,
// 0.99 x 89 = 88.11 gives index 88, the second largest. Nanoseconds go in and milliseconds come
// out.
double percentile(std::vector<qint64> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return static_cast<double>(values[index]) / 1e6;
}

// Plays a game of 90 numbers in a window on a fresh evening; with `following` phones, each
// number's arrival at each phone is timed from the key.
void play(bool withPhones) {
    QTemporaryDir folder;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    {
        // The enclosing block ends the life of settings, which writes rete.ini to disk before the
        // window is built.
        QSettings settings(QDir(folder.path()).filePath("rete.ini"), QSettings::IniFormat);
        settings.setValue("rete/acceso", withPhones);
        settings.setValue("rete/porta", port);
    }
    VerificaWindow window(BoardFile(QDir(folder.path()).filePath("tabellone.txt")));
    window.show();
    QElapsedTimer clock;
    clock.start();
    // Made at its full size and not resized afterwards, because each readyRead handler keeps a
    // pointer to its element.
    std::vector<Phone> following(withPhones ? phones : 0);
    for (Phone& phone : following) {
        phone.socket = std::make_unique<QTcpSocket>();
        Phone* one = &phone;
        QObject::connect(phone.socket.get(), &QTcpSocket::readyRead, [one, &clock] {
            const QByteArray data = one->socket->readAll();
            for (qsizetype at = data.indexOf("data: "); at >= 0;
                 at = data.indexOf("data: ", at + 1)) {
                ++one->messages;
                one->arrivals.push_back(clock.nsecsElapsed());
            }
        });
        phone.socket->connectToHost(QHostAddress::LocalHost, port);
        phone.socket->waitForConnected(5000);
        phone.socket->write("GET /eventi HTTP/1.1\r\n\r\n");
    }
    // True at once when there are no phones, so the waits below then end without processing
    // events.
    const auto allHave = [&](int messages) {
        return std::all_of(following.begin(), following.end(),
                           [&](const Phone& phone) { return phone.messages >= messages; });
    };
    // Each phone is expected to get one message before any number is marked. It takes arrivals[0],
    // so the message for number n is looked for at index n, and the wait after it asks for n + 1
    // messages.
    QDeadlineTimer settle(10'000);
    while (!allHave(1) && !settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("numeroEstratto"));
    std::vector<qint64> keyToMark;
    std::vector<qint64> delays;
    for (int number = 1; number <= 90; ++number) {
        field->setText(QString::number(number));
        const qint64 pressed = clock.nsecsElapsed();
        // keyClick returns once the window has handled the key, so the time to mark holds only the
        // work done before control comes back, not what is left to the event loop.
        QTest::keyClick(field, Qt::Key_Return);
        keyToMark.push_back(clock.nsecsElapsed() - pressed);
        QDeadlineTimer bound(5000);
        while (!allHave(number + 1) && !bound.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        for (const Phone& phone : following) {
            // A phone whose message has not come within the five seconds adds no delay, so the
            // printed count falls below 90 x 300 = 27000 and the game still goes on.
            if (std::ssize(phone.arrivals) > number) {
                delays.push_back(phone.arrivals[static_cast<std::size_t>(number)] - pressed);
            }
        }
    }
    std::printf("%s:\n", withPhones ? "with 300 phones following" : "without phones");
    std::printf("  key to mark in the window: median %.3f ms, 99th percentile %.3f ms\n",
                percentile(keyToMark, 0.5), percentile(keyToMark, 0.99));
    if (withPhones) {
        std::printf("  mark to phone: median %.2f ms, 99th percentile %.2f ms, %zu of %d "
                    "arrivals\n",
                    percentile(delays, 0.5), percentile(delays, 0.99), delays.size(), 90 * phones);
    }
    // Read while the window and the phones' sockets are alive; those sockets belong to this
    // process and are part of the figure.
    std::printf("  program's resident memory: %lld KiB\n", static_cast<long long>(residentKiB()));
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which chooses its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    play(false);
    play(true);
    return 0;
}
