#pragma once

#include "cups/job_follower.h"
#include "print/card_printer.h"
#include "print/print_surface.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

// The program's only window: the instruction line, the fields of the first and the last card,
// the print button and the exit button. It owns the program's card printer and its
// print surface. A print run holds the window's thread until it ends; an error that stops a run
// is reported in a message box, and the window then waits for the next run. What the job
// follower, if any, says of a job after the run comes in a message box of its own, which leaves
// the window free for the next run.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(std::unique_ptr<print::PrintSurface> surface,
                   print::JobFollower* follower = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

private:
    void createControls();
    void placeControls();
    void setFocusOrder();

    void cmdStampa_Click();
    void Command1_Click();
    QString deliverPrintedCards();
    bool dropInputQueuedDuringRun();
    void report(const QString& message);

    std::unique_ptr<print::PrintSurface> surface;
    print::CardPrinter printer{*surface};

    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtFrom = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtTo = nullptr;
    QPushButton* cmdStampa = nullptr;
    QPushButton* Command1 = nullptr;
};
