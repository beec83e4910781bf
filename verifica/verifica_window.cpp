#include "verifica/verifica_window.h"

#include "italian/articles.h"
#include "keyboard/alt_letters.h"
#include "verifica/board_panel.h"
#include "verifica/card_panel.h"
#include "verifica/draw_bar.h"
#include "verifica/hall_screen.h"
#include "verifica/network_panel.h"
#include "verifica/panel_texts.h"
#include "verifica/record_panel.h"
#include "verifica/winners_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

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

// What the window remembers of the hall screen, beside the evening's file.
QString hallSettingsPath(const BoardFile& file) {
    return QFileInfo(file.path()).dir().filePath(QStringLiteral("sala.ini"));
}

// What the window remembers of "Tabellone in rete", beside the evening's file.
QString networkSettingsPath(const BoardFile& file) {
    return QFileInfo(file.path()).dir().filePath(QStringLiteral("rete.ini"));
}

} // namespace

VerificaWindow::VerificaWindow(BoardFile file, const QString& startProblem, QWidget* parent)
    : QWidget(parent)
    , boardFile(std::move(file)) {
    setObjectName(QStringLiteral("VerificaWindow"));
    setWindowTitle(title);
    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("messaggio"));
    messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageLabel->setContentsMargins(9, 4, 9, 0);
    // Its two lines are kept from the start, so that a message moves nothing below it.
    panel::wrapOnTwoLines(messageLabel);
    messageLabel->setFixedHeight(messageLabel->height() + 4);
    drawBar = new DrawBar(this);
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scorrimento"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(createColumns());
    scroll->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(messageLabel);
    layout->addWidget(drawBar);
    layout->addWidget(scroll, 1);

    connect(drawBar, &DrawBar::numberTyped, this, &VerificaWindow::markTypedNumber);
    connect(drawBar, &DrawBar::takeBackTyped, this, &VerificaWindow::takeBack);
    connect(drawBar, &DrawBar::message, this, &VerificaWindow::say);
    connect(boardPanel, &BoardPanel::numberClicked, this, &VerificaWindow::toggleNumber);
    connect(boardPanel, &BoardPanel::newGameRequested, this, &VerificaWindow::newGame);
    connect(winnersPanel, &WinnersPanel::soldChosen, this, &VerificaWindow::soldChosen);
    connect(winnersPanel, &WinnersPanel::cardPicked, recordPanel, &RecordPanel::setCard);
    connect(recordPanel, &RecordPanel::eveningChanged, this, &VerificaWindow::boardChanged);
    connect(recordPanel, &RecordPanel::prizeHandled, this, &VerificaWindow::backToDrawing);
    connect(cardPanel, &CardPanel::message, this, &VerificaWindow::say);
    connect(winnersPanel, &WinnersPanel::message, this, &VerificaWindow::say);
    connect(recordPanel, &RecordPanel::message, this, &VerificaWindow::say);
    connect(recordPanel, &RecordPanel::confirmed, this, &VerificaWindow::confirm);
    connect(networkPanel, &NetworkPanel::message, this, &VerificaWindow::say);
    connect(networkPanel, &NetworkPanel::codeChanged, this, &VerificaWindow::showCodeInHall);
    // A control reached from the keyboard (Tab, an Alt key) is scrolled into sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && scroll->widget()->isAncestorOf(now)) {
            scroll->ensureWidgetVisible(now);
        }
    });
    auto* closeHall = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeHall, &QShortcut::activated, this, [this] {
        if (hall) {
            hall->close();
        }
    });
    // The key of a button that is off (Alt+F while no search runs) types nothing in a field.
    keepAltLettersOutOfFields(*this);

    BoardFile::Loaded loaded = boardFile.load();
    evening = loaded.evening;
    unsaved = startProblem;
    say(QStringList{startProblem, loaded.problem}.join(QLatin1Char(' ')).trimmed());
    // The search that ran after each number runs again at once.
    winnersPanel->setSold(evening.current().sold());
    // Shown, not saved: nothing changed, and a start on a full disk must not touch the file.
    showBoard();
    networkPanel->restore();
    drawBar->focusNumberField();
    // As large as its content wants; on a screen smaller than that, as large as the screen,
    // frame and all, and the content scrolls.
    const QSize content = scroll->widget()->sizeHint();
    const QSize wanted(content.width(),
                       messageLabel->height() + drawBar->sizeHint().height() + content.height());
    const QScreen* here = screen();
    if (here && (wanted.width() > here->availableGeometry().width() ||
                 wanted.height() > here->availableGeometry().height())) {
        setWindowState(Qt::WindowMaximized);
    } else {
        resize(wanted);
    }
    // Once the window is up, so that the hall screen is not opened beneath it.
    QTimer::singleShot(0, this, &VerificaWindow::reopenHall);
}

std::unique_ptr<VerificaWindow> VerificaWindow::openEvening(const QString& boardPath) {
    BoardFile file(boardPath);
    const BoardFile::Taking taking = file.take();
    if (taking.outcome == BoardFile::Taking::heldElsewhere) {
        std::fprintf(stderr, "cartelle-verifica: %s\n", qPrintable(taking.problem));
        QMessageBox::warning(nullptr, title, taking.problem);
        return nullptr;
    }
    return std::make_unique<VerificaWindow>(std::move(file), taking.problem);
}

// The board with the hall's controls under it; beside it, or under it on a narrow screen, the
// card, the winners and the record.
QWidget* VerificaWindow::createColumns() {
    auto* content = new QWidget;
    leftColumn = new QWidget(content);
    rightColumn = new QWidget(content);
    boardPanel = new BoardPanel(leftColumn);
    cardPanel = new CardPanel(rightColumn);
    winnersPanel = new WinnersPanel(rightColumn);
    recordPanel = new RecordPanel(evening, rightColumn);
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(boardPanel);
    left->addWidget(createHallControls());
    networkPanel = new NetworkPanel(networkSettingsPath(boardFile), leftColumn);
    left->addWidget(networkPanel);
    left->addStretch(1);
    auto* right = new QVBoxLayout(rightColumn);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(cardPanel);
    right->addWidget(winnersPanel, 1);
    right->addWidget(recordPanel, 1);
    columns = new QBoxLayout(QBoxLayout::LeftToRight, content);
    columns->addWidget(leftColumn, 3);
    columns->addWidget(rightColumn, 2);
    return content;
}

// Side by side while the scrolled area is wide enough for both columns, one above the other
// otherwise, so that nothing hides behind a horizontal scroll bar. The columns' least widths do
// not change with their texts, so the choice does not swing to and fro.
void VerificaWindow::fitColumns() {
    const QMargins margins = columns->contentsMargins();
    const int sideBySide = leftColumn->minimumSizeHint().width() +
                           rightColumn->minimumSizeHint().width() + columns->spacing() +
                           margins.left() + margins.right();
    const auto direction = scroll->viewport()->width() >= sideBySide ? QBoxLayout::LeftToRight
                                                                     : QBoxLayout::TopToBottom;
    if (columns->direction() != direction) {
        columns->setDirection(direction);
    }
}

bool VerificaWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == scroll->viewport()) {
        fitColumns();
    }
    return QWidget::eventFilter(watched, event);
}

// The keyboard back in "Numero estratto", in the window that has it, for the next ball.
void VerificaWindow::backToDrawing() {
    activateWindow();
    drawBar->focusNumberField();
}

// The parts go first, while the evening they show is still there; the search of the winners
// is told to stop as its part goes. The scrolled area's viewport is no longer watched: it goes
// after the scroll area has stopped being one.
VerificaWindow::~VerificaWindow() {
    scroll->viewport()->removeEventFilter(this);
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
    connect(cardButton, &QPushButton::clicked, this, [this] {
        showCardInHall();
        backToDrawing();
    });
    auto* boardButton = new QPushButton(QStringLiteral("Torna al &tabellone"), box);
    boardButton->setObjectName(QStringLiteral("tabelloneInSala"));
    boardButton->setAutoDefault(false);
    connect(boardButton, &QPushButton::clicked, this, [this] {
        if (hall) {
            hall->showBoardAgain();
        }
        backToDrawing();
    });
    auto* screenLabel = new QLabel(QStringLiteral("&Schermo:"), box);
    screenLabel->setBuddy(hallScreenChoice);
    auto* screenLine = new QHBoxLayout;
    screenLine->addWidget(screenLabel);
    screenLine->addWidget(hallScreenChoice);
    screenLine->addWidget(hallButton);
    screenLine->addStretch();
    auto* showLine = new QHBoxLayout;
    showLine->addWidget(cardButton);
    showLine->addWidget(boardButton);
    showLine->addStretch();
    auto* lines = new QVBoxLayout(box);
    lines->addLayout(screenLine);
    lines->addLayout(showLine);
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
// the keyboard stays here, whatever the answer to the question of the one screen.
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
        backToDrawing();
        return;
    }
    hall = new HallScreen(this);
    connect(hall, &HallScreen::closed, this, &VerificaWindow::hallClosed);
    hall->showBoard(board(), panel::playingFor(evening.current()),
                    panel::justWon(evening.current()));
    showCodeInHall();
    hall->showOn(target);
    rememberHall(target);
    backToDrawing();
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
    rememberHall(nullptr);
    backToDrawing();
}

// The hall screen as it was when the program ended, or died: open again on the same screen
// when that screen is still there, and asked again when it is the operator's own.
void VerificaWindow::reopenHall() {
    const QSettings settings(hallSettingsPath(boardFile), QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("sala/schermo")) || hall) {
        return;
    }
    // By its name, which stays with the connector; by its place where screens have no name.
    const QString screenName = settings.value(QStringLiteral("sala/schermo")).toString();
    const int place = settings.value(QStringLiteral("sala/posto"), -1).toInt();
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto found = std::find_if(screens.begin(), screens.end(), [&](const QScreen* one) {
        return screenName.isEmpty() ? screens.indexOf(one) == place : one->name() == screenName;
    });
    if (found == screens.end()) {
        say(QStringLiteral("Lo schermo della sala (%1) non c'è più: collegarlo, o sceglierne un "
                           "altro in «Schermo», e premere «Schermo per la sala».")
                .arg(screenName));
        return;
    }
    hallScreenChoice->setCurrentIndex(static_cast<int>(found - screens.begin()));
    hallButton->setChecked(true);
}

// Kept beside the evening's file, at once, so that a program killed with the hall open opens it
// again; `screen` null: the hall is closed.
void VerificaWindow::rememberHall(const QScreen* screen) {
    QSettings settings(hallSettingsPath(boardFile), QSettings::IniFormat);
    if (screen) {
        settings.setValue(QStringLiteral("sala/schermo"), screen->name());
        settings.setValue(QStringLiteral("sala/posto"), QGuiApplication::screens().indexOf(screen));
    } else {
        settings.remove(QStringLiteral("sala"));
    }
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        say(QStringLiteral("Impossibile ricordare lo schermo della sala in %1: alla prossima "
                           "apertura andrà aperto di nuovo a mano.")
                .arg(QDir::toNativeSeparators(hallSettingsPath(boardFile))));
    }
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

// The page's code on the hall screen, when the operator wants it there.
void VerificaWindow::showCodeInHall() {
    if (hall) {
        hall->showFollowCode(networkPanel->codeInHall() ? networkPanel->code() : QImage());
    }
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

// A click on a drawn number takes it back, on another marks it.
void VerificaWindow::toggleNumber(int number) {
    if (board().isDrawn(number)) {
        takeBack(number);
        return;
    }
    mark(number);
    backToDrawing();
}

// A closed game refuses the number, and says so.
void VerificaWindow::mark(int number) {
    try {
        evening.current().mark(number, QDateTime::currentSecsSinceEpoch());
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
        return;
    }
    say({});
    boardChanged();
}

// Taking a number back is a correction: asked first, since a click or a minus is easily made by
// mistake, and kept in the record. While asked, the number still shows drawn everywhere.
void VerificaWindow::takeBack(int number) {
    try {
        evening.current().checkOpen("non si tolgono più numeri");
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
        backToDrawing();
        return;
    }
    if (!board().isDrawn(number)) {
        say(QStringLiteral("%1 non è estratto: non c'è niente da togliere")
                .arg(italian::theNumberCapitalised(number)));
        backToDrawing();
        return;
    }
    const auto answer = QMessageBox::question(
        this, title,
        QStringLiteral("Togliere %1 dal tabellone? Resta nel verbale come correzione.")
            .arg(italian::theNumber(number)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        evening.current().takeBack(number, QDateTime::currentSecsSinceEpoch());
        say({});
        boardChanged();
    }
    backToDrawing();
}

void VerificaWindow::markTypedNumber(int number) {
    if (board().isDrawn(number)) {
        say(QStringLiteral("%1 è già stato estratto: per toglierlo, scrivere -%2 e Invio, o "
                           "premerlo sul tabellone")
                .arg(italian::theNumberCapitalised(number))
                .arg(number));
        return;
    }
    mark(number);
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
        backToDrawing();
        return;
    }
    evening.newGame(QDateTime::currentSecsSinceEpoch());
    say({});
    boardChanged();
    backToDrawing();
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
    drawBar->show(board());
    boardPanel->show(board());
    if (hall) {
        hall->showBoard(board(), panel::playingFor(evening.current()),
                        panel::justWon(evening.current()));
    }
    recordPanel->show();
    networkPanel->show(evening);
    cardPanel->show(board(), evening.current());
    std::vector<game::Award> standing;
    for (const game::Award* award : evening.current().standing()) {
        standing.push_back(*award);
    }
    winnersPanel->update({board(), evening.current().nextPrize(), evening.current().sharedPrize(),
                          std::move(standing)});
    winnersPanel->setSoldFixed(evening.current().isFixed());
}
