#pragma once

#include <vector>

#include <QFuture>
#include <QString>

#include "models/kot_option.h"
#include "utils/read_result.h"

namespace tillora {

// All options live as one list under the key "bKotOptions" of DB::kotOptions(). Every change reads
// the whole list, changes it and writes it back whole; a change completes after its write. An
// unreadable element fails every operation: getAll returns the read failure, the changes fail their
// futures.
class KotOptionDB {
public:
    KotOptionDB() = delete;

    static constexpr const char *kListKey = "bKotOptions";

    // Empty when the key is absent or holds no list.
    static ReadResult<std::vector<KotOption>> getAll();
    // Appends, without looking for an option of the same id.
    static QFuture<void> save(const KotOption &option);
    // Replaces the first option with this id; writes nothing when there is none.
    static QFuture<void> update(const KotOption &option);
    // Removes every option with this id. A group's children stay, naming a parent that is gone.
    static QFuture<void> remove(const QString &id);
    // Removes every option with this id and every option placed under it, in one write: options left
    // without their parent would show on no tab of the management screen and could never be removed.
    static QFuture<void> removeWithChildren(const QString &id);
    static QFuture<void> saveAll(const std::vector<KotOption> &options);
};

} // namespace tillora
