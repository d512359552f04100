#include <cstdlib>
#include <ctime>
#include <vector>

#include <QByteArray>
#include <gtest/gtest.h>

#include "db/bill_db.h"
#include "db/created_at_reader.h"

namespace tillora {
namespace {

// Runs with a zone that changes its offset, then gives the process its zone back.
class InBerlin {
public:
    InBerlin() : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    ~InBerlin() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

// Values taken of a box, as a worker is handed them.
class Taken : public kevra::DetachedValues {
public:
    explicit Taken(std::vector<kevra::Value> values) : values_(std::move(values)) {}
    size_t size() const override { return values_.size(); }
    const kevra::Key &key(size_t) const override { return key_; }
    kevra::Value value(size_t i) const override { return values_.at(i); }

private:
    std::vector<kevra::Value> values_;
    kevra::Key key_{QStringLiteral("bill")};
};

kevra::Value billCreatedAt(const char *text) {
    kevra::Map map;
    map.insert(kevra::Value("createdAt"), kevra::Value(text));
    return kevra::Value(map);
}

// The per-hour conversion gives what converting each bill on its own gives, also in the hours
// whose offset changes and for texts not in the stored form.
TEST(CreatedAtReaderTest, GivesTheInstantOfEachBillAsReadAlone) {
    const InBerlin zone;
    const char *texts[] = {
        "2025-03-07T09:05:02.041",    "2025-03-07T09:59:59.999",    "2025-03-07T09:00:00.000123",
        "2025-03-30T01:59:59.999",    "2025-03-30T02:30:00.000",    "2025-03-30T03:00:00.000", // spring forward
        "2025-10-26T01:59:59.999",    "2025-10-26T02:30:00.000",    "2025-10-26T03:00:00.000", // fall back
        "2025-03-07 09:05:02",        "2025-03-07T09:05:02.041Z",   "2025-03-07T09:05:02.041+05:30",
    };
    std::vector<kevra::Value> bills;
    for (const char *text : texts) bills.push_back(billCreatedAt(text));
    const Taken taken(bills);
    CreatedAtReader read;
    // Twice: the second pass reads from the hours already converted.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < bills.size(); ++i) {
            SCOPED_TRACE(texts[i]);
            EXPECT_EQ(read(bills[i]), BillDB::createdAtMsOf(bills[i]));
            EXPECT_EQ(read(taken, i), BillDB::createdAtMsOf(bills[i])) << "read from its createdAt entry alone";
        }
}

} // namespace
} // namespace tillora
