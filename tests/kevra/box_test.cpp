#include <atomic>
#include <functional>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include "kevra/binary/binary_reader.h"
#include "kevra/binary/crc32.h"
#include "kevra/error.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

namespace {

template <typename T>
QString errorOf(QFuture<T> f) {
    try {
        await(f);
    } catch (const KevraError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    return QString();
}

// The lengths of the intact frames of a file, in file order.
std::vector<int64_t> frameLengths(const QByteArray &bytes) {
    KevraImpl registry;
    BinaryReaderImpl r(reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size()), registry);
    std::vector<int64_t> out;
    while (r.availableBytes())
        if (FramePtr f = r.readFrame(static_cast<int64_t>(r.usedBytes())))
            out.push_back(*f->length);
        else
            break;
    return out;
}

// Maps {"n": i, "name": "item i"} under the keys k00000, k00001, ...
std::vector<std::pair<Key, Value>> numberedItems(int count) {
    std::vector<std::pair<Key, Value>> entries;
    for (int i = 0; i < count; ++i)
        entries.emplace_back(Key(QString("k%1").arg(i, 5, 10, QChar('0'))),
                             Value(Map{{Value("n"), Value(i)}, {Value("name"), Value(QString("item %1").arg(i))}}));
    return entries;
}

// Runs work(t) on `count` threads let go together, so that they meet on the same frames.
void onThreadsAtOnce(int count, const std::function<void(int)> &work) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < count) std::this_thread::yield();
            work(t);
        });
    for (auto &t : threads) t.join();
}

} // namespace

using BoxTest = StoreTest;

TEST_F(BoxTest, GetDistinguishesStoredNullFromAbsent) {
    BoxPtr box = open("b");
    await(box->put("null", Value()));
    EXPECT_TRUE(box->get("null", Value(5)).isNull());
    EXPECT_TRUE(box->containsKey("null"));
    EXPECT_EQ(box->get("absent", Value(5)), Value(5));
    EXPECT_TRUE(box->get("absent").isNull());
}

TEST_F(BoxTest, NamesAreCaseInsensitiveAndFilesLowerCase) {
    BoxPtr a = open("bMain");
    BoxPtr b = open("BMAIN");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->name(), "bmain");
    EXPECT_EQ(engine.box("BMain"), a);
    EXPECT_TRUE(engine.isBoxOpen("bmain"));
    EXPECT_TRUE(QFileInfo::exists(filePath("bmain.kevra")));
    EXPECT_TRUE(QFileInfo::exists(filePath("bmain.lock")));
}

TEST_F(BoxTest, SimultaneousOpeningsShareOneLoad) {
    QFuture<BoxPtr> first = engine.openBox("shared");
    QFuture<BoxPtr> second = engine.openBox("Shared");
    EXPECT_FALSE(engine.isBoxOpen("shared")); // still opening
    EXPECT_EQ(await(first), await(second));
}

TEST_F(BoxTest, EngineErrors) {
    KevraImpl fresh;
    EXPECT_EQ(errorOf(fresh.openBox("x")), "You need to initialize Kevra or provide a path to store the box.");
    try {
        engine.box("nope");
        FAIL();
    } catch (const KevraError &e) {
        EXPECT_EQ(e.message(), "Box not found. Did you forget to call Kevra.openBox()?");
    }
    // A failed opening leaves nothing registered and no lock behind.
    QByteArray frame = QByteArray::fromHex("0c000000 010161 0d");
    const uint32_t crc = Crc32::compute(reinterpret_cast<const uint8_t *>(frame.constData()), 0, 8);
    frame += QByteArray(reinterpret_cast<const char *>(&crc), 4);
    writeFile("broken.kevra", frame);
    EXPECT_EQ(errorOf(engine.openBox("broken")), "Cannot read, unknown typeId: 13. Did you forget to register an adapter?");
    EXPECT_EQ(fileBytes("broken.kevra"), frame); // nothing is cut
    EXPECT_FALSE(engine.isBoxOpen("broken"));
    settle();
    EXPECT_FALSE(QFileInfo::exists(filePath("broken.lock")));
}

TEST_F(BoxTest, WritesPersistAcrossReopening) {
    BoxPtr box = open("persist");
    Map bill{{Value("id"), Value("01J")}, {Value("total"), Value(10.0)}, {Value("items"), Value::list({Value(1)})}};
    await(box->put("bill", Value(bill)));
    await(box->putAll(Map{{Value(3), Value(true)}, {Value("s"), Value("x")}}));
    await(box->deleteKey("s"));
    await(box->close());
    BoxPtr again = open("persist");
    EXPECT_NE(again, box);
    EXPECT_EQ(again->get("bill"), Value(bill));
    EXPECT_TRUE(again->get("bill").toMap().value("total").isDouble());
    EXPECT_EQ(again->get(3), Value(true));
    EXPECT_FALSE(again->containsKey("s"));
    std::vector<Key> keys = again->keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], Key(3));
}

TEST_F(BoxTest, AddTakesTheNextIntegerKey) {
    BoxPtr box = open("add");
    await(box->putAll(Map{{Value(0), Value("a")}, {Value(1), Value("b")}, {Value(7), Value("c")}, {Value("s"), Value(1)}}));
    EXPECT_EQ(await(box->add(Value("d"))), 8);
    EXPECT_EQ(box->get(8), Value("d"));
    BoxPtr empty = open("add2");
    EXPECT_EQ(await(empty->add(Value(1))), 0);
}

TEST_F(BoxTest, DeleteAllOfAbsentKeysWritesNothing) {
    BoxPtr box = open("del");
    await(box->put("k", Value(1)));
    EventLog log(box);
    const qint64 before = fileBytes("del.kevra").size();
    await(box->deleteAll({Key("x"), Key("y")}));
    settle();
    EXPECT_EQ(fileBytes("del.kevra").size(), before);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(BoxTest, ClearEmptiesFileAndAnnouncesInKeyOrder) {
    BoxPtr box = open("clear");
    await(box->putAll(Map{{Value("b"), Value(1)}, {Value(5), Value(2)}, {Value("a"), Value(3)}}));
    EventLog log(box);
    EXPECT_EQ(await(box->clear()), 3);
    settle();
    EXPECT_EQ(fileBytes("clear.kevra").size(), 0);
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].key, Key(5));
    EXPECT_EQ(log.events[1].key, Key("a"));
    EXPECT_EQ(log.events[2].key, Key("b"));
    EXPECT_EQ(box->length(), 0u);
    await(box->put("after", Value(1)));
    EXPECT_EQ(frameLengths(fileBytes("clear.kevra")).size(), 1u);
}

TEST_F(BoxTest, CloseIsFinalAndOnce) {
    BoxPtr box = open("close");
    await(box->put("k", Value(1)));
    await(box->close());
    await(box->close()); // does nothing
    EXPECT_FALSE(QFileInfo::exists(filePath("close.lock")));
    EXPECT_FALSE(engine.isBoxOpen("close"));
    try {
        box->get("k");
        FAIL();
    } catch (const KevraError &e) {
        EXPECT_EQ(e.message(), "Box has already been closed.");
    }
    EXPECT_EQ(errorOf(box->put("k", Value(2))), "Box has already been closed.");
    EXPECT_EQ(box->toMap().value("k"), Value(1));
    // Reopening right away waits for the close to release the file.
    BoxPtr again = open("close");
    EXPECT_EQ(again->get("k"), Value(1));
}

TEST_F(BoxTest, CloseWithoutWaitingThenReopen) {
    BoxPtr box = open("quick");
    box->put("k", Value(1));
    box->close();
    EXPECT_EQ(open("quick")->get("k"), Value(1));
}

TEST_F(BoxTest, KeysOutsideTheLimitsAreRefusedBeforeAnyChange) {
    BoxPtr box = open("limits");
    EventLog log(box);
    const QString errors[] = {errorOf(box->put(Key(-1), Value(1))), errorOf(box->put(Key(int64_t(1) << 32), Value(1))),
                              errorOf(box->put(Key(QString(256, 'k')), Value(1)))};
    for (const QString &e : errors) EXPECT_FALSE(e.isEmpty());
    settle();
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(box->length(), 0u);
    EXPECT_EQ(fileBytes("limits.kevra").size(), 0);
    await(box->put(Key(int64_t(4294967295)), Value(1)));
    EXPECT_TRUE(box->containsKey(Key(int64_t(4294967295))));
}

TEST_F(BoxTest, UnknownTypeFailsTheWriteAndRollsBack) {
    BoxPtr box = open("unknown");
    await(box->put("k", Value(1)));
    EXPECT_EQ(errorOf(box->put("k", Value::custom("Gadget", "x"))),
              "Cannot write, unknown type: Gadget. Did you forget to register an adapter?");
    EXPECT_EQ(box->get("k"), Value(1));
    EXPECT_EQ(frameLengths(fileBytes("unknown.kevra")).size(), 1u);
}

TEST_F(BoxTest, FilesAreForTheOwnerOnly) {
    BoxPtr box = open("secret");
    await(box->put("licenseSecret", Value("s3cr3t")));
    for (const char *name : {"secret.kevra", "secret.lock"}) {
        struct stat st;
        ASSERT_EQ(::stat(filePath(name).toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(BoxTest, TrailingSeparatorLeadsToTheSameFiles) {
    KevraImpl other;
    other.init(dir.path() + "/");
    BoxPtr box = await(other.openBox("slash"));
    await(box->put("k", Value(1)));
    await(box->close());
    EXPECT_TRUE(QFileInfo::exists(filePath("slash.kevra")));
    EXPECT_EQ(open("slash")->get("k"), Value(1));
}

TEST_F(BoxTest, MissingHomeFolderIsCreated) {
    KevraImpl other;
    other.init(dir.path() + "/a/b/c");
    await(await(other.openBox("deep"))->put("k", Value(1)));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/a/b/c/deep.kevra"));
}

TEST_F(BoxTest, WorkQueuedByAnEngineThatIsGoneDoesNothing) {
    BoxPtr survivor;
    {
        KevraImpl shortLived;
        shortLived.init(dir.path() + "/short");
        survivor = await(shortLived.openBox("kept"));
        shortLived.openBox("never"); // its file work is queued for a later turn
        survivor->close();           // and this close finishes after the engine is gone
    }
    settle();
    EXPECT_FALSE(survivor->isOpen());
}

// Loaded values stay encoded until read: a reopened box must answer like the box that wrote them.
TEST_F(BoxTest, ValuesWhereLooksIntoStoredMapsInKeyOrder) {
    BoxPtr box = open("where");
    std::vector<std::pair<Key, Value>> entries;
    // Enough entries for the work to be spread over threads.
    for (int i = 0; i < 12000; ++i) {
        Map m{{Value("n"), Value(int64_t(i))}, {Value("items"), Value::list({Value(Map{{Value("q"), Value(1.0)}})})}};
        if (i % 3 != 2) m.append(Value("kind"), Value(i % 3 == 0 ? "sale" : "refund"));
        entries.emplace_back(Key(QString("k%1").arg(i, 5, 10, QChar('0'))), Value(m));
    }
    entries.emplace_back(Key(int64_t(1)), Value("not a map"));
    await(box->putAll(entries));
    std::atomic<int> noEntry = 0;
    auto sales = [&noEntry](const std::optional<Value> &kind) {
        if (!kind) ++noEntry;
        return kind == Value("sale");
    };
    const std::vector<Value> live = box->valuesWhere("kind", sales);
    EXPECT_EQ(noEntry, 4001); // the maps without "kind" and the string
    await(box->close());

    BoxPtr again = open("where");
    noEntry = 0;
    const std::vector<Value> reopened = again->valuesWhere("kind", sales);
    EXPECT_EQ(noEntry, 4001);
    ASSERT_EQ(reopened.size(), 4000u);
    EXPECT_EQ(reopened, live);
    EXPECT_EQ(reopened.front().toMap().value("n"), Value(int64_t(0)));
    EXPECT_EQ(reopened.back().toMap().value("n"), Value(int64_t(11997)));
    EXPECT_EQ(again->get("k00004"), entries[4].second);
}

TEST_F(BoxTest, AClosedBoxReadsItsLoadedValuesAfterTheEngineIsGone) {
    BoxPtr box;
    const Value stored(Map{{Value("when"), Value::list({Value("x"), Value(2.5)})}});
    {
        KevraImpl own;
        own.init(dir.path());
        BoxPtr first = await(own.openBox("orphan"));
        await(first->put("a", stored));
        await(first->close());
        box = await(own.openBox("orphan"));
        await(box->close());
    }
    EXPECT_EQ(box->toMap().value("a"), stored);
}

TEST_F(BoxTest, DetachedValuesAreTheEntriesWhenTakenDecodedOnAnyThread) {
    BoxPtr box = open("detached");
    std::vector<std::pair<Key, Value>> entries = numberedItems(3000);
    await(box->putAll(entries));
    await(box->close());
    BoxPtr again = open("detached"); // frames loaded from the file, still encoded

    const std::shared_ptr<const DetachedValues> detached = again->detachedValues();
    await(again->put("k00000", Value("changed after")));
    ASSERT_EQ(detached->size(), entries.size());
    const std::vector<Value> decoded = decodeOnFourThreads(*detached);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(detached->key(i), entries[i].first);
        EXPECT_EQ(decoded[i], entries[i].second);
    }
    // The box itself reads as before.
    EXPECT_EQ(again->get("k00000"), Value("changed after"));
    EXPECT_EQ(again->get("k02999"), entries.back().second);
}

// Threads asking for the same frames at once: one decodes each, the others wait for it and get the
// very value it made.
TEST_F(BoxTest, AFrameAskedForOnManyThreadsAtOnceIsDecodedOnce) {
    const std::vector<std::pair<Key, Value>> entries = numberedItems(3000);
    BoxPtr box = openWritten("shared", entries);
    const std::vector<FramePtr> frames = impl(box).keystore().frameList();
    constexpr int kThreads = 8;
    std::vector<std::vector<const void *>> seen(kThreads);
    onThreadsAtOnce(kThreads, [&](int t) {
        for (const FramePtr &f : frames) seen[size_t(t)].push_back(f->value().payloadIdentity());
    });
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i]->value(), entries[i].second) << i;
        for (int t = 0; t < kThreads; ++t) ASSERT_EQ(seen[size_t(t)][i], frames[i]->value().payloadIdentity()) << i;
    }
}

// A read of a whole box decodes copies on as many threads as there are workers, more than the
// tables a frame source keeps for them: every copy is the stored value, and the frames stay encoded.
TEST_F(BoxTest, CopiesDecodedOnManyThreadsAtOnceAreTheStoredValues) {
    const std::vector<std::pair<Key, Value>> entries = numberedItems(3000);
    BoxPtr box = openWritten("copies", entries);
    const std::shared_ptr<const DetachedValues> detached = box->detachedValues();
    constexpr int kThreads = 12;
    std::vector<std::vector<Value>> decoded(kThreads);
    onThreadsAtOnce(kThreads, [&](int t) {
        // Each thread from a place of its own, so that they meet on every source.
        const size_t n = detached->size(), from = n * size_t(t) / kThreads;
        decoded[size_t(t)].resize(n);
        for (size_t k = 0; k < n; ++k) decoded[size_t(t)][(from + k) % n] = detached->value((from + k) % n);
    });
    for (int t = 0; t < kThreads; ++t)
        for (size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(decoded[size_t(t)][i], entries[i].second) << t << " " << i;
    for (const FramePtr &f : impl(box).keystore().frameList()) ASSERT_FALSE(f->isDecoded());
}

// A report takes the values of a borrowed box and gives the box back before reading them: what it
// took reads the same after the close, the picking field as well as the whole value.
TEST_F(BoxTest, DetachedValuesReadTheirFieldsAndValuesAfterTheBoxIsClosed) {
    std::vector<std::pair<Key, Value>> entries = numberedItems(3000);
    entries.emplace_back(Key("plain"), Value("no map"));
    BoxPtr box = openWritten("taken", entries);
    (void)box->get("k00001"); // one frame decoded, the others still encoded
    const std::shared_ptr<const DetachedValues> detached = box->detachedValues();
    await(box->close());
    box.reset();

    ASSERT_EQ(detached->size(), entries.size());
    const std::vector<Value> decoded = decodeOnFourThreads(*detached);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(decoded[i], entries[i].second) << i;
        EXPECT_EQ(detached->field(i, "n"), mapEntry(entries[i].second, "n")) << i;
        EXPECT_EQ(detached->field(i, "missing"), std::nullopt) << i;
    }
    // Picked by a field as the box picks them: in order, the plain value given no field.
    const auto keep = [](const std::optional<Value> &n) { return !n || n->toInt() % 700 == 3; };
    std::vector<Value> expected;
    for (const auto &e : entries)
        if (keep(mapEntry(e.second, "n"))) expected.push_back(e.second);
    EXPECT_EQ(detached->valuesWhere("n", keep), expected);
}

// Released bytes are read from the file: every kind of read gives what the box held, also once a
// compaction replaced the file, and a clear leaves values taken before it readable.
TEST_F(BoxTest, ValuesAreReadFromTheFileOnceTheLoadedBytesAreReleased) {
    std::vector<std::pair<Key, Value>> entries = numberedItems(3000);
    {
        BoxPtr box = open("released");
        await(box->putAll(entries));
        await(box->put("k00001", Value("replaced"))); // a stale frame in the file
        await(box->close());
    }
    entries[1].second = Value("replaced");
    // A torn tail: cut at opening, so the file no longer holds all the bytes that were loaded.
    writeFile("released.kevra", fileBytes("released.kevra") + QByteArray("\x40\x00\x00", 3));

    BoxPtr box = open("released");
    box->releaseLoadedBytes();
    EXPECT_TRUE(impl(box).backend().loadedBytesReleasedForTesting());
    EXPECT_EQ(box->get("k00002"), entries[2].second);
    EXPECT_EQ(box->valuesWhere("n", [](const std::optional<Value> &n) { return n && n->toInt() % 1000 == 7; }).size(),
              3u);
    const std::shared_ptr<const DetachedValues> detached = box->detachedValues();
    const std::vector<Value> decoded = decodeOnFourThreads(*detached);
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(decoded[i], entries[i].second) << i;

    // The file replaced: the values not yet decoded still come from the one they were loaded from.
    std::vector<Key> gone;
    for (int i = 2000; i < 2100; ++i) gone.push_back(entries[size_t(i)].first);
    await(box->deleteAll(gone));
    await(box->compact());
    box->releaseLoadedBytes(); // already released: stays reading from the replaced file
    EXPECT_EQ(box->get("k02999"), entries.back().second);
    EXPECT_EQ(box->toMap().size(), entries.size() - gone.size());

    const std::shared_ptr<const DetachedValues> beforeClear = box->detachedValues();
    await(box->clear());
    EXPECT_EQ(box->length(), 0u);
    EXPECT_EQ(beforeClear->value(beforeClear->size() - 1), entries.back().second);
}

// A clear of the file the values are read from holds them in memory first.
TEST_F(BoxTest, AClearKeepsReleasedValuesTakenBeforeItReadable) {
    {
        BoxPtr box = open("cleared");
        await(box->put("a", Value("first")));
        await(box->put("b", Value(Map{{Value("x"), Value(1.5)}})));
        await(box->close());
    }
    BoxPtr box = open("cleared");
    box->releaseLoadedBytes();
    EXPECT_TRUE(impl(box).backend().loadedBytesReleasedForTesting());
    // Frames held past the clear (as a write that failed would put back), none of them decoded.
    std::vector<FramePtr> frames = impl(box).keystore().frameList();
    await(box->clear());
    EXPECT_EQ(fileBytes("cleared.kevra").size(), 0);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]->value(), Value("first"));
    EXPECT_EQ(frames[1]->value(), Value(Map{{Value("x"), Value(1.5)}}));
}
