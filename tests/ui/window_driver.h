#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

enum class CloseBy { Done, ReturnKey };

// Runs `action`, closing every message box that it opens, and returns what each box said, as
// "title: text". The boxes are found from a timer, since each one waits in its own event loop;
// each is closed directly, or by a press of Return as an operator would.
inline QStringList closingMessageBoxes(const std::function<void()>& action,
                                       CloseBy how = CloseBy::Done) {
    QStringList messages;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&messages, how] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                QString kind = box->icon() == QMessageBox::Critical ? "critical" : "other";
                messages << kind + " " + box->windowTitle() + ": " + box->text();
                if (how == CloseBy::Done) {
                    box->done(QMessageBox::Ok);
                } else {
                    QTest::keyClick(box, Qt::Key_Return);
                }
            }
        }
    });
    closer.start(20);
    action();
    return messages;
}
