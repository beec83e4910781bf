#include "verifica/hall_screen.h"

#include "verifica/tabellone.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

const QString litStyle = QStringLiteral("background: #c62828; color: white;");
const QString unlitStyle = QStringLiteral("background: #1b1b1b; color: #5a5a5a;");

QLabel* centredLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void setPixelSize(QLabel* label, int pixels, bool bold) {
    QFont font = label->font();
    font.setPixelSize(std::max(1, pixels));
    font.setBold(bold);
    label->setFont(font);
}

} // namespace

HallScreen::HallScreen(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HallScreen"));
    setWindowTitle(QStringLiteral("Tombola"));
    setCursor(Qt::BlankCursor);
    setStyleSheet(QStringLiteral("HallScreen { background: black; } QLabel { color: white; }"));
    pages = new QStackedWidget(this);
    pages->addWidget(createBoardPage());
    pages->addWidget(createCardPage());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);
    showBoard(game::Board{});
}

QWidget* HallScreen::createBoardPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        QLabel* label = centredLabel(page, QStringLiteral("sala%1").arg(number));
        label->setText(QString::number(number));
        const auto [row, column] = tabellone::cellOf(number);
        grid->addWidget(label, row, column);
        numbers[number] = label;
    }
    constexpr int blockGap = 28;
    grid->setColumnMinimumWidth(tabellone::gapColumn, blockGap);
    for (int gap : tabellone::gapRows) {
        grid->setRowMinimumHeight(gap, blockGap);
    }
    lastNumber = centredLabel(page, QStringLiteral("salaUltimo"));
    before = centredLabel(page, QStringLiteral("salaPrima"));
    count = centredLabel(page, QStringLiteral("salaEstratti"));
    auto* side = new QVBoxLayout;
    side->addWidget(lastNumber, 3);
    side->addWidget(before, 1);
    side->addWidget(count, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(grid, 3);
    layout->addLayout(side, 2);
    return page;
}

QWidget* HallScreen::createCardPage() {
    auto* page = new QWidget(this);
    cardTitle = centredLabel(page, QStringLiteral("salaCartella"));
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 9; ++column) {
            QLabel* cell =
                centredLabel(page, QStringLiteral("salaCella%1%2").arg(row + 1).arg(column + 1));
            cell->setFrameShape(QFrame::Box);
            grid->addWidget(cell, row, column);
            cells[row][column] = cell;
        }
    }
    cardPrize = centredLabel(page, QStringLiteral("salaPremio"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(cardTitle, 1);
    layout->addLayout(grid, 3);
    layout->addWidget(cardPrize, 1);
    return page;
}

QScreen* HallScreen::defaultScreen(const QScreen* operatorScreen) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto other = std::find_if(screens.begin(), screens.end(),
                                    [&](QScreen* screen) { return screen != operatorScreen; });
    return other != screens.end() ? *other : QGuiApplication::primaryScreen();
}

// Both the place and the screen: a window manager goes by the one, Wayland by the other.
void HallScreen::showOn(QScreen* screen) {
    setGeometry(screen->geometry());
    if (!windowHandle()) {
        create();
    }
    windowHandle()->setScreen(screen);
    showFullScreen();
}

void HallScreen::showBoard(const game::Board& board) {
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        const bool drawn = board.isDrawn(number);
        numbers[number]->setStyleSheet(drawn ? litStyle : unlitStyle);
        numbers[number]->setProperty("drawn", drawn);
    }
    const std::vector<int>& order = board.order();
    lastNumber->setText(order.empty() ? QString() : QString::number(order.back()));
    QStringList earlier;
    for (auto drawn = order.rbegin() + std::min<std::ptrdiff_t>(1, std::ssize(order));
         drawn != order.rend() && earlier.size() < 5; ++drawn) {
        earlier << QString::number(*drawn);
    }
    before->setText(earlier.isEmpty()
                        ? QString()
                        : QStringLiteral("Prima: ") + earlier.join(QStringLiteral("  ")));
    count->setText(QStringLiteral("Estratti: %1").arg(board.count()));
    pages->setCurrentIndex(0);
}

void HallScreen::showCard(std::int32_t number, const game::Card& card, const game::Board& board,
                          const QString& prize) {
    cardTitle->setText(QStringLiteral("Cartella %1").arg(number));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 9; ++column) {
            const int value = card[row][column];
            const bool drawn = value != 0 && board.isDrawn(value);
            cells[row][column]->setText(value ? QString::number(value) : QString());
            cells[row][column]->setStyleSheet(drawn ? litStyle : QString());
            cells[row][column]->setProperty("drawn", drawn);
        }
    }
    cardPrize->setText(prize);
    pages->setCurrentIndex(1);
}

void HallScreen::showBoardAgain() {
    pages->setCurrentIndex(0);
}

void HallScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTexts();
}

// Sizes from the window's height, so that the back row reads them on any screen: the last
// number a third of the height, the board's numbers as large as their cells allow.
void HallScreen::fitTexts() {
    const int height = this->height();
    setPixelSize(lastNumber, height / 3, true);
    setPixelSize(before, height / 14, false);
    setPixelSize(count, height / 16, false);
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        setPixelSize(numbers[number], height / 17, true);
    }
    for (auto& row : cells) {
        for (QLabel* cell : row) {
            setPixelSize(cell, height / 9, true);
        }
    }
    setPixelSize(cardTitle, height / 12, true);
    setPixelSize(cardPrize, height / 12, true);
}
