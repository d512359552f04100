/*
 * Tests the listenables a box hands out: a listener filtered to some keys fires only for those
 * keys, and every listener or `changed` signal connection gets one call per changed key, even
 * within one `putAll`. A listenable subscribes to the box only while it has a listener or a signal
 * connection, and it replays nothing written before that. A failed write reaches listeners twice,
 * and a closed box refuses a new first listener. One further test checks that
 * `KevraX::initInDocuments` homes the engine in the documents folder.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QStandardPaths>

#include "kevra/box/box_listenable.h"
#include "kevra/box/kevra_x.h"
#include "kevra/error.h"
#include "faulty_file_system.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

using ListenableTest = StoreTest;

TEST_F(ListenableTest, KeyFilterAndOneCallPerEvent) {
    BoxPtr box = open("bMain");
    auto printer = box->listenable(std::vector<Key>{Key("defaultPrinter")});
    auto all = box->listenable();
    int printerCalls = 0, allCalls = 0, signalCalls = 0;
    printer->addListener([&] { ++printerCalls; });
    all->addListener([&] { ++allCalls; });
    QObject::connect(all.get(), &BoxListenable::changed, [&] { ++signalCalls; });

    await(box->put("openDrawerAfterPrint", Value(true)));
    // Listener calls arrive through the event loop, so each check waits for `settle` first.
    settle();
    EXPECT_EQ(printerCalls, 0);
    await(box->put("defaultPrinter", Value("usb")));
    settle();
    EXPECT_EQ(printerCalls, 1);

    allCalls = signalCalls = 0;
    // Three keys in one `putAll` give three calls, not one.
    await(box->putAll(Map{{Value("a"), Value(1)}, {Value("b"), Value(2)}, {Value("c"), Value(3)}}));
    settle();
    EXPECT_EQ(allCalls, 3);
    EXPECT_EQ(signalCalls, 3);
    EXPECT_EQ(all->value(), box);
}

TEST_F(ListenableTest, SubscribesOnlyWhileListenedAndDoesNotReplay) {
    BoxPtr box = open("tables");
    auto l = box->listenable();
    EXPECT_FALSE(l->isSubscribed());
    int calls = 0;
    int id = l->addListener([&] { ++calls; });
    EXPECT_TRUE(l->isSubscribed());
    l->removeListener(id);
    EXPECT_FALSE(l->isSubscribed());
    // This write is not awaited, and the listener added next must not be called for it.
    box->put("t1", Value(1)); // nobody listens
    id = l->addListener([&] { ++calls; });
    settle();
    EXPECT_EQ(calls, 0);
    await(box->put("t2", Value(1)));
    settle();
    EXPECT_EQ(calls, 1);

    // Signal connections count as listeners too.
    auto s = box->listenable();
    auto c = QObject::connect(s.get(), &BoxListenable::changed, [] {});
    EXPECT_TRUE(s->isSubscribed());
    QObject::disconnect(c);
    EXPECT_FALSE(s->isSubscribed());
}

TEST_F(ListenableTest, FailedAppendCallsTwice) {
    auto files = std::make_shared<FaultyFileSystem>();
    engine.setFileSystem(files);
    BoxPtr box = open("staff");
    await(box->put("k", Value(1)));
    auto l = box->listenable();
    int calls = 0;
    l->addListener([&] { ++calls; });
    // Failing at offset zero makes the next append fail, so two calls are expected for one put.
    files->failWritesAt("staff.kevra", 0);
    EXPECT_THROW(await(box->put("k", Value(2))), FileSystemError);
    settle();
    EXPECT_EQ(calls, 2);
}

TEST_F(ListenableTest, ClosedBoxRefusesFirstListenerAndEndsCalls) {
    BoxPtr box = open("closing");
    auto l = box->listenable();
    int calls = 0;
    l->addListener([&] { ++calls; });
    box->put("k", Value(1));
    await(box->close());
    settle();
    // Only the put made before the close is counted.
    EXPECT_EQ(calls, 1); // the write before close still arrives
    auto late = box->listenable();
    try {
        late->addListener([] {});
        FAIL();
    } catch (const KevraError &e) {
        EXPECT_EQ(e.message(), "Box has already been closed.");
    }
}

TEST(KevraX, InitInDocumentsUsesTheDocumentsFolder) {
    QStandardPaths::setTestModeEnabled(true);
    KevraImpl engine;
    await(KevraX::initInDocuments(engine));
    EXPECT_EQ(engine.homePath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QStandardPaths::setTestModeEnabled(false);
}
