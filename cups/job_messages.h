#pragma once

#include "cups/job_follower.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

namespace print {

// Shows the news of a job beside `window` in the job's own message box (Box is QMessageBox),
// not modal and not waited for: made on the job's first news and updated by the later ones, so
// that a job told waiting that has printed after all says so in the box that said it waits.
template <typename Box, typename Window>
void showJobBox(Window& window, const QString& title, int job, const QString& message,
                bool printed) {
    const QString name = QStringLiteral("job-%1").arg(job);
    Box* box = window.template findChild<Box*>(name, Qt::FindDirectChildrenOnly);
    if (!box) {
        box = new Box(Box::Warning, title, message, Box::Ok, &window);
        box->setObjectName(name);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
    }
    box->setText(message);
    box->setIcon(printed ? Box::Information : Box::Warning);
    box->show();
}

// Hands what the follower says of a job, which it says from its own thread, to a box beside
// `window` on the application's thread, for as long as the window lives.
template <typename Box, typename Window>
void showJobMessages(JobFollower& follower, Window* window, const QString& title) {
    const QPointer<Window> receiver(window);
    follower.setHandler([receiver, title](const JobNews& news) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, title, job = news.job, text = QString::fromStdString(news.message),
             printed = news.printed] {
                if (receiver) {
                    showJobBox<Box>(*receiver, title, job, text, printed);
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace print
