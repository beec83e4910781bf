#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

// Runs `action`, closing every message box that it opens, and returns what each box said, as
// "title: text". The boxes are found from a timer, since each one waits in its own event loop.
inline QStringList closingMessageBoxes(const std::function<void()>& action) {
    QStringList messages;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&messages] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                QString kind = box->icon() == QMessageBox::Critical ? "critical" : "other";
                messages << kind + " " + box->windowTitle() + ": " + box->text();
                box->done(QMessageBox::Ok);
            }
        }
    });
    closer.start(20);
    action();
    return messages;
}
