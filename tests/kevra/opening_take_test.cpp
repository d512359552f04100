// The worker opening a box takes its values for the first whole-box read: whatever is done to the
// box after the opening, a take answers as values() and keys() then do, a take held from before a
// change keeps what it took, and the box lets go of the frames it took once they are stale.

#include <functional>
#include <memory>
#include <random>
#include <thread>

#include <QThreadPool>

#include "faulty_file_system.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

namespace {

std::vector<std::pair<Key, Value>> shelf(int count) {
    std::vector<std::pair<Key, Value>> entries;
    for (int i = 0; i < count; ++i)
        entries.emplace_back(Key(QString("p%1").arg(i, 6, 10, QChar('0'))),
                             Value(Map{{Value("price"), Value(1.5 + i)}, {Value("name"), Value(QString("tea %1").arg(i))}}));
    return entries;
}

void expectSameEntries(const DetachedValues &taken, const std::vector<Key> &keys, const std::vector<Value> &values) {
    ASSERT_EQ(taken.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(taken.key(i), keys[i]) << i;
    EXPECT_EQ(decodeOnFourThreads(taken), values);
}

// A take made now, against the box read whole right after it.
void expectTakeIsTheBox(const BoxPtr &box) {
    const std::shared_ptr<const DetachedValues> taken = box->detachedValues();
    expectSameEntries(*taken, box->keys(), box->values());
}

class OpeningTakeTest : public StoreTest {
protected:
    // The box holding just these, closed, so that its opening loads the frames encoded from the file.
    void store(const std::vector<std::pair<Key, Value>> &entries) {
        BoxPtr box = open("take");
        await(box->clear());
        await(box->putAll(entries));
        await(box->close());
    }
    std::vector<Key> keysOf(const std::vector<std::pair<Key, Value>> &entries) {
        std::vector<Key> keys;
        for (const auto &e : entries) keys.push_back(e.first);
        return keys;
    }
    std::vector<Value> valuesOf(const std::vector<std::pair<Key, Value>> &entries) {
        std::vector<Value> values;
        for (const auto &e : entries) values.push_back(e.second);
        return values;
    }

    std::shared_ptr<FaultyFileSystem> faulty = std::make_shared<FaultyFileSystem>();
};

struct Change {
    const char *name;
    std::function<void(const BoxPtr &, FaultyFileSystem &, qint64 fileSize)> apply;
};

TEST_F(OpeningTakeTest, ATakeAnswersAsTheBoxAfterEveryKindOfChange) {
    const std::vector<std::pair<Key, Value>> entries = shelf(300);
    const Change changes[] = {
        {"nothing", [](const BoxPtr &, FaultyFileSystem &, qint64) {}},
        {"a new key", [](const BoxPtr &b, FaultyFileSystem &, qint64) { await(b->put("p000150x", Value("between"))); }},
        {"a key replaced", [](const BoxPtr &b, FaultyFileSystem &, qint64) { await(b->put("p000007", Value(7))); }},
        {"a key deleted", [](const BoxPtr &b, FaultyFileSystem &, qint64) { await(b->deleteKey("p000000")); }},
        {"keys deleted past the compaction rule",
         [](const BoxPtr &b, FaultyFileSystem &, qint64) {
             std::vector<Key> gone;
             for (int i = 0; i < 100; ++i) gone.push_back(Key(QString("p%1").arg(i * 3, 6, 10, QChar('0'))));
             await(b->deleteAll(gone));
         }},
        {"a deletion of absent keys", [](const BoxPtr &b, FaultyFileSystem &, qint64) { await(b->deleteAll({Key("none"), Key(4)})); }},
        {"a clear", [](const BoxPtr &b, FaultyFileSystem &, qint64) { await(b->clear()); }},
        {"a clear, then a put",
         [](const BoxPtr &b, FaultyFileSystem &, qint64) {
             await(b->clear());
             await(b->put(Key(1), Value("after")));
         }},
        {"a write that failed and was rolled back",
         [](const BoxPtr &b, FaultyFileSystem &files, qint64 size) {
             files.failWritesAt("take.kevra", size);
             EXPECT_ANY_THROW(await(b->put("p000003", Value("lost"))));
             files.heal();
         }},
        {"a take while a write is pending that then fails",
         [](const BoxPtr &b, FaultyFileSystem &files, qint64 size) {
             files.failWritesAt("take.kevra", size);
             QFuture<void> failing = b->put("p000004", Value("lost"));
             EXPECT_EQ(b->detachedValues()->value(4), Value("lost"));
             EXPECT_ANY_THROW(await(failing));
             files.heal();
         }},
        {"a write pending", [](const BoxPtr &b, FaultyFileSystem &, qint64) { (void)b->put("p000009", Value("on its way")); }},
        {"every value read, then a put",
         [](const BoxPtr &b, FaultyFileSystem &, qint64) {
             (void)b->values();
             await(b->put("p000011", Value(11)));
         }},
        {"the loaded bytes let go, then a put",
         [](const BoxPtr &b, FaultyFileSystem &, qint64) {
             b->releaseLoadedBytes();
             await(b->put("p000012", Value(12)));
         }},
    };
    store(entries);
    engine.setFileSystem(faulty);
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        BoxPtr box = open("take");
        const std::shared_ptr<const DetachedValues> atOpening = box->detachedValues();
        change.apply(box, *faulty, fileBytes("take.kevra").size());
        expectTakeIsTheBox(box);
        // What was taken at opening reads as the file was, whatever came after.
        expectSameEntries(*atOpening, keysOf(entries), valuesOf(entries));
        await(box->close());
        store(entries); // as it was for the next change
    }
}

// Takes patched with the writes since the opening, against the box read whole after each step:
// keys of both kinds before, between and after the ones stored, replaced, deleted and put back.
TEST_F(OpeningTakeTest, TakesAfterEachOfManyWritesAnswerAsTheBox) {
    std::vector<std::pair<Key, Value>> entries = shelf(400);
    for (int i = 0; i < 400; i += 5) entries.emplace_back(Key(i * 2), Value(i));
    store(entries);
    BoxPtr box = open("take");
    std::mt19937 random(7);
    // Every take, with what the box held when it was made.
    struct Held {
        std::shared_ptr<const DetachedValues> taken;
        std::vector<Key> keys;
        std::vector<Value> values;
    };
    std::vector<Held> held;
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        std::vector<std::pair<Key, Value>> puts;
        std::vector<Key> deletions;
        for (int i = 0; i < 3; ++i) {
            const int n = int(random() % 900);
            const Key key = random() % 3 == 0 ? Key(n) : Key(QString("p%1").arg(n, 6, 10, QChar('0')) + (n % 4 ? "" : "x"));
            if (random() % 3 == 0)
                deletions.push_back(key);
            else
                puts.emplace_back(key, Value(step));
        }
        await(box->putAll(puts));
        await(box->deleteAll(deletions));
        // Read through toMap, which leaves the loaded bytes (and so the take at opening) in place.
        std::vector<Value> values;
        for (const auto &[key, value] : box->toMap()) values.push_back(value);
        held.push_back({box->detachedValues(), box->keys(), std::move(values)});
        expectSameEntries(*held.back().taken, held.back().keys, held.back().values);
    }
    // A take keeps what it took, whatever was written after it.
    for (const Held &h : held) expectSameEntries(*h.taken, h.keys, h.values);
    expectTakeIsTheBox(box);
}

// The frames taken at opening would otherwise stay alive beside the index: a box that deletes
// most of its keys (the archive run) would keep them all, and their file's bytes.
TEST_F(OpeningTakeTest, ManyChangesLetGoOfTheFramesTakenAtOpening) {
    const struct {
        const char *name;
        int entries; // a large take is let go on a worker
    } sizes[] = {{"a small box", 50}, {"a large box", 20000}};
    const Change changes[] = {
        {"most keys deleted",
         [](const BoxPtr &b, FaultyFileSystem &, qint64) {
             std::vector<Key> keys = b->keys();
             keys.erase(keys.begin() + std::ptrdiff_t(keys.size() * 3 / 4), keys.end());
             await(b->deleteAll(keys));
         }},
        {"a clear", [](const BoxPtr &b, FaultyFileSystem &, qint64) { await(b->clear()); }},
    };
    for (const auto &size : sizes)
        for (const Change &change : changes) {
            SCOPED_TRACE(std::string(size.name) + ", " + change.name);
            store(shelf(size.entries));
            BoxPtr box = open("take");
            const std::weak_ptr<Frame> replaced = impl(box).keystore().get("p000001");
            ASSERT_FALSE(replaced.expired());
            change.apply(box, *faulty, 0);
            QThreadPool::globalInstance()->waitForDone();
            EXPECT_TRUE(replaced.expired());
            await(box->close());
        }
}

// An opening that fails leaves nothing taken behind; the next takes what the file holds then. A
// torn tail is cut at opening, and so is never among the values taken.
TEST_F(OpeningTakeTest, AnOpeningAfterAFailedOneOrARecoveryTakesWhatTheBoxHolds) {
    const std::vector<std::pair<Key, Value>> entries = shelf(40);
    store(entries);
    {
        KevraImpl elsewhere; // holds the lock, as another process would
        elsewhere.init(dir.path());
        BoxPtr held = await(elsewhere.openBox("take"));
        EXPECT_ANY_THROW(open("take"));
        await(held->put("p000000", Value("written meanwhile")));
        await(held->close());
    }
    BoxPtr box = open("take");
    EXPECT_EQ(box->detachedValues()->value(0), Value("written meanwhile"));
    expectTakeIsTheBox(box);
    await(box->close());

    store(entries);
    writeFile("take.kevra", fileBytes("take.kevra") + QByteArray("\x40\x00\x00", 3));
    box = open("take");
    ASSERT_TRUE(impl(box).backend().recovery().needed());
    expectSameEntries(*box->detachedValues(), keysOf(entries), valuesOf(entries));
    await(box->close());
}

} // namespace
