/*
 * Finds which of the cards sold have won the prize now in play, searching on another thread while
 * the window goes on. A request fixes searchedRange, and from then on update() searches that range
 * again with each new basis, until the operator stops it or a request fails. Each search started
 * has its own cancel flag and counter, shared with its thread: the panel sets the one and polls
 * the other by timer. The watcher calls showWinners when the thread ends, and a line picked in the
 * list goes out as a card number.
 */
#include "verifica/winners_panel.h"

#include "game/card_number.h"
#include "verifica/panel_texts.h"
#include "verifica/typed_number.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// How many winning cards the list shows before it only counts the rest.
constexpr int listedWinners = 1000;

} // namespace

WinnersPanel::WinnersPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Chi ha vinto"), parent) {
    firstField = new QLineEdit(QStringLiteral("1"), this);
    firstField->setObjectName(QStringLiteral("dallaCartella"));
    lastField = new QLineEdit(this);
    lastField->setObjectName(QStringLiteral("allaCartella"));
    firstField->setAccessibleName(QStringLiteral("Prima cartella venduta"));
    lastField->setAccessibleName(QStringLiteral("Ultima cartella venduta"));
    for (QLineEdit* field : {firstField, lastField}) {
        panel::fitCardNumbers(field);
        connect(field, &QLineEdit::returnPressed, this, &WinnersPanel::searchWinners);
    }
    auto* searchButton = new QPushButton(QStringLiteral("Chi ha v&into?"), this);
    searchButton->setObjectName(QStringLiteral("chiHaVinto"));
    searchButton->setAutoDefault(false);
    connect(searchButton, &QPushButton::clicked, this, &WinnersPanel::searchWinners);
    stopButton = new QPushButton(QStringLiteral("&Ferma"), this);
    stopButton->setObjectName(QStringLiteral("fermaRicerca"));
    stopButton->setAutoDefault(false);
    stopButton->setEnabled(false);
    connect(stopButton, &QPushButton::clicked, this, &WinnersPanel::stopSearch);
    progressTimer = new QTimer(this);
    // The search only raises an atomic counter; reading it ten times a second spares a signal for
    // each card checked.
    progressTimer->setInterval(100);
    connect(progressTimer, &QTimer::timeout, this, &WinnersPanel::showProgress);
    searchLabel = new QLabel(this);
    searchLabel->setObjectName(QStringLiteral("statoRicerca"));
    panel::wrapOnTwoLines(searchLabel);
    winnersText = new QPlainTextEdit(this);
    winnersText->setObjectName(QStringLiteral("vincitori"));
    winnersText->setReadOnly(true);
    winnersText->setAccessibleName(QStringLiteral("Cartelle vincenti"));
    connect(winnersText, &QPlainTextEdit::cursorPositionChanged, this, &WinnersPanel::pickFromList);
    // Connected once for every search: setFuture later changes the future that is watched, not
    // this connection.
    connect(&search, &QFutureWatcher<game::Winners>::finished, this, &WinnersPanel::showWinners);

    auto* line = new QHBoxLayout;
    auto* soldLabel = new QLabel(QStringLiteral("Cartelle &vendute: da"), this);
    soldLabel->setBuddy(firstField);
    line->addWidget(soldLabel);
    line->addWidget(firstField);
    line->addWidget(new QLabel(QStringLiteral("a"), this));
    line->addWidget(lastField);
    line->addWidget(searchButton);
    line->addWidget(stopButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(searchLabel);
    layout->addWidget(winnersText);
}

// The flag is set before the wait, which would otherwise last until the whole range had been
// searched. It is null when no search was ever started.
WinnersPanel::~WinnersPanel() {
    if (cancelSearch) {
        *cancelSearch = true;
    }
    search.waitForFinished();
}

// Fills the fields without searching, since searchedRange stays as it was. With no range, the
// fields keep what they hold: at the start, 1 and an empty last card.
void WinnersPanel::setRange(std::optional<std::pair<std::int32_t, std::int32_t>> range) {
    if (range) {
        firstField->setText(QString::number(range->first));
        lastField->setText(QString::number(range->second));
    }
}

// The basis is replaced even when no range is being followed, so that the next request searches
// the present board and not the one of the last search.
void WinnersPanel::update(SearchBasis next) {
    basis = std::move(next);
    if (searchedRange) {
        startSearch();
    }
}

void WinnersPanel::searchWinners() {
    try {
        const std::int32_t first = typedCardNumber(firstField->text());
        const std::int32_t last = typedCardNumber(lastField->text());
        // Equal ends are a range of one card. A reversed range is thrown to the handler below, so
        // that it clears the old answer just as an unreadable number does.
        if (first > last) {
            throw game::CardNumberError("La prima cartella venduta supera l'ultima");
        }
        searchedRange = {first, last};
        // The old message is cleared before rangeChosen goes out: the window saves the evening in
        // answer to it, and a problem reported then must stay in sight.
        emit message({});
        emit rangeChosen(first, last);
        // Needed even though the window may already have called update() in answer to rangeChosen:
        // it does so only when the range differs from the one on record. A second start simply
        // replaces the first.
        startSearch();
    } catch (const std::exception& error) {
        // No answer of an earlier search may stand as the answer to this one.
        cancelRunningSearch();
        searchedRange.reset();
        searchLabel->clear();
        winnersText->clear();
        emit message(QString::fromUtf8(error.what()));
    }
}

// Only asks the search to stop, without waiting for its thread. The label and the list are left to
// the caller, which knows what should stand there.
void WinnersPanel::cancelRunningSearch() {
    if (cancelSearch) {
        *cancelSearch = true;
    }
    progressTimer->stop();
    stopButton->setEnabled(false);
}

// Stopped by the operator: marking more numbers does not start it again.
void WinnersPanel::stopSearch() {
    cancelRunningSearch();
    searchedRange.reset();
    searchLabel->setText(
        QStringLiteral("Ricerca fermata: premere «Chi ha vinto?» per cercare di nuovo."));
}

void WinnersPanel::showProgress() {
    const auto [first, last] = *searchedRange;
    // In double, because the difference of two 32-bit card numbers can overflow. Both ends count:
    // from 1 to 200 the total is 200, and 50 cards checked give 25%. It is at least 1, since first
    // never exceeds last.
    const double total = double(last) - double(first) + 1;
    // Held at 99 so that the label does not announce the end before the answer is there.
    const int percent = std::min(99, static_cast<int>(100 * double(*searchChecked) / total));
    searchLabel->setText(QStringLiteral("Ricerca fra le cartelle da %1 a %2… %3%")
                             .arg(first)
                             .arg(last)
                             .arg(percent));
}

// Searches on other threads, so that the window goes on; a search that a newer one replaces
// is cancelled.
void WinnersPanel::startSearch() {
    cancelRunningSearch();
    // With no number drawn no card holds anything: there is nothing to search.
    if (basis.board.count() == 0) {
        searchLabel->setText(
            QStringLiteral("Nessun numero estratto: nessuna cartella ha ancora un premio."));
        winnersText->clear();
        return;
    }
    // The prize and the count of numbers are kept as they were at the start, so that the answer is
    // worded for what was searched.
    searchedPrize = basis.prize;
    if (!searchedPrize) {
        searchLabel->setText(QStringLiteral("Tutti i premi della partita sono stati assegnati."));
        winnersText->clear();
        return;
    }
    // New objects, not the old ones reset: setting the old flag back to false would let the
    // cancelled search go on.
    cancelSearch = std::make_shared<std::atomic<bool>>(false);
    searchChecked = std::make_shared<std::atomic<std::int64_t>>(0);
    const auto [first, last] = *searchedRange;
    searchedCount = basis.board.count();
    showProgress();
    progressTimer->start();
    stopButton->setEnabled(true);
    const game::Prize atLeast = game::cardPrize(*searchedPrize);
    // The thread works on its own copy of the board, so numbers marked meanwhile do not reach it.
    // Its copies of the shared pointers keep the flag and the counter alive after a newer search
    // has replaced them here.
    search.setFuture(QtConcurrent::run([snapshot = basis.board, first = first, last = last,
                                        cancel = cancelSearch, checked = searchChecked, atLeast] {
        return game::findWinners(first, last, snapshot, 0, cancel.get(), checked.get(), atLeast);
    }));
}

void WinnersPanel::showWinners() {
    game::Winners winners = search.result();
    if (!winners.complete) {
        return; // stopped, or a newer search is on its way
    }
    progressTimer->stop();
    stopButton->setEnabled(false);
    // The cards that have the prize already, and for the tombolino those that have the tombola.
    std::erase_if(winners.cards, [&](const game::Winner& winner) {
        // If the tombolino is searched and cards 7 and 12 are both found, but 7 has been given the
        // tombola, only 12 is left.
        return std::any_of(basis.awards.begin(), basis.awards.end(), [&](const game::Award& award) {
            return award.card == winner.cardNumber &&
                   (award.prize == *searchedPrize ||
                    (*searchedPrize == game::PlannedPrize::tombolino &&
                     award.prize == game::PlannedPrize::tombola));
        });
    });
    const auto [first, last] = *searchedRange;
    const QString prize = QString::fromStdString(game::plannedPrizeName(*searchedPrize));
    const QString drawn = panel::drawnCount(static_cast<std::size_t>(searchedCount));
    // Tested after the removal above: when the only cards found already have the prize, the answer
    // is that no card makes it.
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
                             .arg(panel::counted(winners.cards.size(), QStringLiteral("cartella"),
                                                 QStringLiteral("cartelle")))
                             .arg(first)
                             .arg(last)
                             .arg(prize));
    QStringList lines;
    // With 1200 winners the list has 1000 card lines and a last one that counts the other 200,
    // while the label above gives all 1200.
    for (std::size_t index = 0; index < winners.cards.size() && index < listedWinners; ++index) {
        const game::Winner& winner = winners.cards[index];
        // pickFromList reads the card number back from this text, so the opening words and the
        // colon must match its expression.
        lines << QStringLiteral("Cartella %1: %2 (%3)")
                     .arg(winner.cardNumber)
                     .arg(prize, panel::rowsText(winner.rows));
    }
    if (winners.cards.size() > listedWinners) {
        lines << QStringLiteral("… e altre %1").arg(winners.cards.size() - listedWinners);
    }
    const QSignalBlocker quiet(winnersText); // a new list picks no card
    winnersText->setPlainText(lines.join('\n'));
}

// Runs whenever the cursor moves, and may send the same card again for a move within its line.
// "Cartella 12: …" sends "12"; the line that counts the rest, or an emptied list, does not match
// and sends nothing.
void WinnersPanel::pickFromList() {
    static const QRegularExpression cardLine(QStringLiteral("^Cartella (-?\\d+):"));
    const QRegularExpressionMatch match = cardLine.match(winnersText->textCursor().block().text());
    if (match.hasMatch()) {
        emit cardPicked(match.captured(1));
    }
}
