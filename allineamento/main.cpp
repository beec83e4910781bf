#include "allineamento/alignment_window.h"
#include "italian/qt_texts.h"
#include "print/cups_sink.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    speakItalian(application);
    // The test page is followed as a card run is: a look every second and a half.
    print::JobFollower follower(std::chrono::milliseconds(1500),
                                print::CupsSink::defaultStallTimeout);
    AlignmentWindow window(print::CupsSink::defaultStallTimeout, &follower);
    window.show();
    return QApplication::exec();
}
