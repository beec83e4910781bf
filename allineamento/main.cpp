#include "allineamento/alignment_window.h"
#include "italian/qt_texts.h"
#include "print/cups_sink.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    speakItalian(application);
    AlignmentWindow window(print::CupsSink::defaultStallTimeout);
    window.show();
    return QApplication::exec();
}
