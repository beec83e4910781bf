#pragma once

#include <QByteArray>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// A private X server (Xvfb) on a free display, with a real window manager on it, for a test
// that needs what only a window manager decides: which window is on top and which one has the
// keyboard. Made before the application, so that the application connects to it; the server
// and the manager end with the object and, should the test's process die first (a crash, a
// timeout's kill), with the process: the kernel kills them when their parent goes.
class XSession {
public:
    XSession(const QString& windowManager, QSize size) {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString manager = QStandardPaths::findExecutable(windowManager);
        const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (server.isEmpty() || manager.isEmpty() || bus.isEmpty()) {
            missing = QStringLiteral("%1 is not installed (Debian packages xvfb, dbus-daemon, %2)")
                          .arg(server.isEmpty()    ? QStringLiteral("Xvfb")
                               : manager.isEmpty() ? windowManager
                                                   : QStringLiteral("dbus-daemon"),
                               windowManager);
            return;
        }
        // What the manager and its helpers keep goes to a folder of the session's own.
        for (const char* variable :
             {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            qputenv(variable, home.path().toLocal8Bit());
        }
        // Xvfb takes a free display itself; xfwm4 reads its settings over a session bus.
        const QString display = startReporting(
            serverProcess, server,
            {"-screen", "0",
             std::to_string(size.width()) + "x" + std::to_string(size.height()) + "x24",
             "-nolisten", "tcp", "-displayfd", ""});
        if (display.isEmpty()) {
            failure = QStringLiteral("Xvfb did not start within 30 s");
            return;
        }
        displayName = QStringLiteral(":") + display;
        qputenv("DISPLAY", displayName.toLocal8Bit());
        const QString address = startReporting(
            busProcess, bus, {"--session", "--nofork", "--nosyslog", "--print-address="});
        if (address.isEmpty()) {
            failure = QStringLiteral("dbus-daemon did not start within 30 s");
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
        managerProcess = spawn(manager, managerArguments(windowManager));
    }
    ~XSession() {
        end(managerProcess);
        end(busProcess);
        end(serverProcess);
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Why the session cannot be had here: a program not installed (a test skips), or a server
    // that did not start (a test fails). Both empty while it runs.
    QString notInstalled() const { return missing; }
    QString problem() const { return failure; }
    QString display() const { return displayName; }

private:
    static std::vector<std::string> managerArguments(const QString& windowManager) {
        if (windowManager == QStringLiteral("xfwm4")) {
            return {"--sm-client-disable"};
        }
        if (windowManager == QStringLiteral("openbox")) {
            return {"--sm-disable"};
        }
        return {};
    }

    // Starts a program that writes one line on a pipe once it takes clients, the pipe's number
    // ending its last argument; returns that line, empty when none came within 30 s.
    static QString startReporting(pid_t& process, const QString& program,
                                  std::vector<std::string> arguments) {
        int ready[2];
        if (pipe(ready) != 0) {
            return {};
        }
        arguments.back() += std::to_string(ready[1]);
        process = spawn(program, arguments);
        close(ready[1]);
        QByteArray line;
        pollfd waiting{ready[0], POLLIN, 0};
        char byte = 0;
        while (poll(&waiting, 1, 30000) > 0 && read(ready[0], &byte, 1) == 1 && byte != '\n') {
            line += byte;
        }
        close(ready[0]);
        return QString::fromLocal8Bit(line);
    }

    // The child dies with this process; its arguments are made before the fork, since only a
    // few calls are safe between fork and exec.
    static pid_t spawn(const QString& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> words{program.toStdString()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) {
                _exit(127);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        return child;
    }

    // Asked to stop, then killed if it has not within five seconds.
    static void end(pid_t process) {
        if (process <= 0) {
            return;
        }
        kill(process, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(process, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(process, SIGKILL);
                waitpid(process, nullptr, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QTemporaryDir home;
    pid_t serverProcess = -1;
    pid_t busProcess = -1;
    pid_t managerProcess = -1;
    QString displayName;
    QString missing;
    QString failure;
};
