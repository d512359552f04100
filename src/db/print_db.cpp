/*
 * Reads and writes the three print settings kept in the main box: the default printer as one map
 * of three texts, the paper size and whether to open the drawer after printing. Printer reads run
 * inside readOrThrow, so a stored value of the wrong shape comes out as a read failure. Saves
 * return the box's write future as it is.
 */
#include "db/print_db.h"

#include "configs/main_db.h"
#include "db/dbs.h"
#include "models/record.h"

namespace tillora {

namespace {
constexpr const char *kDefaultPrinter = setting_keys::defaultPrinter.stored;
constexpr const char *kPaperSize = setting_keys::paperSize.stored;
constexpr const char *kOpenDrawer = setting_keys::openDrawerAfterPrint.stored;

// An absent entry of the stored printer map reads as a null text, so screens can tell it from "".
QString textOrNull(const kevra::Map &m, const char *key) {
    return record::optString(m, key).value_or(QString());
}
} // namespace

std::optional<StoredPrinter> PrintDB::getDefaultPrinter() {
    return readOrThrow({}, []() -> std::optional<StoredPrinter> {
        // A key that was never written reads as null, which means no default printer rather than a
        // printer with empty texts.
        const Value stored = DB::main().get(kDefaultPrinter);
        if (stored.isNull()) return std::nullopt;
        const kevra::Map m = record::asTextKeyedMap(stored, kDefaultPrinter);
        return StoredPrinter{textOrNull(m, "name"), textOrNull(m, "connectionType"), textOrNull(m, "address")};
    });
}

// All three texts go under the one key as a single map, so each save replaces the whole printer;
// an empty text is stored as "" and read back as "".
QFuture<void> PrintDB::saveDefaultPrinter(const QString &name, const QString &connectionType, const QString &address) {
    const kevra::Map m = record::MapBuilder()("name", Value(name))("connectionType", Value(connectionType))(
        "address", Value(address));
    return DB::main().put(kDefaultPrinter, Value(m));
}

// Unlike the other two keys, paper size is read through the whole setting key rather than only its
// stored text.
QString PrintDB::getPaperSize() { return settings::stringOr(setting_keys::paperSize); }

QFuture<void> PrintDB::savePaperSize(const QString &size) { return DB::main().put(kPaperSize, Value(size)); }

bool PrintDB::getOpenDrawerAfterPrint() { return settings::boolOr(kOpenDrawer, false); }

QFuture<void> PrintDB::saveOpenDrawerAfterPrint(bool open) { return DB::main().put(kOpenDrawer, Value(open)); }

} // namespace tillora
