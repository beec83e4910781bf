// The print run as the operator starts it: "Stampa cartelle" pressed in the window, until the
// run returns with its job confirmed by a CUPS scheduler of the bench's own, on a raw queue.
//   bench_run
// Runs 1,000, 10,000 and 100,000 cards, and prints one line of figures per size: the best time
// of three runs from the press to the job at the scheduler, and the cards per second it makes.

#include "print/system_printer.h"
#include "tests/support/private_scheduler.h"
#include "ui/form1.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    PrivateScheduler scheduler;
    const QString started = scheduler.start();
    const QString queued =
        started.isEmpty() ? scheduler.addQueue(QStringLiteral("cartelle"), true) : started;
    if (!queued.isEmpty()) {
        std::fprintf(stderr, "bench_run: %s\n", qPrintable(queued));
        return 1;
    }
    QApplication app(argc, argv);
    Form1 window(print::makeSystemPrinter());
    window.show();
    auto* from = window.findChild<QLineEdit*>(QStringLiteral("txtFrom"));
    auto* to = window.findChild<QLineEdit*>(QStringLiteral("txtTo"));
    auto* print = window.findChild<QPushButton*>(QStringLiteral("cmdStampa"));
    if (!from || !to || !print) {
        std::fprintf(stderr, "bench_run: the window lacks its fields\n");
        return 1;
    }

    std::printf("%8s %10s %12s\n", "cards", "seconds", "cards/s");
    for (const int cards : {1000, 10000, 100000}) {
        from->setText(QStringLiteral("1"));
        to->setText(QString::number(cards));
        double fastest = 0;
        for (int run = 0; run < 3; ++run) {
            const qsizetype jobsBefore = scheduler.receivedDocuments().size();
            const auto start = std::chrono::steady_clock::now();
            print->click();
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            if (scheduler.receivedDocuments().size() != jobsBefore + 1) {
                std::fprintf(stderr, "bench_run: the run of %d cards sent no job\n", cards);
                return 1;
            }
            fastest = run == 0 ? elapsed.count() : std::min(fastest, elapsed.count());
        }
        std::printf("%8d %10.3f %12.0f\n", cards, fastest, cards / fastest);
    }
    return 0;
}
