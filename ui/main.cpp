#include "print/system_printer.h"
#include "ui/form1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Form1 window(print::makeSystemPrinter());
    window.show();
    return QApplication::exec();
}
