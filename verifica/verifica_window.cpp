#include "verifica/verifica_window.h"

#include "game/card_number.h"
#include "verifica/record_pdf.h"
#include "verifica/tabellone.h"
#include "verifica/typed_number.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

const QString title = QStringLiteral("Verifica cartelle");

// How a drawn number stands out, on the board and on the card.
const QString markedStyle = QStringLiteral("background: #c62828; color: white; font-weight: bold;");

// How many winning cards the list shows before it only counts the rest.
constexpr int listedWinners = 1000;

QString rowsText(const std::vector<int>& rows) {
    QStringList numbers;
    for (int row : rows) {
        numbers << QString::number(row);
    }
    return (rows.size() == 1 ? QStringLiteral("riga ") : QStringLiteral("righe ")) +
           numbers.join(QStringLiteral(", "));
}

QString prizeText(game::Prize prize) {
    return QString::fromStdString(game::prizeName(prize));
}

// What a card must hold on the board for a prize of the plan.
game::Prize cardPrize(game::PlannedPrize prize) {
    switch (prize) {
    case game::PlannedPrize::ambo:
        return game::Prize::ambo;
    case game::PlannedPrize::terno:
        return game::Prize::terno;
    case game::PlannedPrize::quaterna:
        return game::Prize::quaterna;
    case game::PlannedPrize::cinquina:
        return game::Prize::cinquina;
    default:
        return game::Prize::tombola;
    }
}

// The space between two blocks of the tabellone, in pixels.
constexpr int blockGap = 12;

// "1 numero estratto", "2 numeri estratti": a count with its noun in the right number.
QString counted(std::size_t count, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// Wide enough for any card number, the widest with its sign.
void fitCardNumbers(QLineEdit* field) {
    const int text = field->fontMetrics().horizontalAdvance(QStringLiteral("-2147483648"));
    field->setMinimumWidth(text + 4 * field->fontMetrics().averageCharWidth());
}

// The number an operator typed for a drawn number: 1 to 90, nothing else.
std::optional<int> drawnNumber(const QString& text) {
    bool isNumber = false;
    const int number = text.trimmed().toInt(&isNumber);
    if (!isNumber || number < game::Board::lowest || number > game::Board::highest) {
        return std::nullopt;
    }
    return number;
}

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

    auto* columns = new QHBoxLayout;
    columns->addWidget(createBoard(), 3);
    auto* right = new QVBoxLayout;
    right->addWidget(createCard());
    right->addWidget(createWinners(), 1);
    right->addWidget(createPrizes(), 1);
    columns->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(createHallControls());
    layout->addWidget(messageLabel);

    connect(&search, &QFutureWatcher<game::Winners>::finished, this, &VerificaWindow::showWinners);

    BoardFile::Loaded loaded = boardFile.load();
    evening = loaded.evening;
    say(loaded.problem);
    if (const auto sold = evening.current().sold()) {
        firstField->setText(QString::number(sold->first));
        lastField->setText(QString::number(sold->second));
    }
    // Shown, not saved: nothing changed, and a start on a full disk must not touch the file.
    showBoard();
}

QWidget* VerificaWindow::createPrizes() {
    auto* box = new QGroupBox(QStringLiteral("Premi e verbale"), this);
    nextPrizeLabel = new QLabel(box);
    nextPrizeLabel->setObjectName(QStringLiteral("prossimoPremio"));
    prizeCardField = new QLineEdit(box);
    prizeCardField->setObjectName(QStringLiteral("cartellaPremiata"));
    prizeCardField->setPlaceholderText(QStringLiteral("cartella"));
    fitCardNumbers(prizeCardField);
    winnerNameField = new QLineEdit(box);
    winnerNameField->setObjectName(QStringLiteral("nomeVincitore"));
    winnerNameField->setPlaceholderText(QStringLiteral("nome (facoltativo)"));
    auto* giveButton = new QPushButton(QStringLiteral("Assegna"), box);
    giveButton->setObjectName(QStringLiteral("assegna"));
    giveButton->setAutoDefault(false);
    for (QLineEdit* field : {prizeCardField, winnerNameField}) {
        connect(field, &QLineEdit::returnPressed, this, &VerificaWindow::givePrize);
    }
    connect(giveButton, &QPushButton::clicked, this, &VerificaWindow::givePrize);
    gameChoice = new QComboBox(box);
    gameChoice->setObjectName(QStringLiteral("partite"));
    connect(gameChoice, &QComboBox::currentIndexChanged, this, &VerificaWindow::showRecord);
    auto* exportButton = new QPushButton(QStringLiteral("Esporta il verbale…"), box);
    exportButton->setObjectName(QStringLiteral("esportaVerbale"));
    exportButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &VerificaWindow::exportRecord);
    recordText = new QPlainTextEdit(box);
    recordText->setObjectName(QStringLiteral("verbale"));
    recordText->setReadOnly(true);

    auto* plan = new QHBoxLayout;
    plan->addWidget(new QLabel(QStringLiteral("Programma:"), box));
    for (game::PlannedPrize prize : {game::PlannedPrize::ambo, game::PlannedPrize::terno,
                                     game::PlannedPrize::quaterna, game::PlannedPrize::cinquina,
                                     game::PlannedPrize::tombola, game::PlannedPrize::tombolino}) {
        const QString name = QString::fromStdString(game::plannedPrizeName(prize));
        auto* check = new QCheckBox(name, box);
        check->setObjectName(QStringLiteral("premio_") + name);
        connect(check, &QCheckBox::toggled, this, &VerificaWindow::planChanged);
        plan->addWidget(check);
        planBoxes.emplace_back(prize, check);
    }
    plan->addStretch();
    auto* giving = new QHBoxLayout;
    giving->addWidget(nextPrizeLabel);
    giving->addWidget(prizeCardField);
    giving->addWidget(winnerNameField, 1);
    giving->addWidget(giveButton);
    auto* record = new QHBoxLayout;
    record->addWidget(new QLabel(QStringLiteral("Verbale:"), box));
    record->addWidget(gameChoice, 1);
    record->addWidget(exportButton);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(plan);
    layout->addLayout(giving);
    layout->addLayout(record);
    layout->addWidget(recordText);
    return box;
}

// The prize the game is at goes to the card typed or picked from the list; a card that won
// the prize just given at this same number shares it.
void VerificaWindow::givePrize() {
    game::GameRecord& game = evening.current();
    const std::optional<game::PlannedPrize> next = game.nextPrize();
    try {
        const std::int32_t card = game::parseCardNumber(typedNumber(prizeCardField->text()));
        if (!next && game.awards().empty()) {
            throw game::PrizeError("Nessun premio nel programma di questa partita");
        }
        const std::string name = winnerNameField->text().trimmed().toStdString();
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        const std::optional<int> atNumber = board().last();
        const bool tieOpen =
            !game.awards().empty() && atNumber && game.awards().back().atNumber == *atNumber;
        try {
            if (!next) {
                throw game::PrizeError("Tutti i premi di questa partita sono stati assegnati");
            }
            game.give(*next, card, name, now);
        } catch (const game::PrizeError& forNext) {
            // The prize just given, to a card that won it at the same number; else the
            // refusal that the next prize gave is the one to tell.
            if (!tieOpen || game.awards().back().prize == next) {
                throw;
            }
            try {
                game.give(game.awards().back().prize, card, name, now);
            } catch (const game::PrizeError&) {
                throw forNext;
            }
        }
        prizeCardField->clear();
        winnerNameField->clear();
        say({});
        boardChanged();
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
    }
}

// The organiser's choice of prizes, in their fixed order, for the game in progress until its
// first prize, and so for the games after it.
void VerificaWindow::planChanged() {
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
        say({});
        boardChanged();
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
        showRecord(); // the boxes show the plan as it stands
    }
}

// A line of the winners' list, clicked, puts its card in the prize's field.
void VerificaWindow::pickWinnerFromList() {
    static const QRegularExpression cardLine(QStringLiteral("^Cartella (-?\\d+):"));
    const QRegularExpressionMatch match = cardLine.match(winnersText->textCursor().block().text());
    if (match.hasMatch()) {
        prizeCardField->setText(match.captured(1));
    }
}

void VerificaWindow::showRecord() {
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
    const int shown = std::max(0, gameChoice->currentIndex());
    recordText->setPlainText(
        recordLines(games[static_cast<std::size_t>(shown)], shown + 1).join('\n'));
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

void VerificaWindow::exportRecord() {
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
        say(QStringLiteral("Verbale salvato in %1").arg(QDir::toNativeSeparators(path)));
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
    }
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
    if (!shownCard) {
        say(QStringLiteral("Mostrare prima una cartella"));
        return;
    }
    hall->showCard(*shownCard, card, board(), prizeLabel->text());
}

VerificaWindow::~VerificaWindow() {
    if (cancelSearch) {
        *cancelSearch = true;
    }
    search.waitForFinished();
}

QWidget* VerificaWindow::createBoard() {
    auto* box = new QGroupBox(QStringLiteral("Tabellone"), this);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        auto* button = new QPushButton(QString::number(number), box);
        button->setObjectName(QStringLiteral("numero%1").arg(number));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setMinimumSize(34, 30);
        button->setStyleSheet(QStringLiteral("QPushButton:checked { %1 }").arg(markedStyle));
        connect(button, &QPushButton::clicked, this, [this, number] { toggleNumber(number); });
        const auto [row, column] = tabellone::cellOf(number);
        grid->addWidget(button, row, column);
        numberButtons[number] = button;
    }
    grid->setColumnMinimumWidth(tabellone::gapColumn, blockGap);
    for (int gap : tabellone::gapRows) {
        grid->setRowMinimumHeight(gap, blockGap);
    }

    drawnField = new QLineEdit(box);
    drawnField->setObjectName(QStringLiteral("numeroEstratto"));
    drawnField->setPlaceholderText(QStringLiteral("1–90, poi Invio"));
    connect(drawnField, &QLineEdit::returnPressed, this, &VerificaWindow::markTypedNumber);
    countLabel = new QLabel(box);
    countLabel->setObjectName(QStringLiteral("estratti"));
    lastLabel = new QLabel(box);
    lastLabel->setObjectName(QStringLiteral("ultimo"));
    // Room for their longest texts from the start, so that marking numbers moves nothing.
    countLabel->setMinimumWidth(
        countLabel->fontMetrics().horizontalAdvance(QStringLiteral("Estratti: 90")));
    lastLabel->setMinimumWidth(
        lastLabel->fontMetrics().horizontalAdvance(QStringLiteral("Ultimo: 90")));
    auto* newGameButton = new QPushButton(QStringLiteral("Nuova partita"), box);
    newGameButton->setObjectName(QStringLiteral("nuovaPartita"));
    newGameButton->setAutoDefault(false);
    connect(newGameButton, &QPushButton::clicked, this, &VerificaWindow::newGame);

    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Numero estratto:"), box));
    line->addWidget(drawnField);
    line->addWidget(countLabel);
    line->addWidget(lastLabel);
    line->addStretch();
    line->addWidget(newGameButton);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(grid);
    layout->addLayout(line);
    return box;
}

QWidget* VerificaWindow::createCard() {
    auto* box = new QGroupBox(QStringLiteral("Cartella"), this);
    cardField = new QLineEdit(box);
    cardField->setObjectName(QStringLiteral("numeroCartella"));
    cardField->setPlaceholderText(QStringLiteral("numero della cartella"));
    fitCardNumbers(cardField);
    connect(cardField, &QLineEdit::returnPressed, this, &VerificaWindow::showCard);
    auto* showButton = new QPushButton(QStringLiteral("Mostra"), box);
    showButton->setObjectName(QStringLiteral("mostra"));
    showButton->setAutoDefault(false);
    connect(showButton, &QPushButton::clicked, this, &VerificaWindow::showCard);

    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 9; ++column) {
            auto* cell = new QLabel(box);
            cell->setObjectName(QStringLiteral("cella%1%2").arg(row + 1).arg(column + 1));
            cell->setAlignment(Qt::AlignCenter);
            cell->setMinimumSize(30, 28);
            cell->setFrameShape(QFrame::Box);
            grid->addWidget(cell, row, column);
            cells[row][column] = cell;
        }
        rowLabels[row] = new QLabel(box);
        rowLabels[row]->setObjectName(QStringLiteral("riga%1").arg(row + 1));
        grid->addWidget(rowLabels[row], row, 9);
    }
    prizeLabel = new QLabel(box);
    prizeLabel->setObjectName(QStringLiteral("premio"));
    prizeLabel->setWordWrap(true);

    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Cartella n."), box));
    line->addWidget(cardField);
    line->addWidget(showButton);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(line);
    layout->addLayout(grid);
    layout->addWidget(prizeLabel);
    return box;
}

QWidget* VerificaWindow::createWinners() {
    auto* box = new QGroupBox(QStringLiteral("Chi ha vinto"), this);
    firstField = new QLineEdit(QStringLiteral("1"), box);
    firstField->setObjectName(QStringLiteral("dallaCartella"));
    lastField = new QLineEdit(box);
    lastField->setObjectName(QStringLiteral("allaCartella"));
    for (QLineEdit* field : {firstField, lastField}) {
        fitCardNumbers(field);
        connect(field, &QLineEdit::returnPressed, this, &VerificaWindow::searchWinners);
    }
    auto* searchButton = new QPushButton(QStringLiteral("Chi ha vinto?"), box);
    searchButton->setObjectName(QStringLiteral("chiHaVinto"));
    searchButton->setAutoDefault(false);
    connect(searchButton, &QPushButton::clicked, this, &VerificaWindow::searchWinners);
    stopButton = new QPushButton(QStringLiteral("Ferma"), box);
    stopButton->setObjectName(QStringLiteral("fermaRicerca"));
    stopButton->setAutoDefault(false);
    stopButton->setEnabled(false);
    connect(stopButton, &QPushButton::clicked, this, &VerificaWindow::stopSearch);
    progressTimer = new QTimer(this);
    progressTimer->setInterval(100);
    connect(progressTimer, &QTimer::timeout, this, &VerificaWindow::showProgress);
    searchLabel = new QLabel(box);
    searchLabel->setObjectName(QStringLiteral("statoRicerca"));
    searchLabel->setWordWrap(true);
    winnersText = new QPlainTextEdit(box);
    winnersText->setObjectName(QStringLiteral("vincitori"));
    winnersText->setReadOnly(true);
    connect(winnersText, &QPlainTextEdit::cursorPositionChanged, this,
            &VerificaWindow::pickWinnerFromList);

    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Cartelle vendute: da"), box));
    line->addWidget(firstField);
    line->addWidget(new QLabel(QStringLiteral("a"), box));
    line->addWidget(lastField);
    line->addWidget(searchButton);
    line->addWidget(stopButton);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(line);
    layout->addWidget(searchLabel);
    layout->addWidget(winnersText);
    return box;
}

void VerificaWindow::say(const QString& message) {
    messageLabel->setText(message);
}

void VerificaWindow::toggleNumber(int number) {
    // Taking a number back is a correction: it stays in the record.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    if (board().isDrawn(number)) {
        evening.current().takeBack(number, now);
    } else {
        evening.current().mark(number, now);
    }
    say({});
    boardChanged();
}

void VerificaWindow::markTypedNumber() {
    const std::optional<int> number = drawnNumber(drawnField->text());
    if (!number) {
        say(QStringLiteral("«%1» non è un numero del tabellone: scrivere un numero da 1 a 90")
                .arg(drawnField->text().left(24)));
        return;
    }
    drawnField->clear();
    if (board().isDrawn(*number)) {
        say(QStringLiteral("Il %1 è già estratto: per toglierlo, premerlo sul tabellone")
                .arg(*number));
        return;
    }
    evening.current().mark(*number, QDateTime::currentSecsSinceEpoch());
    say({});
    boardChanged();
}

void VerificaWindow::newGame() {
    const auto answer = QMessageBox::question(
        this, title,
        QStringLiteral("Chiudere la partita %1 (%2) e iniziarne una nuova? Il suo verbale resta "
                       "con la serata.")
            .arg(evening.all().size())
            .arg(counted(static_cast<std::size_t>(board().count()),
                         QStringLiteral("numero estratto"), QStringLiteral("numeri estratti"))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    evening.newGame();
    say({});
    boardChanged();
}

// Saves the evening and brings everything that shows the board up to date.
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
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        numberButtons[number]->setChecked(board().isDrawn(number));
    }
    countLabel->setText(QStringLiteral("Estratti: %1").arg(board().count()));
    const std::optional<int> last = board().last();
    lastLabel->setText(QStringLiteral("Ultimo: %1").arg(last ? QString::number(*last) : "—"));
    if (hall) {
        hall->showBoard(board());
    }
    showRecord();
    showCheck();
    if (searchedRange) {
        startSearch();
    }
}

void VerificaWindow::showCard() {
    try {
        const std::int32_t number = game::parseCardNumber(typedNumber(cardField->text()));
        card = game::cardFor(number);
        shownCard = number;
        say({});
    } catch (const std::exception& error) {
        shownCard.reset();
        say(QString::fromUtf8(error.what()));
    }
    showCheck();
}

// The shown card with its drawn numbers marked, and what it holds.
void VerificaWindow::showCheck() {
    const game::CardCheck check = shownCard ? game::checkCard(card, board()) : game::CardCheck{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 9; ++column) {
            const int number = shownCard ? card[row][column] : 0;
            QLabel* cell = cells[row][column];
            cell->setText(number ? QString::number(number) : QString());
            const bool drawn = number != 0 && board().isDrawn(number);
            cell->setProperty("drawn", drawn);
            cell->setStyleSheet(drawn ? markedStyle : QString());
        }
        rowLabels[row]->setText(
            shownCard ? QStringLiteral("Riga %1: %2 su 5").arg(row + 1).arg(check.drawnInRow[row])
                      : QString());
    }
    if (!shownCard) {
        prizeLabel->clear();
    } else if (check.best == game::Prize::none) {
        prizeLabel->setText(QStringLiteral("Cartella %1: nessun premio").arg(*shownCard));
    } else {
        prizeLabel->setText(QStringLiteral("Cartella %1: %2 (%3)")
                                .arg(*shownCard)
                                .arg(prizeText(check.best), rowsText(check.winningRows)));
    }
}

void VerificaWindow::searchWinners() {
    try {
        const std::int32_t first = game::parseCardNumber(typedNumber(firstField->text()));
        const std::int32_t last = game::parseCardNumber(typedNumber(lastField->text()));
        if (first > last) {
            throw game::CardNumberError("La prima cartella venduta supera l'ultima");
        }
        searchedRange = {first, last};
        say({});
        // The cards sold belong to the game's record, and survive a crash with it.
        if (evening.current().sold() != searchedRange) {
            evening.current().setSold(first, last);
            saveEvening();
        }
        startSearch();
    } catch (const std::exception& error) {
        // No answer of an earlier search may stand as the answer to this one.
        cancelRunningSearch();
        searchedRange.reset();
        searchLabel->clear();
        winnersText->clear();
        say(QString::fromUtf8(error.what()));
    }
}

void VerificaWindow::cancelRunningSearch() {
    if (cancelSearch) {
        *cancelSearch = true;
    }
    progressTimer->stop();
    stopButton->setEnabled(false);
}

// Stopped by the operator: marking more numbers does not start it again.
void VerificaWindow::stopSearch() {
    cancelRunningSearch();
    searchedRange.reset();
    searchLabel->setText(
        QStringLiteral("Ricerca fermata: premere «Chi ha vinto?» per cercare di nuovo."));
}

void VerificaWindow::showProgress() {
    const auto [first, last] = *searchedRange;
    const double total = double(last) - double(first) + 1;
    const int percent = std::min(99, static_cast<int>(100 * double(*searchChecked) / total));
    searchLabel->setText(QStringLiteral("Ricerca fra le cartelle da %1 a %2… %3%")
                             .arg(first)
                             .arg(last)
                             .arg(percent));
}

// Searches on other threads, so that the window goes on; a search that a newer one replaces
// is cancelled.
void VerificaWindow::startSearch() {
    cancelRunningSearch();
    // With no number drawn no card holds anything: there is nothing to search.
    if (board().count() == 0) {
        searchLabel->setText(
            QStringLiteral("Nessun numero estratto: nessuna cartella ha ancora un premio."));
        winnersText->clear();
        return;
    }
    searchedPrize = evening.current().nextPrize();
    if (!searchedPrize) {
        searchLabel->setText(QStringLiteral("Tutti i premi della partita sono stati assegnati."));
        winnersText->clear();
        return;
    }
    cancelSearch = std::make_shared<std::atomic<bool>>(false);
    searchChecked = std::make_shared<std::atomic<std::int64_t>>(0);
    const auto [first, last] = *searchedRange;
    searchedCount = board().count();
    showProgress();
    progressTimer->start();
    stopButton->setEnabled(true);
    const game::Prize atLeast = cardPrize(*searchedPrize);
    search.setFuture(QtConcurrent::run([snapshot = board(), first = first, last = last,
                                        cancel = cancelSearch, checked = searchChecked, atLeast] {
        return game::findWinners(first, last, snapshot, 0, cancel.get(), checked.get(), atLeast);
    }));
}

void VerificaWindow::showWinners() {
    game::Winners winners = search.result();
    if (!winners.complete) {
        return; // stopped, or a newer search is on its way
    }
    progressTimer->stop();
    stopButton->setEnabled(false);
    // The cards that had the prize already, and for the tombolino those that had the tombola.
    const auto& awards = evening.current().awards();
    std::erase_if(winners.cards, [&](const game::Winner& winner) {
        return std::any_of(awards.begin(), awards.end(), [&](const game::Award& award) {
            return award.card == winner.cardNumber &&
                   (award.prize == *searchedPrize ||
                    (*searchedPrize == game::PlannedPrize::tombolino &&
                     award.prize == game::PlannedPrize::tombola));
        });
    });
    const auto [first, last] = *searchedRange;
    const QString prize = QString::fromStdString(game::plannedPrizeName(*searchedPrize));
    const QString drawn = counted(searchedCount, QStringLiteral("numero estratto"),
                                  QStringLiteral("numeri estratti"));
    if (winners.cards.empty()) {
        searchLabel->setText(QStringLiteral("Con %1 nessuna cartella da %2 a %3 fa %4.")
                                 .arg(drawn)
                                 .arg(first)
                                 .arg(last)
                                 .arg(prize));
        winnersText->clear();
        return;
    }
    searchLabel->setText(QStringLiteral("Con %1, %2 da %3 a %4 fanno %5.")
                             .arg(drawn)
                             .arg(counted(winners.cards.size(), QStringLiteral("cartella"),
                                          QStringLiteral("cartelle")))
                             .arg(first)
                             .arg(last)
                             .arg(prize));
    QStringList lines;
    for (std::size_t index = 0; index < winners.cards.size() && index < listedWinners; ++index) {
        const game::Winner& winner = winners.cards[index];
        lines << QStringLiteral("Cartella %1: %2 (%3)")
                     .arg(winner.cardNumber)
                     .arg(prize, rowsText(winner.rows));
    }
    if (winners.cards.size() > listedWinners) {
        lines << QStringLiteral("… e altre %1").arg(winners.cards.size() - listedWinners);
    }
    const QSignalBlocker quiet(winnersText); // a new list picks no card
    winnersText->setPlainText(lines.join('\n'));
}
