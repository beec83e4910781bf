#include "keyboard/alt_letters.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Watches the application's events, since the key goes to whichever control has the focus;
// it lives and dies with its window.
class AltLetterFilter final : public QObject {
public:
    explicit AltLetterFilter(QWidget& window)
        : QObject(&window)
        , window(window) {}

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* widget = qobject_cast<QWidget*>(receiver);
        return widget && widget->window() == &window &&
               isAltLetter(*static_cast<QKeyEvent*>(event));
    }

private:
    // A key press that would type text, with Alt held and neither Ctrl nor Meta (Ctrl+Alt is
    // AltGr on some systems).
    static bool isAltLetter(const QKeyEvent& key) {
        const Qt::KeyboardModifiers held = key.modifiers();
        return held.testFlag(Qt::AltModifier) && !held.testFlag(Qt::ControlModifier) &&
               !held.testFlag(Qt::MetaModifier) && !key.text().isEmpty() &&
               key.text().front().isPrint();
    }

    QWidget& window;
};

} // namespace

void keepAltLettersOutOfFields(QWidget& window) {
    QCoreApplication::instance()->installEventFilter(new AltLetterFilter(window));
}
