/*
 * Reads the cards sold from a text field, searches them for winning cards on a worker thread and
 * lists what it finds. Control runs from readSoldAndSearch or update into startSearch, which hands
 * the worker copies of its data; the watcher then brings the result back to showWinners on the
 * window's thread. The searching flag decides whether a new basis starts a search, so setSold has
 * to come before the update that is to act on it. Worker and panel share just two atomics, a
 * cancel flag and a progress counter, made anew for every search.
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

// Kept apart because setSoldFixed puts it back once the field can be edited again.
const QString soldTip = QStringLiteral(
    "Le cartelle vendute: intervalli e cartelle separati da virgole, per esempio 1-200, 301-350, "
    "360");

// How many winning cards the list shows before it only counts the rest.
constexpr int listedWinners = 1000;

// Where the search looks: "da 1 a 2000" for one range, "fra le 250 vendute" for several.
QString scopeText(const game::CardsSold& sold) {
    const auto& ranges = sold.ranges();
    if (ranges.size() == 1) {
        return QStringLiteral("da %1 a %2").arg(ranges.front().first).arg(ranges.front().last);
    }
    return QStringLiteral("fra le %1 vendute").arg(sold.count());
}

// Every range of the cards sold, one after the other, as one search.
game::Winners winnersAmong(const game::CardsSold& sold, const game::Board& board,
                           const std::atomic<bool>* cancel, std::atomic<std::int64_t>* checked,
                           game::Prize atLeast) {
    // The loop can only turn complete from true to false, so it counts on a new game::Winners
    // starting out complete.
    game::Winners all;
    for (const game::CardRange& range : sold.ranges()) {
        game::Winners some =
            game::findWinners(range.first, range.last, board, 0, cancel, checked, atLeast);
        all.complete = all.complete && some.complete;
        // The ranges are searched one by one, so the highest prize over all of them is built up
        // here: a later range with a lower prize doesn't lower it.
        all.prize = std::max(all.prize, some.prize);
        all.cards.insert(all.cards.end(), std::make_move_iterator(some.cards.begin()),
                         std::make_move_iterator(some.cards.end()));
        // A range cut short means the search was cancelled. The remaining ranges are skipped, and
        // the false flag tells showWinners to drop the partial list.
        if (!all.complete) {
            break;
        }
    }
    return all;
}

} // namespace

WinnersPanel::WinnersPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Chi ha vinto"), parent) {
    soldField = new QLineEdit(this);
    soldField->setObjectName(QStringLiteral("cartelleVendute"));
    soldField->setAccessibleName(QStringLiteral("Cartelle vendute"));
    soldField->setPlaceholderText(QStringLiteral("1-200, 301-350, 360"));
    soldField->setToolTip(soldTip);
    panel::fitCardNumbers(soldField);
    connect(soldField, &QLineEdit::editingFinished, this, &WinnersPanel::soldEdited);
    soldCountLabel = new QLabel(this);
    soldCountLabel->setObjectName(QStringLiteral("contoVendute"));
    auto* searchButton = new QPushButton(QStringLiteral("Chi ha v&into?"), this);
    searchButton->setObjectName(QStringLiteral("chiHaVinto"));
    searchButton->setAutoDefault(false);
    connect(searchButton, &QPushButton::clicked, this, [this] { readSoldAndSearch(false); });
    stopButton = new QPushButton(QStringLiteral("&Ferma"), this);
    stopButton->setObjectName(QStringLiteral("fermaRicerca"));
    stopButton->setAutoDefault(false);
    stopButton->setEnabled(false);
    connect(stopButton, &QPushButton::clicked, this, &WinnersPanel::stopSearch);
    progressTimer = new QTimer(this);
    // The worker only adds to an atomic counter and never touches a widget; this timer reads the
    // counter ten times a second while a search runs.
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
    // Connected before any future is set, so that even a search that ends at once is reported.
    connect(&search, &QFutureWatcher<SearchFound>::finished, this, &WinnersPanel::showWinners);

    auto* line = new QHBoxLayout;
    auto* soldLabel = new QLabel(QStringLiteral("Cartelle &vendute:"), this);
    soldLabel->setBuddy(soldField);
    line->addWidget(soldLabel);
    line->addWidget(soldField, 1);
    line->addWidget(searchButton);
    line->addWidget(stopButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(soldCountLabel);
    layout->addWidget(searchLabel);
    layout->addWidget(winnersText);
}

WinnersPanel::~WinnersPanel() {
    // The flag is null until a first search has started. It is raised before the wait, which would
    // otherwise last as long as the rest of the search.
    if (cancelSearch) {
        *cancelSearch = true;
    }
    search.waitForFinished();
}

// Cards sold already written down mean the search was running: it runs again at once.
void WinnersPanel::setSold(const game::CardsSold& cards) {
    sold = cards;
    // Setting the text from code doesn't emit editingFinished, so filling the field neither reads
    // it back nor emits soldChosen.
    soldField->setText(QString::fromStdString(sold.text()));
    panel::markField(soldField, {});
    showSoldCount();
    // Only the flag is set here: the search itself starts at the next update, which brings the
    // board to search with.
    searching = sold.isSet();
}

void WinnersPanel::setSoldFixed(bool fixed) {
    soldField->setReadOnly(fixed);
    soldField->setToolTip(fixed ? QStringLiteral("Fissate dal primo premio della partita: si "
                                                 "cambiano all'inizio della prossima")
                                : soldTip);
}

void WinnersPanel::update(SearchBasis next) {
    // Stored even when no search is wanted, so that a later press of the button works on the
    // latest board and prizes.
    basis = std::move(next);
    if (searching) {
        startSearch();
    }
}

void WinnersPanel::showSoldCount() {
    soldCountLabel->setText(sold.isSet() ? QString::fromStdString(game::soldCount(sold.count()))
                                         : QStringLiteral("tutte le cartelle, finché non si "
                                                          "scrivono le vendute"));
}

// Left with Tab or a click, or Enter: taken as a search would take them.
void WinnersPanel::soldEdited() {
    readSoldAndSearch(true);
}

void WinnersPanel::readSoldAndSearch(bool quietWhenEmpty) {
    // Passing through an empty field isn't a request to search. The button passes false, so there
    // an empty text goes on to the parser like any other.
    if (quietWhenEmpty && !sold.isSet() && soldField->text().trimmed().isEmpty()) {
        return;
    }
    try {
        // The parser reports bad text by throwing. Since sold is assigned only after it returns, a
        // refused text leaves the earlier cards in place.
        const game::CardsSold typed = game::CardsSold::fromText(typedNumber(soldField->text()));
        panel::markField(soldField, {});
        emit message({});
        // soldChosen goes out only for a real change, so leaving the field untouched repeats the
        // search without announcing the same cards again. The member is set before the signal, so
        // a slot that calls back into the panel finds the new cards.
        if (typed != sold) {
            sold = typed;
            emit soldChosen(sold);
        }
        showSoldCount();
        searching = true;
        startSearch();
    } catch (const std::exception& error) {
        // No answer of an earlier search may stand as the answer to this one.
        const QString problem = QString::fromUtf8(error.what());
        cancelRunningSearch();
        searching = false;
        searchLabel->clear();
        winnersText->clear();
        soldCountLabel->clear();
        panel::markField(soldField, problem);
        emit message(problem);
    }
}

void WinnersPanel::cancelRunningSearch() {
    if (cancelSearch) {
        *cancelSearch = true;
    }
    // With the timer stopped, no progress text can overwrite the message that the caller writes
    // next. This doesn't wait for the worker, which ends by itself once it sees the flag.
    progressTimer->stop();
    stopButton->setEnabled(false);
}

// Stopped by the operator: marking more numbers does not start it again.
void WinnersPanel::stopSearch() {
    cancelRunningSearch();
    // With this flag down, update only stores the new basis.
    searching = false;
    searchLabel->setText(
        QStringLiteral("Ricerca fermata: premere «Chi ha vinto?» per cercare di nuovo."));
}

void WinnersPanel::showProgress() {
    // The search for the next prize and the one for the shared prize add to the same counter,
    // hence the doubled total. With 250 cards sold, both prizes sought and 100 cards checked, it
    // shows 100 * 100 / 500 = 20%.
    const double total = double(sold.count()) * (searchedShared ? 2 : 1);
    // Held at 99 because the work isn't over until showWinners has replaced this text with the
    // result.
    const int percent = std::min(99, static_cast<int>(100 * double(*searchChecked) / total));
    const auto& ranges = sold.ranges();
    const QString among = ranges.size() == 1
                              ? QStringLiteral("le cartelle da %1 a %2")
                                    .arg(ranges.front().first)
                                    .arg(ranges.front().last)
                              : QStringLiteral("le %1 cartelle vendute").arg(sold.count());
    searchLabel->setText(QStringLiteral("Ricerca fra %1… %2%").arg(among).arg(percent));
}

// Searches on other threads, so that the window goes on; a search that a newer one replaces
// is cancelled.
void WinnersPanel::startSearch() {
    // Comes before the early returns below, so that they too leave the timer stopped and the stop
    // button disabled.
    cancelRunningSearch();
    // With no number drawn no card holds anything: there is nothing to search.
    if (basis.board.count() == 0) {
        searchLabel->setText(
            QStringLiteral("Nessun numero estratto: nessuna cartella ha ancora un premio."));
        winnersText->clear();
        return;
    }
    // The prizes are noted as they were when the search began: showProgress, showWinners and
    // foundText must describe that search, not whatever basis holds later.
    searchedPrize = basis.prize;
    searchedShared = basis.shared;
    if (!searchedPrize && !searchedShared) {
        searchLabel->setText(QStringLiteral("Tutti i premi della partita sono stati assegnati."));
        winnersText->clear();
        return;
    }
    // New objects, not the old ones reset: a cancelled worker may still be running, and putting
    // its own flag back to false would let it carry on and count into the new progress.
    cancelSearch = std::make_shared<std::atomic<bool>>(false);
    searchChecked = std::make_shared<std::atomic<std::int64_t>>(0);
    searchedCount = basis.board.count();
    // Shows 0% at once instead of after the first timer tick. It reads searchChecked and
    // searchedShared, so both must be set by now.
    showProgress();
    progressTimer->start();
    stopButton->setEnabled(true);
    // Everything is captured by value, and the shared pointers keep the flag and counter alive for
    // a worker that has been replaced. Reading members from the worker instead would race with the
    // window's thread.
    search.setFuture(QtConcurrent::run([among = sold, snapshot = basis.board, cancel = cancelSearch,
                                        checked = searchChecked, next = searchedPrize,
                                        shared = searchedShared] {
        SearchFound found;
        if (next) {
            found.next =
                winnersAmong(among, snapshot, cancel.get(), checked.get(), game::cardPrize(*next));
        }
        // Skipped after a cancelled first pass. With no next prize, found.next is still as
        // constructed and the shared prize is searched alone.
        if (shared && found.next.complete) {
            found.tied = winnersAmong(among, snapshot, cancel.get(), checked.get(),
                                      game::cardPrize(*shared));
        }
        return found;
    }));
}

// Whether the card has the prize already, or for the tombolino the tombola.
bool WinnersPanel::hasAlready(std::int32_t card, game::PlannedPrize prize) const {
    return std::any_of(basis.awards.begin(), basis.awards.end(), [&](const game::Award& award) {
        return award.card == card &&
               (award.prize == prize || (prize == game::PlannedPrize::tombolino &&
                                         award.prize == game::PlannedPrize::tombola));
    });
}

void WinnersPanel::showWinners() {
    SearchFound found = search.result();
    // Returns before touching the timer and the button, since startSearch may already have
    // switched them on for the newer search.
    if (!found.next.complete || !found.tied.complete) {
        return; // stopped, or a newer search is on its way
    }
    progressTimer->stop();
    stopButton->setEnabled(false);
    std::vector<game::Winner>& winners = found.next.cards;
    if (searchedPrize) {
        std::erase_if(winners, [&](const game::Winner& winner) {
            return hasAlready(winner.cardNumber, *searchedPrize);
        });
    }
    // A tied card that holds the prize the game is at is listed for that one, which it is given.
    std::vector<game::Winner>& tied = found.tied.cards;
    // Runs after the winners are filtered, and the order matters: a card that already has the next
    // prize is gone from winners by now, so it can still be listed as tied. Without a shared prize
    // this list is empty and the optional is never read.
    std::erase_if(tied, [&](const game::Winner& winner) {
        return hasAlready(winner.cardNumber, *searchedShared) ||
               std::any_of(winners.begin(), winners.end(), [&](const game::Winner& other) {
                   return other.cardNumber == winner.cardNumber;
               });
    });
    searchLabel->setText(foundText(winners.size(), tied.size()));
    QStringList lines;
    const auto list = [&](const std::vector<game::Winner>& cards, game::PlannedPrize prize,
                          const QString& note) {
        const QString name = QString::fromStdString(game::plannedPrizeName(prize));
        for (const game::Winner& winner : cards) {
            // The limit covers both lists together, because lines is shared between the two calls.
            // Tied cards go in first, so the others are the first to be cut.
            if (lines.size() == listedWinners) {
                return;
            }
            lines << QStringLiteral("Cartella %1: %2 (%3)%4")
                         .arg(winner.cardNumber)
                         .arg(name, panel::rowsText(winner.rows), note);
        }
    };
    if (searchedShared) {
        list(tied, *searchedShared, QStringLiteral(", pari merito: da assegnare"));
    }
    if (searchedPrize) {
        list(winners, *searchedPrize, {});
    }
    const std::size_t all = winners.size() + tied.size();
    // With 30 tied cards and 1170 winners, 1000 lines are listed and this one says that 200 more
    // follow.
    if (all > listedWinners) {
        lines << QStringLiteral("… e altre %1").arg(all - listedWinners);
    }
    // Replacing the text moves the cursor, which would otherwise run pickFromList and emit
    // cardPicked for a line nobody clicked.
    const QSignalBlocker quiet(winnersText); // a new list picks no card
    winnersText->setPlainText(lines.join('\n'));
}

// "Con 23 numeri estratti, 1 cartella da 1 a 200 fa terno.", and the tied cards still due.
QString WinnersPanel::foundText(std::size_t winners, std::size_t tied) const {
    const QString scope = scopeText(sold);
    const QString drawn = panel::drawnCount(static_cast<std::size_t>(searchedCount));
    QString text;
    // Reached when only a shared prize was searched for; the sentence about tied cards can still
    // follow.
    if (!searchedPrize) {
        text = QStringLiteral("Tutti i premi della partita sono stati assegnati.");
    } else if (winners == 0) {
        text =
            QStringLiteral("Con %1 nessuna cartella %2 fa %3.")
                .arg(drawn, scope, QString::fromStdString(game::plannedPrizeName(*searchedPrize)));
    } else {
        text = QStringLiteral("Con %1, %2 %3 %4 %5.")
                   .arg(drawn,
                        panel::counted(winners, QStringLiteral("cartella"),
                                       QStringLiteral("cartelle")),
                        scope, winners == 1 ? QStringLiteral("fa") : QStringLiteral("fanno"),
                        QString::fromStdString(game::plannedPrizeName(*searchedPrize)));
    }
    if (tied > 0) {
        text +=
            QStringLiteral(" E %1 %2 %3 a pari merito, ancora da assegnare.")
                .arg(panel::counted(tied, QStringLiteral("cartella"), QStringLiteral("cartelle")),
                     tied == 1 ? QStringLiteral("fa") : QStringLiteral("fanno"),
                     panel::prizeWithArticle(*searchedShared));
    }
    return text;
}

void WinnersPanel::pickFromList() {
    // Must match the lines built in showWinners: "Cartella 360: ..." gives "360", while the
    // closing count line and an empty list match nothing. Moving the cursor within a line emits
    // its card again.
    static const QRegularExpression cardLine(QStringLiteral("^Cartella (-?\\d+):"));
    const QRegularExpressionMatch match = cardLine.match(winnersText->textCursor().block().text());
    if (match.hasMatch()) {
        emit cardPicked(match.captured(1));
    }
}
