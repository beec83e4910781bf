/*
 * Reads, edits, tests and saves the four correction values of the default CUPS printer. Looking
 * the printer up fills the fields from its stored options, and the correction parsed back from
 * them becomes the reference that later typing is compared with. That comparison decides whether
 * saving or printing the test page is offered. A successful save looks the printer up again, so
 * the fields show what is stored. The printer name doubles as state: while it is empty, the fields
 * and both actions are off and the retry button shows.
 */
#include "allineamento/alignment_window.h"

#include "cups/job_messages.h"
#include "cups/printer_destination.h"
#include "keyboard/alt_letters.h"
#include "print/cups_sink.h"
#include "print/test_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString title = QStringLiteral("Allineamento cartelle");

// The four values, in the order of print::correctionValues.
const std::array<QString, 4> valueLabels{
    QStringLiteral("Spostamento &orizzontale:"),
    QStringLiteral("Spostamento &verticale:"),
    QStringLiteral("Allungamento or&izzontale:"),
    QStringLiteral("Allungamento ver&ticale:"),
};

// Drops the mnemonic mark and the last character, so "Spostamento &orizzontale:" gives
// "Spostamento orizzontale" for accessible names and messages. Each label must therefore keep its
// closing colon.
QString plainLabel(std::size_t index) {
    return QString(valueLabels[index]).remove('&').chopped(1);
}

// The per mille figures follow from 0.1 mm divided by the distance between the crosses: 0.7 ‰ fits
// about 143 mm across and 0.4 ‰ fits 250 mm down. If the crosses move on the test page, these
// figures must change with them.
const QString howToRead = QStringLiteral(
    "<b>Come si legge la pagina di prova</b><ol>"
    "<li>Stampare la pagina di prova su carta comune e tenerla controluce su un foglio di "
    "cartoncino (oppure stamparla su un cartoncino di scarto).</li>"
    "<li>Alla croce in alto a sinistra, leggere sui righelli (numerati in millimetri, una tacca "
    "ogni 0,5 mm) di quanto il numero deve spostarsi per stare nella sua casella: verso destra "
    "e verso il basso è positivo, come dicono i segni dei numeri. Aggiungerlo agli "
    "spostamenti.</li>"
    "<li>Leggere allo stesso modo la croce in basso a destra. Se la lettura differisce da "
    "quella in alto, la stampante allunga o accorcia la pagina: ogni 0,1 mm di differenza vale "
    "0,7 ‰ in orizzontale e 0,4 ‰ in verticale. Aggiungerlo agli allungamenti.</li>"
    "<li>Salvare, stampare di nuovo la pagina di prova e ripetere finché entrambe le croci "
    "cadono al loro posto.</li></ol>");

// "da −10 a +10 mm", beside the field and in what is said of a value beyond them.
QString limitsOf(const print::CorrectionValue& value) {
    return QString::fromStdString(print::limitsText(value));
}

const QString invalidStyle = QStringLiteral("QLineEdit { border: 2px solid #b00020; }");

void markValid(QLineEdit* field, bool valid) {
    field->setProperty("invalid", !valid);
    field->setStyleSheet(valid ? QString() : invalidStyle);
}

} // namespace

// The order matters: layOut places the widgets that createControls made, and loadDefaultPrinter
// writes into them, so it runs last.
AlignmentWindow::AlignmentWindow(std::chrono::milliseconds stallTimeout,
                                 print::JobFollower* follower, QWidget* parent)
    : QWidget(parent)
    , stallTimeout(stallTimeout)
    , follower(follower) {
    setObjectName(QStringLiteral("AlignmentWindow"));
    setWindowTitle(title);
    createControls();
    layOut();
    keepAltLettersOutOfFields(*this);
    connect(retryButton, &QPushButton::clicked, this, &AlignmentWindow::loadDefaultPrinter);
    connect(testPageButton, &QPushButton::clicked, this, &AlignmentWindow::printTestPage);
    connect(saveButton, &QPushButton::clicked, this, &AlignmentWindow::saveCorrection);
    if (follower) {
        print::showJobMessages<QMessageBox>(*follower, this, title);
    }
    loadDefaultPrinter();
}

void AlignmentWindow::createControls() {
    printer = new QLabel(this);
    printer->setObjectName(QStringLiteral("printer"));
    for (std::size_t index = 0; index < values.size(); ++index) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(print::correctionValues[index].option));
        field->setAccessibleName(plainLabel(index));
        // textEdited comes from typing and not from setText or clear, so filling the fields from
        // the stored options does not run valuesEdited and overwrite the message left by the load.
        connect(field, &QLineEdit::textEdited, this, &AlignmentWindow::valuesEdited);
        values[index] = field;
    }
    retryButton = new QPushButton(QStringLiteral("&Riprova"), this);
    retryButton->setObjectName(QStringLiteral("retry"));
    testPageButton = new QPushButton(QStringLiteral("Stampa pagina &di prova"), this);
    testPageButton->setObjectName(QStringLiteral("testPage"));
    saveButton = new QPushButton(QStringLiteral("&Salva"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void AlignmentWindow::layOut() {
    auto* form = new QFormLayout;
    for (std::size_t index = 0; index < values.size(); ++index) {
        const print::CorrectionValue& value = print::correctionValues[index];
        auto* limits = new QLabel(limitsOf(value), this);
        limits->setObjectName(QString::fromLatin1(value.option) + QStringLiteral("-limiti"));
        // As wide as the widest limits, so that the four fields line up.
        int widest = 0;
        for (const print::CorrectionValue& other : print::correctionValues) {
            widest = std::max(widest, limits->fontMetrics().horizontalAdvance(limitsOf(other)));
        }
        limits->setMinimumWidth(widest);
        auto* line = new QHBoxLayout;
        line->addWidget(values[index]);
        line->addWidget(limits);
        auto* label = new QLabel(valueLabels[index], this);
        // The row holds a layout rather than the field itself, so the form sets no buddy; without
        // this line Alt and the marked letter would not reach the field.
        label->setBuddy(values[index]);
        form->addRow(label, line);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(retryButton);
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
    resize(560, sizeHint().height());
}

// The default printer may change between two actions, so it is looked up again after each.
void AlignmentWindow::loadDefaultPrinter() {
    // Forgetting the old printer first makes a failed lookup end with an empty name, on which
    // updateButtons turns the fields and both actions off. The old message goes here too, before
    // showStoredValues may leave a new one.
    printerName.clear();
    savedCorrection.reset();
    say({}, false);
    try {
        const auto destination = print::PrinterDestination::findDefault(stallTimeout);
        printerName = destination.name();
        printer->setText(QStringLiteral("Le cartelle vanno sulla stampante «%1».")
                             .arg(QString::fromStdString(printerName)));
        showStoredValues(destination.stored());
    } catch (const std::exception& error) {
        printer->setText(QStringLiteral("Nessuna stampante per le cartelle."));
        for (QLineEdit* field : values) {
            field->clear();
            markValid(field, true);
        }
        say(QString::fromUtf8(error.what()) + QStringLiteral(" Poi premere «Riprova»."), true);
    }
    retryButton->setVisible(printerName.empty());
    updateButtons();
}

// Each value as lpoptions hold it: a valid one in Italian, one that is not as it stands,
// marked, so that the others stay as they are.
void AlignmentWindow::showStoredValues(const print::StoredOptions& stored) {
    QStringList invalid;
    for (std::size_t index = 0; index < values.size(); ++index) {
        const print::CorrectionValue& value = print::correctionValues[index];
        const char* text = stored.find(value.option);
        // An option that is absent counts as 0, so tenths is empty only when there is a text that
        // failed the check. The uses of text below therefore never meet a null pointer.
        const std::optional<std::int32_t> tenths =
            text ? print::validTenths(value, text) : std::optional<std::int32_t>(0);
        values[index]->setText(tenths ? QString::fromStdString(print::tenthsText(*tenths, ','))
                                      : QString::fromUtf8(text));
        markValid(values[index], tenths.has_value());
        if (!tenths) {
            invalid << QStringLiteral("«%1» (%2=%3)")
                           .arg(plainLabel(index), QString::fromLatin1(value.option),
                                QString::fromUtf8(text));
        }
    }
    // Parsed back from the fields, so the reference goes through the same check as typed text. One
    // bad stored value leaves it empty, and hasUnsavedValues then stays true: the test page is
    // off, and Save comes on once all four values are valid.
    savedCorrection = enteredCorrection();
    if (!invalid.isEmpty()) {
        say(QStringLiteral("Il valore salvato di %1 non è valido: è segnato in rosso. "
                           "Correggerlo e premere «Salva»; gli altri valori restano come sono.")
                .arg(invalid.join(QStringLiteral(", "))),
            true);
    }
}

void AlignmentWindow::printTestPage() {
    try {
        // The sink is not given printerName, so the confirmation names the printer that the
        // returned target reports.
        print::CupsSink sink(stallTimeout, follower);
        const print::PrintTarget target = print::printTestPage(sink);
        say(QStringLiteral("Pagina di prova inviata alla stampante «%1».")
                .arg(QString::fromStdString(target.printer)),
            false);
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()), true);
    }
}

void AlignmentWindow::saveCorrection() {
    // Copied because loadDefaultPrinter clears printerName and may find another printer, while the
    // confirmation must name the one just saved to.
    const std::string name = printerName;
    const std::optional<print::Correction> entered = enteredCorrection();
    if (!entered) {
        return; // the button is off while a value is not valid
    }
    std::string savedIn;
    try {
        savedIn = print::saveCorrection(name, *entered, stallTimeout);
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()), true);
        // Leaving before the reload keeps the typed values in the fields, so a failed save can be
        // tried again without typing them anew.
        return;
    }
    // The reload empties the message label, so the confirmation has to come after it.
    loadDefaultPrinter();
    say(QStringLiteral("Correzione salvata per «%1» in %2.")
            .arg(QString::fromStdString(name), QString::fromStdString(savedIn)),
        false);
}

// Gives a correction only when all four fields pass, stopping at the first that does not. Fields
// and table entries are paired by index, and the member pointer in correctionValues says which
// member receives the tenths, so values must keep the order of that table.
std::optional<print::Correction> AlignmentWindow::enteredCorrection() const {
    print::Correction correction;
    for (std::size_t index = 0; index < values.size(); ++index) {
        const std::optional<std::int32_t> tenths = print::validTenths(
            print::correctionValues[index], values[index]->text().trimmed().toStdString());
        if (!tenths) {
            return std::nullopt;
        }
        correction.*print::correctionValues[index].field = *tenths;
    }
    return correction;
}

// Compares tenths, not text, so spaces around a number make no difference. A field that is not
// valid makes the entered side empty, which differs from a saved correction and counts as unsaved.
// The separate test for an empty savedCorrection is needed because two empty optionals compare
// equal, and a bad stored value would then pass for saved.
bool AlignmentWindow::hasUnsavedValues() const {
    return !printerName.empty() && (!savedCorrection || savedCorrection != enteredCorrection());
}

// The test page shows the saved correction, so it waits until the values are saved.
void AlignmentWindow::updateButtons() {
    const bool known = !printerName.empty();
    for (QLineEdit* field : values) {
        field->setEnabled(known);
    }
    const bool unsaved = hasUnsavedValues();
    // Text that is not valid also counts as unsaved, so the second condition is what keeps Save
    // off for it.
    saveButton->setEnabled(unsaved && enteredCorrection().has_value());
    testPageButton->setEnabled(known && !unsaved);
}

// What is typed is said at once, from the four values as they stand: each value that is not
// valid, with its limits; else that the values wait to be saved; else nothing, so that a
// message about a value goes once the value is mended.
void AlignmentWindow::valuesEdited() {
    updateButtons();
    QStringList refused;
    for (std::size_t index = 0; index < values.size(); ++index) {
        const print::CorrectionValue& value = print::correctionValues[index];
        QLineEdit* field = values[index];
        // Checked field by field instead of through enteredCorrection, which stops at the first
        // bad value, since each bad field has to be marked and named.
        const bool valid =
            print::validTenths(value, field->text().trimmed().toStdString()).has_value();
        markValid(field, valid);
        if (!valid) {
            // One call with three arguments fills the places in a single pass, so typed text such
            // as "%2" is shown as typed and not taken for a place to fill.
            refused << QStringLiteral("«%1» non va bene per «%2»: serve un numero %3, con al più "
                                      "un decimale")
                           .arg(field->text(), plainLabel(index), limitsOf(value));
        }
    }
    if (!refused.isEmpty()) {
        say(refused.join(QStringLiteral("; ")) + QStringLiteral("."), true);
    } else if (hasUnsavedValues()) {
        say(QStringLiteral("Modifiche non salvate: salvarle per provarle sulla pagina di prova."),
            false);
    } else {
        say({}, false);
    }
}

// The style is set on each call, so the red of an earlier error does not carry over to a plain
// message.
void AlignmentWindow::say(const QString& text, bool isError) {
    message->setStyleSheet(isError ? QStringLiteral("color: #b00020;") : QString());
    message->setText(text);
}
