/*
 * Keeps all KOT options as one list stored under kListKey in the kotOptions box. Each write reads
 * the whole list through allOptions, changes it in memory and stores it again with saveAll, all
 * inside guardedWrite.
 */
#include "db/kot_option_db.h"

#include <algorithm>

#include "db/dbs.h"
#include "db/write_sequence.h"
#include "kevra/future.h"

namespace tillora {

namespace {
std::vector<KotOption> allOptions() {
    const Value stored = DB::kotOptions().get(KotOptionDB::kListKey);
    // A missing value, or one that is not a list, reads as no options.
    if (!stored.isList()) return {};
    std::vector<KotOption> options;
    for (const Value &element : stored.toList()) options.push_back(KotOption::fromMap(record::asMap(element, "kotOption")));
    return options;
}
} // namespace

ReadResult<std::vector<KotOption>> KotOptionDB::getAll() { return readOrError(allOptions); }

QFuture<void> KotOptionDB::save(const KotOption &option) {
    return guardedWrite([&] {
        std::vector<KotOption> options = allOptions();
        // The option is appended without checking its id, so saving the same id twice keeps both
        // entries.
        options.push_back(option);
        return saveAll(options);
    });
}

QFuture<void> KotOptionDB::update(const KotOption &option) {
    return guardedWrite([&] {
        std::vector<KotOption> options = allOptions();
        const auto it =
            std::find_if(options.begin(), options.end(), [&](const KotOption &o) { return o.id == option.id; });
        // An unknown id writes nothing. When ids repeat, only the first match is replaced.
        if (it == options.end()) return kevra::readyFuture();
        *it = option;
        return saveAll(options);
    });
}

QFuture<void> KotOptionDB::remove(const QString &id) {
    return guardedWrite([&] {
        std::vector<KotOption> options = allOptions();
        std::erase_if(options, [&](const KotOption &o) { return o.id == id; });
        return saveAll(options);
    });
}

QFuture<void> KotOptionDB::removeWithChildren(const QString &id) {
    return guardedWrite([&] {
        std::vector<KotOption> options = allOptions();
        // Only direct children are removed; an option whose parent is one of those children stays.
        std::erase_if(options, [&](const KotOption &o) { return o.id == id || (o.parentId && *o.parentId == id); });
        return saveAll(options);
    });
}

QFuture<void> KotOptionDB::saveAll(const std::vector<KotOption> &options) {
    std::vector<Value> maps;
    maps.reserve(options.size());
    for (const KotOption &o : options) maps.emplace_back(o.toMap());
    return DB::kotOptions().put(kListKey, Value::list(std::move(maps)));
}

} // namespace tillora
