// The print run as the operator starts it: "Stampa cartelle" pressed in the window, until the
// run returns with its job confirmed by a CUPS scheduler of the bench's own, on a raw queue.
//   bench_run
// Runs 1,000, 10,000 and 100,000 cards. After each run, the PDF the scheduler received from it
// goes through libcups to the same scheduler again, as the run sends it (the default printer
// looked up, the job created, the document sent and the job confirmed): that time is the floor
// that no run can go below, since the run ends by doing just that. Prints one line per size:
// the best of three runs and of three floors, the run's time in floors, and the run's cards per
// second.

#include "cups/cups_delivery.h"
#include "cups/printer_destination.h"
#include "print/system_printer.h"
#include "tests/support/private_scheduler.h"
#include "ui/form1.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The time it takes to send the finished PDF at `path` to the default printer and have the
// job confirmed.
double floorSeconds(const QString& path) {
    QFile pdf(path);
    if (!pdf.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                                 pdf.errorString().toStdString());
    }
    const auto start = Clock::now();
    const auto printer = print::PrinterDestination::findDefault(std::chrono::seconds(30));
    print::deliver(pdf, printer, std::chrono::seconds(30));
    return secondsSince(start);
}

} // namespace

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

    std::printf("%8s %10s %10s %8s %12s\n", "cards", "seconds", "floor s", "floors", "cards/s");
    try {
        for (const int cards : {1000, 10000, 100000}) {
            from->setText(QStringLiteral("1"));
            to->setText(QString::number(cards));
            double fastest = 1e300;
            double floor = 1e300;
            for (int run = 0; run < 3; ++run) {
                const qsizetype jobsBefore = scheduler.receivedDocuments().size();
                const auto start = Clock::now();
                print->click();
                fastest = std::min(fastest, secondsSince(start));
                const QStringList received = scheduler.receivedDocuments();
                if (received.size() != jobsBefore + 1) {
                    std::fprintf(stderr, "bench_run: the run of %d cards sent no job\n", cards);
                    return 1;
                }
                floor = std::min(floor, floorSeconds(received.last()));
            }
            std::printf("%8d %10.3f %10.3f %8.2f %12.0f\n", cards, fastest, floor, fastest / floor,
                        cards / fastest);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_run: %s\n", error.what());
        return 1;
    }
    return 0;
}
