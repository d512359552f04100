#include <cstdlib>
#include <ctime>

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
    CreatedAtReader read;
    // Twice: the second pass reads from the hours already converted.
    for (int pass = 0; pass < 2; ++pass)
        for (const char *text : texts) {
            SCOPED_TRACE(text);
            const kevra::Value bill = billCreatedAt(text);
            EXPECT_EQ(read(bill), BillDB::createdAtMsOf(bill));
        }
}

} // namespace
} // namespace tillora
