#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include "kevra/backend/frame_io_helper.h"
#include "kevra/binary/binary_reader.h"
#include "kevra/binary/crc32.h"
#include "kevra/error.h"
#include "faulty_file_system.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

namespace {

// Frame lengths of the intact frames at the start of a file, checked by length and CRC only.
std::vector<uint32_t> intactPrefix(const QByteArray &bytes) {
    std::vector<uint32_t> out;
    size_t p = 0;
    const auto *d = reinterpret_cast<const uint8_t *>(bytes.constData());
    const auto n = static_cast<size_t>(bytes.size());
    while (n - p >= 4) {
        uint32_t len;
        std::memcpy(&len, d + p, 4);
        if (len < 8 || len > n - p) break;
        uint32_t crc;
        std::memcpy(&crc, d + p + len - 4, 4);
        if (Crc32::compute(d, p, len - 4) != crc) break;
        out.push_back(len);
        p += len;
    }
    return out;
}

} // namespace

// The value a crash-test writer stores under key i.
Value crashValue(int64_t i) {
    return Value(QString(static_cast<int>(i % 97) + 1, QChar('a' + static_cast<int>(i % 26))) + QString::number(i));
}

using RecoveryTest = StoreTest;

TEST_F(RecoveryTest, FlippedBitInThirdOfFiveFramesKeepsTwo) {
    BoxPtr box = open("flip");
    for (int i = 0; i < 5; ++i) await(box->put(i, Value(QString("value %1").arg(i))));
    await(box->close());
    QByteArray bytes = fileBytes("flip.kevra");
    const std::vector<uint32_t> lengths = intactPrefix(bytes);
    ASSERT_EQ(lengths.size(), 5u);
    const int third = static_cast<int>(lengths[0] + lengths[1]);
    bytes[third + 6] = static_cast<char>(bytes[third + 6] ^ 0x04);
    writeFile("flip.kevra", bytes);
    DebugCapture capture;
    BoxPtr again = open("flip");
    EXPECT_EQ(capture.lines(), QStringList({QString("Recovering corrupted box. %1: cut at byte %2, %3 bytes dropped (CRC mismatch).")
                                                .arg(filePath("flip.kevra"))
                                                .arg(third)
                                                .arg(bytes.size() - third)}));
    const Recovery &recovery = impl(again).backend().recovery();
    EXPECT_EQ(recovery.keptBytes, third);
    EXPECT_EQ(recovery.droppedBytes, bytes.size() - third);
    EXPECT_EQ(again->length(), 2u);
    EXPECT_EQ(fileBytes("flip.kevra").size(), third);
    // The next write lands where the damage began.
    await(again->put(9, Value("nine")));
    EXPECT_EQ(intactPrefix(fileBytes("flip.kevra")).size(), 3u);
    EXPECT_EQ(impl(again).backend().writeOffset(), fileBytes("flip.kevra").size());
}

// What the load reports for each way a file can end badly.
TEST(Recovery, SaysWhereItCutAndWhy) {
    const QByteArray good = QByteArray::fromHex("0d000000010161 0301 6e7fa587"); // true under "a"
    QByteArray badCrc = good;
    badCrc[12] = static_cast<char>(badCrc[12] ^ 1);
    struct Case {
        const char *name;
        QByteArray tail;
        Recovery::Cause cause;
    };
    const Case cases[] = {
        {"whole", {}, Recovery::Cause::None},
        {"three stray bytes", QByteArray::fromHex("0d0000"), Recovery::Cause::TornLengthField},
        {"length of seven", QByteArray::fromHex("07000000 00000000"), Recovery::Cause::ImpossibleLength},
        {"frame cut short", good.left(10), Recovery::Cause::FramePastEnd},
        {"flipped CRC bit", badCrc, Recovery::Cause::CrcMismatch},
        {"damage with whole frames behind it", badCrc + good + good, Recovery::Cause::CrcMismatch},
    };
    KevraImpl registry;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keystore keystore;
        const Recovery r = FrameHelper::framesFromBytes(good + good + c.tail, keystore, registry);
        EXPECT_EQ(r.cause, c.cause);
        EXPECT_EQ(r.needed(), c.cause != Recovery::Cause::None);
        EXPECT_EQ(r.keptBytes, 2 * good.size());
        EXPECT_EQ(r.droppedBytes, c.tail.size());
        EXPECT_EQ(keystore.length(), 1u);
    }
}

TEST_F(RecoveryTest, EmptyFileOpensWithoutMessage) {
    writeFile("empty.kevra", QByteArray());
    DebugCapture capture;
    EXPECT_EQ(open("empty")->length(), 0u);
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST_F(RecoveryTest, FailingAppendRollsBackAndNextWriteLandsRight) {
    auto files = std::make_shared<FaultyFileSystem>();
    engine.setFileSystem(files);
    BoxPtr box = open("full");
    await(box->put("k", Value("before")));
    const int64_t goodLength = fileBytes("full.kevra").size();
    StorageBackendVm &backend = impl(box).backend();
    // The disk fills up a few bytes into the next frame.
    files->failWritesAt("full.kevra", goodLength + 5);

    EventLog log(box);
    QFuture<void> failing = box->put("k", Value("after"));
    EXPECT_EQ(box->get("k"), Value("after")); // reads see the write at once
    try {
        await(failing);
        FAIL() << "the write should fail";
    } catch (const FileSystemError &e) {
        EXPECT_EQ(e.osError(), ENOSPC);
    }
    settle();
    EXPECT_EQ(box->get("k"), Value("before"));
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].value, Value("after"));
    EXPECT_EQ(log.events[1].value, Value("before"));

    // The bytes that did reach the file are cut off again.
    EXPECT_EQ(fileBytes("full.kevra").size(), goodLength);
    files->heal();
    await(box->put("k2", Value("next")));
    const QByteArray bytes = fileBytes("full.kevra");
    EXPECT_EQ(intactPrefix(bytes).size(), 2u);
    EXPECT_EQ(intactPrefix(bytes)[0], goodLength);
    EXPECT_EQ(backend.writeOffset(), bytes.size());
    await(box->close());
    BoxPtr again = open("full");
    EXPECT_EQ(again->get("k"), Value("before"));
    EXPECT_EQ(again->get("k2"), Value("next"));
}

TEST_F(RecoveryTest, KilledWriterLosesNothingThatWasWritten) {
    const QString self = QCoreApplication::applicationFilePath();
    auto *rng = QRandomGenerator::global();
    int killsMidFrame = 0;
    int64_t expectedKeys = 0;
    for (int round = 0; round < 200; ++round) {
        QProcess child;
        child.start(self, {"--kevra-crash-writer", dir.path()});
        ASSERT_TRUE(child.waitForStarted(5000));
        ASSERT_TRUE(child.waitForReadyRead(10000)) << "writer did not start";
        QThread::usleep(rng->bounded(1000, 15000));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished(5000);

        const QByteArray raw = fileBytes("crash.kevra");
        const std::vector<uint32_t> prefix = intactPrefix(raw);
        int64_t intactBytes = 0;
        for (uint32_t l : prefix) intactBytes += l;
        if (intactBytes != raw.size()) ++killsMidFrame;

        // Every intact frame is there with its value, nothing after the first torn one.
        BoxPtr box = open("crash");
        ASSERT_GE(static_cast<int64_t>(box->length()), expectedKeys) << "round " << round;
        expectedKeys = static_cast<int64_t>(box->length());
        ASSERT_EQ(static_cast<int64_t>(prefix.size()), expectedKeys) << "round " << round;
        for (int64_t k = 0; k < expectedKeys; k += 1 + expectedKeys / 50)
            ASSERT_EQ(box->get(k), crashValue(k)) << "round " << round << " key " << k;
        if (expectedKeys > 0) {
            ASSERT_EQ(box->get(expectedKeys - 1), crashValue(expectedKeys - 1));
        }
        ASSERT_EQ(fileBytes("crash.kevra").size(), intactBytes);
        await(box->close());
        // Start over now and then so that every round stays quick.
        if (intactBytes > (1 << 20)) {
            QFile::remove(filePath("crash.kevra"));
            expectedKeys = 0;
        }
    }
    RecordProperty("killsMidFrame", killsMidFrame);
}

TEST_F(RecoveryTest, SecondProcessCannotOpenAHeldBox) {
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {"--kevra-holder", dir.path()});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(holder.readLine().trimmed(), "open");
    // As if the holder were compacting: an opener that cannot get the lock leaves every file alone.
    writeFile("held.kevrac", QByteArray("compaction in progress"));
    const QByteArray boxBytes = fileBytes("held.kevra");
    try {
        await(engine.openBox("held"));
        FAIL() << "opened a box another process holds";
    } catch (const FileSystemError &e) {
        EXPECT_EQ(e.osError(), EWOULDBLOCK);
    }
    EXPECT_FALSE(engine.isBoxOpen("held"));
    settle();
    // The failed opening leaves the holder's lock in place: a second try fails the same way.
    EXPECT_TRUE(QFileInfo::exists(filePath("held.lock")));
    EXPECT_THROW(await(engine.openBox("held")), FileSystemError);
    settle();
    EXPECT_EQ(fileBytes("held.kevrac"), "compaction in progress");
    EXPECT_EQ(fileBytes("held.kevra"), boxBytes);
    holder.write("close\n");
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(holder.readLine().trimmed(), "closed");
    EXPECT_FALSE(QFileInfo::exists(filePath("held.lock")));
    BoxPtr box = open("held");
    EXPECT_EQ(box->get("owner"), Value("holder"));
    EXPECT_FALSE(QFileInfo::exists(filePath("held.kevrac"))); // with the lock, the leftover goes
    holder.closeWriteChannel();
    holder.waitForFinished(5000);
}

// Someone deletes the lock file by hand while a process holds the box: the next opener makes a
// lock file of its own but still cannot open the box, and the holder, closing, deletes only the
// file it locked, never one put at the path after it.
TEST_F(RecoveryTest, ALockFileDeletedByHandNeverLetsASecondHolderIn) {
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {"--kevra-holder", dir.path()});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(holder.readLine().trimmed(), "open");
    ASSERT_TRUE(QFile::remove(filePath("held.lock")));
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            await(engine.openBox("held"));
            FAIL() << "a second holder got in";
        } catch (const FileSystemError &e) {
            EXPECT_EQ(e.osError(), EWOULDBLOCK);
        }
        EXPECT_FALSE(engine.isBoxOpen("held"));
        settle();
    }
    // A file at the lock path that is not the holder's stays when the holder closes.
    writeFile("held.lock", QByteArray());
    holder.write("close\n");
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(holder.readLine().trimmed(), "closed");
    EXPECT_TRUE(QFileInfo::exists(filePath("held.lock")));
    BoxPtr box = open("held");
    EXPECT_EQ(box->get("owner"), Value("holder"));
    holder.closeWriteChannel();
    holder.waitForFinished(5000);
}

// Processes that open, write and close one box over and over: the lock keeps the box with one of
// them at a time, so no hold overlaps another and every write that completed is in the file.
TEST_F(RecoveryTest, ProcessesOpeningAndClosingOneBoxTakeTurns) {
    constexpr int kProcesses = 3, kRounds = 400;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
        auto child = std::make_unique<QProcess>();
        child->start(QCoreApplication::applicationFilePath(),
                     {"--kevra-cycler", dir.path(), QString::number(i), QString::number(kRounds)});
        ASSERT_TRUE(child->waitForStarted(5000));
        children.push_back(std::move(child));
    }
    for (const auto &child : children) {
        ASSERT_TRUE(child->waitForFinished(60000));
        const QByteArray errors = child->readAllStandardError();
        EXPECT_EQ(child->exitCode(), 0) << errors.toStdString();
        EXPECT_EQ(child->readAllStandardOutput().trimmed().toStdString(), "done 0 0") << errors.toStdString();
        EXPECT_FALSE(errors.contains("Recovering corrupted box")) << errors.toStdString();
    }
    BoxPtr box = open("cycled");
    EXPECT_EQ(box->length(), static_cast<size_t>(kProcesses * kRounds));
    for (int i = 0; i < kProcesses; ++i)
        for (int round = 0; round < kRounds; ++round)
            ASSERT_EQ(box->get(QStringLiteral("c%1-%2").arg(i).arg(round)), Value(round)) << "process " << i << " round " << round;
}

// Large files are checked by several workers, a piece of the file at a time; what they keep must
// match a one-by-one load.
TEST_F(RecoveryTest, LargeFileLoadStopsAtTheFirstBadFrame) {
    BoxPtr box = open("large");
    const int count = 6000;
    for (int i = 0; i < count; i += 500) {
        std::vector<std::pair<Key, Value>> batch;
        for (int k = i; k < i + 500; ++k) batch.emplace_back(Key(k), Value(QString(200, QChar('a' + k % 26)) + QString::number(k)));
        await(box->putAll(batch));
    }
    await(box->close());
    const QByteArray good = fileBytes("large.kevra");
    ASSERT_GT(good.size(), 1 << 20);
    const std::vector<uint32_t> lengths = intactPrefix(good);
    ASSERT_EQ(lengths.size(), static_cast<size_t>(count));
    auto startOf = [&](int frame) {
        int64_t s = 0;
        for (int i = 0; i < frame; ++i) s += lengths[static_cast<size_t>(i)];
        return static_cast<int>(s);
    };
    // An intact frame whose value has no adapter, with a correct CRC.
    auto unknownTypeFrame = [](int key) {
        QByteArray f = QByteArray::fromHex("0c000000 00") + QByteArray(reinterpret_cast<const char *>(&key), 4) + QByteArray("\x0d", 1);
        f[0] = static_cast<char>(f.size() + 4);
        const uint32_t crc = Crc32::compute(reinterpret_cast<const uint8_t *>(f.constData()), 0, static_cast<size_t>(f.size()));
        return f + QByteArray(reinterpret_cast<const char *>(&crc), 4);
    };

    // Whole file.
    EXPECT_EQ(open("large")->length(), static_cast<size_t>(count));
    await(engine.box("large")->close());

    // A flipped bit in frame 4321: frames 0 to 4320 stay, the file is cut there.
    QByteArray flipped = good;
    flipped[startOf(4321) + 9] = static_cast<char>(flipped[startOf(4321) + 9] ^ 1);
    writeFile("large.kevra", flipped);
    BoxPtr cut = open("large");
    EXPECT_EQ(cut->length(), 4321u);
    EXPECT_EQ(cut->get(4320), Value(QString(200, QChar('a' + 4320 % 26)) + "4320"));
    EXPECT_EQ(fileBytes("large.kevra").size(), startOf(4321));
    await(cut->close());

    // An undecodable frame in the middle fails the opening and cuts nothing.
    QByteArray bad = good.left(startOf(3000)) + unknownTypeFrame(3000) + good.mid(startOf(3000));
    writeFile("large.kevra", bad);
    try {
        await(engine.openBox("large"));
        FAIL() << "opened";
    } catch (const KevraError &e) {
        EXPECT_EQ(e.message(), "Cannot read, unknown typeId: 13. Did you forget to register an adapter?");
    }
    EXPECT_EQ(fileBytes("large.kevra"), bad);
    settle();

    // A damaged frame before the undecodable one: recovery wins, no error.
    QByteArray both = bad;
    both[startOf(100) + 9] = static_cast<char>(both[startOf(100) + 9] ^ 1);
    writeFile("large.kevra", both);
    EXPECT_EQ(open("large")->length(), 100u);
    await(engine.box("large")->close());

    // The undecodable frame first and the damage well after it, in a piece checked later: the
    // error still wins.
    QByteArray errorFirst = good.left(startOf(100)) + unknownTypeFrame(100) + good.mid(startOf(100));
    errorFirst[startOf(5500) + 9] = static_cast<char>(errorFirst[startOf(5500) + 9] ^ 1);
    writeFile("large.kevra", errorFirst);
    EXPECT_THROW(await(engine.openBox("large")), KevraError);
    EXPECT_EQ(fileBytes("large.kevra"), errorFirst);
    settle();

    // A torn length at the very end.
    writeFile("large.kevra", good + QByteArray::fromHex("ff"));
    EXPECT_EQ(open("large")->length(), static_cast<size_t>(count));
    EXPECT_EQ(fileBytes("large.kevra").size(), good.size());
}
