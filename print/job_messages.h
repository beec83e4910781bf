#pragma once

#include "print/job_follower.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

namespace print {

// Hands what the follower says of a job, which it says from its own thread, to `show` of
// `window` on the application's thread, with the job's number, for as long as the window lives.
template <typename Window>
void showJobMessages(JobFollower& follower, Window* window,
                     void (Window::*show)(int job, const QString& message, bool printed)) {
    const QPointer<Window> receiver(window);
    follower.setHandler([receiver, show](const JobNews& news) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, show, job = news.job, text = QString::fromStdString(news.message),
             printed = news.printed] {
                if (receiver) {
                    (receiver->*show)(job, text, printed);
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace print
