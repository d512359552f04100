/*
 * Reads an add-on switch. Any failure to read becomes a shown failure message and an "off" answer.
 */
#include "components/common/addon_switch.h"

#include <exception>

#include "components/common/messages.h"
#include "db/addons_db.h"
#include "utils/read_error.h"
#include "utils/read_result.h"

namespace tillora {

bool addonShownOrTold(const QString &id) {
    try {
        return AddonsDB::isAddonActive(id);
    } catch (...) {
        // catch (...) takes any exception; std::current_exception hands it to readErrorOf.
        showFailure(readFailureText(QStringLiteral("the add-on switches"), readErrorOf(std::current_exception())));
        return false;
    }
}

} // namespace tillora
