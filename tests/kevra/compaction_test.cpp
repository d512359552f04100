/*
 * Exercises compaction: when the default strategy triggers from live and deleted entry counts,
 * what the file holds afterwards, that writes issued while it runs survive, how a leftover
 * compaction file found at opening is handled, and that a failed compaction leaves the box file as
 * it was. Each fixture case opens boxes in the test directory and awaits each write's future. It
 * then inspects the file's bytes or reopens the box to check what was persisted.
 */
#include <QFileInfo>

#include "kevra/binary/binary_reader.h"
#include "kevra/error.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

using CompactionTest = StoreTest;

// The cases pin the boundary: with 0 or 1 entries the 61st deleted entry is the first to compact,
// with 100 entries 61 still compacts, but with 1000 entries it takes 151.
TEST(CompactionStrategy, Threshold) {
    struct Case {
        int64_t entries, deleted;
        bool compacts;
    };
    const Case cases[] = {{1, 60, false}, {1, 61, true}, {0, 61, true}, {0, 60, false},
                          {1000, 150, false}, {1000, 151, true}, {100, 61, true}, {1000, 61, false}};
    for (const auto &c : cases)
        EXPECT_EQ(defaultCompactionStrategy(c.entries, c.deleted), c.compacts) << c.entries << " " << c.deleted;
}

TEST_F(CompactionTest, OneKeyWrittenSixtyTwoTimesShrinksToOneFrame) {
    BoxPtr box = open("one");
    // Every put of the same key after the first leaves one dead frame, so 61 puts give 60 deleted
    // entries, one short of the threshold pinned above.
    for (int i = 0; i < 61; ++i) await(box->put("k", Value(i)));
    EXPECT_EQ(impl(box).keystore().deletedEntries(), 60);
    // The 62nd put brings the count to 61, which compacts and resets it to zero.
    await(box->put("k", Value(61)));
    EXPECT_EQ(impl(box).keystore().deletedEntries(), 0);
    const QByteArray bytes = fileBytes("one.kevra");
    EXPECT_EQ(bytes.size(), 20); // one frame: 4 + 3 key + 9 value + 4
    await(box->close());
    // Reopening reads the single remaining frame, so compaction kept the newest value and not an
    // older one.
    EXPECT_EQ(open("one")->get("k"), Value(61));
}

TEST_F(CompactionTest, ThousandKeysCompactAtOneHundredFiftyOneDeleted) {
    BoxPtr box = open("many");
    Map all;
    for (int i = 0; i < 1000; ++i) all.insert(Value(i), Value(i));
    await(box->putAll(all));
    // Each overwrite of one of the 1000 keys adds one deleted entry; 150 sits exactly on the
    // boundary where the strategy still says no.
    for (int i = 0; i < 150; ++i) await(box->put(i, Value(-i)));
    EXPECT_EQ(impl(box).keystore().deletedEntries(), 150);
    await(box->put(150, Value(-150)));
    EXPECT_EQ(impl(box).keystore().deletedEntries(), 0);
}

TEST_F(CompactionTest, LiveFramesLieBackToBackInTheirOldOrder) {
    BoxPtr box = open("layout");
    // Inserted as z, 1, a; rewriting 1 later moves its live frame past the other two, and the put
    // and delete of gone leave dead frames between them.
    await(box->putAll(Map{{Value("z"), Value(1)}, {Value(1), Value("one")}, {Value("a"), Value(2.5)}}));
    await(box->put("gone", Value(1)));
    await(box->deleteKey("gone"));
    await(box->put(1, Value("uno"))); // now after z and a in the file
    await(box->compact());
    const QByteArray bytes = fileBytes("layout.kevra");
    KevraImpl registry;
    BinaryReaderImpl r(reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size()), registry);
    QStringList order;
    int64_t sum = 0;
    // Walks the compacted file frame by frame from where the previous one ended; the loop stops on
    // a frame that fails to read or once no bytes remain.
    while (FramePtr f = r.readFrame(static_cast<int64_t>(r.usedBytes()))) {
        order << f->key.toString();
        sum += *f->length;
        if (!r.availableBytes()) break;
    }
    EXPECT_EQ(order, QStringList({"z", "a", "1"}));
    // Lengths adding up to the whole file size show that no gap or dead frame was left between
    // live ones.
    EXPECT_EQ(sum, bytes.size());
    // The index knows the new places: a second compaction after more garbage still copies right.
    await(box->put("z", Value(2)));
    await(box->compact());
    await(box->close());
    BoxPtr again = open("layout");
    EXPECT_EQ(again->get("z"), Value(2));
    EXPECT_EQ(again->get(1), Value("uno"));
    EXPECT_EQ(again->get("a"), Value(2.5));
    // The temporary compaction file is gone once compaction has finished.
    EXPECT_FALSE(QFileInfo::exists(filePath("layout.kevrac")));
}

// Dead frames between live ones are passed over, whether they end inside what the copy has read
// ahead or far beyond it (a month of bills archived before this month's).
TEST_F(CompactionTest, LiveFramesAfterAnyStretchOfDeadOnesAreCopied) {
    struct Case {
        const char *name;
        int deadFrames; // of about 1 KB each
    };
    const Case cases[] = {{"a short stretch", 3}, {"a stretch longer than the read buffer", 300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("gap%1").arg(c.deadFrames);
        BoxPtr box = open(name);
        // About 1 KB per dead frame, so 300 of them make a stretch of roughly 300 KB.
        const Value filler(QString(1000, QChar('x')));
        await(box->put("first", Value(1)));
        std::vector<std::pair<Key, Value>> dead;
        std::vector<Key> deadKeys;
        for (int i = 0; i < c.deadFrames; ++i) {
            dead.emplace_back(Key(QString("dead%1").arg(i, 4, 10, QChar('0'))), filler);
            deadKeys.push_back(dead.back().first);
        }
        await(box->putAll(dead));
        await(box->put("second", Value(2)));
        await(box->put("third", Value(3)));
        // Deleting turns the whole stretch dead, with first before it and second and third after
        // it.
        await(box->deleteAll(deadKeys));
        await(box->compact());
        EXPECT_EQ(box->get("second"), Value(2));
        // A write after compaction must land where the compacted file now ends, or the reopened
        // box below would lose it or the others.
        await(box->put("fourth", Value(4)));
        await(box->close());
        BoxPtr again = open(name);
        EXPECT_EQ(again->toMap(), (Map{{Value("first"), Value(1)}, {Value("fourth"), Value(4)}, {Value("second"), Value(2)},
                                       {Value("third"), Value(3)}}));
        // Four small frames fit under 200 bytes, so none of the dead fillers was carried over.
        EXPECT_LT(QFileInfo(filePath(name + ".kevra")).size(), 200);
        await(again->close());
    }
}

TEST_F(CompactionTest, WritesIssuedDuringCompactionSurvive) {
    BoxPtr box = open("busy");
    for (int i = 0; i < 61; ++i) box->put("k", Value(i)); // the 62nd write below triggers compaction
    // Only the future of the triggering write is kept; the next two are issued while compaction
    // may still be running.
    QFuture<void> last = box->put("k", Value(100));
    box->put("other", Value("x"));
    box->put("k", Value(101));
    await(last);
    await(box->put("end", Value(true)));
    await(box->close());
    BoxPtr again = open("busy");
    // The last write to k, issued during compaction, must win over the compacted copy.
    EXPECT_EQ(again->get("k"), Value(101));
    EXPECT_EQ(again->get("other"), Value("x"));
    EXPECT_EQ(again->get("end"), Value(true));
}

TEST_F(CompactionTest, LeftoverCompactionFile) {
    // Box file and leftover: the leftover goes, the box opens as it is.
    writeFile("both.kevra", QByteArray::fromHex("0d000000010161 0301 6e7fa587"));
    writeFile("both.kevrac", QByteArray("junk"));
    {
        DebugCapture capture;
        // Nothing is logged when the box file exists; the leftover is dropped without a message.
        EXPECT_EQ(open("both")->get("a"), Value(true));
        EXPECT_TRUE(capture.lines().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(filePath("both.kevrac")));

    // Only the compaction file: it becomes the box file.
    writeFile("only.kevrac", QByteArray::fromHex("0d000000010161 0301 6e7fa587"));
    {
        DebugCapture capture;
        EXPECT_EQ(open("only")->get("a"), Value(true));
        // With only the compaction file present, opening logs once and the file takes the box
        // file's name, as the checks below show.
        EXPECT_EQ(capture.lines(), QStringList({"Restoring compacted file."}));
    }
    EXPECT_TRUE(QFileInfo::exists(filePath("only.kevra")));
    EXPECT_FALSE(QFileInfo::exists(filePath("only.kevrac")));
}

TEST_F(CompactionTest, TruncatedFileFailsCompactionAndLeavesBoxFileAlone) {
    BoxPtr box = open("short");
    await(box->putAll(Map{{Value("a"), Value(1)}, {Value("b"), Value(2)}}));
    await(box->put("a", Value(3)));
    // Someone cut the file behind the store's back.
    ::truncate(filePath("short.kevra").toLocal8Bit().constData(), 10);
    try {
        await(box->compact());
        FAIL() << "no error";
    } catch (const KevraError &e) {
        EXPECT_EQ(e.message(), "Could not compact box: Unexpected EOF.");
    }
    // The box file keeps its cut length and the compaction file stays behind, so the failed run
    // replaced nothing.
    EXPECT_EQ(fileBytes("short.kevra").size(), 10);
    EXPECT_TRUE(QFileInfo::exists(filePath("short.kevrac")));
    // No further compaction runs for this opening; writes go on.
    await(box->compact());
    // The value written before the cut is still answered after the failure.
    EXPECT_EQ(box->get("a"), Value(3));
}
