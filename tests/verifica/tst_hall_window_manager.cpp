#include "italian/qt_texts.h"
#include "tests/verifica/x_session.h"
#include "verifica/hall_screen.h"
#include "verifica/verifica_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

// The hall screen on the operator's only screen (a laptop mirrored to the hall's television),
// under a real X server and a real window manager, the one CTest names: once the operator has
// agreed, the hall covers the whole screen, the operator's window under it, and the numbers the
// operator types on the real keyboard still go to «Numero estratto».
class TestHallWindowManager : public QObject {
    Q_OBJECT

public:
    explicit TestHallWindowManager(const XSession& session)
        : session(session) {}

private slots:
    void initTestCase();
    void coversTheOnlyScreenAndKeepsTheKeyboard();

private:
    const XSession& session;
};

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A property of the root window, as xprop prints it; empty while it is not set.
QString rootProperty(const char* name) {
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-root"), QStringLiteral("-notype"), QString::fromLatin1(name)})
        .section(QLatin1Char(':'), 1)
        .trimmed();
}

// The window manager says it runs through this property of the root window.
bool windowManagerRuns() {
    return rootProperty("_NET_SUPPORTING_WM_CHECK").startsWith(QStringLiteral("window id"));
}

// The managed window on top of all the others, from the manager's own list, bottom to top.
std::optional<WId> topWindow() {
    const QString list = rootProperty("_NET_CLIENT_LIST_STACKING");
    const QString last = list.section(QLatin1Char(','), -1).section(QLatin1Char(' '), -1);
    bool read = false;
    const WId id = last.toULongLong(&read, 16);
    return read ? std::optional<WId>(id) : std::nullopt;
}

// Keys pressed on the X server's keyboard (XTest), as a person types them, then Enter.
bool typeOnTheKeyboard(const QString& text) {
    const auto xdotool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        return process.waitForFinished(10000) && process.exitCode() == 0;
    };
    return xdotool(
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}) &&
           xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

// Whether what the screen shows, across the operator's window, is the hall screen as it paints
// itself: a grid of points, each the same colour on the screen as in the hall's own picture.
bool screenShowsTheHall(HallScreen* hall, const QRect& operatorWindow) {
    const QImage screen = hall->screen()->grabWindow(0).toImage();
    const QImage own = hall->grab().toImage();
    const QRect seen = operatorWindow.intersected(hall->geometry());
    if (seen.isEmpty()) {
        return false;
    }
    for (int row = 1; row < 8; ++row) {
        for (int column = 1; column < 8; ++column) {
            const QPoint point(seen.left() + seen.width() * column / 8,
                               seen.top() + seen.height() * row / 8);
            if (screen.pixel(point) != own.pixel(point - hall->geometry().topLeft())) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

void TestHallWindowManager::initTestCase() {
    if (!session.notInstalled().isEmpty()) {
        QSKIP(qPrintable(session.notInstalled()));
    }
    QVERIFY2(session.problem().isEmpty(), qPrintable(session.problem()));
    for (const char* tool : {"xprop", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
        }
    }
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns(), 30000);
    speakItalian(*QCoreApplication::instance());
}

void TestHallWindowManager::coversTheOnlyScreenAndKeepsTheKeyboard() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    VerificaWindow window(BoardFile(folder.filePath(QStringLiteral("tabellone.txt"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 20000);
    QCOMPARE(QGuiApplication::screens().size(), 1);

    bool asked = false;
    QTimer::singleShot(0, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("Copri questo schermo")) {
                asked = true;
                button->click();
            }
        }
    });
    window.findChild<QPushButton*>(QStringLiteral("sala"))->click();
    QVERIFY(asked);
    auto* hall = window.findChild<HallScreen*>();
    QVERIFY(hall);
    QVERIFY(QTest::qWaitForWindowExposed(hall, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(hall->geometry(), hall->screen()->geometry(), 20000);
    // The operator's window has the keyboard back, as the window manager saw to it.
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 20000);

    // Typed blind on the real keyboard: the number is drawn and the hall shows it.
    QVERIFY(typeOnTheKeyboard(QStringLiteral("55")));
    QTRY_COMPARE_WITH_TIMEOUT(hall->findChild<QLabel*>(QStringLiteral("salaUltimo"))->text(),
                              QStringLiteral("55"), 20000);
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("numero55"))->isChecked());
    QVERIFY(window.isActiveWindow());

    // And the hall is on top: first in the window manager's stacking, and on the screen.
    QCOMPARE(topWindow(), std::optional<WId>(hall->winId()));
    QTRY_VERIFY_WITH_TIMEOUT(screenShowsTheHall(hall, window.frameGeometry()), 20000);
}

// The X server and the window manager come first, so that the application connects to them;
// they end after it, whatever the test's outcome.
int main(int argc, char** argv) {
    const QString manager = qEnvironmentVariable("CARTELLE_TEST_WINDOW_MANAGER", "openbox");
    const XSession session(manager, QSize(1024, 768));
    if (session.notInstalled().isEmpty() && session.problem().isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int status = 0;
    {
        QApplication application(argc, argv);
        TestHallWindowManager test(session);
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_hall_window_manager.moc"
