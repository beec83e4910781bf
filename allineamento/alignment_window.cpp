#include "allineamento/alignment_window.h"

#include "print/cups_sink.h"
#include "print/printer_destination.h"
#include "print/test_page.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString title = QStringLiteral("Allineamento cartelle");

// The four values, in the order of print::correctionValues.
const std::array<QString, 4> valueLabels{
    QStringLiteral("Spostamento orizzontale:"),
    QStringLiteral("Spostamento verticale:"),
    QStringLiteral("Allungamento orizzontale:"),
    QStringLiteral("Allungamento verticale:"),
};

const QString howToRead = QStringLiteral(
    "<b>Come si legge la pagina di prova</b><ol>"
    "<li>Stampare la pagina di prova su carta comune e tenerla controluce su un foglio di "
    "cartoncino (oppure stamparla su un cartoncino di scarto).</li>"
    "<li>Alla croce in alto a sinistra, leggere sui righelli (una tacca ogni 0,5 mm) di quanto "
    "il numero deve spostarsi per stare nella sua casella: verso destra e verso il basso è "
    "positivo. Aggiungerlo agli spostamenti.</li>"
    "<li>Leggere allo stesso modo la croce in basso a destra. Se la lettura differisce da "
    "quella in alto, la stampante allunga o accorcia la pagina: ogni 0,1 mm di differenza vale "
    "0,7 ‰ in orizzontale e 0,4 ‰ in verticale. Aggiungerlo agli allungamenti.</li>"
    "<li>Salvare, stampare di nuovo la pagina di prova e ripetere finché entrambe le croci "
    "cadono al loro posto.</li></ol>");

std::int32_t tenthsOf(const QDoubleSpinBox& box) {
    return static_cast<std::int32_t>(std::lround(box.value() * 10));
}

} // namespace

AlignmentWindow::AlignmentWindow(std::chrono::milliseconds stallTimeout, QWidget* parent)
    : QWidget(parent)
    , stallTimeout(stallTimeout) {
    setObjectName(QStringLiteral("AlignmentWindow"));
    setWindowTitle(title);
    createControls();
    layOut();
    connect(testPageButton, &QPushButton::clicked, this, &AlignmentWindow::printTestPage);
    connect(saveButton, &QPushButton::clicked, this, &AlignmentWindow::saveCorrection);
    loadDefaultPrinter();
}

void AlignmentWindow::createControls() {
    printer = new QLabel(this);
    printer->setObjectName(QStringLiteral("printer"));
    for (std::size_t index = 0; index < values.size(); ++index) {
        const print::CorrectionValue& value = print::correctionValues[index];
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(value.option));
        box->setDecimals(1);
        box->setSingleStep(0.1);
        box->setRange(-value.limitTenths / 10.0, value.limitTenths / 10.0);
        box->setSuffix(QStringLiteral(" ") + QString::fromUtf8(value.unit));
        connect(box, &QDoubleSpinBox::valueChanged, this, &AlignmentWindow::updateButtons);
        values[index] = box;
    }
    testPageButton = new QPushButton(QStringLiteral("Stampa pagina di prova"), this);
    testPageButton->setObjectName(QStringLiteral("testPage"));
    saveButton = new QPushButton(QStringLiteral("Salva"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void AlignmentWindow::layOut() {
    auto* form = new QFormLayout;
    for (std::size_t index = 0; index < values.size(); ++index) {
        form->addRow(valueLabels[index], values[index]);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(testPageButton);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    auto* help = new QLabel(howToRead, this);
    help->setWordWrap(true);

    auto* page = new QVBoxLayout(this);
    page->addWidget(printer);
    page->addLayout(form);
    page->addLayout(buttons);
    page->addWidget(message);
    page->addWidget(help);
    resize(520, sizeHint().height());
}

// The default printer may change between two actions, so it is looked up again after each.
void AlignmentWindow::loadDefaultPrinter() {
    printerName.clear();
    savedCorrection.reset();
    try {
        const auto destination = print::PrinterDestination::findDefault(stallTimeout);
        printerName = destination.name();
        printer->setText(QStringLiteral("Le cartelle vanno sulla stampante «%1».")
                             .arg(QString::fromStdString(printerName)));
        savedCorrection = destination.correction();
        showValues(*savedCorrection);
    } catch (const std::exception& error) {
        if (printerName.empty()) {
            printer->setText(QStringLiteral("Nessuna stampante per le cartelle."));
        }
        showValues({});
        say(QString::fromUtf8(error.what()), true);
    }
    updateButtons();
}

void AlignmentWindow::printTestPage() {
    try {
        print::CupsSink sink(stallTimeout);
        const print::PrintTarget target = print::printTestPage(sink);
        say(QStringLiteral("Pagina di prova inviata alla stampante «%1».")
                .arg(QString::fromStdString(target.printer)),
            false);
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()), true);
    }
}

void AlignmentWindow::saveCorrection() {
    const std::string name = printerName;
    try {
        print::saveCorrection(name, enteredCorrection(), stallTimeout);
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()), true);
        return;
    }
    loadDefaultPrinter();
    say(QStringLiteral("Correzione salvata per «%1» in %2.")
            .arg(QString::fromStdString(name), QString::fromStdString(print::savedOptionsFile())),
        false);
}

void AlignmentWindow::showValues(const print::Correction& correction) {
    for (std::size_t index = 0; index < values.size(); ++index) {
        const QSignalBlocker quiet(values[index]);
        values[index]->setValue(correction.*print::correctionValues[index].field / 10.0);
    }
}

print::Correction AlignmentWindow::enteredCorrection() const {
    print::Correction correction;
    for (std::size_t index = 0; index < values.size(); ++index) {
        correction.*print::correctionValues[index].field = tenthsOf(*values[index]);
    }
    return correction;
}

// The test page shows the saved correction, so it waits until the values are saved.
void AlignmentWindow::updateButtons() {
    const bool known = !printerName.empty();
    const bool unsaved = known && (!savedCorrection || *savedCorrection != enteredCorrection());
    for (QDoubleSpinBox* box : values) {
        box->setEnabled(known);
    }
    saveButton->setEnabled(unsaved);
    testPageButton->setEnabled(known && !unsaved);
    if (unsaved && savedCorrection) {
        say(QStringLiteral("Modifiche non salvate: salvarle per provarle sulla pagina di prova."),
            false);
    }
}

void AlignmentWindow::say(const QString& text, bool isError) {
    message->setStyleSheet(isError ? QStringLiteral("color: #b00020;") : QString());
    message->setText(text);
}
