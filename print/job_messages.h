#pragma once

#include "print/job_follower.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

namespace print {

// Hands what the follower says of a job, which it says from its own thread, to `show` of
// `window` on the application's thread, for as long as the window lives.
template <typename Window>
void showJobMessages(JobFollower& follower, Window* window, void (Window::*show)(const QString&)) {
    const QPointer<Window> receiver(window);
    follower.setHandler([receiver, show](const std::string& message) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, show, text = QString::fromStdString(message)] {
                if (receiver) {
                    (receiver->*show)(text);
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace print
