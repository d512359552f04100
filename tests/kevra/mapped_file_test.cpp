// A large box file is mapped, not copied: whatever the store then does to the file (appends, a
// compaction, a clear, a recovery's cut), the values loaded from it read as they were stored.

#include <thread>

#include "kevra/error.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

namespace {

constexpr int kCount = 3000;

Key keyOf(int i) { return Key(QString("k%1").arg(i, 5, 10, QChar('0'))); }

// About a kilobyte each, every frame the same length: three megabytes, past the size from which
// a file is mapped.
Value valueOf(int i, int version = 0) {
    return Value(Map{{Value("n"), Value(i)}, {Value("v"), Value(version)}, {Value("text"), Value(QString(1000, QChar('a' + i % 26)))}});
}

class MappedFileTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::vector<std::pair<Key, Value>> entries;
        for (int i = 0; i < kCount; ++i) entries.emplace_back(keyOf(i), valueOf(i));
        writeBox("big", entries);
        frameBytes = static_cast<int>(fileBytes("big.kevra").size() / kCount);
        ASSERT_EQ(fileBytes("big.kevra").size(), qsizetype(frameBytes) * kCount);
    }

    BoxPtr openMapped() {
        BoxPtr box = open("big");
        EXPECT_TRUE(impl(box).backend().loadedBytesMappedForTesting());
        return box;
    }

    // Every value of the box against the expected ones, through a get each and through values().
    static void expectHolds(const BoxPtr &box, const std::map<int, Value> &expected) {
        ASSERT_EQ(box->length(), expected.size());
        for (const auto &[i, v] : expected) ASSERT_EQ(box->get(keyOf(i)), v) << i;
        const std::vector<Value> all = box->values();
        size_t at = 0;
        for (const auto &e : expected) ASSERT_EQ(all[at++], e.second) << e.first;
    }

    static std::map<int, Value> stored() {
        std::map<int, Value> m;
        for (int i = 0; i < kCount; ++i) m[i] = valueOf(i);
        return m;
    }

    int frameBytes = 0;
};

} // namespace

TEST_F(MappedFileTest, WritesAfterOpeningLeaveTheLoadedValuesAsStored) {
    std::map<int, Value> expected = stored();
    BoxPtr box = openMapped();
    // Replacements and new keys are appended past the mapped bytes.
    std::vector<std::pair<Key, Value>> writes;
    for (int i = 0; i < kCount; i += 7) writes.emplace_back(keyOf(i), expected[i] = valueOf(i, 1));
    for (int i = kCount; i < kCount + 500; ++i) writes.emplace_back(keyOf(i), expected[i] = valueOf(i, 1));
    await(box->putAll(writes));
    await(box->deleteKey(keyOf(1)));
    expected.erase(1);
    expectHolds(box, expected);
    await(box->close());
    expectHolds(open("big"), expected);
}

// The compaction writes a new file and renames it over the mapped one: the frames not yet read
// still decode from the file they were loaded from.
TEST_F(MappedFileTest, ValuesNotReadBeforeACompactionReadAfterIt) {
    std::map<int, Value> expected = stored();
    BoxPtr box = openMapped();
    std::vector<Key> gone;
    for (int i = 0; i < kCount; i += 3) {
        gone.push_back(keyOf(i));
        expected.erase(i);
    }
    await(box->deleteAll(gone));
    await(box->compact());
    EXPECT_LT(fileBytes("big.kevra").size(), qsizetype(frameBytes) * kCount);
    expectHolds(box, expected);
    await(box->close());
    expectHolds(open("big"), expected);
}

// A clear cuts the mapped file to nothing; frames and takes from before it are read afterwards,
// also on other threads, from pages the mapping made its own first.
TEST_F(MappedFileTest, FramesAndTakesFromBeforeAClearReadAfterIt) {
    BoxPtr box = openMapped();
    const std::vector<FramePtr> frames = impl(box).keystore().frameList();
    const std::shared_ptr<const DetachedValues> taken = box->placedValues();
    EXPECT_EQ(await(box->clear()), kCount);
    EXPECT_EQ(fileBytes("big.kevra").size(), 0);
    EXPECT_FALSE(impl(box).backend().loadedBytesMappedForTesting());

    std::vector<std::thread> readers;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int i = t; i < kCount; i += 4) wrong[size_t(t)] += taken->value(size_t(i)) != valueOf(i);
        });
    for (auto &r : readers) r.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(frames[size_t(i)]->value(), valueOf(i)) << i;

    await(box->put(keyOf(5), valueOf(5, 2)));
    await(box->close());
    expectHolds(open("big"), {{5, valueOf(5, 2)}});
}

// A recovery cuts the mapped file where its frames stop being intact; the next writes land at the
// cut, past what the mapping still holds.
TEST_F(MappedFileTest, ARecoveredFileTakesWritesAtTheCut) {
    const QByteArray good = fileBytes("big.kevra");
    struct Case {
        const char *damage;
        QByteArray bytes;
        int kept;
    };
    QByteArray flipped = good;
    flipped[2500 * frameBytes + 20] = static_cast<char>(flipped[2500 * frameBytes + 20] ^ 0x10);
    const std::vector<Case> cases = {
        {"a torn tail", good + QByteArray("\x40\x00\x00", 3), kCount},
        {"half a frame at the end", good + good.mid(0, frameBytes / 2), kCount},
        {"a flipped bit in frame 2500", flipped, 2500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.damage);
        writeFile("big.kevra", c.bytes);
        BoxPtr box = openMapped();
        EXPECT_EQ(fileBytes("big.kevra").size(), qsizetype(frameBytes) * c.kept);
        std::map<int, Value> expected;
        for (int i = 0; i < c.kept; ++i) expected[i] = valueOf(i);
        std::vector<std::pair<Key, Value>> writes;
        for (int i = c.kept - 10; i < c.kept + 10; ++i) writes.emplace_back(keyOf(i), expected[i] = valueOf(i, 3));
        await(box->putAll(writes));
        expectHolds(box, expected);
        await(box->close());
        expectHolds(open("big"), expected);
        await(engine.box("big")->close());
        writeFile("big.kevra", good);
    }
}

// The mapping is made after the lock is taken: a second opener is refused and the holder's
// values stay as loaded.
TEST_F(MappedFileTest, ASecondOpenerIsRefusedWhileTheMappedBoxIsHeld) {
    BoxPtr box = openMapped();
    KevraImpl other;
    other.init(dir.path());
    EXPECT_THROW(await(other.openBox("big")), FileSystemError);
    expectHolds(box, stored());
}
