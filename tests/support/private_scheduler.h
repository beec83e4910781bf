#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A CUPS scheduler of the test's own, in a temporary folder, listening only on a unix socket
// there, and keeping every document it receives. Starting it points this process's libcups at
// it through CUPS_SERVER (so it must start before the process makes its first CUPS call).
// It is stopped by its PID when the object goes, also when a test fails.
//
// Its filters and backends run as the test's user, or as lp when the test runs as root, and
// they read the spooled documents and the queues' PPDs in that folder. So the folder is made
// under TMPDIR only where that user can enter it, and otherwise in /tmp: a TMPDIR such as
// libpam-tmpdir's /tmp/user/0 is closed to all but its owner.
class PrivateScheduler {
public:
    PrivateScheduler();
    PrivateScheduler(const PrivateScheduler&) = delete;
    PrivateScheduler& operator=(const PrivateScheduler&) = delete;
    ~PrivateScheduler();

    // Each returns an empty string on success, else what went wrong. `settings` are further
    // lines of cupsd.conf.
    QString start(const QString& settings = {});
    // A raw queue that accepts jobs and sends them nowhere; made the default when asked.
    QString addQueue(const QString& name, bool makeDefault);
    // A queue driven by the PPD at `ppd`, through the filters it names, whose device is the file
    // deviceFile(name). `defaults` are lpadmin's `-o name=value` settings of the queue.
    QString addDriverQueue(const QString& name, const QString& ppd, const QStringList& defaults);
    // The file that the device of a driver queue received: the last job's filter output.
    QString deviceFile(const QString& queue) const;
    // Writes the test user's lpoptions (HOME is the scheduler's folder), one line a destination.
    QString writeUserOptions(const QString& lines);
    // Writes the machine's lpoptions (CUPS_SERVERROOT is the scheduler's folder).
    QString writeSystemOptions(const QString& lines);
    // Writes the lpoptions that libcups saves to for this process (the user's, or the
    // machine's for root from libcups 2.4.3 on), and empties the other, so that what a save
    // writes is what is read.
    QString writeSavedOptions(const QString& lines);
    QString makeDefault(const QString& queue);
    QString removeQueue(const QString& name);
    // With the reason a person reads, as an administrator gives it.
    QString rejectJobs(const QString& queue, const QString& reason = {});
    // A paused queue keeps its jobs pending.
    QString pauseQueue(const QString& queue);
    QString resumeQueue(const QString& queue);
    // A backend of the test's own: a shell script, run for the device URIs `name:...`.
    QString installBackend(const QString& name, const QString& script);
    // Runs one of CUPS' clients (lpadmin, cancel, ...) against this scheduler.
    QString runCommand(const QString& program, const QStringList& arguments) const;
    // Stops the scheduler's process where it is, and lets it go on: a scheduler that takes
    // connections and answers nothing.
    void freeze();
    void thaw();
    void stop();

    // The newest job's attributes as the scheduler reports them (Get-Job-Attributes), each
    // value as IPP text, once the job has ended; empty when there is no job. A job that does
    // not end within the timeout is given as it then stood, with a warning that tells it and
    // the scheduler's report().
    QMap<QString, QString> lastJobWhenDone(int timeoutMilliseconds = 30000) const;

    // What the scheduler says now, for a test that gave up waiting on it: each job with its
    // state and reasons, each queue with its state, and the last lines of its error log. Asked
    // on a connection of its own, bounded in time, so that it also answers for a scheduler
    // that has stopped answering or that the process no longer prints on.
    QString report() const;

    // The documents received so far, oldest first, as paths of the spooled files.
    QStringList receivedDocuments() const;

    QString socketPath() const;
    // A path in the scheduler's folder, for a test's own files.
    QString filePath(const QString& name) const { return folder.filePath(name); }
    // The process environment for a child that should print on this scheduler.
    QProcessEnvironment clientEnvironment() const;

private:
    QString runClient(const QString& program, const QStringList& arguments) const;
    // `settings` go to cupsd.conf, `account` (who runs the filters) to cups-files.conf.
    QString writeConfiguration(const QString& settings, const QString& account) const;
    QString makeServerBin() const;
    QString errorLogTail(int lines) const;

    QTemporaryDir folder;
    QProcess cupsd;
};
