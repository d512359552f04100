#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "kevra/box/box_impl.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"

namespace kevra::test {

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
