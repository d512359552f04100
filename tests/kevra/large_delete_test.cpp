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
    // The box `name` with `count` bills written to its file, opened again: their frames are the file's.
    BoxPtr openFilled(const QString &name, int count);
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
};

Value billValue(int k) { return Value(QString("bill %1 ").arg(k) + QString(100, QChar('a' + k % 26))); }
Key billKey(int k) { return Key(QString("01J%1").arg(k, 6, 10, QChar('0'))); }

BoxPtr LargeDeleteTest::openFilled(const QString &name, int count) {
    std::vector<std::pair<Key, Value>> entries;
    for (int k = 0; k < count; ++k) entries.emplace_back(billKey(k), billValue(k));
    return openWritten(name, entries);
}

} // namespace

// A delete of thousands of keys read from the file is one batch: when its append fails every key
// is back with its value, in memory and at the next opening; when it succeeds only the keys kept
// are there, and the compaction it starts keeps them as they were.
TEST_F(LargeDeleteTest, ADeleteOfManyKeysIsStoredWholeOrNotAtAll) {
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the append fails" : "the append succeeds");
        const QString name = fails ? "failing" : "stored";
        constexpr int kBills = 6000;
        BoxPtr box = openFilled(name, kBills);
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

// A delete in steps takes the keys out a step at a time, each step stored whole or not at all: a
// failing append or a close ends it there, with the steps before it in the file and the keys of
// the others still in the box. The box compacts only once every step is done, not whenever the
// keys gone so far pass the strategy's share.
TEST_F(LargeDeleteTest, ADeleteInStepsStoresEachStepWholeAndCompactsAfterTheLast) {
    enum class End { written, appendFails, boxCloses };
    struct Case {
        const char *name;
        End end;
        int stepsDone; // steps in the file at the end, out of six
    };
    const Case cases[] = {
        {"every step written", End::written, 6},
        {"the second step's append fails", End::appendFails, 1},
        {"the box closes while the first step is written", End::boxCloses, 1},
    };
    constexpr int kBills = 6000;
    constexpr size_t kPerStep = 1000;
    // The bytes of one deletion frame: every key here is as long.
    const int64_t deletionBytes = [&] {
        BoxPtr scratch = open("scratch");
        await(scratch->put(billKey(0), Value(1)));
        const int64_t before = QFileInfo(filePath("scratch.kevra")).size();
        await(scratch->deleteKey(billKey(0)));
        return QFileInfo(filePath("scratch.kevra")).size() - before;
    }();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("steps%1").arg(int(c.end));
        BoxPtr box = openFilled(name, kBills);
        // Every key but each tenth, in key order: five steps of a thousand and one of four hundred.
        std::vector<Key> gone;
        std::vector<int> stepOf(kBills, -1);
        for (int k = 0; k < kBills; ++k)
            if (k % 10 != 0) {
                stepOf[k] = int(gone.size() / kPerStep);
                gone.push_back(billKey(k));
            }
        const int64_t size = QFileInfo(filePath(name + ".kevra")).size();
        if (c.end == End::appendFails) files->failWritesAt(name + ".kevra", size + int64_t(kPerStep) * deletionBytes + 1);
        QFuture<void> deleted = box->deleteAllInSteps(gone, kPerStep);
        EXPECT_EQ(box->length(), size_t(kBills) - kPerStep) << "the first step at once, the others on later turns";
        if (c.end == End::boxCloses) box->close();
        int64_t garbage = 0;
        while (!deleted.isFinished()) {
            QCoreApplication::processEvents();
            if (c.end == End::boxCloses) continue;
            const int64_t now = impl(box).keystore().deletedEntries();
            if (now < garbage) {
                EXPECT_EQ(box->length(), size_t(kBills / 10)) << "compacted before the last step";
            }
            garbage = now;
        }
        if (c.end == End::written) {
            await(deleted);
            EXPECT_EQ(impl(box).keystore().deletedEntries(), 0) << "compacted after the last step";
        } else {
            EXPECT_ANY_THROW(await(deleted));
        }
        files->heal();
        const auto expectStepsDone = [&](const BoxPtr &b) {
            for (int k = 0; k < kBills; ++k) {
                const bool kept = stepOf[k] < 0 || stepOf[k] >= c.stepsDone;
                ASSERT_EQ(b->get(billKey(k)), kept ? billValue(k) : Value()) << k;
            }
        };
        if (c.end != End::boxCloses) {
            expectStepsDone(box);
            await(box->close());
        }
        BoxPtr again = open(name);
        expectStepsDone(again);
        await(again->close());
    }
}
