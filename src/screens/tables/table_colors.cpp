/*
 * Maps each TableStatus to the theme's text colour and pale background colour for it. selected
 * returns the brand colour.
 */
#include "screens/tables/table_colors.h"

#include "components/common/theme.h"

namespace tillora::table_colors {

QColor ink(TableStatus status) {
    switch (status) {
    case TableStatus::available: return theme::tableAvailable();
    case TableStatus::reserved: return theme::tableReserved();
    case TableStatus::onDine: return theme::tableOnDine();
    case TableStatus::unpaid: return theme::tableUnpaid();
    }
    // Reached only for a value outside the four enumerators; such a table is coloured as
    // available.
    return theme::tableAvailable();
}

QColor background(TableStatus status) {
    switch (status) {
    case TableStatus::available: return theme::tableAvailableGround();
    case TableStatus::reserved: return theme::tableReservedGround();
    case TableStatus::onDine: return theme::tableOnDineGround();
    case TableStatus::unpaid: return theme::tableUnpaidGround();
    }
    // The same fallback as ink, so the two colours of an unknown status still match.
    return theme::tableAvailableGround();
}

QColor selected() { return theme::brand(); }

} // namespace tillora::table_colors
