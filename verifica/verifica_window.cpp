#include "verifica/verifica_window.h"

#include "verifica/board_panel.h"
#include "verifica/card_panel.h"
#include "verifica/hall_screen.h"
#include "verifica/panel_texts.h"
#include "verifica/record_panel.h"
#include "verifica/winners_panel.h"

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString title = QStringLiteral("Verifica cartelle");

} // namespace

VerificaWindow::VerificaWindow(BoardFile file, QWidget* parent)
    : QWidget(parent)
    , boardFile(std::move(file)) {
    setObjectName(QStringLiteral("VerificaWindow"));
    setWindowTitle(title);
    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("messaggio"));
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(QStringLiteral("color: #b00020"));
    boardPanel = new BoardPanel(this);
    cardPanel = new CardPanel(this);
    winnersPanel = new WinnersPanel(this);
    recordPanel = new RecordPanel(evening, this);

    auto* columns = new QHBoxLayout;
    columns->addWidget(boardPanel, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(cardPanel);
    right->addWidget(winnersPanel, 1);
    right->addWidget(recordPanel, 1);
    columns->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(createHallControls());
    layout->addWidget(messageLabel);

    connect(boardPanel, &BoardPanel::numberClicked, this, &VerificaWindow::toggleNumber);
    connect(boardPanel, &BoardPanel::numberTyped, this, &VerificaWindow::markTypedNumber);
    connect(boardPanel, &BoardPanel::newGameRequested, this, &VerificaWindow::newGame);
    connect(winnersPanel, &WinnersPanel::rangeChosen, this, &VerificaWindow::soldChosen);
    connect(winnersPanel, &WinnersPanel::cardPicked, recordPanel, &RecordPanel::setCard);
    connect(recordPanel, &RecordPanel::eveningChanged, this, &VerificaWindow::boardChanged);
    connect(boardPanel, &BoardPanel::message, this, &VerificaWindow::say);
    connect(cardPanel, &CardPanel::message, this, &VerificaWindow::say);
    connect(winnersPanel, &WinnersPanel::message, this, &VerificaWindow::say);
    connect(recordPanel, &RecordPanel::message, this, &VerificaWindow::say);

    BoardFile::Loaded loaded = boardFile.load();
    evening = loaded.evening;
    say(loaded.problem);
    winnersPanel->setRange(evening.current().sold());
    // Shown, not saved: nothing changed, and a start on a full disk must not touch the file.
    showBoard();
}

// The parts go first, while the evening they show is still there; the search of the winners
// is told to stop as its part goes.
VerificaWindow::~VerificaWindow() {
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

QWidget* VerificaWindow::createHallControls() {
    auto* box = new QGroupBox(QStringLiteral("Sala"), this);
    hallScreenChoice = new QComboBox(box);
    hallScreenChoice->setObjectName(QStringLiteral("schermoSala"));
    for (QScreen* screen : QGuiApplication::screens()) {
        hallScreenChoice->addItem(QStringLiteral("%1 (%2×%3)")
                                      .arg(screen->name())
                                      .arg(screen->geometry().width())
                                      .arg(screen->geometry().height()));
    }
    hallScreenChoice->setCurrentIndex(
        static_cast<int>(QGuiApplication::screens().indexOf(HallScreen::defaultScreen(screen()))));
    auto* openButton = new QPushButton(QStringLiteral("Schermo per la sala"), box);
    openButton->setObjectName(QStringLiteral("sala"));
    openButton->setCheckable(true);
    openButton->setAutoDefault(false);
    connect(openButton, &QPushButton::toggled, this, &VerificaWindow::toggleHall);
    auto* cardButton = new QPushButton(QStringLiteral("Mostra la cartella in sala"), box);
    cardButton->setObjectName(QStringLiteral("cartellaInSala"));
    cardButton->setAutoDefault(false);
    connect(cardButton, &QPushButton::clicked, this, &VerificaWindow::showCardInHall);
    auto* boardButton = new QPushButton(QStringLiteral("Torna al tabellone"), box);
    boardButton->setObjectName(QStringLiteral("tabelloneInSala"));
    boardButton->setAutoDefault(false);
    connect(boardButton, &QPushButton::clicked, this, [this] {
        if (hall) {
            hall->showBoardAgain();
        }
    });
    auto* line = new QHBoxLayout(box);
    line->addWidget(new QLabel(QStringLiteral("Schermo:"), box));
    line->addWidget(hallScreenChoice);
    line->addWidget(openButton);
    line->addStretch();
    line->addWidget(cardButton);
    line->addWidget(boardButton);
    return box;
}

// The hall screen opens full screen on the chosen screen and follows the board from then on.
void VerificaWindow::toggleHall(bool open) {
    if (!open) {
        delete hall;
        hall = nullptr;
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int chosen = hallScreenChoice->currentIndex();
    hall = new HallScreen(this);
    hall->showBoard(board());
    hall->showOn(chosen >= 0 && chosen < screens.size() ? screens[chosen]
                                                        : HallScreen::defaultScreen(screen()));
}

void VerificaWindow::showCardInHall() {
    if (!hall) {
        say(QStringLiteral("Aprire prima lo schermo per la sala"));
        return;
    }
    if (!cardPanel->shownNumber()) {
        say(QStringLiteral("Mostrare prima una cartella"));
        return;
    }
    hall->showCard(*cardPanel->shownNumber(), cardPanel->card(), board(), cardPanel->prize());
}

void VerificaWindow::say(const QString& message) {
    messageLabel->setText(message);
}

// Taking a number back is a correction: it stays in the record.
void VerificaWindow::toggleNumber(int number) {
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    if (board().isDrawn(number)) {
        evening.current().takeBack(number, now);
    } else {
        evening.current().mark(number, now);
    }
    say({});
    boardChanged();
}

void VerificaWindow::markTypedNumber(int number) {
    if (board().isDrawn(number)) {
        say(QStringLiteral("Il %1 è già estratto: per toglierlo, premerlo sul tabellone")
                .arg(number));
        return;
    }
    evening.current().mark(number, QDateTime::currentSecsSinceEpoch());
    say({});
    boardChanged();
}

void VerificaWindow::newGame() {
    const auto answer = QMessageBox::question(
        this, title,
        QStringLiteral("Chiudere la partita %1 (%2) e iniziarne una nuova? Il suo verbale resta "
                       "con la serata.")
            .arg(evening.all().size())
            .arg(panel::drawnCount(static_cast<std::size_t>(board().count()))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    evening.newGame();
    say({});
    boardChanged();
}

// The cards sold belong to the game's record, and survive a crash with it.
void VerificaWindow::soldChosen(std::int32_t first, std::int32_t last) {
    if (evening.current().sold() != std::pair(first, last)) {
        evening.current().setSold(first, last);
        saveEvening();
    }
}

// Saves the evening and brings every part up to date.
void VerificaWindow::boardChanged() {
    saveEvening();
    showBoard();
}

void VerificaWindow::saveEvening() {
    try {
        boardFile.save(evening);
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
    }
}

void VerificaWindow::showBoard() {
    boardPanel->show(board());
    if (hall) {
        hall->showBoard(board());
    }
    recordPanel->show();
    cardPanel->show(board());
    winnersPanel->update({board(), evening.current().nextPrize(), evening.current().awards()});
}
