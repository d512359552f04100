#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QTemporaryDir>

namespace tillora::test {

// A cupsd of the test process's own: its own configuration, spool, socket and localhost port in a
// temporary folder, never the system's spooler. It holds one raw queue whose backend writes each
// job's bytes to a capture folder. Started on first use, stopped when the process ends.
//
//   auto &cupsd = PrivateCupsd::shared();          // starts it and points this process's libcups at it
//   wait(cupsd.makeDefaultPrinter());               // the queue as the stored USB default printer
//   ... print ...
//   auto job = cupsd.waitForJob(cupsd.jobsSoFar() + 1);
class PrivateCupsd {
public:
    struct CapturedJob {
        int id = 0;
        QString title;      // as the backend got it
        QByteArray bytes;   // every byte the backend got
        int documents = 0;  // as the spooler counts them
    };

    // The server of this process, started on first use; a failed start fails the calling test
    // (ADD_FAILURE) and leaves running() false.
    static PrivateCupsd &shared();

    bool running() const { return pid_ > 0; }
    QString startError() const { return error_; }
    QString socketPath() const;
    int port() const { return port_; }
    QString queueName() const { return QStringLiteral("tillora-test"); }

    // Makes libcups of this process (every thread) and of child processes use this server.
    void useAsServer() const;
    // Stores the queue under "defaultPrinter" as a USB printer (the boxes must be open).
    QFuture<void> makeDefaultPrinter() const;

    // The highest job id captured so far: the next job of this process is jobsSoFar() + 1.
    int jobsSoFar() const;
    // The captured job with this id once the backend has finished it, waiting up to the timeout.
    std::optional<CapturedJob> waitForJob(int id, int timeoutMs = 5000) const;
    // Every job captured so far, by id.
    std::vector<CapturedJob> capturedJobs() const;

    // The whole log of the server, for failure messages.
    QString log() const;

    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd &) = delete;
    PrivateCupsd &operator=(const PrivateCupsd &) = delete;

private:
    PrivateCupsd();
    bool start();
    void stop();
    std::optional<CapturedJob> readJob(int id) const;

    std::unique_ptr<QTemporaryDir> dir_;
    QString base_;
    QString error_;
    int port_ = 0;
    long pid_ = 0;
};

} // namespace tillora::test
