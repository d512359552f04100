#include <algorithm>
#include <map>
#include <random>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "kevra/binary/same_bytes.h"
#include "kevra/index/keystore.h"

using namespace kevra;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct Recorder {
    std::vector<BoxEvent> events;
    Subscription sub;
    explicit Recorder(Keystore &ks) {
        sub = ks.watch([this](const BoxEvent &e) { events.push_back(e); });
    }
};

// Through the lookup a box's get uses, which keeps the frame in its slot as well as in the node.
Value valueOf(const Keystore &ks, const Key &k) {
    const Frame *f = ks.frames().findFrame(k);
    return f ? f->value() : Value("<absent>");
}

} // namespace

TEST(SkipList, IteratesInKeyOrderAndKeepsLength) {
    IndexableSkipList list;
    std::vector<Key> keys = {Key("b"), Key(10), Key("B"), Key("a"), Key(2)};
    for (const Key &k : keys) EXPECT_EQ(list.insert(k, makeFrame(k, Value(1))), nullptr);
    QStringList order;
    for (auto it = list.begin(); it != list.end(); ++it) order << it.key().toString();
    EXPECT_EQ(order, QStringList({"2", "10", "B", "a", "b"}));
    EXPECT_EQ(list.length(), 5u);
    EXPECT_NE(list.insert(Key("a"), makeFrame(Key("a"), Value(2))), nullptr);
    EXPECT_EQ(list.length(), 5u);
    EXPECT_NE(list.remove(Key(10)), nullptr);
    EXPECT_EQ(list.remove(Key(10)), nullptr);
    EXPECT_EQ(list.length(), 4u);
    // Many keys: every one is found, the height stays within its bound.
    IndexableSkipList many;
    for (int i = 0; i < 5000; ++i) many.insert(Key(i * 7 % 5000), makeFrame(Key(i), Value(i)));
    for (int i = 0; i < 5000; i += 3) ASSERT_NE(many._getNode(Key(i)), nullptr) << i;
    for (int i = 0; i < 5000; i += 2) many.remove(Key(i));
    EXPECT_EQ(many.length(), 2500u);
    int previous = -1;
    for (auto it = many.begin(); it != many.end(); ++it) {
        EXPECT_GT(it.key().intValue(), previous);
        previous = static_cast<int>(it.key().intValue());
    }
    EXPECT_LE(many.height(), IndexableSkipList::kMaxHeight);
    many.clear();
    EXPECT_EQ(many.length(), 0u);
    EXPECT_EQ(many.height(), 1);
}

// Writes A=1 then A=2 are both pending (A absent before); then the appends finish as given.
TEST(Keystore, PendingWritesRollBackAsTheyFail) {
    struct Case {
        const char *name;
        bool firstFails;
        bool secondFails;
        Value expected;           // "<absent>" when A ends up absent
        std::vector<Value> rollbackEvents; // events after the two issue-time events
    };
    const Case cases[] = {
        {"first fails", true, false, Value(2), {}},
        {"both fail", true, true, Value("<absent>"), {Value()}},
        {"first succeeds, second fails", false, true, Value(1), {Value(1)}},
        {"both succeed", false, false, Value(2), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Keystore ks;
        Recorder rec(ks);
        ASSERT_TRUE(ks.beginTransaction({makeFrame(Key("A"), Value(1))}));
        ASSERT_TRUE(ks.beginTransaction({makeFrame(Key("A"), Value(2))}));
        c.firstFails ? ks.cancelTransaction() : ks.commitTransaction();
        EXPECT_EQ(valueOf(ks, Key("A")), Value(2)); // the later write still stands
        c.secondFails ? ks.cancelTransaction() : ks.commitTransaction();
        EXPECT_EQ(valueOf(ks, Key("A")), c.expected);
        settle();
        ASSERT_EQ(rec.events.size(), 2 + c.rollbackEvents.size());
        EXPECT_EQ(rec.events[0].value, Value(1));
        EXPECT_EQ(rec.events[1].value, Value(2));
        for (size_t i = 0; i < c.rollbackEvents.size(); ++i) EXPECT_EQ(rec.events[2 + i].value, c.rollbackEvents[i]);
        EXPECT_EQ(ks.pendingTransactions(), 0u);
    }
}

TEST(Keystore, CancelRestoresReplacedFramesOfABatch) {
    Keystore ks;
    ks.insert(makeFrame(Key("x"), Value("old")), false);
    ks.insert(makeFrame(Key("y"), Value("keep")), false);
    // One batch replaces x twice, deletes y and adds z; its append fails.
    ASSERT_TRUE(ks.beginTransaction({makeFrame(Key("x"), Value(1)), makeFrame(Key("x"), Value(2)),
                                     makeDeletionFrame(Key("y")), makeFrame(Key("z"), Value(3))}));
    ks.cancelTransaction();
    EXPECT_EQ(valueOf(ks, Key("x")), Value("old"));
    EXPECT_EQ(valueOf(ks, Key("y")), Value("keep"));
    EXPECT_FALSE(ks.containsKey(Key("z")));

    // A key the batch put twice while it was absent before is gone again.
    ASSERT_TRUE(ks.beginTransaction({makeFrame(Key("n"), Value(1)), makeFrame(Key("n"), Value(2))}));
    ks.cancelTransaction();
    EXPECT_FALSE(ks.containsKey(Key("n")));
}

// A failing batch brings back what stood before it, whatever its size (a batch of many frames
// tells its own frames apart by a table) and whether the frames it replaced were in the file or
// still pending; a later pending batch over the same keys carries them on when the first fails.
TEST(Keystore, AFailedBatchOfAnySizeBringsBackWhatStoodBeforeIt) {
    struct Case {
        const char *name;
        int keys;
        bool beforeWritten; // the frames before the batch have their place in the file
        bool laterBatch;    // a second pending batch rewrites every key before the first fails
    };
    const Case cases[] = {
        {"small, over written frames", 4, true, false},
        {"small, over pending frames", 4, false, false},
        {"large, over written frames", 40, true, false},
        {"large, over pending frames", 40, false, false},
        {"large, a later batch pending", 40, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keystore ks;
        std::map<int, Value> before;
        for (int k = 0; k < c.keys; ++k) {
            FramePtr f = makeFrame(Key(k), Value(QString("old %1").arg(k)));
            if (c.beforeWritten) f->offset = 100 * k;
            ks.insert(f, false);
            before[k] = f->value();
        }
        // Every key is put twice, every third deleted after, and as many new keys added.
        std::vector<FramePtr> batch;
        for (int k = 0; k < c.keys; ++k) batch.push_back(makeFrame(Key(k), Value(1)));
        for (int k = 0; k < c.keys; ++k) batch.push_back(makeFrame(Key(k), Value(2)));
        for (int k = 0; k < c.keys; k += 3) batch.push_back(makeDeletionFrame(Key(k)));
        for (int k = c.keys; k < 2 * c.keys; ++k) batch.push_back(makeFrame(Key(k), Value(3)));
        ASSERT_TRUE(ks.beginTransaction(batch));
        if (c.laterBatch) {
            std::vector<FramePtr> later;
            for (int k = 0; k < 2 * c.keys; ++k) later.push_back(makeFrame(Key(k), Value(4)));
            ASSERT_TRUE(ks.beginTransaction(later));
        }
        ks.cancelTransaction();
        if (c.laterBatch) {
            for (int k = 0; k < 2 * c.keys; ++k) ASSERT_EQ(valueOf(ks, Key(k)), Value(4)) << k;
            ks.cancelTransaction();
        }
        ASSERT_EQ(ks.length(), before.size());
        for (const auto &[k, v] : before) ASSERT_EQ(valueOf(ks, Key(k)), v) << k;
        EXPECT_EQ(ks.pendingTransactions(), 0u);
    }
}

TEST(Keystore, CountersAndEvents) {
    Keystore ks;
    Recorder rec(ks);
    // A batch that changes nothing is not recorded.
    EXPECT_FALSE(ks.beginTransaction({}));
    EXPECT_FALSE(ks.beginTransaction({makeDeletionFrame(Key("absent"))}));
    EXPECT_EQ(ks.pendingTransactions(), 0u);

    // The same value again still replaces the frame and announces it.
    ks.beginTransaction({makeFrame(Key(1), Value("v"))});
    ks.beginTransaction({makeFrame(Key(1), Value("v"))});
    EXPECT_EQ(ks.deletedEntries(), 1);
    EXPECT_TRUE(rec.events.empty()); // delivery comes on a later turn
    settle();
    EXPECT_EQ(rec.events.size(), 2u);

    // Auto-increment follows the largest integer key and restarts after clear.
    ks.beginTransaction({makeFrame(Key(7), Value(0))});
    EXPECT_EQ(ks.autoIncrement(), 8);
    ks.commitTransaction();
    settle();
    rec.events.clear();
    EXPECT_EQ(ks.clear(), 2);
    EXPECT_EQ(ks.deletedEntries(), 0);
    EXPECT_EQ(ks.autoIncrement(), 0);
    settle();
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0], (BoxEvent{Key(1), Value()}));
    EXPECT_EQ(rec.events[1], (BoxEvent{Key(7), Value()}));
}

TEST(Keystore, LoadingAnnouncesNothingAndCountsGarbage) {
    Keystore ks;
    Recorder rec(ks);
    for (int i = 0; i < 3; ++i) ks.insert(makeFrame(Key(5), Value(i)), false);
    ks.insert(makeDeletionFrame(Key(5)), false);
    settle();
    EXPECT_FALSE(ks.containsKey(Key(5)));
    EXPECT_EQ(ks.deletedEntries(), 3);
    EXPECT_TRUE(rec.events.empty());
}

TEST(BoxEvent, NullValueEqualsDeletion) {
    EXPECT_EQ((BoxEvent{Key("k"), Value()}), (BoxEvent{Key("k"), Value()}));
    EXPECT_EQ((BoxEvent{Key("k"), Value()}).hash(), (BoxEvent{Key("k"), Value()}).hash());
    EXPECT_NE((BoxEvent{Key("k"), Value(0)}), (BoxEvent{Key("k"), Value()}));
}

TEST(ChangeNotifier, LateListenersGetOnlyLaterEvents) {
    ChangeNotifier n;
    std::vector<int> early, late;
    Subscription a = n.listen([&](const BoxEvent &e) { early.push_back(static_cast<int>(e.value.toInt())); });
    n.add({Key(1), Value(1)});
    Subscription b = n.listen([&](const BoxEvent &e) { late.push_back(static_cast<int>(e.value.toInt())); });
    n.add({Key(2), Value(2)});
    settle();
    EXPECT_EQ(early, std::vector<int>({1, 2}));
    EXPECT_EQ(late, std::vector<int>({2}));
    b.cancel();
    n.add({Key(3), Value(3)});
    bool done = false;
    Subscription c = n.listen([](const BoxEvent &) {}, [&] { done = true; });
    QFuture<void> closed = n.close();
    settle();
    EXPECT_TRUE(closed.isFinished());
    EXPECT_TRUE(done);
    EXPECT_EQ(early.back(), 3); // events added before close are still delivered
    EXPECT_EQ(late.size(), 1u);
}

// Random inserts and removals against an ordered map: order, lookups and length always agree.
TEST(SkipList, AgreesWithAnOrderedMapUnderRandomChanges) {
    IndexableSkipList list;
    std::map<int, int> reference;
    std::mt19937 rng(7);
    auto key = [](int i) { return i % 3 == 0 ? Key(i) : Key(QString("k%1").arg(i, 5, 10, QChar('0'))); };
    for (int step = 0; step < 20000; ++step) {
        const int k = static_cast<int>(rng() % 3000);
        if (rng() % 3 == 0) {
            EXPECT_EQ(list.remove(key(k)) != nullptr, reference.erase(k) == 1);
        } else {
            const bool had = reference.count(k) != 0;
            reference[k] = step;
            EXPECT_EQ(list.insert(key(k), makeFrame(key(k), Value(step))) != nullptr, had);
        }
        if (step % 997 == 0) list.clear(), reference.clear();
        // Both lookups name the frame last put, also after removals moved slots and growth rehashed.
        if (step % 499 == 0) {
            for (int k = 0; k < 3000; ++k) ASSERT_EQ(list.findFrame(key(k)), list.get(key(k)).get()) << k;
        }
    }
    ASSERT_EQ(list.length(), reference.size());
    for (const auto &[k, v] : reference) ASSERT_EQ(list.get(key(k))->value(), Value(v)) << k;
    for (const auto &[k, v] : reference) ASSERT_EQ(list.findFrame(key(k))->value(), Value(v)) << k;
    // Integer keys first, ascending; then the zero-padded strings, ascending.
    std::vector<Key> expected;
    for (const auto &[k, v] : reference) if (k % 3 == 0) expected.push_back(key(k));
    for (const auto &[k, v] : reference) if (k % 3 != 0) expected.push_back(key(k));
    size_t i = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++i) ASSERT_EQ(it.key(), expected[i]);
}

// Removals start from where the last one ended when they come in key order: runs up and down,
// with keys put in between, before and after where the last removal ended, agree with a map.
TEST(SkipList, RemovalsInAnyOrderAgreeWithAnOrderedMap) {
    enum class Order { Up, Down, UpWithPutsBetween, Shuffled };
    const std::pair<const char *, Order> orders[] = {
        {"in key order", Order::Up},
        {"against it", Order::Down},
        {"in key order, keys put between", Order::UpWithPutsBetween},
        {"shuffled", Order::Shuffled},
    };
    auto key = [](int i) { return Key(QString("b%1").arg(i, 5, 10, QChar('0'))); };
    for (const auto &[name, order] : orders) {
        SCOPED_TRACE(name);
        IndexableSkipList list;
        std::map<int, int> reference;
        for (int k = 0; k < 4000; k += 2) {
            list.insert(key(k), makeFrame(key(k), Value(k)));
            reference[k] = k;
        }
        std::vector<int> removed;
        for (int k = 100; k < 3900; k += 2)
            if (k % 6 != 0) removed.push_back(k);
        if (order == Order::Down) std::reverse(removed.begin(), removed.end());
        if (order == Order::Shuffled) std::shuffle(removed.begin(), removed.end(), std::mt19937(3));
        for (size_t i = 0; i < removed.size(); ++i) {
            ASSERT_NE(list.remove(key(removed[i])), nullptr) << removed[i];
            reference.erase(removed[i]);
            if (order == Order::UpWithPutsBetween && i % 5 == 0) {
                // Right after the removed key, and far before it.
                for (const int k : {removed[i] + 1, removed[i] / 7 * 2 + 1}) {
                    list.insert(key(k), makeFrame(key(k), Value(k)));
                    reference[k] = k;
                }
            }
        }
        ASSERT_EQ(list.length(), reference.size());
        auto it = list.begin();
        for (const auto &[k, v] : reference) {
            ASSERT_NE(it, list.end());
            ASSERT_EQ(it.key(), key(k));
            ASSERT_EQ(list.findFrame(key(k))->value(), Value(v));
            ++it;
        }
        EXPECT_EQ(it, list.end());
        // Removing everything left, again in key order, after a clear too.
        for (const auto &[k, v] : reference) ASSERT_NE(list.remove(key(k)), nullptr) << k;
        EXPECT_EQ(list.length(), 0u);
        EXPECT_EQ(list.begin(), list.end());
    }
}

// Past some ten thousand keys the lookup table lies in large blocks, kept a while once given back
// and handed out again: a list made after another finds none of the other's keys in its table.
TEST(SkipList, LookupsHoldInLargeTablesAndInTablesUsedBefore) {
    constexpr int kKeys = 70000;
    for (const int first : {0, kKeys}) {
        SCOPED_TRACE(first == 0 ? "a fresh table" : "a table another list gave back");
        IndexableSkipList list;
        for (int k = first; k < first + kKeys; ++k) list.insert(Key(k), makeFrame(Key(k), Value(k)));
        for (int k = first; k < first + kKeys; k += 3) ASSERT_NE(list.remove(Key(k)), nullptr) << k;
        ASSERT_EQ(list.length(), size_t(kKeys - (kKeys + 2) / 3));
        for (int k = 0; k < 2 * kKeys; ++k) {
            const bool present = k >= first && k < first + kKeys && (k - first) % 3 != 0;
            const Frame *f = list.findFrame(Key(k));
            ASSERT_EQ(f != nullptr, present) << k;
            if (present) {
                ASSERT_EQ(f->value(), Value(k));
            }
        }
    }
}

// A cleared list is empty and usable at once, and has let go of its frames.
TEST(SkipList, AClearedListLetsGoOfItsFramesLargeOrSmall) {
    for (const int n : {100, 10000}) {
        SCOPED_TRACE(n);
        IndexableSkipList list;
        std::vector<std::weak_ptr<Frame>> frames;
        for (int k = 0; k < n; ++k) {
            FramePtr f = makeFrame(Key(k), Value(QString("v%1").arg(k)));
            frames.push_back(f);
            list.insert(Key(k), std::move(f));
        }
        list.clear();
        for (const auto &f : frames) ASSERT_TRUE(f.expired());
        EXPECT_EQ(list.length(), 0u);
        EXPECT_EQ(list.begin(), list.end());
        EXPECT_EQ(list.get(Key(1)), nullptr);
        list.insert(Key(1), makeFrame(Key(1), Value(1)));
        EXPECT_EQ(list.get(Key(1))->value(), Value(1));
    }
}

// Keys are compared by words from both ends: a difference at any place of any length is found,
// and equal bytes are equal wherever they lie.
TEST(SameBytes, FindsADifferenceAtEveryPlaceOfEveryLength) {
    for (size_t n = 0; n <= 40; ++n) {
        std::vector<unsigned char> a(n), b(n + 3);
        for (size_t i = 0; i < n; ++i) a[i] = b[i + 3] = static_cast<unsigned char>('a' + i % 26);
        const unsigned char *other = b.data() + 3; // not aligned as a is
        ASSERT_TRUE(sameBytes(a.data(), other, n)) << n;
        for (size_t i = 0; i < n; ++i) {
            a[i] ^= 0x20;
            ASSERT_FALSE(sameBytes(a.data(), other, n)) << n << " at " << i;
            a[i] ^= 0x20;
        }
    }
}
