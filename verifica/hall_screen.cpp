#include "verifica/hall_screen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

// Grey text on a dark board for the numbers not drawn (5.1:1), white on red for those drawn
// (5.6:1), and black on yellow for the last one: each readable from the back of the hall.
const HallScreen::Colours HallScreen::unlit{QColor(0x8c, 0x8c, 0x8c), QColor(0x1b, 0x1b, 0x1b)};
const HallScreen::Colours HallScreen::lit{QColor(Qt::white), QColor(0xc6, 0x28, 0x28)};
const HallScreen::Colours HallScreen::last{QColor(Qt::black), QColor(0xff, 0xd5, 0x4f)};
// Who won, in the last number's yellow on black (13:1), apart from the white texts.
const HallScreen::Colours HallScreen::winner{QColor(0xff, 0xd5, 0x4f), QColor(Qt::black)};

namespace {

// The space between two blocks of the tabellone, in cells.
constexpr double blockGap = 0.3;
// A line of text under the board, as a share of the screen's height.
constexpr double lineShare = 0.07;
// Digits have no descender and stand below the ascent: at 1.2 times the label's height their
// glyphs still fit it, and fill four fifths of it.
constexpr double digitsShare = 1.2;
// Text fills about four fifths of a line of its own.
constexpr double textShare = 0.8;
// The narrowest a text is made, as a share of its width, before it is made smaller.
constexpr int narrowest = 75;

QLabel* centredLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void paint(QLabel* label, const HallScreen::Colours& colours) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colours.background);
    palette.setColor(QPalette::WindowText, colours.text);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

// Sets the largest bold pixel size, at most `heightShare` of the label's height, at which
// `widest` fits its width: a text too wide at that size is first narrowed, down to
// `narrowest` per cent of its width, and only then made smaller, since from the back of the
// hall the height of a text counts more than its width.
void fit(QLabel* label, const QString& widest, double heightShare) {
    QFont font = label->font();
    font.setBold(true);
    font.setStretch(QFont::Unstretched);
    font.setPixelSize(100);
    const double room = label->width() * 0.94;
    const int advance = QFontMetrics(font).horizontalAdvance(widest);
    const double byHeight = std::max(1.0, label->height() * heightShare);
    const double wanted = advance * byHeight / 100.0;
    font.setStretch(wanted > room ? std::max(narrowest, static_cast<int>(100 * room / wanted))
                                  : QFont::Unstretched);
    const int narrowed = QFontMetrics(font).horizontalAdvance(widest);
    const double byWidth = narrowed > 0 ? 100.0 * room / narrowed : byHeight;
    int pixels = std::max(1, static_cast<int>(std::min(byHeight, byWidth)));
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetrics(font).horizontalAdvance(widest) > room) {
        font.setPixelSize(--pixels);
    }
    label->setFont(font);
}

// A rectangle of `share` of the height of `room`, from `top` down.
QRect band(const QRect& room, double top, double share) {
    return {room.left(), room.top() + static_cast<int>(room.height() * top), room.width(),
            static_cast<int>(room.height() * share)};
}

// Padding inside a cell, so that two lit neighbours stand apart.
QRect padded(const QRectF& cell) {
    const int pad = std::max(2, static_cast<int>(0.07 * std::min(cell.width(), cell.height())));
    return cell.toAlignedRect().adjusted(pad, pad, -pad, -pad);
}

} // namespace

// Above the other windows: a window manager may stack a full-screen window that never takes the
// focus under the focused one (openbox does), which on the operator's only screen would leave
// the operator's window in sight of the hall.
HallScreen::HallScreen(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("HallScreen"));
    setWindowTitle(QStringLiteral("Tombola"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::BlankCursor);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    createBoardPage();
    createCardPage();
    showBoard(game::Board{}, {}, {});
}

void HallScreen::createBoardPage() {
    boardPage = new QWidget(this);
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        QLabel* label = centredLabel(boardPage, QStringLiteral("sala%1").arg(number));
        label->setText(QString::number(number));
        numbers[number] = label;
    }
    playing = centredLabel(boardPage, QStringLiteral("salaGioco"));
    lastNumber = centredLabel(boardPage, QStringLiteral("salaUltimo"));
    before = centredLabel(boardPage, QStringLiteral("salaPrima"));
    count = centredLabel(boardPage, QStringLiteral("salaEstratti"));
    won = centredLabel(boardPage, QStringLiteral("salaVincita"));
    paint(won, winner);
    followCode = centredLabel(boardPage, QStringLiteral("salaCodice"));
    followText = centredLabel(boardPage, QStringLiteral("salaSegui"));
    followText->setText(QStringLiteral("Segui il tabellone sul telefono"));
    followCode->hide();
    followText->hide();
}

void HallScreen::showFollowCode(const QImage& code) {
    followCode->setProperty("code", code);
    followCode->setVisible(!code.isNull());
    followText->setVisible(!code.isNull());
    layOutBoardPage();
}

void HallScreen::createCardPage() {
    cardPage = new QWidget(this);
    cardTitle = centredLabel(cardPage, QStringLiteral("salaCartella"));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 9; ++column) {
            cells[row][column] = centredLabel(
                cardPage, QStringLiteral("salaCella%1%2").arg(row + 1).arg(column + 1));
        }
    }
    cardPrize = centredLabel(cardPage, QStringLiteral("salaPremio"));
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

void HallScreen::showBoard(const game::Board& board, const QString& playingFor,
                           const QString& justWon) {
    const std::optional<int> lastDrawn = board.last();
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        const bool drawn = board.isDrawn(number);
        paint(numbers[number], number == lastDrawn ? last : drawn ? lit : unlit);
        numbers[number]->setProperty("drawn", drawn);
        numbers[number]->setProperty("last", number == lastDrawn);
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
                        : QStringLiteral("Precedenti: ") + earlier.join(QStringLiteral("  ")));
    count->setText(QStringLiteral("Estratti: %1").arg(board.count()));
    playing->setText(playingFor);
    won->setText(justWon);
    fitSideTexts();
    cardPage->hide();
    boardPage->show();
}

void HallScreen::showCard(std::int32_t number, const game::Card& card, const game::Board& board,
                          const QString& prize) {
    cardTitle->setText(QStringLiteral("Cartella %1").arg(number));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 9; ++column) {
            const int value = card[row][column];
            const bool drawn = value != 0 && board.isDrawn(value);
            cells[row][column]->setText(value ? QString::number(value) : QString());
            paint(cells[row][column], drawn ? lit : unlit);
            cells[row][column]->setProperty("drawn", drawn);
        }
    }
    cardPrize->setText(prize);
    layOutCardPage();
    boardPage->hide();
    cardPage->show();
}

void HallScreen::showBoardAgain() {
    cardPage->hide();
    boardPage->show();
}

void HallScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    boardPage->setGeometry(rect());
    cardPage->setGeometry(rect());
    layOutBoardPage();
    layOutCardPage();
}

void HallScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HallScreen::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    close();
}

void HallScreen::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

// The board at the top left, in its six blocks, as tall as the three lines of text under it
// allow and at most as wide as its digits can use; at its right, the last number and the count
// in a column at least about a third of the screen's height wide, but never more than 42 % of
// its width. Under both, across the whole screen, the five numbers before the last, the prize
// being played and who has just won. On a 4:3 screen the board's digits are narrowed to leave
// the column its room.
void HallScreen::layOutBoardPage() {
    const int margin = std::max(4, static_cast<int>(0.02 * std::min(width(), height())));
    const QRect room = rect().adjusted(margin, margin, -margin, -margin);
    const int line = static_cast<int>(lineShare * height());
    const int top = room.height() - 3 * line - margin;
    // On a square or upright screen a third of the height would take the board's room.
    const int sideWidth = std::min(static_cast<int>(0.42 * width()),
                                   std::max(static_cast<int>(0.36 * height()),
                                            room.width() - margin - static_cast<int>(1.6 * top)));
    const QRect board(room.left(), room.top(), room.width() - sideWidth - margin, top);
    const double cellWidth = board.width() / (10 + blockGap);
    const double cellHeight = board.height() / (9 + 2 * blockGap);
    for (int number = game::Board::lowest; number <= game::Board::highest; ++number) {
        const int row = (number - 1) / 10;
        const int column = (number - 1) % 10;
        const double x = board.left() + (column + (column >= 5 ? blockGap : 0)) * cellWidth;
        const double y = board.top() + (row + (row / 3) * blockGap) * cellHeight;
        numbers[number]->setGeometry(padded(QRectF(x, y, cellWidth, cellHeight)));
    }
    fit(numbers[game::Board::lowest], QStringLiteral("88"), digitsShare);
    for (QLabel* number : numbers) {
        if (number) {
            number->setFont(numbers[game::Board::lowest]->font());
        }
    }
    const QRect side(board.right() + 1 + margin, room.top(), sideWidth, top);
    // The page's code, when shown, under the last number: a square of whole modules with its
    // line above it.
    const QImage code = followCode->property("code").value<QImage>();
    const int codeSide = code.isNull() ? 0 : std::min(side.width(), side.height() * 2 / 5);
    lastNumber->setGeometry(side.adjusted(0, 0, 0, -line - (codeSide ? codeSide + line : 0)));
    if (codeSide) {
        followText->setGeometry(side.left(), side.bottom() + 1 - 2 * line - codeSide, side.width(),
                                line);
        followCode->setGeometry(side.left(), side.bottom() + 1 - line - codeSide, side.width(),
                                codeSide);
        const int scaled = code.width() * std::max(1, codeSide / std::max(1, code.width()));
        followCode->setPixmap(QPixmap::fromImage(
            code.scaled(scaled, scaled, Qt::KeepAspectRatio, Qt::FastTransformation)));
        fit(followText, followText->text(), textShare);
    }
    count->setGeometry(side.left(), side.bottom() + 1 - line, side.width(), line);
    const int lines = room.bottom() + 1 - 3 * line;
    before->setGeometry(room.left(), lines, room.width(), line);
    playing->setGeometry(room.left(), lines + line, room.width(), line);
    won->setGeometry(room.left(), lines + 2 * line, room.width(), line);
    fitSideTexts();
}

// The texts that change with each number are fitted to the widest they can be, so that their
// size stays the same all game; the prize and who won are fitted to their own texts.
void HallScreen::fitSideTexts() {
    fit(lastNumber, QStringLiteral("88"), digitsShare);
    fit(before, QStringLiteral("Precedenti: 88  88  88  88  88"), textShare);
    fit(count, QStringLiteral("Estratti: 88"), textShare);
    fit(playing, playing->text(), textShare);
    fit(won, won->text(), textShare);
}

// The card across the whole screen: its number above, its three rows, its prize below.
void HallScreen::layOutCardPage() {
    const int margin = std::max(4, static_cast<int>(0.02 * std::min(width(), height())));
    const QRect room = rect().adjusted(margin, margin, -margin, -margin);
    cardTitle->setGeometry(band(room, 0.0, 0.16));
    const QRect grid = band(room, 0.2, 0.58);
    const double cellWidth = grid.width() / 9.0;
    const double cellHeight = grid.height() / 3.0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 9; ++column) {
            cells[row][column]->setGeometry(
                padded(QRectF(grid.left() + column * cellWidth, grid.top() + row * cellHeight,
                              cellWidth, cellHeight)));
        }
    }
    fit(cells[0][0], QStringLiteral("88"), 0.9);
    for (auto& row : cells) {
        for (QLabel* cell : row) {
            cell->setFont(cells[0][0]->font());
        }
    }
    cardPrize->setGeometry(band(room, 0.82, 0.16));
    fit(cardTitle, cardTitle->text(), 0.75);
    fit(cardPrize, cardPrize->text(), 0.75);
}
