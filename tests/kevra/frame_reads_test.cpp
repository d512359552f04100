/*
 * Tests reading chosen frames of a box file by their places through the engine's readFrames. The
 * box is exercised closed, open, damaged, held by another engine, or while it is being opened. The
 * fixture writes forty map values and then rewrites b005. It records each key's FramePlace from
 * placeOf along with the box's listed values, then closes the box, so each test starts from a
 * closed file. Each test asks for a list of key-place pairs and checks three things: the
 * FramesRead outcome (Read, Stale or Busy), the values in the order asked, and whether a lock file
 * is left behind.
 */
#include <algorithm>
#include <functional>

#include <QFileInfo>

#include "kevra/engine.h"
#include "kevra/error.h"
#include "kevra_test_support.h"

using namespace kevra;
using namespace kevra::test;

namespace {

using Places = std::vector<std::pair<Key, FramePlace>>;

class FrameReadsTest : public StoreTest {
protected:
    // A closed box of bills-like maps, and the places of its frames in key order.
    void SetUp() override {
        StoreTest::SetUp();
        BoxPtr box = open("arch");
        std::vector<std::pair<Key, Value>> entries;
        // Keys run b000 to b039, zero-padded to three digits so string order matches number order.
        // Each note is 7 characters longer than the last (0 for b000, 273 for b039), so the frames
        // differ in length.
        for (int i = 0; i < 40; ++i)
            entries.emplace_back(Key(QString("b%1").arg(i, 3, 10, QChar('0'))),
                                 Value(Map{{Value("id"), Value(i)}, {Value("note"), Value(QString(i * 7, QChar('x')))}}));
        await(box->putAll(entries));
        // b005 is rewritten after the bulk write, so the place recorded for it below is that of
        // its latest value, not its first.
        await(box->put("b005", Value(Map{{Value("id"), Value(5)}, {Value("note"), Value("rewritten")}})));
        for (const Key &k : box->keys()) {
            // placeOf is asked with the very value the box holds for the key; the placeOf test
            // below shows it refuses any other value, even an equal one.
            const std::optional<FramePlace> at = box->placeOf(k, box->get(k));
            ASSERT_TRUE(at);
            places.emplace_back(k, *at);
        }
        // The tests compare read results against listed, and they expect its order to match the
        // order of places.
        listed = box->values();
        await(box->close());
    }

    // The name is given in capitals while the fixture opened "arch"; the tests expect it to reach
    // the same box and the same lock file.
    FramesRead read(Places asked, KevraImpl &from) { return await(from.readFrames("ARCH", std::move(asked))); }
    FramesRead read(Places asked) { return read(std::move(asked), engine); }

    // A result without values flattens to an empty vector, so Stale and Busy results give the same
    // vector as an empty read.
    static std::vector<Value> valuesOf(const FramesRead &r) {
        std::vector<Value> out;
        if (r.values)
            for (size_t i = 0; i < r.values->size(); ++i) out.push_back(r.values->value(i));
        return out;
    }

    Places places;
    std::vector<Value> listed;
};

TEST_F(FrameReadsTest, FramesOfAClosedBoxReadAsTheBoxListsThemInTheOrderAsked) {
    // Asking in reverse shows that results follow the order asked, not the order of frames in the
    // file.
    Places reversed(places.rbegin(), places.rend());
    const FramesRead r = read(reversed);
    ASSERT_EQ(r.outcome, FramesRead::Outcome::Read) << r.detail.toStdString();
    std::vector<Value> expected(listed.rbegin(), listed.rend());
    EXPECT_EQ(valuesOf(r), expected);
    for (size_t i = 0; i < reversed.size(); ++i) EXPECT_EQ(r.values->key(i), reversed[i].first);
    // The read took the lock as an opening does and gave it back, lock file and all.
    EXPECT_FALSE(engine.isBoxOpen("arch"));
    EXPECT_FALSE(QFileInfo::exists(filePath("arch.lock")));
    // The same place asked twice yields its value twice, and an empty request yields no values.
    EXPECT_EQ(valuesOf(read({places[3], places[3]})), (std::vector<Value>{listed[3], listed[3]}));
    EXPECT_EQ(valuesOf(read({})), std::vector<Value>{});
}

TEST_F(FrameReadsTest, AnOpenBoxAnswersFromItsIndexAndRefusesAPlaceItsKeyNoLongerHolds) {
    BoxPtr box = open("arch");
    const FramesRead r = read(places);
    ASSERT_EQ(r.outcome, FramesRead::Outcome::Read) << r.detail.toStdString();
    // With the box open, the read matches what the box itself holds.
    EXPECT_EQ(valuesOf(r), box->values());

    // After this put, the place recorded for key 2 no longer holds the key's current value.
    await(box->put(places[2].first, Value("newer")));
    // One stale place makes the whole request Stale, while a request without that place still
    // reads.
    EXPECT_EQ(read({places[1], places[2]}).outcome, FramesRead::Outcome::Stale);
    EXPECT_EQ(read({places[1]}).outcome, FramesRead::Outcome::Read);
}

TEST_F(FrameReadsTest, AFrameOnlyHasAPlaceOnceWrittenAndOnlyForTheValueItHolds) {
    BoxPtr box = open("arch");
    const Key key = places[0].first;
    EXPECT_FALSE(box->placeOf(key, listed[1]));            // another key's value
    EXPECT_FALSE(box->placeOf(key, Value(listed[0].toMap()))); // equal, but not this frame's
    EXPECT_FALSE(box->placeOf(Key("absent"), listed[0]));
    const Value fresh("fresh");
    QFuture<void> writing = box->put(key, fresh);
    EXPECT_FALSE(box->placeOf(key, fresh)); // its append has not run yet
    await(writing);
    const std::optional<FramePlace> at = box->placeOf(key, box->get(key));
    ASSERT_TRUE(at);
    // The rewrite's frame lies no earlier than the frame recorded for b039, the last key.
    EXPECT_GE(at->offset, places.back().second.offset);
}

TEST_F(FrameReadsTest, PlacesWithoutAnIntactFrameOfTheirKeyAreStale) {
    const QByteArray intact = fileBytes("arch.kevra");
    const FramePlace third = places[3].second;
    const struct {
        const char *what;
        std::function<void(Places &, QByteArray &)> change;
    } cases[] = {
        {"a byte of the value changed", [&](Places &, QByteArray &b) { b[int(third.offset + third.length - 6)] ^= 0x20; }},
        {"the file cut inside the frame", [&](Places &, QByteArray &b) { b.truncate(int(third.offset + third.length - 1)); }},
        {"two keys' places swapped", [](Places &p, QByteArray &) { std::swap(p[3].second, p[4].second); }},
        {"a length one short", [](Places &p, QByteArray &) { p[3].second.length -= 1; }},
        {"a place inside a frame", [](Places &p, QByteArray &) { p[3].second.offset += 4; }},
        {"a place past the end", [](Places &p, QByteArray &) { p[3].second.offset += 1 << 20; }},
        {"a place not known", [](Places &p, QByteArray &) { p[3].second = FramePlace{}; }},
    };
    // Each case starts from the intact bytes and the full list of places, so one case's change
    // never carries into the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Places asked = places;
        QByteArray bytes = intact;
        c.change(asked, bytes);
        writeFile("arch.kevra", bytes);
        const FramesRead r = read(asked);
        EXPECT_EQ(r.outcome, FramesRead::Outcome::Stale);
        EXPECT_FALSE(r.values);
        EXPECT_FALSE(r.detail.isEmpty());
        // A refused read still leaves no lock file behind.
        EXPECT_FALSE(QFileInfo::exists(filePath("arch.lock")));
    }
    // With the intact bytes restored, the same places read again, so none of the cases left
    // lasting state.
    writeFile("arch.kevra", intact);
    EXPECT_EQ(valuesOf(read(places)), listed);
    QFile::remove(filePath("arch.kevra"));
    // A missing box file is reported as Stale rather than thrown as an error.
    EXPECT_EQ(read(places).outcome, FramesRead::Outcome::Stale);
}

TEST_F(FrameReadsTest, ABoxHeldElsewhereIsBusyUntilItIsLetGo) {
    KevraImpl elsewhere; // a lock of its own, as another process would hold it
    elsewhere.init(dir.path());
    BoxPtr held = await(elsewhere.openBox("arch"));
    const FramesRead r = read(places);
    EXPECT_EQ(r.outcome, FramesRead::Outcome::Busy);
    EXPECT_FALSE(r.values);
    // The holder's lock file stays.
    EXPECT_TRUE(QFileInfo::exists(filePath("arch.lock")));
    await(held->close());
    // Once the other engine closes the box, the same request reads.
    EXPECT_EQ(valuesOf(read(places)), listed);
}

TEST_F(FrameReadsTest, AnOpeningDuringAReadWaitsForItsLockAndAReadDuringAnOpeningIsBusy) {
    // Both calls start before either is awaited, so the opening is queued behind the lock the read
    // holds.
    QFuture<FramesRead> reading = engine.readFrames("arch", places);
    QFuture<BoxPtr> opening = engine.openBox("arch");
    EXPECT_EQ(read(places).outcome, FramesRead::Outcome::Busy); // the opening waits, so this is refused
    const FramesRead r = await(reading);
    EXPECT_EQ(r.outcome, FramesRead::Outcome::Read) << r.detail.toStdString();
    BoxPtr box = await(opening);
    // The opening completes after the read and finds the box unchanged by it.
    EXPECT_EQ(box->values(), listed);
    EXPECT_EQ(valuesOf(r), listed);
}

TEST_F(FrameReadsTest, AnEngineWithoutAFolderFails) {
    KevraImpl unset;
    // An engine never given a folder through init fails by throwing KevraError out of the future,
    // not with an outcome.
    EXPECT_THROW(await(unset.readFrames("arch", places)), KevraError);
}

} // namespace
