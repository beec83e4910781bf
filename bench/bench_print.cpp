// The print run into a PDF file: cards per second, bytes per page and peak memory.
//   bench_print [output.pdf]
// Without a file, it writes into a temporary folder of its own, removed at the end.
// Runs the print run over 1,000, 10,000 and 100,000 cards, each into the same file, and prints
// one line of figures per size: the best rate of three runs. Peak memory is the process's
// high-water mark after each run, so it can only grow from one line to the next: a run that needs
// memory in proportion to its cards shows as a jump.

#include "print/card_printer.h"
#include "print/system_printer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

long peakKibibytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QTemporaryDir scratch;
    if (argc <= 1 && !scratch.isValid()) {
        std::fprintf(stderr, "bench_print: %s\n", qPrintable(scratch.errorString()));
        return 1;
    }
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : scratch.filePath(QStringLiteral("bench_print.pdf"));

    const auto surface = print::makePdfFilePrinter(path);
    print::CardPrinter printer(*surface);

    std::printf("%8s %12s %14s %16s\n", "cards", "cards/s", "bytes/page", "peak memory KiB");
    for (const int cards : {1000, 10000, 100000}) {
        double fastest = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            printer.printRange("1", std::to_string(cards));
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            fastest = run == 0 ? elapsed.count() : std::min(fastest, elapsed.count());
        }
        const double pages = (cards + 3) / 4;
        std::printf("%8d %12.0f %14.0f %16ld\n", cards, cards / fastest,
                    double(QFileInfo(path).size()) / pages, peakKibibytes());
    }
    return 0;
}
