/*
 * Builds the operator's panel for prizes and records, and turns what is typed and clicked into
 * calls on the evening it shares with its owner. A handler that changes the evening emits
 * eveningChanged() afterwards; a refusal comes as an exception, whose text goes out through
 * message(). The widgets are brought in line with the evening by show(), which reads everything
 * again from it and blocks the signals that its own changes would raise. The record of the chosen
 * game goes from recordOf() either through recordLines() to the text box or through
 * exportRecordPdf() to a file.
 */
#include "verifica/record_panel.h"

#include "game/card_number.h"
#include "verifica/money_panel.h"
#include "verifica/panel_texts.h"
#include "verifica/record_pdf.h"
#include "verifica/typed_number.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "Ambo alla cartella 191, riga 2": a prize given, as the operator is told it was.
QString givenText(const game::Award& award) {
    return QStringLiteral("%1 alla cartella %2, %3")
        .arg(panel::prizeAtTheStart(award.prize))
        .arg(award.card)
        .arg(panel::rowsText(award.rows));
}

} // namespace

// The evening is kept by reference, so it must outlive the panel. The constructor only creates and
// connects the widgets: the list of games stays empty and the boxes unticked until show() is
// called.
RecordPanel::RecordPanel(game::Evening& evening, QWidget* parent)
    : QGroupBox(QStringLiteral("Premi e verbale"), parent)
    , evening(evening) {
    auto* plan = new QHBoxLayout;
    plan->addWidget(new QLabel(QStringLiteral("Programma:"), this));
    for (game::PlannedPrize prize : game::allPlannedPrizes) {
        const QString name = QString::fromStdString(game::plannedPrizeName(prize));
        auto* check = new QCheckBox(name, this);
        check->setObjectName(QStringLiteral("premio_") + name);
        // toggled fires for a change made by code as well as for a click, so whoever sets these
        // boxes from the evening must block their signals first, as show() does.
        connect(check, &QCheckBox::toggled, this, &RecordPanel::planChanged);
        plan->addWidget(check);
        // The pairs keep the order of allPlannedPrizes, and planChanged() hands the plan over in
        // this same order.
        planBoxes.emplace_back(prize, check);
    }
    plan->addStretch();

    moneyPanel = new MoneyPanel(this);
    moneyPanel->setObjectName(QStringLiteral("soldi"));
    connect(moneyPanel, &MoneyPanel::moneyChosen, this, &RecordPanel::moneyChosen);

    nextPrizeLabel = new QLabel(this);
    nextPrizeLabel->setObjectName(QStringLiteral("prossimoPremio"));
    // As wide as its widest text from the start, so that the fields beside it stay in place.
    nextPrizeLabel->setMinimumWidth(std::max(
        nextPrizeLabel->fontMetrics().horizontalAdvance(
            QStringLiteral("Prossimo premio: tombolino")),
        nextPrizeLabel->fontMetrics().horizontalAdvance(QStringLiteral("Premi tutti assegnati"))));
    prizeCardField = new QLineEdit(this);
    prizeCardField->setObjectName(QStringLiteral("cartellaPremiata"));
    prizeCardField->setPlaceholderText(QStringLiteral("cartella"));
    prizeCardField->setAccessibleName(QStringLiteral("Cartella premiata"));
    panel::fitCardNumbers(prizeCardField);
    auto* prizeCardLabel = new QLabel(QStringLiteral("alla ca&rtella"), this);
    prizeCardLabel->setBuddy(prizeCardField);
    winnerNameField = new QLineEdit(this);
    winnerNameField->setObjectName(QStringLiteral("nomeVincitore"));
    winnerNameField->setPlaceholderText(QStringLiteral("nome (facoltativo)"));
    winnerNameField->setAccessibleName(QStringLiteral("Nome del vincitore"));
    winnerNameField->setMinimumWidth(
        winnerNameField->fontMetrics().horizontalAdvance(winnerNameField->placeholderText()) +
        3 * winnerNameField->fontMetrics().averageCharWidth());
    giveButton = new QPushButton(QStringLiteral("&Assegna"), this);
    giveButton->setObjectName(QStringLiteral("assegna"));
    // In a dialog, Enter would also press an auto-default button. The two fields already call
    // givePrize() on returnPressed, so one keystroke could otherwise count twice.
    giveButton->setAutoDefault(false);
    for (QLineEdit* field : {prizeCardField, winnerNameField}) {
        connect(field, &QLineEdit::returnPressed, this, &RecordPanel::givePrize);
    }
    connect(giveButton, &QPushButton::clicked, this, &RecordPanel::givePrize);
    withdrawButton = new QPushButton(QStringLiteral("Ritira l'ultim&o premio"), this);
    withdrawButton->setObjectName(QStringLiteral("ritiraPremio"));
    withdrawButton->setAutoDefault(false);
    connect(withdrawButton, &QPushButton::clicked, this, &RecordPanel::withdrawPrize);
    // No Alt key of its own: the end of a game is never a keystroke away.
    closeButton = new QPushButton(QStringLiteral("Chiudi la partita"), this);
    closeButton->setObjectName(QStringLiteral("chiudiPartita"));
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &RecordPanel::closeGame);
    auto* giving = new QHBoxLayout;
    giving->addWidget(nextPrizeLabel);
    giving->addWidget(prizeCardLabel);
    giving->addWidget(prizeCardField);
    giving->addWidget(winnerNameField, 1);
    giving->addWidget(giveButton);
    auto* correcting = new QHBoxLayout;
    correcting->addStretch();
    correcting->addWidget(withdrawButton);
    correcting->addWidget(closeButton);

    gameChoice = new QComboBox(this);
    gameChoice->setObjectName(QStringLiteral("partite"));
    gameChoice->setAccessibleName(QStringLiteral("Partita del verbale"));
    // The slot takes no argument, so Qt drops the new index and showRecord() reads it from the
    // list itself. This lets show() call it directly too.
    connect(gameChoice, &QComboBox::currentIndexChanged, this, &RecordPanel::showRecord);
    auto* exportButton = new QPushButton(QStringLiteral("&Esporta il verbale…"), this);
    exportButton->setObjectName(QStringLiteral("esportaVerbale"));
    exportButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &RecordPanel::exportRecord);
    openButton = new QPushButton(QStringLiteral("Apri il verbale"), this);
    openButton->setObjectName(QStringLiteral("apriVerbale"));
    openButton->setAutoDefault(false);
    openButton->setEnabled(false); // until a record is exported
    connect(openButton, &QPushButton::clicked, this, &RecordPanel::openExportedRecord);
    auto* recordLabel = new QLabel(QStringLiteral("Ver&bale:"), this);
    recordLabel->setBuddy(gameChoice);
    placeField = new QLineEdit(this);
    placeField->setObjectName(QStringLiteral("luogo"));
    placeField->setPlaceholderText(QStringLiteral("facoltativo, per il verbale"));
    placeField->setAccessibleName(QStringLiteral("Luogo della serata"));
    // This can fire when the field is merely left, with nothing typed, which is why placeChanged()
    // compares before it changes anything.
    connect(placeField, &QLineEdit::editingFinished, this, &RecordPanel::placeChanged);
    auto* placeLabel = new QLabel(QStringLiteral("L&uogo della serata:"), this);
    placeLabel->setBuddy(placeField);
    auto* record = new QHBoxLayout;
    record->addWidget(recordLabel);
    record->addWidget(gameChoice, 1);
    record->addWidget(exportButton);
    record->addWidget(openButton);
    auto* where = new QHBoxLayout;
    where->addWidget(placeLabel);
    where->addWidget(placeField, 1);
    recordText = new QPlainTextEdit(this);
    recordText->setObjectName(QStringLiteral("verbale"));
    recordText->setReadOnly(true);
    recordText->setAccessibleName(QStringLiteral("Verbale della partita"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(plan);
    layout->addWidget(moneyPanel);
    layout->addLayout(giving);
    layout->addLayout(correcting);
    layout->addLayout(where);
    layout->addLayout(record);
    layout->addWidget(recordText);
}

// Only fills the field: the prize is given when the operator confirms with Enter or the button. A
// winner's name already typed stays.
void RecordPanel::setCard(const QString& card) {
    prizeCardField->setText(card);
}

// The prize the game is at goes to the card typed or picked from the list; a card that won
// the prize just given at this same number shares it.
void RecordPanel::givePrize() {
    try {
        // The first prize fixes the money: never the money of a game still being typed.
        if (evening.current().awards().empty() && !moneyPanel->pending().isEmpty()) {
            // Thrown rather than emitted, so that it takes the same way out as a refusal by the
            // game: the catch below reports it, and the card and name stay in their fields.
            throw game::PrizeError(
                QStringLiteral("Prima del primo premio, mettere a posto i soldi della partita: %1")
                    .arg(moneyPanel->pending())
                    .toStdString());
        }
        const std::int32_t card = typedCardNumber(prizeCardField->text());
        // Nothing is cleared until this returns. If the card number cannot be read or the game
        // refuses it, the steps below are skipped and the operator corrects what is already typed.
        evening.current().giveDue(card, winnerNameField->text().trimmed().toStdString(),
                                  QDateTime::currentSecsSinceEpoch());
        prizeCardField->clear();
        winnerNameField->clear();
        // Said before the save, so that a save that fails is what stays in sight.
        emit confirmed(givenText(*evening.current().standing().back()));
        emit eveningChanged();
        emit prizeHandled();
    } catch (const std::exception& error) {
        emit message(QString::fromUtf8(error.what()));
    }
}

// A prize given by mistake: asked first, since it goes back to the game; it stays in the record.
void RecordPanel::withdrawPrize() {
    // The withdraw button is enabled throughout an open game, even before any prize is given, so
    // the empty case must be answered here, before back() is called on the list.
    const std::vector<const game::Award*> standing = evening.current().standing();
    if (standing.empty()) {
        emit message(QStringLiteral("Nessun premio da ritirare in questa partita"));
        return;
    }
    // This pointer is read again after withdrawLast(), to choose between «Ritirato» and
    // «Ritirata». Withdrawing must therefore mark the award where it is, not erase or move it.
    const game::Award* last = standing.back();
    // Put together once, for both the question and the confirmation. For an ambo on card 191 it is
    // "l'ambo alla cartella 191", so the operator is asked "Ritirare l'ambo alla cartella 191?"
    // and then told "Ritirato l'ambo alla cartella 191: …".
    const QString what = QStringLiteral("%1 alla cartella %2")
                             .arg(panel::prizeWithArticle(last->prize))
                             .arg(last->card);
    const auto answer = QMessageBox::question(
        this, window()->windowTitle(),
        QStringLiteral("Ritirare %1? Resta nel verbale come correzione, e il premio si assegna di "
                       "nuovo.")
            .arg(what),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        // Once the question has been asked, every way out emits prizeHandled(), whether the answer
        // is no, the withdrawal fails or it succeeds. givePrize() emits it only on success, since
        // after a refusal there is still a card to correct.
        emit prizeHandled();
        return;
    }
    try {
        evening.current().withdrawLast(QDateTime::currentSecsSinceEpoch());
    } catch (const std::exception& error) {
        emit message(QString::fromUtf8(error.what()));
        emit prizeHandled();
        return;
    }
    // Said before the save, so that a save that fails is what stays in sight.
    emit confirmed(QStringLiteral("%1 %2: resta nel verbale come correzione.")
                       .arg(panel::agreeing(last->prize, QStringLiteral("Ritirato"),
                                            QStringLiteral("Ritirata")),
                            what));
    emit eveningChanged();
    emit prizeHandled();
}

// The end of the last game, asked first: its record is fixed from then on, and the next game
// starts with «Nuova partita».
void RecordPanel::closeGame() {
    // The number of games is also the last game's number as people count them: with three games
    // this is "Partita 3", at index 2. It is taken before the closing, and the confirmation uses
    // it again.
    const std::size_t game = evening.all().size();
    const auto answer = QMessageBox::question(
        this, window()->windowTitle(),
        QStringLiteral("Chiudere la partita %1 (%2)? Il suo verbale resta così com'è: non si "
                       "segnano più numeri e non si assegnano più premi. «Nuova partita» inizia la "
                       "prossima.")
            .arg(game)
            .arg(panel::drawnCount(static_cast<std::size_t>(evening.current().board().count()))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    try {
        evening.closeGame(QDateTime::currentSecsSinceEpoch());
    } catch (const std::exception& error) {
        emit message(QString::fromUtf8(error.what()));
        return;
    }
    emit eveningChanged();
    emit confirmed(QStringLiteral("Partita %1 chiusa: il suo verbale resta così com'è. «Nuova "
                                  "partita» inizia la prossima.")
                       .arg(game));
}

void RecordPanel::placeChanged() {
    const std::string place = placeField->text().toStdString();
    // The typed text is compared in the form nameOnOneLine() gives it, so a difference that this
    // form removes neither changes the evening nor asks for a save.
    if (game::nameOnOneLine(place) != evening.place()) {
        evening.setPlace(place);
        emit eveningChanged();
    }
}

// The organiser's choice of prizes, in their fixed order, for the game in progress until its
// first prize, and so for the games after it.
void RecordPanel::planChanged() {
    std::vector<game::PlannedPrize> plan;
    // The whole plan is read from the boxes at each toggle, so the order of the clicks does not
    // matter: ticking tombola and then ambo gives the same plan as ambo and then tombola.
    for (const auto& [prize, check] : planBoxes) {
        if (check->isChecked()) {
            plan.push_back(prize);
        }
    }
    try {
        evening.current().setPlan(plan);
        emit message({});
        emit eveningChanged();
    } catch (const std::exception& error) {
        emit message(QString::fromUtf8(error.what()));
        show(); // the boxes show the plan as it stands
    }
}

// Unlike planChanged(), a refusal here does not call show(), so this handler does not replace what
// the operator has just entered.
void RecordPanel::moneyChosen(const game::GameMoney& money) {
    try {
        evening.current().setMoney(money);
        emit eveningChanged();
    } catch (const std::exception& error) {
        emit message(QString::fromUtf8(error.what()));
    }
}

// Hides QWidget::show(). Called on a RecordPanel it refreshes the contents and does not make the
// panel visible; called through a QWidget pointer it is Qt's own.
void RecordPanel::show() {
    const auto& games = evening.all();
    // The list is filled again only when the number of games changes, so an older game chosen by
    // the operator stays chosen while numbers are drawn. When a game is added, the choice moves to
    // the newest.
    if (gameChoice->count() != static_cast<int>(games.size())) {
        // Clearing and filling the list changes its current index several times. Without the
        // blocker each change would run showRecord() on a half-filled list; it runs once below
        // instead.
        const QSignalBlocker quiet(gameChoice);
        gameChoice->clear();
        for (std::size_t index = 0; index < games.size(); ++index) {
            gameChoice->addItem(QStringLiteral("Partita %1").arg(index + 1));
        }
        gameChoice->setCurrentIndex(gameChoice->count() - 1);
    }
    // The evening must hold at least one game: with none, this unsigned subtraction would wrap
    // round to a huge index.
    const std::size_t last = games.size() - 1;
    // Only the last game carries its state. With three games the list reads "Partita 1", "Partita
    // 2", "Partita 3 (in corso)", and closing the third changes its text without filling the list
    // again.
    gameChoice->setItemText(static_cast<int>(last),
                            evening.isClosed(last)
                                ? QStringLiteral("Partita %1 (chiusa)").arg(last + 1)
                                : QStringLiteral("Partita %1 (in corso)").arg(last + 1));
    // Needed even when the choice has not moved, because the game it points to may have a new
    // number, prize or closing.
    showRecord();
    // A refresh may come while the place is being typed, and setting the text then would wipe it
    // out. placeChanged() takes it up when the editing ends.
    if (!placeField->hasFocus()) {
        placeField->setText(QString::fromStdString(evening.place()));
    }
    const game::GameRecord& game = evening.current();
    for (const auto& [prize, check] : planBoxes) {
        // Without this, setChecked() would call planChanged() with some boxes still showing the
        // old plan, and that mixture would be set as the game's plan.
        const QSignalBlocker quiet(check);
        check->setChecked(std::find(game.plan().begin(), game.plan().end(), prize) !=
                          game.plan().end());
        check->setEnabled(!game.isFixed());
    }
    moneyPanel->show(game, last);
    const bool closed = game.closing().has_value();
    const std::optional<game::PlannedPrize> next = game.nextPrize();
    // Whenever this is set, the tooltip below dereferences the board's last number, so
    // sharedPrize() must be empty if no number stands drawn. With the plan used up and the tombola
    // still open to sharing, the label says "Premi tutti assegnati", the tooltip names "la
    // tombola", and the fields stay enabled.
    const std::optional<game::PlannedPrize> shared = game.sharedPrize();
    nextPrizeLabel->setText(closed ? QStringLiteral("Partita chiusa")
                            : next ? QStringLiteral("Prossimo premio: %1")
                                         .arg(QString::fromStdString(game::plannedPrizeName(*next)))
                                   : QStringLiteral("Premi tutti assegnati"));
    // Said aside, so that the line keeps its width: a card that wins at the same number still
    // shares the last prize.
    nextPrizeLabel->setToolTip(
        !closed && !next && shared
            ? QStringLiteral("Si divide ancora %1 con le cartelle che vincono con %2")
                  .arg(panel::prizeWithArticle(*shared), italian::theNumber(*game.board().last()))
            : QString());
    nextPrizeLabel->setAccessibleDescription(nextPrizeLabel->toolTip());
    // A prize is given only while one is due, or the last one can still be shared at its
    // number, in a game still open.
    for (QWidget* giving :
         std::initializer_list<QWidget*>{prizeCardField, winnerNameField, giveButton}) {
        giving->setEnabled((next || shared) && !closed);
    }
    withdrawButton->setEnabled(!closed);
    closeButton->setEnabled(!closed);
}

void RecordPanel::showRecord() {
    // A row's position in the list is the game's index in the evening, so the two must keep the
    // same order. An empty list gives -1, which becomes 0, the first game.
    const int shown = std::max(0, gameChoice->currentIndex());
    recordText->setPlainText(
        recordLines(recordOf(evening, static_cast<std::size_t>(shown))).join('\n'));
}

void RecordPanel::exportRecord() {
    // The choice is read before the dialog opens, so the proposed name and the exported record
    // belong to the same game. The index counts from zero and the file name from one: index 1
    // proposes a name ending in "partita-2.pdf".
    const int shown = std::max(0, gameChoice->currentIndex());
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Esporta il verbale"),
        QDir(recordFolder()).filePath(recordFileName(evening, static_cast<std::size_t>(shown))),
        QStringLiteral("PDF (*.pdf)"));
    // An empty path means that the dialog was cancelled, which is not an error and needs no
    // message.
    if (path.isEmpty()) {
        return;
    }
    try {
        exportRecordPdf(recordOf(evening, static_cast<std::size_t>(shown)), path);
        // Reached only when the PDF has been written in full. After a failed export the button
        // still opens the previous PDF, if there is one.
        exported = path;
        openButton->setEnabled(true);
        openButton->setToolTip(QDir::toNativeSeparators(path));
        emit confirmed(QStringLiteral("Verbale salvato in %1: «Apri il verbale» lo mostra.")
                           .arg(QDir::toNativeSeparators(path)));
    } catch (const std::exception& error) {
        emit message(QString::fromUtf8(error.what()));
    }
}

// The PDF just written, in the program the desktop opens PDFs with, to read or print it.
void RecordPanel::openExportedRecord() {
    // The button is enabled only after a first export, so the path is never empty here.
    // fromLocalFile() makes a proper URL of a path that has spaces or signs such as # in it.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(exported))) {
        emit message(QStringLiteral("Impossibile aprire %1: nessun programma per i PDF risponde; "
                                    "aprirlo dalla sua cartella")
                         .arg(QDir::toNativeSeparators(exported)));
    }
}
