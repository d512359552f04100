// The kind a failed read is given, from the errors the store, the file system and the records raise.
#include <cerrno>
#include <functional>
#include <new>

#include "core_test_support.h"
#include "kevra/error.h"
#include "utils/format_error.h"
#include "utils/read_result.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Runs the thrower and turns whatever it throws into a ReadError through readErrorOf, so each case
// goes through the same classification the reads use. If nothing is thrown, the test is marked
// failed and a default ReadError is returned, which the callers' checks then reject.
ReadError errorOf(const std::function<void()> &fail) {
    try {
        fail();
    } catch (...) {
        return readErrorOf(std::current_exception());
    }
    ADD_FAILURE() << "nothing failed";
    return {};
}

TEST(ReadErrorKinds, EachFailureIsSortedByWhatHappened) {
    using K = ReadErrorKind;
    // One row per failure: a label for the trace, a lambda that throws, and the kind and reason
    // the classification must produce.
    struct Case {
        const char *name;
        std::function<void()> fail;
        ReadErrorKind kind;
        QString reason;
    };
    // Kevra errors with different message texts land in three different kinds, so the kind depends
    // on the message as well as the type. File system errors are sorted by errno: EWOULDBLOCK is
    // locked, ENOENT is missing and EIO is unreadable. Their expected reason is the error's own
    // message(), so these rows do not depend on how that message is worded. Any other exception,
    // such as std::bad_alloc, is unreadable.
    const Case cases[] = {
        {"a closed box", [] { throw kevra::KevraError("Box has already been closed."); }, K::missing,
         "KevraError: Box has already been closed."},
        {"a box never opened", [] { throw kevra::KevraError("Box not found. Did you forget to call Kevra.openBox()?"); },
         K::missing, "KevraError: Box not found. Did you forget to call Kevra.openBox()?"},
        {"a file cut short under the store",
         [] { throw kevra::KevraError("Could not read a value: the box file is shorter than when it was opened."); },
         K::unreadable, "KevraError: Could not read a value: the box file is shorter than when it was opened."},
        {"a frame that does not decode",
         [] { throw kevra::KevraError("Cannot read, unknown typeId: 99. Did you forget to register an adapter?"); },
         K::damaged, "KevraError: Cannot read, unknown typeId: 99. Did you forget to register an adapter?"},
        {"a lock another program holds", [] { throw kevra::FileSystemError("lock failed", "/d/bmain.lock", EWOULDBLOCK); },
         K::locked, kevra::FileSystemError("lock failed", "/d/bmain.lock", EWOULDBLOCK).message()},
        {"a file that is gone", [] { throw kevra::FileSystemError("open failed", "/d/bmain.kevra", ENOENT); }, K::missing,
         kevra::FileSystemError("open failed", "/d/bmain.kevra", ENOENT).message()},
        {"a disk that fails the read", [] { throw kevra::FileSystemError("read failed", "/d/bmain.kevra", EIO); },
         K::unreadable, kevra::FileSystemError("read failed", "/d/bmain.kevra", EIO).message()},
        {"a record of the wrong shape", [] { throw RecordError("Field \"name\" is required but missing"); }, K::damaged,
         "Field \"name\" is required but missing"},
        {"text that is no date", [] { throw FormatError("Invalid date format: \"soon\""); }, K::damaged,
         "Invalid date format: \"soon\""},
        {"a value read past its bytes", [] { throw kevra::RangeError("Not enough bytes available."); }, K::damaged,
         "Not enough bytes available."},
        {"anything else", [] { throw std::bad_alloc(); }, K::unreadable, "std::bad_alloc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReadError error = errorOf(c.fail);
        // Comparing the kind names, not the enum values, makes a mismatch print readable text.
        EXPECT_EQ(readErrorKindName(error.kind), readErrorKindName(c.kind));
        EXPECT_EQ(error.reason, c.reason);
        // Nothing here names what was being read, so the classification leaves what empty and puts
        // all the words in reason.
        EXPECT_TRUE(error.what.isEmpty());
    }
}

TEST(ReadErrorKinds, AFailurePassedOnKeepsItsKindAndNamesWhatWasReadOnce) {
    // The ReadFailure carries a kind, a what and a reason. readOrError catches it and returns a
    // result that holds that error and no value.
    const ReadResult<int> locked = readOrError(
        []() -> int { throw ReadFailure({ReadErrorKind::locked, QStringLiteral("the archive"), QStringLiteral("held")}); });
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error.kind, ReadErrorKind::locked);
    // text() joins what and reason with ": ".
    EXPECT_EQ(locked.error.text(), "the archive: held");
    // One step of a larger read, then caught again as a list read: still locked, still the same words.
    const ReadResult<int> again = readOrError([&] { return ReadResult<int>(locked).valueOrThrow(); });
    // The error comes through the second catch unchanged, with no second what and no change of
    // kind.
    EXPECT_EQ(again.error, locked.error);
    // readFailureText puts "Could not read <thing>: " in front of the error's text.
    EXPECT_EQ(readFailureText(QStringLiteral("the bills"), again.error), "Could not read the bills: the archive: held");

    // readOrThrow names what was read where the failure did not already.
    try {
        // A RecordError has no what, so readOrThrow supplies the given name, and what() reads
        // "name: reason".
        readOrThrow(QStringLiteral("staff \"s1\""), []() -> int { throw RecordError("Field \"pin\": expected String, found int"); });
        ADD_FAILURE() << "read";
    } catch (const ReadFailure &e) {
        EXPECT_EQ(e.error().kind, ReadErrorKind::damaged);
        EXPECT_STREQ(e.what(), "staff \"s1\": Field \"pin\": expected String, found int");
    }
    try {
        // This failure already names "the archive", so readOrThrow leaves it as it is and does not
        // rename it to the staff record.
        readOrThrow(QStringLiteral("staff \"s1\""), [&]() -> int { return ReadResult<int>(locked).valueOrThrow(); });
        ADD_FAILURE() << "read";
    } catch (const ReadFailure &e) {
        EXPECT_EQ(e.error(), locked.error);
    }
}

using HeldBoxTest = CoreTest;

// A second opener of the same folder (another till on a shared disk, the provisioning tool) is
// refused the lock: that is "locked", not a damaged or unreadable box.
TEST_F(HeldBoxTest, ABoxAnotherOpenerHoldsIsLocked) {
    // A separate store opener set up on the same folder as the fixture's own store.
    kevra::KevraImpl other;
    other.init(dir.path());
    // wait blocks on the open; anything it throws is caught and classified by readOrError.
    const ReadResult<kevra::BoxPtr> opened = readOrError([&] { return wait(other.openBox("bmain")); });
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(readErrorKindName(opened.error.kind), "locked") << opened.error.text().toStdString();
}

} // namespace
