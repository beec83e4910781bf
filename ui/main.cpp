#include "cups/job_follower.h"
#include "italian/qt_texts.h"
#include "print/system_printer.h"
#include "ui/form1.h"

#include <QApplication>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    speakItalian(application);
    // A look at the jobs every second and a half: soon enough for an operator, and little work.
    print::JobFollower follower(1500ms, print::CupsSink::defaultStallTimeout);
    Form1 window(print::makeSystemPrinter(print::CupsSink::defaultStallTimeout, &follower),
                 &follower);
    window.show();
    return QApplication::exec();
}
