#include <cerrno>

#include <QFileInfo>

#include "faulty_file_system.h"
#include "kevra/error.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

namespace {

class LargeDeleteTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        engine.setFileSystem(files);
    }
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
};

Value billValue(int k) { return Value(QString("bill %1 ").arg(k) + QString(100, QChar('a' + k % 26))); }
Key billKey(int k) { return Key(QString("01J%1").arg(k, 6, 10, QChar('0'))); }

} // namespace

// A delete of thousands of keys read from the file is one batch: when its append fails every key
// is back with its value, in memory and at the next opening; when it succeeds only the keys kept
// are there, and the compaction it starts keeps them as they were.
TEST_F(LargeDeleteTest, ADeleteOfManyKeysIsStoredWholeOrNotAtAll) {
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the append fails" : "the append succeeds");
        const QString name = fails ? "failing" : "stored";
        constexpr int kBills = 6000;
        {
            BoxPtr box = open(name);
            std::vector<std::pair<Key, Value>> entries;
            for (int k = 0; k < kBills; ++k) entries.emplace_back(billKey(k), billValue(k));
            await(box->putAll(entries));
            await(box->close());
        }
        BoxPtr box = open(name);
        // Every key but each tenth, in key order, with one absent and one named twice.
        std::vector<Key> gone;
        for (int k = 0; k < kBills; ++k)
            if (k % 10 != 0) gone.push_back(billKey(k));
        gone.push_back(Key("absent"));
        gone.push_back(billKey(1));
        if (fails) files->failWritesAt(name + ".kevra", QFileInfo(filePath(name + ".kevra")).size() + 1000);
        EventLog events(box);
        QFuture<void> deleted = box->deleteAll(gone);
        EXPECT_EQ(box->length(), size_t(kBills / 10)) << "the index changes at once";
        if (fails) {
            EXPECT_THROW(await(deleted), FileSystemError);
        } else {
            await(deleted);
        }
        files->heal();
        const size_t expected = fails ? kBills : kBills / 10;
        EXPECT_EQ(box->length(), expected);
        for (int k = 0; k < kBills; ++k) {
            const bool kept = fails || k % 10 == 0;
            ASSERT_EQ(box->get(billKey(k)), kept ? billValue(k) : Value()) << k;
        }
        await(box->close());
        BoxPtr again = open(name);
        EXPECT_EQ(again->length(), expected);
        for (int k = 0; k < kBills; ++k) {
            const bool kept = fails || k % 10 == 0;
            ASSERT_EQ(again->get(billKey(k)), kept ? billValue(k) : Value()) << k;
        }
        await(again->close());
    }
}

// Values taken with their places name the frames as the box did when taken: a frame not written
// yet has none, and a compaction that moves the frames afterwards leaves the taken places alone.
TEST_F(LargeDeleteTest, PlacedValuesNameTheFramesAsTheyLayWhenTaken) {
    BoxPtr box = open("placed");
    for (int k = 0; k < 200; ++k) await(box->put(billKey(k), billValue(k)));
    QFuture<void> pending = box->put(billKey(200), billValue(200));
    const auto taken = box->placedValues();
    ASSERT_EQ(taken->size(), 201u);
    for (size_t i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taken->key(i), billKey(int(i)));
        EXPECT_EQ(taken->value(i), billValue(int(i)));
        EXPECT_EQ(taken->place(i), box->placeOf(billKey(int(i)), box->get(billKey(int(i)))));
        EXPECT_TRUE(taken->place(i).has_value());
    }
    EXPECT_FALSE(taken->place(200).has_value());
    await(pending);
    std::vector<Key> firstHalf;
    for (int k = 0; k < 100; ++k) firstHalf.push_back(billKey(k));
    await(box->deleteAll(firstHalf)); // compacts: the frames left move to the front
    const auto moved = box->placeOf(billKey(150), box->get(billKey(150)));
    ASSERT_TRUE(moved.has_value());
    EXPECT_LT(moved->offset, taken->place(150)->offset);
    EXPECT_EQ(taken->value(150), billValue(150));
    EXPECT_FALSE(taken->place(200).has_value());
}
