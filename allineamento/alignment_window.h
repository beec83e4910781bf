#pragma once

#include "print/correction.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <optional>
#include <string>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

// "Allineamento cartelle": the correction of the printer that the cards go to. It shows the
// default destination (an instance included) and the correction it holds, prints the test
// page through it, and saves the four values in its lpoptions. Every failure is a message in
// the window; no wait for the scheduler lasts longer than `stallTimeout` without progress.
class AlignmentWindow : public QWidget {
    Q_OBJECT

public:
    explicit AlignmentWindow(std::chrono::milliseconds stallTimeout, QWidget* parent = nullptr);

private:
    void createControls();
    void layOut();
    void loadDefaultPrinter();
    void printTestPage();
    void saveCorrection();

    void showValues(const print::Correction& correction);
    print::Correction enteredCorrection() const;
    void updateButtons();
    void say(const QString& text, bool isError);

    std::chrono::milliseconds stallTimeout;
    std::string printerName;                          // empty while there is none
    std::optional<print::Correction> savedCorrection; // empty when what is saved is not valid

    QLabel* printer = nullptr;
    std::array<QDoubleSpinBox*, print::correctionValues.size()> values{};
    QPushButton* testPageButton = nullptr;
    QPushButton* saveButton = nullptr;
    QLabel* message = nullptr;
};
