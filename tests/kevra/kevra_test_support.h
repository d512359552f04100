#pragma once

#include <thread>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "kevra/box/box_impl.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"

namespace kevra::test {

// Every value taken, decoded by four threads at once, each taking every fourth one, as a read of a
// whole box on workers does.
inline std::vector<Value> decodeOnFourThreads(const DetachedValues &taken) {
    std::vector<Value> decoded(taken.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = size_t(t); i < taken.size(); i += 4) decoded[i] = taken.value(i);
        });
    for (auto &t : threads) t.join();
    return decoded;
}

// A fresh engine over a temporary folder.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        engine.init(dir.path());
    }

    BoxPtr open(const QString &name) { return await(engine.openBox(name)); }
    // The box `name` holding `entries` in its file, closed.
    void writeBox(const QString &name, const std::vector<std::pair<Key, Value>> &entries) {
        BoxPtr box = open(name);
        await(box->putAll(entries));
        await(box->close());
    }
    // The same, opened again: its frames are the file's, still encoded.
    BoxPtr openWritten(const QString &name, const std::vector<std::pair<Key, Value>> &entries) {
        writeBox(name, entries);
        return open(name);
    }
    QString filePath(const QString &name) const { return dir.path() + "/" + name; }
    QByteArray fileBytes(const QString &name) const {
        QFile f(filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QString &name, const QByteArray &bytes) const {
        QFile f(filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static BoxBaseImpl &impl(const BoxPtr &box) { return *std::dynamic_pointer_cast<BoxBaseImpl>(box); }
    // Lets queued deliveries and file work run.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    KevraImpl engine;
};

// Collects the events a box delivers.
struct EventLog {
    std::vector<BoxEvent> events;
    Subscription sub;
    explicit EventLog(const BoxPtr &box) {
        sub = box->watch([this](const BoxEvent &e) { events.push_back(e); });
    }
};

// Captures debug output lines while alive.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    QStringList lines() const;
};

} // namespace kevra::test
