#include "ui/form1.h"

#include "cups/job_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

const QString title = QStringLiteral("Form1");
const QString instruction = QStringLiteral("Inserisci i numeri delle cartelle da stampare:");

// The window's client area and the controls' rectangles, in pixels at 96 dpi.
constexpr QSize clientSize(218, 141);
constexpr QRect label3Rect(8, 16, 209, 17);
constexpr QRect label1Rect(32, 35, 17, 17);
constexpr QRect txtFromRect(48, 32, 41, 19);
constexpr QRect label2Rect(104, 35, 9, 17);
constexpr QRect txtToRect(120, 32, 41, 19);
constexpr QRect cmdStampaRect(24, 64, 177, 25);
constexpr QRect command1Rect(24, 96, 177, 25);

QRect widened(const QRect& rect, double factor) {
    return QRect(static_cast<int>(std::lround(rect.x() * factor)), rect.y(),
                 static_cast<int>(std::lround(rect.width() * factor)), rect.height());
}

template <typename Control>
Control* makeControl(QWidget* window, const char* name, const QString& text) {
    auto* control = new Control(text, window);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Drops the keyboard and mouse input that reaches any object while it is installed on the
// application, and notes a request to close `window`.
class QueuedInputFilter final : public QObject {
public:
    explicit QueuedInputFilter(QWidget* window)
        : window(window) {}

    bool closeRequested = false;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        case QEvent::Close:
            if (target == window || target == window->windowHandle()) {
                closeRequested = true;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    QWidget* window;
};

} // namespace

Form1::Form1(std::unique_ptr<print::PrintSurface> printSurface, print::JobFollower* follower,
             QWidget* parent)
    : QWidget(parent)
    , surface(std::move(printSurface)) {
    setObjectName(title);
    setWindowTitle(title);
    createControls();
    placeControls();
    setFocusOrder();
    connect(cmdStampa, &QPushButton::clicked, this, &Form1::cmdStampa_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    if (follower) {
        print::showJobMessages<QMessageBox>(*follower, this, title);
    }
}

Form1::~Form1() = default;

void Form1::createControls() {
    Label3 = makeControl<QLabel>(this, "Label3", instruction);
    Label1 = makeControl<QLabel>(this, "Label1", QStringLiteral("da"));
    txtFrom = makeControl<QLineEdit>(this, "txtFrom", QStringLiteral("1"));
    Label2 = makeControl<QLabel>(this, "Label2", QStringLiteral("a"));
    txtTo = makeControl<QLineEdit>(this, "txtTo", QStringLiteral("1"));
    cmdStampa = makeControl<QPushButton>(this, "cmdStampa", QStringLiteral("Stampa cartelle"));
    Command1 = makeControl<QPushButton>(this, "Command1", QStringLiteral("Esci"));

    // Screen readers name each field by its label; the texts carry no mnemonic.
    Label1->setBuddy(txtFrom);
    Label2->setBuddy(txtTo);
    // Enter and Esc press no button: the window has neither a default nor a cancel button.
    for (QPushButton* button : {cmdStampa, Command1}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

// Fixed positions, without a layout, so that resizing moves nothing. Where the font makes the
// instruction line wider than its place, every control and the window widen in proportion.
void Form1::placeControls() {
    const int needed = Label3->fontMetrics().horizontalAdvance(instruction) + 1;
    const double factor = std::max(1.0, double(needed) / label3Rect.width());
    Label3->setGeometry(widened(label3Rect, factor));
    Label1->setGeometry(widened(label1Rect, factor));
    txtFrom->setGeometry(widened(txtFromRect, factor));
    Label2->setGeometry(widened(label2Rect, factor));
    txtTo->setGeometry(widened(txtToRect, factor));
    cmdStampa->setGeometry(widened(cmdStampaRect, factor));
    Command1->setGeometry(widened(command1Rect, factor));
    // The fields are drawn over the labels where they meet.
    txtFrom->raise();
    txtTo->raise();
    resize(static_cast<int>(std::lround(clientSize.width() * factor)), clientSize.height());
}

// The buttons come first, then the fields, and Tab from the last field goes back to the print
// button, which holds the focus at start.
void Form1::setFocusOrder() {
    setTabOrder(cmdStampa, Command1);
    setTabOrder(Command1, txtFrom);
    setTabOrder(txtFrom, txtTo);
    cmdStampa->setFocus();
}

void Form1::cmdStampa_Click() {
    QString failure;
    try {
        printer.printRange(txtFrom->text().toStdString(), txtTo->text().toStdString());
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what()) + deliverPrintedCards();
    }
    const bool closeRequested = dropInputQueuedDuringRun();
    if (!failure.isEmpty()) {
        report(failure);
    }
    if (closeRequested) {
        close();
    }
}

// After a run stopped by an error, the cards printed before it still go to the printer, so the
// next run starts on a new document. A print surface abandons a document on its own failures,
// so this only delivers what a run stopped for another reason (an overflow) left open. Returns
// what went wrong with it, to go into the run's one message.
QString Form1::deliverPrintedCards() {
    try {
        surface->endDoc();
        return {};
    } catch (const std::exception& error) {
        return QStringLiteral("\n\n") + QString::fromUtf8(error.what());
    }
}

// A run holds the window's thread, and the keys and clicks given meanwhile wait in the queue:
// replayed, a second press of "Stampa cartelle" would print the whole run again. So the input
// queued during the run is delivered now and dropped; everything else (painting, resizing)
// goes on as usual. A close request is kept for after the run's message, if any. Returns
// whether there was one.
bool Form1::dropInputQueuedDuringRun() {
    QueuedInputFilter filter(this);
    QCoreApplication::instance()->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QCoreApplication::instance()->removeEventFilter(&filter);
    return filter.closeRequested;
}

void Form1::Command1_Click() {
    QCoreApplication::quit();
}

void Form1::report(const QString& message) {
    QMessageBox::critical(this, title, message);
}
