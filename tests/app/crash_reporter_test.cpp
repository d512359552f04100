/*
 * Runs this test binary again as a child for each way of dying. It then checks the one report the
 * child's crash reporter left behind: its cause, build version, time line and backtrace. It also
 * checks that neither secret the child held appears in the report.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "crash_child.h"
#include "kevra/future.h"
#include "services/crash_reporter.h"

using namespace tillora;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CrashReporterTest, FatalEndsLeaveAReportWithoutSecrets) {
    struct Case {
        const char *mode;
        QByteArray cause;
    };
    const Case cases[] = {
        {"segv", "signal: SIGSEGV (11)"},
        {"abort", "signal: SIGABRT (6)"},
        {"fpe", "signal: SIGFPE (8)"},
        {"terminate", "exception type: std::runtime_error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath("crash-reports");
        QProcess child;
        // The child enters runCrashChild through the flag, with the mode and the reports folder as
        // its arguments.
        child.start(QCoreApplication::applicationFilePath(), {test::kCrashChildFlag, c.mode, folder});
        ASSERT_TRUE(child.waitForFinished(30000));
        // A crash exit shows the child died rather than returning; its stderr explains an unknown
        // mode.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();

        const QStringList reports = QDir(folder).entryList({"*.crash"}, QDir::Files);
        ASSERT_EQ(reports.size(), 1) << QDir(folder).entryList().join(", ").toStdString();
        // Nothing half-written is left next to it.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
        const QByteArray report = readAll(QDir(folder).filePath(reports.first()));
        EXPECT_TRUE(report.contains(c.cause)) << report.toStdString();
        EXPECT_TRUE(report.contains("version: 9.8.7"));
        EXPECT_TRUE(report.contains("\ntime: 20"));
        // At least one frame follows the heading.
        const qsizetype trace = report.indexOf("backtrace:\n");
        ASSERT_GE(trace, 0);
        // "backtrace:\n" is 11 bytes, so a size above trace + 12 leaves at least two bytes after
        // the heading.
        EXPECT_GT(report.size(), trace + 12);
        EXPECT_FALSE(report.contains(test::kChildClientKey));
        EXPECT_FALSE(report.contains(test::kChildPin));
    }
}

} // namespace
