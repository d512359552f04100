#include "crash_child.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <QCoreApplication>

#include "services/crash_reporter.h"

namespace tillora::test {

namespace {
// Through a pointer, so the compiler cannot see that the throw escapes the noexcept function.
void thrower() { throw std::runtime_error(kChildPin); }
void (*volatile g_thrower)() = thrower;
void throwThroughNoexcept() noexcept { g_thrower(); }
} // namespace

int runCrashChild(const char *mode, const char *folder) {
    int argc = 1;
    char name[] = "crash-child";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    CrashReporter reporter({.reportsFolder = QString::fromLocal8Bit(folder),
                            .buildVersion = QStringLiteral("9.8.7"),
                            .endpoint = QUrl(QStringLiteral("http://127.0.0.1:9/")),
                            .clientKey = QString::fromLatin1(kChildClientKey)});
    reporter.install();
    // A PIN in memory and in the environment, as a running till would have.
    volatile char pin[32];
    std::strncpy(const_cast<char *>(pin), kChildPin, sizeof(pin) - 1);
    qputenv("TILLORA_TEST_PIN", kChildPin);

    if (std::strcmp(mode, "segv") == 0) {
        int *volatile nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(mode, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(mode, "fpe") == 0) {
        std::raise(SIGFPE);
    } else if (std::strcmp(mode, "terminate") == 0) {
        throwThroughNoexcept();
    }
    std::fprintf(stderr, "unknown crash mode %s\n", mode);
    return 2;
}

} // namespace tillora::test
