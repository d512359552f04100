#include <cerrno>

#include <QFileInfo>
#include <QProcess>

#include "faulty_file_system.h"
#include "kevra/error.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

// The value the compacting process stores in its write number i.
Value compactorValue(int64_t i) { return Value(QString("write %1 ").arg(i) + QString(200, QChar('a' + static_cast<int>(i % 26)))); }

namespace {

class CompactionFailureTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        engine.setFileSystem(files);
    }
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
};

int64_t liveBytes(const BoxPtr &box) {
    int64_t sum = 0;
    const Keystore &keystore = std::dynamic_pointer_cast<BoxBaseImpl>(box)->keystore();
    for (auto it = keystore.frames().begin(); it != keystore.frames().end(); ++it) sum += *it.frame()->length;
    return sum;
}

} // namespace

// However the compaction fails, the box stays as it was and writable, and the failure reaches
// the compaction's caller.
TEST_F(CompactionFailureTest, FailedCompactionLeavesTheBoxWritable) {
    enum class Step { CopyInTheMiddle, LastFlush, Rename };
    struct Case {
        const char *name;
        Step step;
        int osError;
    };
    const Case cases[] = {
        {"a write in the middle of the copy", Step::CopyInTheMiddle, ENOSPC},
        {"the last flush of the copy", Step::LastFlush, ENOSPC},
        {"the rename over the box file", Step::Rename, EACCES},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("fail%1").arg(round++);
        BoxPtr box = open(name);
        Map expected;
        for (int k = 0; k < 800; ++k) expected.insert(Value(k), Value(QString(200, QChar('a' + k % 26)) + QString::number(k)));
        await(box->putAll(expected));
        for (int k = 0; k < 80; ++k) { // garbage, short of an automatic compaction
            expected.insert(Value(k), Value(QString("again %1").arg(k)));
            await(box->put(k, expected.value(Value(k))));
        }
        const QByteArray before = fileBytes(name + ".kevra");
        const int64_t live = liveBytes(box);
        const int failuresBefore = files->failures();
        ASSERT_GT(live, 2 * 64000); // the copy is written in more than one piece

        switch (c.step) {
        case Step::CopyInTheMiddle: files->failWritesAt(".kevrac", 70000); break;
        case Step::LastFlush: files->failWritesAt(".kevrac", live - 10); break;
        case Step::Rename: files->failRenamesTo(name + ".kevra"); break;
        }
        try {
            await(box->compact());
            FAIL() << "the compaction did not fail";
        } catch (const FileSystemError &e) {
            EXPECT_EQ(e.osError(), c.osError);
        }
        EXPECT_EQ(files->failures(), failuresBefore + 1);
        files->heal();
        EXPECT_EQ(fileBytes(name + ".kevra"), before);

        // Writes go on where the box file ends, also writes that would compact again.
        for (int k = 0; k < 200; ++k) {
            expected.insert(Value(k), Value(QString("after %1").arg(k)));
            await(box->put(k, expected.value(Value(k))));
        }
        expected.insert(Value("new"), Value(true));
        await(box->put("new", Value(true)));
        EXPECT_EQ(box->toMap(), expected);
        EXPECT_EQ(impl(box).backend().writeOffset(), fileBytes(name + ".kevra").size());
        await(box->close());

        BoxPtr again = open(name);
        EXPECT_EQ(again->toMap(), expected);
        await(again->close());
    }
}

// The write whose compaction fails hears of it, yet it was stored; the writes after it are not
// held up by that compaction again.
TEST_F(CompactionFailureTest, WriteThatStartsAFailingCompactionIsStored) {
    BoxPtr box = open("auto");
    for (int i = 0; i < 61; ++i) await(box->put("k", Value(i)));
    files->failRenamesTo("auto.kevra");
    EXPECT_THROW(await(box->put("k", Value(61))), FileSystemError); // 61 deleted: compacts
    EXPECT_EQ(box->get("k"), Value(61));
    for (int i = 62; i < 200; ++i) await(box->put("k", Value(i)));
    EXPECT_EQ(files->failures(), 1);
    files->heal();
    await(box->close());
    EXPECT_EQ(open("auto")->get("k"), Value(199));
}

// A compaction that succeeds after an earlier failure of the same kind in another opening.
TEST_F(CompactionFailureTest, CompactionAfterAReopenRunsAgain) {
    BoxPtr box = open("retry");
    for (int i = 0; i < 50; ++i) await(box->put("k", Value(i)));
    files->failRenamesTo("retry.kevra");
    EXPECT_THROW(await(box->compact()), FileSystemError);
    files->heal();
    await(box->close());
    // The next opening deletes the compaction file the failure left and can compact.
    EXPECT_TRUE(QFileInfo::exists(filePath("retry.kevrac")));
    BoxPtr again = open("retry");
    EXPECT_FALSE(QFileInfo::exists(filePath("retry.kevrac")));
    await(again->compact());
    EXPECT_EQ(fileBytes("retry.kevra").size(), 20); // one frame: 4 + 3 key + 9 value + 4
    EXPECT_EQ(again->get("k"), Value(49));
}

// A second process opening a box again and again while the first writes and compacts it: every
// opening fails on the lock without touching the box's files, and the first loses no write.
TEST_F(CompactionFailureTest, OpenerInAnotherProcessLeavesARunningCompactionAlone) {
    constexpr int64_t kKeys = 2000, kWrites = 50000;
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {"--kevra-compactor", dir.path(), QString::number(kWrites)});
    ASSERT_TRUE(writer.waitForStarted(5000));
    ASSERT_TRUE(writer.waitForReadyRead(20000));
    ASSERT_EQ(writer.readLine().trimmed(), "ready");

    int attempts = 0;
    while (!writer.canReadLine() && writer.state() == QProcess::Running && attempts < 1000000) {
        ++attempts;
        try {
            await(engine.openBox("shared"));
            FAIL() << "opened a box another process holds";
            break;
        } catch (const FileSystemError &e) {
            ASSERT_TRUE(e.osError() == EWOULDBLOCK || e.osError() == EAGAIN) << e.what();
        }
        writer.waitForReadyRead(0);
    }
    while (!writer.canReadLine()) ASSERT_TRUE(writer.waitForReadyRead(60000));
    EXPECT_EQ(writer.readLine().trimmed(), "done 0") << writer.readAllStandardError().toStdString();
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_GT(attempts, 10);
    RecordProperty("openingsTried", attempts);

    BoxPtr box = open("shared");
    ASSERT_EQ(box->length(), static_cast<size_t>(kKeys));
    for (int64_t k = 0; k < kKeys; ++k) {
        // The last write of key k was write number i with i % kKeys == k.
        int64_t last = k;
        while (last + kKeys < kKeys + kWrites) last += kKeys;
        ASSERT_EQ(box->get(k), compactorValue(last)) << "key " << k;
    }
}
