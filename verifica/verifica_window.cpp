#include "verifica/verifica_window.h"

#include "italian/articles.h"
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
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QString title = QStringLiteral("Verifica cartelle");

const QString problemStyle = QStringLiteral("color: #b00020;");
const QString doneStyle = QStringLiteral("color: #1b5e20; font-weight: bold;");

// "Schermo 2 – 1920×1080": its place in the list and its size in the screen's own pixels, as
// the television's or the projector's settings give it.
QString screenName(const QScreen* screen, qsizetype index, bool operators) {
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    return QStringLiteral("Schermo %1 – %2×%3%4")
        .arg(index + 1)
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(operators ? QStringLiteral(" (questa finestra)") : QString());
}

} // namespace

VerificaWindow::VerificaWindow(BoardFile file, const QString& startProblem, QWidget* parent)
    : QWidget(parent)
    , boardFile(std::move(file)) {
    setObjectName(QStringLiteral("VerificaWindow"));
    setWindowTitle(title);
    auto* content = new QWidget;
    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("messaggio"));
    messageLabel->setWordWrap(true);
    messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageLabel->setContentsMargins(9, 4, 9, 0);
    boardPanel = new BoardPanel(content);
    cardPanel = new CardPanel(content);
    winnersPanel = new WinnersPanel(content);
    recordPanel = new RecordPanel(evening, content);

    auto* columns = new QHBoxLayout;
    columns->addWidget(boardPanel, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(cardPanel);
    right->addWidget(winnersPanel, 1);
    right->addWidget(recordPanel, 1);
    columns->addLayout(right, 2);
    auto* inside = new QVBoxLayout(content);
    inside->addLayout(columns);
    inside->addWidget(createHallControls());
    // On a small screen, or with large text, the window scrolls instead of growing past it.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scorrimento"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // The message stays in sight however the window is scrolled.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(messageLabel);
    layout->addWidget(scroll, 1);

    connect(boardPanel, &BoardPanel::numberClicked, this, &VerificaWindow::toggleNumber);
    connect(boardPanel, &BoardPanel::numberTyped, this, &VerificaWindow::markTypedNumber);
    connect(boardPanel, &BoardPanel::newGameRequested, this, &VerificaWindow::newGame);
    connect(winnersPanel, &WinnersPanel::soldChosen, this, &VerificaWindow::soldChosen);
    connect(winnersPanel, &WinnersPanel::cardPicked, recordPanel, &RecordPanel::setCard);
    connect(recordPanel, &RecordPanel::eveningChanged, this, &VerificaWindow::boardChanged);
    connect(boardPanel, &BoardPanel::message, this, &VerificaWindow::say);
    connect(cardPanel, &CardPanel::message, this, &VerificaWindow::say);
    connect(winnersPanel, &WinnersPanel::message, this, &VerificaWindow::say);
    connect(recordPanel, &RecordPanel::message, this, &VerificaWindow::say);
    connect(recordPanel, &RecordPanel::confirmed, this, &VerificaWindow::confirm);
    auto* closeHall = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeHall, &QShortcut::activated, this, [this] {
        if (hall) {
            hall->close();
        }
    });

    BoardFile::Loaded loaded = boardFile.load();
    evening = loaded.evening;
    unsaved = startProblem;
    say(QStringList{startProblem, loaded.problem}.join(QLatin1Char(' ')).trimmed());
    winnersPanel->setSold(evening.current().sold());
    // Shown, not saved: nothing changed, and a start on a full disk must not touch the file.
    showBoard();
    boardPanel->focusNumberField();
    // As large as its content wants; on a screen smaller than that, as large as the screen,
    // frame and all, and the content scrolls.
    const QSize wanted = content->sizeHint();
    const QScreen* here = screen();
    if (here && (wanted.width() > here->availableGeometry().width() ||
                 wanted.height() > here->availableGeometry().height())) {
        setWindowState(Qt::WindowMaximized);
    } else {
        resize(wanted);
    }
}

// The parts go first, while the evening they show is still there; the search of the winners
// is told to stop as its part goes.
VerificaWindow::~VerificaWindow() {
    delete hall;
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

QWidget* VerificaWindow::createHallControls() {
    auto* box = new QGroupBox(QStringLiteral("Sala"));
    hallScreenChoice = new QComboBox(box);
    hallScreenChoice->setObjectName(QStringLiteral("schermoSala"));
    hallScreenChoice->setAccessibleName(QStringLiteral("Schermo per la sala"));
    listScreens();
    connect(qApp, &QGuiApplication::screenAdded, this, &VerificaWindow::listScreens);
    connect(qApp, &QGuiApplication::screenRemoved, this, &VerificaWindow::listScreens);
    hallButton = new QPushButton(QStringLiteral("Sc&hermo per la sala"), box);
    hallButton->setObjectName(QStringLiteral("sala"));
    hallButton->setCheckable(true);
    hallButton->setAutoDefault(false);
    connect(hallButton, &QPushButton::toggled, this, &VerificaWindow::toggleHall);
    auto* cardButton = new QPushButton(QStringLiteral("Mostra la cartella in sa&la"), box);
    cardButton->setObjectName(QStringLiteral("cartellaInSala"));
    cardButton->setAutoDefault(false);
    connect(cardButton, &QPushButton::clicked, this, &VerificaWindow::showCardInHall);
    auto* boardButton = new QPushButton(QStringLiteral("Torna al &tabellone"), box);
    boardButton->setObjectName(QStringLiteral("tabelloneInSala"));
    boardButton->setAutoDefault(false);
    connect(boardButton, &QPushButton::clicked, this, [this] {
        if (hall) {
            hall->showBoardAgain();
        }
    });
    auto* screenLabel = new QLabel(QStringLiteral("&Schermo:"), box);
    screenLabel->setBuddy(hallScreenChoice);
    auto* line = new QHBoxLayout(box);
    line->addWidget(screenLabel);
    line->addWidget(hallScreenChoice);
    line->addWidget(hallButton);
    line->addStretch();
    line->addWidget(cardButton);
    line->addWidget(boardButton);
    return box;
}

// The screens as they are now; a projector plugged in later appears in the list.
void VerificaWindow::listScreens() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    hallScreenChoice->clear();
    for (qsizetype index = 0; index < screens.size(); ++index) {
        hallScreenChoice->addItem(screenName(screens[index], index, screens[index] == screen()));
    }
    hallScreenChoice->setCurrentIndex(
        static_cast<int>(screens.indexOf(HallScreen::defaultScreen(screen()))));
}

// The hall screen opens full screen on the chosen screen and follows the board from then on;
// the keyboard stays here.
void VerificaWindow::toggleHall(bool open) {
    if (!open) {
        if (hall) {
            hall->close();
        }
        return;
    }
    if (hall) {
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int chosen = hallScreenChoice->currentIndex();
    QScreen* target = chosen >= 0 && chosen < screens.size() ? screens[chosen]
                                                             : HallScreen::defaultScreen(screen());
    if (target == screen() && !confirmHallOnTheOnlyScreen()) {
        const QSignalBlocker quiet(hallButton);
        hallButton->setChecked(false);
        return;
    }
    hall = new HallScreen(this);
    connect(hall, &HallScreen::closed, this, &VerificaWindow::hallClosed);
    hall->showBoard(board(), panel::playingFor(evening.current()));
    hall->showOn(target);
    activateWindow();
    boardPanel->focusNumberField();
}

// On the operator's own screen the hall screen covers everything: said first, with the way out
// and the way to a second screen.
bool VerificaWindow::confirmHallOnTheOnlyScreen() {
    QMessageBox box(QMessageBox::Question, title,
                    QStringLiteral("Lo schermo per la sala coprirà questo schermo per intero."),
                    QMessageBox::NoButton, this);
    box.setInformativeText(QStringLiteral(
        "I numeri si scrivono lo stesso in «Numero estratto», anche senza vederlo; Esc o un "
        "clic sullo schermo della sala lo chiudono.\n\nPer avere il tabellone sul televisore o "
        "sul proiettore e questa finestra sul computer, collegarlo e scegliere «Estendi» (non "
        "«Duplica» o «Specchio») nelle impostazioni dello schermo del computer; poi sceglierlo "
        "in «Schermo»."));
    QPushButton* cover =
        box.addButton(QStringLiteral("Copri questo schermo"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == cover;
}

// However the hall screen was closed, its button says so.
void VerificaWindow::hallClosed() {
    if (hall) {
        hall->deleteLater();
        hall = nullptr;
    }
    const QSignalBlocker quiet(hallButton);
    hallButton->setChecked(false);
    activateWindow();
    boardPanel->focusNumberField();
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
    messageLabel->setStyleSheet(problemStyle);
    messageLabel->setProperty("problem", true);
    messageLabel->setText(message);
}

void VerificaWindow::confirm(const QString& message) {
    messageLabel->setStyleSheet(doneStyle);
    messageLabel->setProperty("problem", false);
    messageLabel->setText(message);
}

// Taking a number back is a correction: asked first, since a click is easily made by mistake,
// and kept in the record.
void VerificaWindow::toggleNumber(int number) {
    try {
        evening.current().checkOpen(board().isDrawn(number) ? "non si tolgono più numeri"
                                                            : "non si segnano più numeri");
    } catch (const std::exception& error) {
        showBoard(); // the button shows the number as it stands
        say(QString::fromUtf8(error.what()));
        return;
    }
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    if (board().isDrawn(number)) {
        const auto answer = QMessageBox::question(
            this, title,
            QStringLiteral("Togliere %1 dal tabellone? Resta nel verbale come correzione.")
                .arg(italian::theNumber(number)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            showBoard(); // the button shows the number as still drawn
            boardPanel->focusNumberField();
            return;
        }
        evening.current().takeBack(number, now);
    } else {
        evening.current().mark(number, now);
    }
    say({});
    boardChanged();
    boardPanel->focusNumberField();
}

void VerificaWindow::markTypedNumber(int number) {
    if (board().isDrawn(number)) {
        say(QStringLiteral("%1 è già stato estratto: per toglierlo, premerlo sul tabellone")
                .arg(italian::theNumberCapitalised(number)));
        return;
    }
    try {
        evening.current().mark(number, QDateTime::currentSecsSinceEpoch());
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
        return;
    }
    say({});
    boardChanged();
}

void VerificaWindow::newGame() {
    const bool closed = evening.current().closing().has_value();
    const auto answer = QMessageBox::question(
        this, title,
        (closed ? QStringLiteral("Iniziare una nuova partita? La partita %1 (%2) è chiusa, e il "
                                 "suo verbale resta con la serata.")
                : QStringLiteral("Chiudere la partita %1 (%2) e iniziarne una nuova? Il suo "
                                 "verbale resta con la serata."))
            .arg(evening.all().size())
            .arg(panel::drawnCount(static_cast<std::size_t>(board().count()))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    evening.newGame(QDateTime::currentSecsSinceEpoch());
    say({});
    boardChanged();
    boardPanel->focusNumberField();
}

// The cards sold belong to the game's record, and survive a crash with it.
void VerificaWindow::soldChosen(const game::CardsSold& cards) {
    try {
        evening.current().setSold(cards);
    } catch (const std::exception& error) {
        winnersPanel->setSold(evening.current().sold()); // the field shows them as they stand
        say(QString::fromUtf8(error.what()));
        return;
    }
    saveEvening();
    showBoard();
}

// Saves the evening and brings every part up to date.
void VerificaWindow::boardChanged() {
    saveEvening();
    showBoard();
}

// A board that could not be taken at start (a full disk) is taken at the first save that can
// be made, and that save holds everything marked meanwhile.
void VerificaWindow::saveEvening() {
    try {
        if (!boardFile.isTaken()) {
            const BoardFile::Taking taking = boardFile.take();
            if (taking.outcome != BoardFile::Taking::taken) {
                unsaved = taking.problem;
                say(taking.problem);
                return;
            }
        }
        boardFile.save(evening);
        if (!unsaved.isEmpty()) {
            unsaved.clear();
            confirm(QStringLiteral("Il tabellone ora si salva di nuovo: la serata è salvata per "
                                   "intero."));
        }
    } catch (const std::exception& error) {
        unsaved = QString::fromUtf8(error.what());
        say(unsaved);
    }
}

void VerificaWindow::showBoard() {
    boardPanel->show(board());
    if (hall) {
        hall->showBoard(board(), panel::playingFor(evening.current()));
    }
    recordPanel->show();
    cardPanel->show(board(), evening.current());
    std::vector<game::Award> standing;
    for (const game::Award* award : evening.current().standing()) {
        standing.push_back(*award);
    }
    winnersPanel->update({board(), evening.current().nextPrize(), std::move(standing)});
    winnersPanel->setSoldFixed(evening.current().isFixed());
}
