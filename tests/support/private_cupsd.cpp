/*
 * Runs a private cupsd as a child process in a temporary folder and reads back what it printed.
 * shared() starts it once per process. start() builds the folder tree, links the system daemon
 * folder, writes the capture backend and both configuration files, forks and execs cupsd with its
 * output sent to cupsd.log, and polls until the socket accepts a connection. It then has lpadmin
 * create the raw queue. Jobs are read from the capture folder's files, plus an IPP query for the
 * document count. stop() sends SIGTERM, then SIGKILL after three seconds.
 */
#include "private_cupsd.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include "db/print_db.h"

namespace tillora::test {

namespace {

// Limits both the wait for the socket to accept connections and the wait for lpadmin to finish.
constexpr int kStartTimeoutMs = 15000;

// Tries the environment variable first, then the PATH, then the usual sbin folders; returns an
// empty string when none has the program.
QString findProgram(const QString &name, const char *overrideVariable) {
    const QString chosen = qEnvironmentVariable(overrideVariable);
    if (!chosen.isEmpty()) return chosen;
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
    // sbin is often not on the PATH of an ordinary user.
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/local/sbin", "/sbin"});
}

// The folder holding cups-exec, which cupsd runs every backend through.
QString findDaemonFolder() {
    // Returns the first candidate folder whose cups-exec is executable, or an empty string, which
    // start() reports as a missing install.
    for (const char *dir : {"/usr/lib/cups/daemon", "/usr/libexec/cups/daemon", "/usr/local/lib/cups/daemon"})
        if (QFileInfo(QString::fromLatin1(dir) + "/cups-exec").isExecutable()) return QString::fromLatin1(dir);
    return {};
}

// Binding port 0 on loopback lets the kernel choose the port, which getsockname then reports. Any
// failure returns 0, and start() then listens on the local socket only.
int freeLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Empty permissions leave the file as created. Failing to open the file, or writing fewer bytes
// than given, returns false.
bool writeFile(const QString &path, const QByteArray &text, QFile::Permissions permissions = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) return false;
    f.close();
    return permissions ? f.setPermissions(permissions) : true;
}

// Writes each job to the folder named by its device URI ("capture:/folder"): the bytes to
// job-ID.bin (renamed into place when complete) and the title to job-ID.title. Without
// arguments it answers the device query.
const char *kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "Tillora test capture"'
  exit 0
fi
dir=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$dir/job-$1.part" || exit 1
printf '%s' "$3" > "$dir/job-$1.title" || exit 1
mv "$dir/job-$1.part" "$dir/job-$1.bin" || exit 1
exit 0
)";

// Lets unique_ptr close a libcups connection when it goes out of scope.
struct HttpCloser {
    void operator()(http_t *http) const { httpClose(http); }
};

// Opens an unencrypted, blocking connection to the socket path with a 2000 ms timeout. The pointer
// is null on failure, so callers can test it as a bool.
std::unique_ptr<http_t, HttpCloser> connectTo(const QString &socket) {
    return std::unique_ptr<http_t, HttpCloser>(
        httpConnect2(socket.toUtf8().constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 2000, nullptr));
}

} // namespace

PrivateCupsd::PrivateCupsd() = default;

PrivateCupsd::~PrivateCupsd() { stop(); }

// The tried flag makes start() run at most once, even if it fails. Every later call still adds a
// test failure while the server is not running. useAsServer() runs only after a successful start.
PrivateCupsd &PrivateCupsd::shared() {
    static PrivateCupsd server;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (server.start()) server.useAsServer();
    }
    if (!server.running()) ADD_FAILURE() << "The private cupsd is not running: " << server.error_.toStdString();
    return server;
}

QString PrivateCupsd::socketPath() const { return base_ + "/cupsd.sock"; }

// Each failure path records the reason plus the last 4000 characters of the log, stops any child
// already forked, and returns false.
bool PrivateCupsd::start() {
    auto fail = [this](const QString &why) {
        error_ = why;
        const QString text = log();
        if (!text.isEmpty()) error_ += "\n" + text.right(4000);
        stop();
        return false;
    };
    // A socket address holds little more than 100 bytes: fall back to /tmp for a long temp path.
    QString folder = QDir::tempPath() + "/tillora-cupsd-XXXXXX";
    if (folder.toUtf8().size() > 80) folder = "/tmp/tillora-cupsd-XXXXXX";
    // QTemporaryDir replaces the XXXXXX with a unique name and removes the folder when dir_ is
    // destroyed.
    dir_ = std::make_unique<QTemporaryDir>(folder);
    if (!dir_->isValid()) return fail("no temporary folder");
    base_ = dir_->path();
    const QString cupsd = findProgram("cupsd", "TILLORA_CUPSD");
    const QString lpadmin = findProgram("lpadmin", "TILLORA_LPADMIN");
    const QString daemonFolder = findDaemonFolder();
    if (cupsd.isEmpty() || lpadmin.isEmpty() || daemonFolder.isEmpty())
        return fail("cupsd, lpadmin or cups-exec is not installed (packages cups-daemon and cups-client)");

    QDir base(base_);
    // These subfolders are the ones the configuration files below name as ServerRoot, ServerBin,
    // spool, cache and state, plus the capture target.
    for (const char *sub : {"root", "root/ppd", "bin", "bin/backend", "spool", "spool/tmp", "cache", "state", "capture"})
        if (!base.mkpath(sub)) return fail(QStringLiteral("cannot make %1").arg(sub));
    // ServerBin points at bin, so cupsd finds cups-exec through this link and the capture backend
    // in bin/backend.
    if (!QFile::link(daemonFolder, base_ + "/bin/daemon")) return fail("cannot link the daemon folder");
    // cupsd runs a backend as root only when nobody else may write or run it.
    if (!writeFile(base_ + "/bin/backend/capture", kBackend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail("cannot write the backend");

    // With port 0 the TCP Listen line is left out and only the socket is served.
    port_ = freeLocalPort();
    // All logs go to stderr, which the child redirects into cupsd.log so that log() and failure
    // messages can show them.
    const QByteArray files = QStringLiteral("ServerRoot %1/root\n"
                                            "ServerBin %1/bin\n"
                                            "RequestRoot %1/spool\n"
                                            "TempDir %1/spool/tmp\n"
                                            "CacheDir %1/cache\n"
                                            "StateDir %1/state\n"
                                            "ErrorLog stderr\n"
                                            "AccessLog stderr\n"
                                            "PageLog stderr\n"
                                            "FileDevice No\n")
                                 .arg(base_)
                                 .toUtf8();
    QByteArray conf = QStringLiteral("Listen %1\n").arg(socketPath()).toUtf8();
    if (port_ > 0) conf += QStringLiteral("Listen 127.0.0.1:%1\n").arg(port_).toUtf8();
    // The Location blocks allow every client at / and /admin, with no authentication type set, so
    // lpadmin and the tests can talk to the server.
    conf += "LogLevel warn\n"
            "Browsing No\n"
            "WebInterface No\n"
            "DefaultAuthType None\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    if (!writeFile(base_ + "/cups-files.conf", files) || !writeFile(base_ + "/cupsd.conf", conf))
        return fail("cannot write the configuration");

    // Everything the child needs is made before the fork: only async-signal-safe calls after it.
    const QByteArray program = cupsd.toLocal8Bit();
    const QByteArray confPath = (base_ + "/cupsd.conf").toLocal8Bit();
    const QByteArray filesPath = (base_ + "/cups-files.conf").toLocal8Bit();
    const QByteArray logPath = (base_ + "/cupsd.log").toLocal8Bit();
    // O_CLOEXEC closes this descriptor at exec, but the copies dup2 makes have no close-on-exec
    // flag, so the child's stdout and stderr stay on the log.
    const int logFd = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0) return fail("cannot open the log");
    // The -f flag keeps cupsd in the foreground, so pid_ stays the daemon's own pid; -c and -s
    // name the two configuration files.
    const char *argv[] = {program.constData(), "-f", "-c", confPath.constData(), "-s", filesPath.constData(), nullptr};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlive the tests
        // If the parent died before prctl took effect, the death signal would never arrive, so the
        // child quits instead.
        if (::getppid() != parent) ::_exit(1);
        ::dup2(logFd, STDOUT_FILENO);
        ::dup2(logFd, STDERR_FILENO);
        ::execv(argv[0], const_cast<char *const *>(argv));
        ::_exit(127);
    }
    ::close(logFd);
    // The log descriptor is already closed in the parent, so fail() only has to record the reason.
    if (pid < 0) return fail("fork failed");
    pid_ = pid;

    // Each pass checks first whether cupsd has exited, then whether its socket exists and accepts
    // a connection, sleeping 10 ms between passes.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    for (;;) {
        int status = 0;
        // Reaping the child clears pid_, so fail() does not signal a process that is gone.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            return fail("cupsd exited at start");
        }
        if (QFileInfo::exists(socketPath()) && connectTo(socketPath())) break;
        if (deadline.hasExpired()) return fail("cupsd did not start in time");
        QThread::msleep(10);
    }

    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    // -E enables the queue and makes it accept jobs. The device URI becomes DEVICE_URI for the
    // backend, which strips "capture:" to get its output folder. -m raw passes job bytes through
    // unchanged.
    admin.start(lpadmin, {"-h", socketPath(), "-p", queueName(), "-E", "-v", "capture:" + base_ + "/capture", "-m", "raw"});
    if (!admin.waitForFinished(kStartTimeoutMs) || admin.exitStatus() != QProcess::NormalExit || admin.exitCode() != 0)
        return fail("lpadmin could not make the queue: " + QString::fromLocal8Bit(admin.readAll()));
    return true;
}

// Does nothing when pid_ is not positive, so the calls from fail() and the destructor can overlap
// harmlessly. It waits up to 3000 ms after SIGTERM, then kills the child and waits for it without
// a timeout.
void PrivateCupsd::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const QDeadlineTimer deadline(3000);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        QThread::msleep(5);
    }
    pid_ = 0;
}

void PrivateCupsd::useAsServer() const {
    const QByteArray socket = socketPath().toUtf8();
    ::setenv("CUPS_SERVER", socket.constData(), 1); // threads that have not asked yet, and children
    cupsSetServer(socket.constData());
}

QFuture<void> PrivateCupsd::makeDefaultPrinter() const {
    return PrintDB::saveDefaultPrinter(queueName(), QStringLiteral("USB"), queueName());
}

// Takes the highest id both from the spooler's job list (all jobs, finished ones included) and
// from the capture files, and returns 0 when there are none. Example: captured jobs 1, 2 and 3
// give 3, so the next job is expected as 4.
int PrivateCupsd::jobsSoFar() const {
    int highest = 0;
    if (auto http = connectTo(socketPath())) {
        cups_job_t *jobs = nullptr;
        const int count = cupsGetJobs2(http.get(), &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < count; ++i) highest = std::max(highest, jobs[i].id);
        cupsFreeJobs(count, jobs);
    }
    for (const CapturedJob &job : capturedJobs()) highest = std::max(highest, job.id);
    return highest;
}

// A job exists only once job-ID.bin exists. The backend renames the .part file into place as its
// last step, so the bytes are complete. The title file is optional, and documents stays 0 when the
// server cannot be reached or does not report the count.
std::optional<PrivateCupsd::CapturedJob> PrivateCupsd::readJob(int id) const {
    QFile data(QStringLiteral("%1/capture/job-%2.bin").arg(base_).arg(id));
    if (!data.open(QIODevice::ReadOnly)) return std::nullopt;
    CapturedJob job;
    job.id = id;
    job.bytes = data.readAll();
    QFile title(QStringLiteral("%1/capture/job-%2.title").arg(base_).arg(id));
    if (title.open(QIODevice::ReadOnly)) job.title = QString::fromUtf8(title.readAll());

    if (auto http = connectTo(socketPath())) {
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(id).toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        const char *wanted[] = {"number-of-documents"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
        // cupsDoRequest frees the request itself, so only the response is deleted here.
        if (ipp_t *response = cupsDoRequest(http.get(), request, "/")) {
            if (ipp_attribute_t *a = ippFindAttribute(response, "number-of-documents", IPP_TAG_INTEGER))
                job.documents = ippGetInteger(a, 0);
            ippDelete(response);
        }
    }
    return job;
}

// Polls about every 5 ms, running pending Qt events between polls so that the printing code under
// test can make progress.
std::optional<PrivateCupsd::CapturedJob> PrivateCupsd::waitForJob(int id, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (auto job = readJob(id)) return job;
        if (deadline.hasExpired()) return std::nullopt;
        // The backend runs in its own process; nothing here signals its end.
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

std::vector<PrivateCupsd::CapturedJob> PrivateCupsd::capturedJobs() const {
    std::vector<int> ids;
    // For "job-12.bin", mid(4, size - 8) skips "job-" and drops ".bin", leaving "12". Names that
    // do not parse as a number are skipped.
    for (const QString &name : QDir(base_ + "/capture").entryList({"job-*.bin"}, QDir::Files)) {
        bool ok = false;
        const int id = name.mid(4, name.size() - 8).toInt(&ok);
        if (ok) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    std::vector<CapturedJob> jobs;
    for (int id : ids)
        if (auto job = readJob(id)) jobs.push_back(*job);
    return jobs;
}

// Returns an empty string when the log cannot be opened, for example before start() created it.
QString PrivateCupsd::log() const {
    QFile f(base_ + "/cupsd.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

} // namespace tillora::test
