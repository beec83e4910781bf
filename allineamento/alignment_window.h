#pragma once

#include "cups/job_follower.h"
#include "cups/printer_destination.h"
#include "layout/correction.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// "Allineamento cartelle": the correction of the printer that the cards go to. It shows the
// default destination (an instance included) and the correction it holds, prints the test
// page through it, and saves the four values in its lpoptions. Every failure is a message in
// the window; no wait for the scheduler lasts longer than `stallTimeout` without progress.
//
// A value is typed with a point or a comma as its decimal mark, whatever the language of the
// desktop, and is saved as it was typed; a value that is not a number with one decimal, or lies
// beyond its limit, is marked in its field and said, and nothing is saved until it is mended.
// A saved value that is not valid is marked the same way, with the other values kept. The test
// page is followed as a card run is, by `follower` when there is one.
class AlignmentWindow : public QWidget {
    Q_OBJECT

public:
    explicit AlignmentWindow(std::chrono::milliseconds stallTimeout,
                             print::JobFollower* follower = nullptr, QWidget* parent = nullptr);

private:
    void createControls();
    void layOut();
    void loadDefaultPrinter();
    void printTestPage();
    void saveCorrection();

    void showStoredValues(const print::StoredOptions& stored);
    // The correction typed, when every value is valid.
    std::optional<print::Correction> enteredCorrection() const;
    bool hasUnsavedValues() const;
    void updateButtons();
    void valuesEdited();
    void say(const QString& text, bool isError);

    std::chrono::milliseconds stallTimeout;
    print::JobFollower* follower;
    std::string printerName;                          // empty while there is none
    std::optional<print::Correction> savedCorrection; // empty when what is saved is not valid

    QLabel* printer = nullptr;
    std::array<QLineEdit*, print::correctionValues.size()> values{};
    QPushButton* retryButton = nullptr;
    QPushButton* testPageButton = nullptr;
    QPushButton* saveButton = nullptr;
    QLabel* message = nullptr;
};
