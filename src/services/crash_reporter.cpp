/*
 * Records fatal signals and uncaught C++ exceptions as plain-text report files and posts them to
 * an https endpoint. install copies the folder and version into fixed static buffers, warms the
 * unwinder and registers the handlers once per process. The handlers then write the report with
 * raw system calls only, and a guard lets only one report be written. sendPending posts every
 * finished report and deletes each one the server accepts, completing with the number delivered.
 */
#include "services/crash_reporter.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include "kevra/future.h"
#include "services/back_office_config.h"
#include "services/crash_reporter_config.h"
#include "services/network_exchange.h"

namespace tillora {

namespace {

// Everything the handlers touch is prepared at install time: a handler may only use
// async-signal-safe calls, so no allocation and no Qt.
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// install fills this with the absolute folder ending in '/', so the handlers only append a file
// name.
char g_folder[4096];
char g_version[128];
// g_installed makes registration happen once. g_reporting lets only the first fault write a
// report, so a second crash, inside a handler or on another thread, starts no other.
std::atomic<bool> g_installed{false};
std::atomic<bool> g_reporting{false};
// Room to run the handler when the fault was a stack overflow.
alignas(16) char g_altStack[64 * 1024];

const char *signalName(int signo) {
    switch (signo) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGBUS: return "SIGBUS";
    default: return "signal";
    }
}

// Retries short writes and gives up silently on error, since nothing can be reported from inside a
// crash.
void put(int fd, const char *s) {
    size_t n = std::strlen(s);
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= size_t(w);
    }
}

// Decimal digits of v into buf (at least 24 bytes), zero-padded to width.
char *digits(char *buf, unsigned long long v, int width = 1) {
    // Builds the digits backwards, then reverses them: v = 7 with width 2 gives "07". The caps at
    // 23 keep the digits and the terminator within 24 bytes.
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 23);
    while (n < width && n < 23) tmp[n++] = '0';
    for (int i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
    buf[n] = '\0';
    return buf;
}

void putNumber(int fd, unsigned long long v, int width = 1) {
    char buf[24];
    put(fd, digits(buf, v, width));
}

// UTC date-time without gmtime (not async-signal-safe): days to civil date.
void putUtc(int fd, time_t t) {
    // Splits the time into whole days and seconds of the day, flooring for times before the epoch.
    // For example, t = -1 gives days -1 and rem 86399, that is 23:59:59 on the day before.
    const long long secs = t;
    long long days = secs / 86400;
    long long rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // The day count goes through era arithmetic into a year that starts in March. mp 0 is March,
    // mp 10 and 11 become January and February, and those two months belong to the next calendar
    // year.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    putNumber(fd, (unsigned long long)y, 4);
    put(fd, "-");
    putNumber(fd, (unsigned long long)m, 2);
    put(fd, "-");
    putNumber(fd, (unsigned long long)d, 2);
    put(fd, "T");
    putNumber(fd, (unsigned long long)(rem / 3600), 2);
    put(fd, ":");
    putNumber(fd, (unsigned long long)(rem / 60 % 60), 2);
    put(fd, ":");
    putNumber(fd, (unsigned long long)(rem % 60), 2);
    put(fd, "Z");
}

// Writes the report under a temporary name and renames it, so the sender never sees half a report.
void writeReport(const char *cause, int signo, const char *exceptionType) {
    // The name is crash-<seconds>-<pid> plus the report suffix, inside the prepared folder. Each
    // strncat is bounded by the room left, so an over-long name is cut rather than overrunning the
    // buffer.
    const time_t now = std::time(nullptr);
    char name[4096 + 96];
    char tmpName[sizeof(name) + 8];
    char num[24];
    name[0] = '\0';
    std::strncat(name, g_folder, sizeof(name) - 1);
    std::strncat(name, "crash-", sizeof(name) - std::strlen(name) - 1);
    std::strncat(name, digits(num, (unsigned long long)now), sizeof(name) - std::strlen(name) - 1);
    std::strncat(name, "-", sizeof(name) - std::strlen(name) - 1);
    std::strncat(name, digits(num, (unsigned long long)::getpid()), sizeof(name) - std::strlen(name) - 1);
    std::strncat(name, CrashReporter::reportSuffix, sizeof(name) - std::strlen(name) - 1);
    tmpName[0] = '\0';
    std::strncat(tmpName, name, sizeof(tmpName) - 1);
    std::strncat(tmpName, ".tmp", sizeof(tmpName) - std::strlen(tmpName) - 1);

    // Mode 0600 makes the report readable by its owner only; if the file cannot be created, no
    // report is written.
    const int fd = ::open(tmpName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    put(fd, "Tillora crash report\n");
    put(fd, "time: ");
    putUtc(fd, now);
    put(fd, "\nversion: ");
    put(fd, g_version);
    put(fd, "\ncause: ");
    put(fd, cause);
    if (signo > 0) {
        put(fd, "\nsignal: ");
        put(fd, signalName(signo));
        put(fd, " (");
        putNumber(fd, (unsigned long long)signo);
        put(fd, ")");
    }
    if (exceptionType) {
        put(fd, "\nexception type: ");
        put(fd, exceptionType);
    }
    put(fd, "\nbacktrace:\n");
    void *frames[64];
    // At most 64 frames. backtrace_symbols_fd writes straight to the descriptor without
    // allocating.
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
    ::rename(tmpName, name);
}

void onSignal(int signo, siginfo_t *, void *) {
    // exchange returns the previous value, so only the first fault writes; later ones go straight
    // to the default action.
    if (!g_reporting.exchange(true)) writeReport("fatal signal", signo, nullptr);
    // Die of the same signal, so the parent and the system see the real cause.
    struct sigaction dfl {};
    // The default action is restored before raise, so the signal ends the process instead of
    // entering this handler again.
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signo, &dfl, nullptr);
    ::raise(signo);
}

// Runs on std::terminate. The report records the demangled exception type, the mangled name if
// demangling fails, or "none" when no exception is active.
[[noreturn]] void onTerminate() {
    if (!g_reporting.exchange(true)) {
        // The type only: an exception's message may quote data the report must not hold.
        const char *type = nullptr;
        std::unique_ptr<char, void (*)(void *)> demangled(nullptr, std::free);
        if (const std::type_info *info = abi::__cxa_current_exception_type()) {
            int status = 0;
            demangled.reset(abi::__cxa_demangle(info->name(), nullptr, nullptr, &status));
            type = demangled ? demangled.get() : info->name();
        }
        writeReport("std::terminate", 0, type ? type : "none");
    }
    // abort then ends the process through the default SIGABRT action, not through onSignal.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGABRT, &dfl, nullptr);
    std::abort();
}

// Copies at most size - 1 bytes and always adds the terminator; longer input is cut.
void copyInto(char *dst, size_t size, const QByteArray &src) {
    const size_t n = std::min(size - 1, size_t(src.size()));
    std::memcpy(dst, src.constData(), n);
    dst[n] = '\0';
}

} // namespace

CrashReporter::Options CrashReporter::buildOptions() {
    Options o;
    o.reportsFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/crash-reports");
    o.buildVersion = QString::fromUtf8(buildconfig::version);
    o.endpoint = QUrl(QString::fromUtf8(buildconfig::crashEndpoint));
    o.clientKey = QString::fromUtf8(buildconfig::crashClientKey);
    return o;
}

CrashReporter::CrashReporter(Options options, QObject *parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {}

CrashReporter::~CrashReporter() = default;

void CrashReporter::install() {
    if (!QDir().mkpath(options_.reportsFolder))
        throw std::runtime_error("Cannot create the crash-reports folder");
    // Uses the platform's file-name encoding and ends in '/', so the handler appends a name
    // directly. A path that does not fit is refused rather than cut.
    const QByteArray folder = QFile::encodeName(QDir(options_.reportsFolder).absolutePath()) + '/';
    if (size_t(folder.size()) >= sizeof(g_folder)) throw std::runtime_error("The crash-reports path is too long");
    copyInto(g_folder, sizeof(g_folder), folder);
    copyInto(g_version, sizeof(g_version), options_.buildVersion.toUtf8());

    // The first backtrace loads the unwinder, which allocates; do it here rather than in a handler.
    void *warm[4];
    ::backtrace(warm, 4);

    // Later calls still refresh the folder and version above, but they do not register the
    // handlers again.
    if (g_installed.exchange(true)) return;
    g_reporting = false;
    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof(g_altStack);
    ::sigaltstack(&ss, nullptr);
    // Handlers run on the alternate stack and receive siginfo; the empty sa_mask blocks no further
    // signals while one runs.
    struct sigaction sa {};
    sa.sa_sigaction = onSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &sa, nullptr);
    std::set_terminate(onTerminate);
}

QStringList CrashReporter::pendingReports() const {
    QDir dir(options_.reportsFolder);
    QStringList files;
    // Only files with the report suffix are taken, so unfinished .tmp files are skipped. Time with
    // Reversed puts the oldest first.
    const QFileInfoList infos = dir.entryInfoList({QStringLiteral("*") + reportSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &info : infos) files << info.absoluteFilePath();
    return files;
}

QFuture<int> CrashReporter::sendPending() {
    kevra::Completion<int> done;
    const QStringList files = pendingReports();
    // The warning is logged only when reports are waiting and an address is set, so an
    // unconfigured build stays quiet.
    const bool https = isHttpsAddress(options_.endpoint.toString());
    if (!https && !options_.endpoint.isEmpty() && !files.isEmpty())
        qDebug() << "Crash reports not sent: the upload address is not an https address";
    QNetworkRequest prototype(options_.endpoint);
    // An empty key sends no header; a key that setHeaderValue refuses blocks every upload.
    const bool keyRefused = !options_.clientKey.isEmpty() && !setHeaderValue(prototype, clientKeyHeader, options_.clientKey);
    if (https && keyRefused && !files.isEmpty())
        qDebug() << "Crash reports not sent: the client key holds a control character";
    // With no https endpoint, a refused key or no reports, the future completes at once with 0.
    if (!https || keyRefused || files.isEmpty()) {
        done.succeed(0);
        return done.future();
    }
    struct Tally {
        int remaining = 0;
        int delivered = 0;
    };
    // Every reply's callback shares this tally, and the future completes once each file has been
    // skipped or answered. Example: three reports, one unreadable and one answered with HTTP 500,
    // complete with 1.
    auto tally = std::make_shared<Tally>();
    tally->remaining = int(files.size());
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // An unreadable file still counts down, so the total can reach zero.
            if (--tally->remaining == 0) done.succeed(tally->delivered);
            continue;
        }
        QNetworkRequest request = prototype;
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=utf-8"));
        request.setTransferTimeout(15000);
        // A redirect would carry the key and the report elsewhere; it counts as not delivered.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (options_.ssl) request.setSslConfiguration(*options_.ssl);
        QNetworkReply *reply = network_->post(request, file.readAll());
        connect(reply, &QNetworkReply::finished, this, [reply, path, done, tally] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Success needs no network error and a 2xx status, so a redirect counts as not
            // delivered. Only then is the file deleted; failed reports stay for the next call.
            if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
                QFile::remove(path);
                ++tally->delivered;
            } else {
                // Neither the address nor the key goes into the debug output.
                qDebug().nospace() << "Crash report not sent (network error " << int(reply->error()) << ", HTTP status "
                                   << status << ")";
            }
            if (--tally->remaining == 0) done.succeed(tally->delivered);
        });
    }
    return done.future();
}

} // namespace tillora
