/*
 * Runs a real cupsd for a test in a temporary folder that holds its socket, configuration, spool,
 * logs and device files, apart from the machine's own scheduler. start() has to succeed first: it
 * writes the configuration, points the process's environment at the private socket, launches cupsd
 * and waits for it to answer. Queues are then changed with the CUPS command-line programs through
 * runClient(), while the states of jobs and queues are read over IPP on a separate connection with
 * timeouts. Where an operation returns an error text, an empty one means success.
 */
#include "tests/support/private_scheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const QStringList systemBinaries{"/usr/sbin", "/usr/bin", "/sbin", "/bin"};

// The PATH of an ordinary user often lacks the sbin folders, where cupsd is usually installed, so
// they are searched second. Empty when the program is in neither place.
QString findProgram(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    return path.isEmpty() ? QStandardPaths::findExecutable(name, systemBinaries) : path;
}

// Replaces what the file held. The size is compared in UTF-8 bytes, not characters, so a short
// write counts as a failure.
bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

// The account that a scheduler started by this process runs its filters and backends as.
struct FilterAccount {
    QString user;
    QString group;
    uid_t uid = 0;
    std::vector<gid_t> groups; // its primary group among them
};

// A scheduler started by a user other than root runs everything as that user; one started by
// root runs its filters as lp, never as root.
std::optional<FilterAccount> filterAccount() {
    const bool root = geteuid() == 0;
    const passwd* user = root ? getpwnam("lp") : getpwuid(geteuid());
    // Root takes lp's primary group from the password database; another user takes the effective
    // group of this process, which the scheduler will inherit.
    const gid_t primaryId = root && user ? user->pw_gid : getegid();
    const group* primary = getgrgid(primaryId);
    if (!user || !primary) {
        return std::nullopt;
    }
    FilterAccount account{QString::fromLocal8Bit(user->pw_name),
                          QString::fromLocal8Bit(primary->gr_name),
                          user->pw_uid,
                          {primaryId}};
    // The groups are fetched in two calls, the first for their number alone. getgroups returns it,
    // whereas getgrouplist, given no room, returns -1 and leaves the number in `count`.
    int count = root ? 0 : getgroups(0, nullptr);
    if (root) {
        getgrouplist(user->pw_name, primaryId, nullptr, &count);
    }
    std::vector<gid_t> more(static_cast<std::size_t>(std::max(count, 0)));
    count = root ? getgrouplist(user->pw_name, primaryId, more.data(), &count)
                 : getgroups(count, more.data());
    // A failed second call gives -1 and adds nothing, which leaves the primary group. That group
    // may be listed twice, which does not matter to a search for membership.
    if (count > 0) {
        account.groups.insert(account.groups.end(), more.begin(), more.begin() + count);
    }
    return account;
}

// As the kernel does, picks a single class of permission bits and never falls through to the next:
// with mode 0705, a member of the folder's group is kept out although others may enter. To enter a
// folder takes the execute bit, not the read bit.
bool mayEnter(const struct stat& folder, const FilterAccount& account) {
    if (folder.st_uid == account.uid) {
        return folder.st_mode & S_IXUSR;
    }
    if (std::ranges::find(account.groups, folder.st_gid) != account.groups.end()) {
        return folder.st_mode & S_IXGRP;
    }
    return folder.st_mode & S_IXOTH;
}

// The first folder, from `path` up to the root, that `account` may not enter by its mode, as
// a person reads it; empty when it may enter them all.
QString closedFolderOnTheWay(const QString& path, const FilterAccount& account) {
    // Links are resolved first, because the loop climbs by cutting the last name off the path, and
    // the parent of a link is not the parent of its target.
    QString folder = QFileInfo(path).canonicalFilePath();
    if (folder.isEmpty()) {
        return path + QStringLiteral(" (not there)");
    }
    for (;;) {
        struct stat info = {};
        if (stat(folder.toLocal8Bit().constData(), &info) != 0) {
            return folder + QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
        }
        if (!mayEnter(info, account)) {
            const passwd* owner = getpwuid(info.st_uid);
            // The mode is printed in octal, padded to four digits, as in 0700.
            return QStringLiteral("%1 (mode %2, owner %3)")
                .arg(folder)
                .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'))
                .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(info.st_uid));
        }
        // The root is tested for after its own mode was checked, so it is covered too, and the
        // loop ends here at the latest.
        if (folder == QLatin1String("/")) {
            return {};
        }
        folder = QFileInfo(folder).path();
    }
}

// Under TMPDIR where the filters may enter it, else in the first of the system's temporary
// folders where they may; start() says why when they may enter none.
QString folderTemplate() {
    const QString application = QCoreApplication::applicationName();
    const QString name =
        '/' + (application.isEmpty() ? QStringLiteral("scheduler") : application) + "-XXXXXX";
    // With no account known, no folder can be judged and the first choice is used; start() then
    // fails with the reason.
    const std::optional<FilterAccount> account = filterAccount();
    for (const QString& base :
         {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        if (account && closedFolderOnTheWay(base, *account).isEmpty()) {
            return base + name;
        }
    }
    return QDir::tempPath() + name;
}

// These lines end up in cups-files.conf, after the paths that writeConfiguration() sets there.
QString accountSettings(const FilterAccount& account) {
    const QString settings = QStringLiteral("User %1\nGroup %2\n").arg(account.user, account.group);
    // A scheduler of a user other than root takes its administration from that user too.
    return geteuid() == 0 ? settings
                          : settings + QStringLiteral("SystemGroup %1\n").arg(account.group);
}

} // namespace

PrivateScheduler::PrivateScheduler()
    : folder(folderTemplate()) {}

// The scheduler is stopped in the body, before the members are destroyed, so it no longer uses the
// temporary folder when that is removed.
PrivateScheduler::~PrivateScheduler() {
    stop();
}

// The same path serves as cupsd's Listen address and as the clients' CUPS_SERVER; libcups takes a
// server name that starts with a slash for a unix socket.
QString PrivateScheduler::socketPath() const {
    return folder.filePath(QStringLiteral("cups.sock"));
}

// Starts from the environment of the test and changes just what leads a CUPS client to a server, a
// default printer or saved options. start() copies the same values into the test's own process.
QProcessEnvironment PrivateScheduler::clientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    // Neither the user's nor the system's default printer choice may leak into a test.
    environment.insert(QStringLiteral("CUPS_SERVERROOT"), folder.path());
    environment.insert(QStringLiteral("HOME"), folder.path());
    environment.remove(QStringLiteral("PRINTER"));
    environment.remove(QStringLiteral("LPDEST"));
    return environment;
}

// The system's programs of the scheduler, and a backend folder of its own that also holds the
// system's backends, so that a test can add one.
QString PrivateScheduler::makeServerBin() const {
    const QString system = QStringLiteral("/usr/lib/cups");
    const QDir bin(folder.filePath(QStringLiteral("bin")));
    if (!bin.mkpath(QStringLiteral("backend"))) {
        return QStringLiteral("cannot make the scheduler's backend folder");
    }
    // Everything but the backend folder is linked whole. That one has to be a real folder, or a
    // backend added by a test would land among the system's.
    for (const QString& name : QDir(system).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name != QLatin1String("backend") &&
            !QFile::link(system + '/' + name, bin.filePath(name))) {
            return QStringLiteral("cannot link ") + name;
        }
    }
    const QDir backends(system + QStringLiteral("/backend"));
    // Backends are linked one by one, and one that cannot be linked is left out without an error.
    for (const QString& name : backends.entryList(QDir::Files)) {
        QFile::link(backends.filePath(name), bin.filePath(QStringLiteral("backend/") + name));
    }
    return {};
}

QString PrivateScheduler::writeConfiguration(const QString& settings,
                                             const QString& account) const {
    // These are the folders that the paths in cups-files.conf below refer to, so they exist before
    // cupsd starts.
    for (const char* sub : {"spool", "tmp", "cache", "state", "log"}) {
        if (!QDir(folder.path()).mkpath(QString::fromLatin1(sub))) {
            return QStringLiteral("cannot make the scheduler's folders");
        }
    }
    if (QString error = makeServerBin(); !error.isEmpty()) {
        return error;
    }
    const QString root = folder.path();
    // PreserveJobFiles keeps the spooled documents that receivedDocuments() lists, and
    // PreserveJobHistory keeps ended jobs, which lastJobWhenDone() has to find. No authentication
    // is asked for, so lpadmin runs without a password. The test's own settings are appended after
    // arg() has filled the template, so a percent sign in them stays as it is.
    const QString daemon = QStringLiteral(R"(Listen %1
LogLevel warn
PreserveJobFiles Yes
PreserveJobHistory Yes
MaxJobs 0
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)")
                               .arg(socketPath()) +
                           settings;
    // FileDevice allows the file: devices that addDriverQueue() sets up. ServerBin names the
    // folder built by makeServerBin(), while the data comes from the system.
    const QString files = QStringLiteral(R"(ServerRoot %1
RequestRoot %1/spool
TempDir %1/tmp
CacheDir %1/cache
StateDir %1/state
ErrorLog %1/log/error_log
AccessLog %1/log/access_log
PageLog %1/log/page_log
FileDevice Yes
ServerBin %1/bin
DataDir /usr/share/cups
)")
                              .arg(root) +
                          account;
    if (!writeFile(folder.filePath(QStringLiteral("cupsd.conf")), daemon) ||
        !writeFile(folder.filePath(QStringLiteral("cups-files.conf")), files)) {
        return QStringLiteral("cannot write the scheduler's configuration");
    }
    return {};
}

QString PrivateScheduler::start(const QString& settings) {
    if (!folder.isValid()) {
        return folder.errorString();
    }
    const QString program = findProgram(QStringLiteral("cupsd"));
    if (program.isEmpty()) {
        return QStringLiteral("cupsd is not installed");
    }
    // A scheduler started by root runs its filters as the user lp, and they read the queues'
    // PPDs and the spooled documents under this folder.
    if (!QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::ExeOther)) {
        return QStringLiteral("cannot open the scheduler's folder to its filters");
    }
    const std::optional<FilterAccount> account = filterAccount();
    if (!account) {
        return QStringLiteral("the user that the scheduler would run its filters as (lp for "
                              "root) is not known to this system");
    }
    // Opening the folder itself is not enough, since a closed parent such as a private TMPDIR
    // keeps the filters out as well. Checked here, the reason is named at once instead of showing
    // up later as a failed job.
    if (const QString closed = closedFolderOnTheWay(folder.path(), *account); !closed.isEmpty()) {
        return QStringLiteral("the scheduler's filters, run as %1, could not enter its folder "
                              "%2: %3 is closed to them")
            .arg(account->user, folder.path(), closed);
    }
    if (QString error = writeConfiguration(settings, accountSettings(*account)); !error.isEmpty()) {
        return error;
    }
    const QProcessEnvironment environment = clientEnvironment();
    // The test's own process is changed too, so that libcups calls made in it, and programs it
    // starts, reach this scheduler. stop() does not put the former values back.
    for (const char* name : {"CUPS_SERVER", "CUPS_SERVERROOT", "HOME"}) {
        qputenv(name, environment.value(QString::fromLatin1(name)).toLocal8Bit());
    }
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");

    cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Should the test itself crash, the scheduler goes with it.
    cupsd.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -f cupsd stays in the foreground, so the process that QProcess knows is the scheduler
    // itself; freeze(), thaw() and stop() rely on its PID.
    cupsd.start(program, {"-f", "-c", folder.filePath(QStringLiteral("cupsd.conf")), "-s",
                          folder.filePath(QStringLiteral("cups-files.conf"))});
    if (!cupsd.waitForStarted()) {
        return QStringLiteral("cupsd did not start: ") + cupsd.errorString();
    }
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (cupsd.state() != QProcess::Running) {
            return QStringLiteral("cupsd ended at start; see %1/log/error_log").arg(folder.path());
        }
        // A started process does not yet listen. The socket's file is looked for first, so that
        // lpstat is not run before there is anything to connect to.
        if (QFileInfo::exists(socketPath()) &&
            runClient(QStringLiteral("lpstat"), {"-r"}).isEmpty()) {
            return {};
        }
        QThread::msleep(50);
    }
    return QStringLiteral("cupsd did not answer within 15 s");
}

QString PrivateScheduler::addQueue(const QString& name, bool makeDefault) {
    // Given after -p, -E enables the queue and lets it accept jobs; before it, the same option
    // would ask for encryption. What is printed here goes to /dev/null, so a test looks at the
    // spooled documents instead.
    QString error =
        runClient(QStringLiteral("lpadmin"), {"-p", name, "-E", "-v", "file:///dev/null"});
    if (error.isEmpty() && makeDefault) {
        // `this->` is needed because the parameter hides the method of the same name.
        error = this->makeDefault(name);
    }
    return error;
}

// Holds what a queue made by addDriverQueue() has sent to its device; each queue has a file of its
// own, named after it.
QString PrivateScheduler::deviceFile(const QString& queue) const {
    return folder.filePath(QStringLiteral("devices/") + queue);
}

QString PrivateScheduler::addDriverQueue(const QString& name, const QString& ppd,
                                         const QStringList& defaults) {
    // The scheduler opens a file: device for writing without creating it.
    if (!QDir(folder.path()).mkpath(QStringLiteral("devices")) ||
        !writeFile(deviceFile(name), QString())) {
        return QStringLiteral("cannot make the device file of ") + name;
    }
    QStringList arguments{"-p", name, "-E", "-v", "file://" + deviceFile(name), "-P", ppd};
    for (const QString& option : defaults) {
        arguments << "-o" << option;
    }
    return runClient(QStringLiteral("lpadmin"), arguments);
}

// HOME is the scheduler's folder for the clients, so this is the file they read as
// ~/.cups/lpoptions. Earlier contents are replaced.
QString PrivateScheduler::writeUserOptions(const QString& lines) {
    if (!QDir(folder.path()).mkpath(QStringLiteral(".cups")) ||
        !writeFile(folder.filePath(QStringLiteral(".cups/lpoptions")), lines)) {
        return QStringLiteral("cannot write the user's lpoptions");
    }
    return {};
}

QString PrivateScheduler::makeDefault(const QString& queue) {
    return runClient(QStringLiteral("lpadmin"), {"-d", queue});
}

// CUPS_SERVERROOT leads the clients to this folder for the machine's lpoptions, next to the two
// configuration files.
QString PrivateScheduler::writeSystemOptions(const QString& lines) {
    if (!writeFile(folder.filePath(QStringLiteral("lpoptions")), lines)) {
        return QStringLiteral("cannot write the machine's lpoptions");
    }
    return {};
}

QString PrivateScheduler::writeSavedOptions(const QString& lines) {
    // CUPS_VERSION is a number with two digits each for the minor and patch versions: 2.4.3 is
    // 2.0403, and 2.3.1 is 2.0301 and thus below it. It comes from the headers the test was built
    // with.
    const bool machines = getuid() == 0 && CUPS_VERSION >= 2.0403;
    const QString wrote = machines ? writeSystemOptions(lines) : writeUserOptions(lines);
    // The other file is emptied, so that options left by an earlier call cannot mix with these.
    // Both writes are tried, and the error of the first is reported before that of the second.
    const QString emptied = machines ? writeUserOptions({}) : writeSystemOptions({});
    return wrote.isEmpty() ? emptied : wrote;
}

QString PrivateScheduler::removeQueue(const QString& name) {
    return runClient(QStringLiteral("lpadmin"), {"-x", name});
}

// Needs the backend folder that start() makes. The name of the file is the scheme of the device
// URIs that the scheduler hands to it.
QString PrivateScheduler::installBackend(const QString& name, const QString& script) {
    const QString path = folder.filePath(QStringLiteral("bin/backend/") + name);
    // Readable by all, so that a scheduler started by root runs it as its unprivileged user.
    if (!writeFile(path, script) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                         QFile::ExeOther)) {
        return QStringLiteral("cannot install the backend ") + name;
    }
    return {};
}

QString PrivateScheduler::runCommand(const QString& program, const QStringList& arguments) const {
    return runClient(program, arguments);
}

// SIGSTOP cannot be caught, so cupsd halts wherever it is. Its socket stays open, and the kernel
// still takes new connections into the queue, but no request is answered until thaw().
void PrivateScheduler::freeze() {
    kill(static_cast<pid_t>(cupsd.processId()), SIGSTOP);
}

void PrivateScheduler::thaw() {
    kill(static_cast<pid_t>(cupsd.processId()), SIGCONT);
}

// Without a reason, -r is left out and cupsreject supplies its own text.
QString PrivateScheduler::rejectJobs(const QString& queue, const QString& reason) {
    return runClient(QStringLiteral("cupsreject"),
                     reason.isEmpty() ? QStringList{queue} : QStringList{"-r", reason, queue});
}

// A paused queue still accepts jobs and holds them until resumeQueue(), whereas rejectJobs() turns
// new ones away.
QString PrivateScheduler::pauseQueue(const QString& queue) {
    return runClient(QStringLiteral("cupsdisable"), {queue});
}

QString PrivateScheduler::resumeQueue(const QString& queue) {
    return runClient(QStringLiteral("cupsenable"), {queue});
}

void PrivateScheduler::stop() {
    // Makes a second stop(), or one without a start, do nothing. It also guards thaw(): without a
    // process the PID is 0, which kill() takes for the caller's own process group.
    if (cupsd.state() == QProcess::NotRunning) {
        return;
    }
    // A frozen process would not act on SIGTERM until continued, so it is woken first; for a
    // running one SIGCONT changes nothing.
    thaw();
    cupsd.terminate(); // SIGTERM to its PID
    // Waiting matters on both paths, since the folder may be removed right after. A scheduler that
    // has not ended after ten seconds is killed.
    if (!cupsd.waitForFinished(10000)) {
        cupsd.kill();
        cupsd.waitForFinished(5000);
    }
}

namespace {

// A connection of its own to the scheduler's socket, on which no answer is awaited longer than
// ten seconds: a scheduler that has stopped answering fails a request instead of holding the
// test. The process's own server (CUPS_SERVER, or a proxy set by a test) plays no part.
class Connection {
public:
    // Two limits are needed: the 10000 ms here cover the connecting, and httpSetTimeout covers the
    // reads and writes after it. Without a callback, a timeout there fails the request instead of
    // trying on.
    explicit Connection(const QString& socket)
        : http(httpConnect2(socket.toLocal8Bit().constData(), ippPort(), nullptr, AF_UNSPEC,
                            HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr)) {
        if (http) {
            httpSetTimeout(http, 10.0, nullptr, nullptr);
        }
    }
    // `http` is null when the connection failed; httpClose accepts that.
    ~Connection() { httpClose(http); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The objects of `group` in the answer to `request` (which it frees), each as its
    // attributes in IPP text; nothing when the scheduler did not answer.
    std::optional<QList<QMap<QString, QString>>> ask(ipp_t* request, ipp_tag_t group) const {
        if (!http) {
            // cupsDoRequest frees the request it is given, so on this path, where it is not
            // called, the request is freed here. The caller gives it up in both cases.
            ippDelete(request);
            return std::nullopt;
        }
        ipp_t* response = cupsDoRequest(http, request, "/");
        if (!response) {
            return std::nullopt;
        }
        QList<QMap<QString, QString>> objects;
        QMap<QString, QString> current;
        for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
             attribute = ippNextAttribute(response)) {
            // In an answer with several objects, an attribute without a name separates one from
            // the next. Thus job-id, job-state, separator, job-id gives two maps. An attribute of
            // another group ends the current object as well.
            if (!ippGetName(attribute) || ippGetGroupTag(attribute) != group) {
                if (!current.isEmpty()) {
                    objects << std::exchange(current, {});
                }
                continue;
            }
            char text[1024];
            // Enums are written as their keywords, so a job-state of 9 arrives as "completed", and
            // booleans as "true" or "false"; the comparisons further down rely on these words. A
            // value longer than the buffer is cut.
            ippAttributeString(attribute, text, sizeof text);
            current.insert(QString::fromUtf8(ippGetName(attribute)), QString::fromUtf8(text));
        }
        // No separator follows the last object, so it is added after the loop.
        if (!current.isEmpty()) {
            objects << current;
        }
        ippDelete(response);
        return objects;
    }

private:
    http_t* http;
};

// ippNewRequest has already put in the charset and language, which IPP wants first. The caller
// adds the target URI and passes the request to ask(), which disposes of it.
ipp_t* request(ipp_op_t operation, const std::vector<const char*>& wanted) {
    ipp_t* request = ippNewRequest(operation);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(wanted.size()), nullptr, wanted.data());
    return request;
}

// Every job the scheduler still knows, ended or not.
std::optional<QList<QMap<QString, QString>>> allJobs(const Connection& connection) {
    ipp_t* jobs = request(IPP_OP_GET_JOBS, {"job-id", "job-state", "job-state-reasons",
                                            "job-printer-uri", "job-printer-state-message"});
    // The root URI stands for all queues, and without which-jobs the scheduler would list just the
    // jobs that have not ended. The host in the URI does not choose the server; the open
    // connection does.
    ippAddString(jobs, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(jobs, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    return connection.ask(jobs, IPP_TAG_JOB);
}

// Compares the ids rather than trusting the order of the answer. CUPS numbers jobs from 1, so 0
// stands for no job, and also for no answer.
int newestJobId(const Connection& connection) {
    int newest = 0;
    for (const QMap<QString, QString>& job :
         allJobs(connection).value_or(QList<QMap<QString, QString>>())) {
        newest = std::max(newest, job.value(QStringLiteral("job-id")).toInt());
    }
    return newest;
}

// Empty both when the scheduler did not answer and when it does not know the job.
QMap<QString, QString> jobAttributes(const Connection& connection, int id) {
    ipp_t* job = request(IPP_OP_GET_JOB_ATTRIBUTES, {"all"});
    ippAddStringf(job, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                  "ipp://localhost/jobs/%d", id);
    const auto answer = connection.ask(job, IPP_TAG_JOB);
    return answer && !answer->isEmpty() ? answer->first() : QMap<QString, QString>();
}

// One line of a job or a queue: its state, its reasons, and the printer's last words.
QString stateLine(const QString& what, const QMap<QString, QString>& object,
                  const QString& prefix) {
    // `prefix` is "job" or "printer" and completes the attribute names. A finished job reads like
    // "  job 7 on «test»: completed (job-completed-successfully)", followed by the printer's
    // message if there is one.
    QString line = QStringLiteral("  %1: %2 (%3)")
                       .arg(what, object.value(prefix + QStringLiteral("-state")),
                            object.value(prefix + QStringLiteral("-state-reasons")));
    const QString message =
        object.value(prefix == QLatin1String("job") ? QStringLiteral("job-printer-state-message")
                                                    : QStringLiteral("printer-state-message"));
    return message.isEmpty() ? line : line + QStringLiteral(", «%1»").arg(message);
}

QString jobLines(const Connection& connection) {
    const auto jobs = allJobs(connection);
    // No answer and no jobs are told apart, because a silent scheduler is itself a finding in a
    // report.
    if (!jobs) {
        return QStringLiteral("  (no answer to Get-Jobs: %1)\n")
            .arg(QString::fromUtf8(cupsLastErrorString()));
    }
    QString lines;
    for (const QMap<QString, QString>& job : *jobs) {
        const QString queue = job.value(QStringLiteral("job-printer-uri")).section('/', -1);
        lines +=
            stateLine(
                QStringLiteral("job %1 on «%2»").arg(job.value(QStringLiteral("job-id")), queue),
                job, QStringLiteral("job")) +
            '\n';
    }
    return lines.isEmpty() ? QStringLiteral("  (none)\n") : lines;
}

QString queueLines(const Connection& connection) {
    const auto queues = connection.ask(
        request(IPP_OP_CUPS_GET_PRINTERS, {"printer-name", "printer-state", "printer-state-reasons",
                                           "printer-state-message", "printer-is-accepting-jobs"}),
        IPP_TAG_PRINTER);
    if (!queues) {
        return QStringLiteral("  (no answer to CUPS-Get-Printers: %1)\n")
            .arg(QString::fromUtf8(cupsLastErrorString()));
    }
    QString lines;
    for (const QMap<QString, QString>& queue : *queues) {
        const bool accepting =
            queue.value(QStringLiteral("printer-is-accepting-jobs")) == QLatin1String("true");
        lines += stateLine(QStringLiteral("«%1»%2").arg(
                               queue.value(QStringLiteral("printer-name")),
                               accepting ? QString() : QStringLiteral(", rejecting jobs")),
                           queue, QStringLiteral("printer")) +
                 '\n';
    }
    return lines.isEmpty() ? QStringLiteral("  (none)\n") : lines;
}

// These are the spellings that libcups gives the three final job states, with a single l in
// "canceled".
const QStringList endedStates{"canceled", "aborted", "completed"};

} // namespace

QMap<QString, QString> PrivateScheduler::lastJobWhenDone(int timeoutMilliseconds) const {
    const Connection connection(socketPath());
    // The job is chosen once, before the waiting, so one submitted later does not take its place.
    // The caller therefore submits its job first; with none there, the result is empty at once.
    const int id = newestJobId(connection);
    if (id == 0) {
        return {};
    }
    const QDeadlineTimer deadline(timeoutMilliseconds);
    for (;;) {
        QMap<QString, QString> attributes = jobAttributes(connection, id);
        const QString state = attributes.value(QStringLiteral("job-state"));
        if (endedStates.contains(state)) {
            return attributes;
        }
        // Tested after the state was read, so even a timeout of 0 gets one look at the job. The
        // attributes returned after a timeout are the last ones read, or empty without an answer,
        // so the caller has to check job-state.
        if (deadline.hasExpired()) {
            qWarning("gave up after %d ms waiting for job %d to end: it was %s (%s)\n%s",
                     timeoutMilliseconds, id, qPrintable(state),
                     qPrintable(attributes.value(QStringLiteral("job-state-reasons"))),
                     qPrintable(report()));
            return attributes;
        }
        QThread::msleep(50);
    }
}

QString PrivateScheduler::errorLogTail(int lines) const {
    QFile log(folder.filePath(QStringLiteral("log/error_log")));
    if (!log.open(QIODevice::ReadOnly)) {
        return QStringLiteral("  (%1: %2)\n").arg(log.fileName(), log.errorString());
    }
    const QStringList all = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QString tail;
    // With 100 lines in the log and 20 wanted, the tail starts at index 80; a log shorter than
    // that is taken whole, as max() keeps the start from going below 0.
    for (const QString& line : all.mid(std::max<qsizetype>(0, all.size() - lines))) {
        tail += QStringLiteral("  ") + line + '\n';
    }
    return tail.isEmpty() ? QStringLiteral("  (empty)\n") : tail;
}

// Can be called in any state of the scheduler: if it is stopped or frozen, the jobs and queues
// sections say that there was no answer, and the log is read from its file.
QString PrivateScheduler::report() const {
    QString report = QStringLiteral("The test's scheduler, %1, ").arg(socketPath());
    if (cupsd.state() == QProcess::Running) {
        report += QStringLiteral("is running (PID %1).\n").arg(cupsd.processId());
    } else {
        report += QStringLiteral("is not running (exit status %1).\n").arg(cupsd.exitCode());
    }
    const Connection connection(socketPath());
    report += QStringLiteral("Its jobs:\n") + jobLines(connection);
    report += QStringLiteral("Its queues:\n") + queueLines(connection);
    return report + QStringLiteral("The last lines of its error log:\n") + errorLogTail(20);
}

QStringList PrivateScheduler::receivedDocuments() const {
    const QDir spool(folder.filePath(QStringLiteral("spool")));
    QStringList documents;
    // CUPS names spooled documents d, the job's number and the document's, as in d00001-001, so
    // sorting by name gives the order of the jobs. Its control files start with c and are passed
    // over.
    for (const QString& name : spool.entryList({QStringLiteral("d*")}, QDir::Files, QDir::Name)) {
        documents.append(spool.filePath(name));
    }
    return documents;
}

// Empty on success, when the client's output is dropped; otherwise the command line, Qt's error
// text and what the client printed.
QString PrivateScheduler::runClient(const QString& program, const QStringList& arguments) const {
    QProcess client;
    client.setProcessEnvironment(clientEnvironment());
    // With both channels merged, readAll() below also returns what the client wrote to standard
    // error, where its reason for failing usually is.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(findProgram(program), arguments);
    // A program that was not found fails here too, since findProgram() then gives an empty name
    // that cannot be started. One still running after 15 seconds is killed when `client` is
    // destroyed.
    if (!client.waitForFinished(15000) || client.exitStatus() != QProcess::NormalExit ||
        client.exitCode() != 0) {
        return program + ' ' + arguments.join(' ') + ": " + client.errorString() + ' ' +
               QString::fromLocal8Bit(client.readAll());
    }
    return {};
}
