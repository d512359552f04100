#include <QFileInfo>

#include "faulty_file_system.h"
#include "kevra/error.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

namespace {

class KeptWritesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        engine.setFileSystem(files);
    }
    // What a restart finds in the file.
    Map reopened(BoxPtr &box, const QString &name) {
        await(box->close());
        box = open(name);
        return box->toMap();
    }
    static Map mapOf(std::initializer_list<std::pair<const char *, int>> entries) {
        Map m;
        for (const auto &[k, v] : entries) m.insert(Value(k), Value(v));
        return m;
    }
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
};

} // namespace

// A kept write whose append fails reads as written and reaches the file with writeUnwritten; the
// file alone (a restart) holds what was appended. A write that is not kept rolls back as before.
TEST_F(KeptWritesTest, AFailedKeptWriteStaysReadableUntilWrittenAgain) {
    struct Case {
        const char *what;
        std::function<QFuture<void>(Box &)> write;
        Map shown;
    };
    const Case cases[] = {
        {"puts", [](Box &b) { return b.putAllKept({{Key("a"), Value(2)}, {Key("c"), Value(3)}}); },
         mapOf({{"a", 2}, {"b", 1}, {"c", 3}})},
        {"a deletion", [](Box &b) { return b.deleteAllKept({Key("b")}); }, mapOf({{"a", 1}})},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString("kept%1").arg(round++);
        BoxPtr box = open(name);
        const Map stored = mapOf({{"a", 1}, {"b", 1}});
        await(box->putAll(stored));
        files->failWritesAt(name + ".kevra", QFileInfo(filePath(name + ".kevra")).size());
        EXPECT_THROW(await(c.write(*box)), FileSystemError);
        EXPECT_EQ(box->toMap(), c.shown);
        EXPECT_TRUE(box->hasUnwritten());
        // A rolled-back write failing on top of it leaves the kept values.
        EXPECT_THROW(await(box->put("z", Value(9))), FileSystemError);
        EXPECT_EQ(box->toMap(), c.shown);
        EXPECT_THROW(await(box->writeUnwritten()), FileSystemError) << "the disk is still full";
        EXPECT_EQ(box->toMap(), c.shown);
        EXPECT_EQ(reopened(box, name), stored) << "the file holds only what was appended";

        EXPECT_THROW(await(c.write(*box)), FileSystemError);
        files->heal();
        await(box->writeUnwritten());
        EXPECT_FALSE(box->hasUnwritten());
        EXPECT_EQ(reopened(box, name), c.shown);
        await(box->close());
    }
}

// A compaction copies only frames in the file, so it waits while a kept value is unwritten: the
// older frame of that key must stay for a restart to find.
TEST_F(KeptWritesTest, NoCompactionWhileAKeptValueIsUnwritten) {
    BoxPtr box = open("compacted");
    for (int k = 0; k < 100; ++k) await(box->put("k", Value(k)));
    await(box->put("kept", Value(1)));
    files->failWritesAt("compacted.kevra", QFileInfo(filePath("compacted.kevra")).size());
    EXPECT_THROW(await(box->putAllKept({{Key("kept"), Value(2)}})), FileSystemError);
    files->heal();
    await(box->compact());
    for (int k = 0; k < 100; ++k) await(box->put("k", Value(k)));
    EXPECT_EQ(reopened(box, "compacted").value(Value("kept")), Value(1));
    await(box->close());
}
