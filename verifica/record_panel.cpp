#include "verifica/record_panel.h"

#include "game/card_number.h"
#include "verifica/panel_texts.h"
#include "verifica/record_pdf.h"
#include "verifica/typed_number.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

RecordPanel::RecordPanel(game::Evening& evening, QWidget* parent)
    : QGroupBox(QStringLiteral("Premi e verbale"), parent)
    , evening(evening) {
    auto* plan = new QHBoxLayout;
    plan->addWidget(new QLabel(QStringLiteral("Programma:"), this));
    for (game::PlannedPrize prize : game::allPlannedPrizes) {
        const QString name = QString::fromStdString(game::plannedPrizeName(prize));
        auto* check = new QCheckBox(name, this);
        check->setObjectName(QStringLiteral("premio_") + name);
        connect(check, &QCheckBox::toggled, this, &RecordPanel::planChanged);
        plan->addWidget(check);
        planBoxes.emplace_back(prize, check);
    }
    plan->addStretch();

    nextPrizeLabel = new QLabel(this);
    nextPrizeLabel->setObjectName(QStringLiteral("prossimoPremio"));
    prizeCardField = new QLineEdit(this);
    prizeCardField->setObjectName(QStringLiteral("cartellaPremiata"));
    prizeCardField->setPlaceholderText(QStringLiteral("cartella"));
    panel::fitCardNumbers(prizeCardField);
    winnerNameField = new QLineEdit(this);
    winnerNameField->setObjectName(QStringLiteral("nomeVincitore"));
    winnerNameField->setPlaceholderText(QStringLiteral("nome (facoltativo)"));
    auto* giveButton = new QPushButton(QStringLiteral("Assegna"), this);
    giveButton->setObjectName(QStringLiteral("assegna"));
    giveButton->setAutoDefault(false);
    for (QLineEdit* field : {prizeCardField, winnerNameField}) {
        connect(field, &QLineEdit::returnPressed, this, &RecordPanel::givePrize);
    }
    connect(giveButton, &QPushButton::clicked, this, &RecordPanel::givePrize);
    auto* giving = new QHBoxLayout;
    giving->addWidget(nextPrizeLabel);
    giving->addWidget(prizeCardField);
    giving->addWidget(winnerNameField, 1);
    giving->addWidget(giveButton);

    gameChoice = new QComboBox(this);
    gameChoice->setObjectName(QStringLiteral("partite"));
    connect(gameChoice, &QComboBox::currentIndexChanged, this, &RecordPanel::showRecord);
    auto* exportButton = new QPushButton(QStringLiteral("Esporta il verbale…"), this);
    exportButton->setObjectName(QStringLiteral("esportaVerbale"));
    exportButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &RecordPanel::exportRecord);
    auto* record = new QHBoxLayout;
    record->addWidget(new QLabel(QStringLiteral("Verbale:"), this));
    record->addWidget(gameChoice, 1);
    record->addWidget(exportButton);
    recordText = new QPlainTextEdit(this);
    recordText->setObjectName(QStringLiteral("verbale"));
    recordText->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(plan);
    layout->addLayout(giving);
    layout->addLayout(record);
    layout->addWidget(recordText);
}

void RecordPanel::setCard(const QString& card) {
    prizeCardField->setText(card);
}

// The prize the game is at goes to the card typed or picked from the list; a card that won
// the prize just given at this same number shares it.
void RecordPanel::givePrize() {
    try {
        const std::int32_t card = game::parseCardNumber(typedNumber(prizeCardField->text()));
        evening.current().giveDue(card, winnerNameField->text().trimmed().toStdString(),
                                  QDateTime::currentSecsSinceEpoch());
        prizeCardField->clear();
        winnerNameField->clear();
        emit message({});
        emit eveningChanged();
    } catch (const std::exception& error) {
        emit message(QString::fromUtf8(error.what()));
    }
}

// The organiser's choice of prizes, in their fixed order, for the game in progress until its
// first prize, and so for the games after it.
void RecordPanel::planChanged() {
    std::vector<game::PlannedPrize> plan;
    for (const auto& [prize, check] : planBoxes) {
        if (check->isChecked()) {
            plan.push_back(prize);
        }
    }
    try {
        if (plan.empty()) {
            throw game::PrizeError("Il programma deve avere almeno un premio");
        }
        evening.current().setPlan(plan);
        emit message({});
        emit eveningChanged();
    } catch (const std::exception& error) {
        emit message(QString::fromUtf8(error.what()));
        show(); // the boxes show the plan as it stands
    }
}

void RecordPanel::show() {
    const auto& games = evening.all();
    if (gameChoice->count() != static_cast<int>(games.size())) {
        const QSignalBlocker quiet(gameChoice);
        gameChoice->clear();
        for (std::size_t index = 0; index < games.size(); ++index) {
            gameChoice->addItem(index + 1 == games.size()
                                    ? QStringLiteral("Partita %1 (in corso)").arg(index + 1)
                                    : QStringLiteral("Partita %1").arg(index + 1));
        }
        gameChoice->setCurrentIndex(gameChoice->count() - 1);
    }
    showRecord();
    const game::GameRecord& game = evening.current();
    for (const auto& [prize, check] : planBoxes) {
        const QSignalBlocker quiet(check);
        check->setChecked(std::find(game.plan().begin(), game.plan().end(), prize) !=
                          game.plan().end());
        check->setEnabled(game.awards().empty());
    }
    const std::optional<game::PlannedPrize> next = game.nextPrize();
    nextPrizeLabel->setText(next ? QStringLiteral("Prossimo premio: %1")
                                       .arg(QString::fromStdString(game::plannedPrizeName(*next)))
                                 : QStringLiteral("Premi tutti assegnati"));
}

void RecordPanel::showRecord() {
    const int shown = std::max(0, gameChoice->currentIndex());
    recordText->setPlainText(
        recordLines(evening.all()[static_cast<std::size_t>(shown)], shown + 1).join('\n'));
}

void RecordPanel::exportRecord() {
    const int shown = std::max(0, gameChoice->currentIndex());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Esporta il verbale"),
        QDir(folder).filePath(QStringLiteral("verbale-partita-%1.pdf").arg(shown + 1)),
        QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    try {
        exportRecordPdf(evening.all()[static_cast<std::size_t>(shown)], shown + 1, path);
        emit message(QStringLiteral("Verbale salvato in %1").arg(QDir::toNativeSeparators(path)));
    } catch (const std::exception& error) {
        emit message(QString::fromUtf8(error.what()));
    }
}
