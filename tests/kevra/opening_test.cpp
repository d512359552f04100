// Opening a box reads its file on a worker: the event loop turns meanwhile, and the store's rules
// for openings (one per name, nothing registered until it has ended) hold across the wait.

#include <thread>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include "gated_file_system.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

namespace {

class OpeningTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A box file of a few megabytes, as a shop's busy box is.
        std::vector<std::pair<Key, Value>> entries;
        for (int i = 0; i < 20000; ++i) entries.emplace_back(Key(i), Value(QString(200, QChar('a' + i % 26))));
        writeBox("big", entries);
        engine.setFileSystem(files);
    }

    // Turns the event loop until the box file's read waits at the gate and a timer has fired
    // there `ticks` times; false when that did not happen within ten seconds.
    bool turnsWhileTheFileIsRead(int ticks) {
        int heard = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (files->waiting()) ++heard;
        });
        timer.start(1);
        QElapsedTimer waited;
        waited.start();
        while (heard < ticks && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return heard >= ticks;
    }

    std::shared_ptr<GatedFileSystem> files = std::make_shared<GatedFileSystem>("big.kevra");
};

TEST_F(OpeningTest, OpeningsWhileTheFileIsReadShareItAndTheLoopTurns) {
    QFuture<BoxPtr> first = engine.openBox("big");
    ASSERT_TRUE(turnsWhileTheFileIsRead(3));
    QFuture<BoxPtr> second = engine.openBox("BIG");
    EXPECT_FALSE(engine.isBoxOpen("big")); // not registered before its file is read
    EXPECT_FALSE(first.isFinished());
    files->letThrough();
    const BoxPtr box = await(first);
    EXPECT_EQ(await(second), box);
    EXPECT_EQ(engine.box("big"), box);
    EXPECT_EQ(box->length(), 20000u);
    EXPECT_EQ(box->get(Key(27)), Value(QString(200, QChar('b'))));
    EXPECT_EQ(files->reads(), 1);
}

TEST_F(OpeningTest, AnEngineGoneWhileItsBoxIsReadLeavesTheFileFree) {
    QFuture<BoxPtr> opening;
    {
        KevraImpl shortLived;
        shortLived.setFileSystem(files);
        shortLived.init(dir.path());
        opening = shortLived.openBox("big");
        ASSERT_TRUE(turnsWhileTheFileIsRead(1));
        // The engine waits for the read before it goes.
        std::thread later([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            files->letThrough();
        });
        later.detach();
    }
    settle();
    EXPECT_TRUE(opening.isCanceled());
    EXPECT_FALSE(QFileInfo::exists(filePath("big.lock")));
    engine.setFileSystem(FileSystem::real());
    EXPECT_EQ(open("big")->length(), 20000u);
}

} // namespace
