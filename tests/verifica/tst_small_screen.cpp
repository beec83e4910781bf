#include "tests/support/offscreen_screens.h"
#include "verifica/verifica_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

// The operator's window on an old laptop's 1366×768 screen with Qt's scale at 1.5 (or 1.25),
// as a volunteer with tired eyes sets it: 911×512 pixels of Qt's own; or on a 1024×768 screen
// (CARTELLE_TEST_SCREEN=1024x768), at the scale the test's environment sets.
class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void windowFitsItsScreenAndReachesEveryControl();
};

void TestSmallScreen::windowFitsItsScreenAndReachesEveryControl() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    VerificaWindow window(BoardFile(folder.filePath(QStringLiteral("tabellone.txt"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY2(window.minimumSizeHint().width() <= screen.width() &&
                 window.minimumSizeHint().height() <= screen.height(),
             qPrintable(QStringLiteral("minimum %1×%2 on %3×%4")
                            .arg(window.minimumSizeHint().width())
                            .arg(window.minimumSizeHint().height())
                            .arg(screen.width())
                            .arg(screen.height())));
    // Placed by the window manager, it needs no more room than the screen has (but for a pixel
    // that a fractional scale rounds up).
    QVERIFY2(window.frameGeometry().width() <= screen.width() + 1 &&
                 window.frameGeometry().height() <= screen.height() + 1,
             qPrintable(QStringLiteral("%1×%2")
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())));

    // "Numero estratto", the count and the last number stay in sight however far the window is
    // scrolled; nothing needs a scroll across.
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("scorrimento"));
    QVERIFY(scroll);
    QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
    const auto inSight = [&](const QWidget* widget) {
        const QRect shown(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        return widget->isVisible() && window.rect().contains(shown) &&
               !scroll->isAncestorOf(widget);
    };
    for (int end :
         {scroll->verticalScrollBar()->minimum(), scroll->verticalScrollBar()->maximum()}) {
        scroll->verticalScrollBar()->setValue(end);
        for (const char* name : {"numeroEstratto", "estratti", "ultimo"}) {
            QVERIFY2(inSight(window.findChild<QWidget*>(name)), name);
        }
    }

    // Every button shows its whole text, and scrolls into view when the keyboard reaches it.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window)) {
            continue;
        }
        const QString text = QString(button->text()).remove('&');
        QVERIFY2(button->width() > button->fontMetrics().horizontalAdvance(text),
                 qPrintable(button->objectName()));
        scroll->ensureWidgetVisible(button);
        const QRect shown(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
        QVERIFY2(scroll->viewport()->rect().contains(shown), qPrintable(button->objectName()));
    }
    // So does every field, the money's among them, and Tab reaches it: the scroll brings its
    // cursor into view, and the first characters typed beside it.
    for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(&window) || qobject_cast<QComboBox*>(field->parentWidget())) {
            continue;
        }
        QVERIFY2(field->focusPolicy() & Qt::TabFocus, qPrintable(field->objectName()));
        const int start = 6 * field->fontMetrics().averageCharWidth();
        QVERIFY2(field->width() >= start, qPrintable(field->objectName()));
        if (!scroll->isAncestorOf(field)) {
            QVERIFY2(inSight(field), qPrintable(field->objectName()));
            continue;
        }
        scroll->ensureWidgetVisible(field);
        const QRect shown(field->mapTo(scroll->viewport(), QPoint(0, 0)),
                          QSize(start, field->height()));
        QVERIFY2(scroll->viewport()->rect().contains(shown), qPrintable(field->objectName()));
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) && !label->wordWrap() && !label->text().isEmpty()) {
            const QString text = QString(label->text()).remove('&');
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(text),
                     qPrintable(label->text()));
        }
    }
}

// QT_SCALE_FACTOR, 1.5 unless the test's environment says otherwise, before Qt starts.
int main(int argc, char** argv) {
    QTemporaryDir configuration;
    const bool projector = qgetenv("CARTELLE_TEST_SCREEN") == "1024x768";
    if (!useOffscreenScreens(configuration, {projector ? QSize(1024, 768) : QSize(1366, 768)})) {
        return 1;
    }
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        qputenv("QT_SCALE_FACTOR", projector ? "1" : "1.5");
    }
    QApplication application(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_small_screen.moc"
