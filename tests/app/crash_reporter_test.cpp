#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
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
        child.start(QCoreApplication::applicationFilePath(), {test::kCrashChildFlag, c.mode, folder});
        ASSERT_TRUE(child.waitForFinished(30000));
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
        EXPECT_GT(report.size(), trace + 12);
        EXPECT_FALSE(report.contains(test::kChildClientKey));
        EXPECT_FALSE(report.contains(test::kChildPin));
    }
}

// Answers every request with one status and keeps what it received.
class StatusServer : public QObject {
public:
    explicit StatusServer(int status) : status_(status) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                auto *buffer = new QByteArray;
                connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                    delete buffer;
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                    buffer->append(s->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const QByteArray head = buffer->left(end);
                    qsizetype length = 0;
                    for (const QByteArray &line : head.split('\n'))
                        if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                    if (buffer->size() < end + 4 + length) return;
                    requests.push_back({head, buffer->mid(end + 4, length)});
                    const QByteArray reason = status_ < 300 ? "OK" : "Server Error";
                    s->write("HTTP/1.1 " + QByteArray::number(status_) + " " + reason +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/reports").arg(server_.serverPort())); }

    struct Request {
        QByteArray head;
        QByteArray body;
    };
    std::vector<Request> requests;

private:
    QTcpServer server_;
    int status_;
};

TEST(CrashReporterTest, PendingReportsArePostedAndDeletedOnlyAfterSuccess) {
    struct Case {
        const char *name;
        int status;        // 0: no endpoint configured
        int delivered;
        bool kept;
    };
    const Case cases[] = {
        {"accepted", 200, 2, false},
        {"created", 201, 2, false},
        {"server error", 500, 0, true},
        {"no endpoint", 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath("crash-reports");
        QDir().mkpath(folder);
        const QByteArray bodies[] = {"Tillora crash report\nfirst\n", "Tillora crash report\nsecond\n"};
        for (int i = 0; i < 2; ++i) {
            QFile f(QDir(folder).filePath(QStringLiteral("crash-%1-1.crash").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bodies[i]);
        }
        // Left by a run that died while writing: never sent.
        QFile(QDir(folder).filePath("crash-9-1.crash.tmp")).open(QIODevice::WriteOnly);

        StatusServer server(c.status);
        CrashReporter reporter({.reportsFolder = folder,
                                .buildVersion = "1",
                                .endpoint = c.status ? server.url() : QUrl(),
                                .clientKey = "key-123"});
        EXPECT_EQ(reporter.pendingReports().size(), 2);
        EXPECT_EQ(kevra::await(reporter.sendPending()), c.delivered);

        EXPECT_EQ(reporter.pendingReports().isEmpty(), !c.kept);
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath("crash-9-1.crash.tmp")));
        ASSERT_EQ(server.requests.size(), c.status ? 2u : 0u);
        QByteArrayList received;
        for (const auto &r : server.requests) {
            EXPECT_TRUE(r.head.startsWith("POST /reports "));
            EXPECT_TRUE(r.head.toLower().contains("x-tillora-client-key: key-123"));
            received << r.body;
        }
        std::sort(received.begin(), received.end());
        if (c.status) {
            EXPECT_EQ(received, QByteArrayList({bodies[0], bodies[1]}));
        }
    }
}

} // namespace
