#include "screens/tables/table_colors.h"

#include "components/common/theme.h"

namespace tillora::table_colors {

QColor ink(TableStatus status) {
    switch (status) {
    case TableStatus::available: return QColor::fromRgba(0xFF388E3C);
    case TableStatus::reserved: return QColor::fromRgba(0xFFFF9800);
    case TableStatus::onDine: return QColor::fromRgba(0xFFD32F2F);
    case TableStatus::unpaid: return QColor::fromRgba(0xFF9C27B0);
    }
    return QColor::fromRgba(0xFF388E3C);
}

QColor background(TableStatus status) {
    switch (status) {
    case TableStatus::available: return QColor::fromRgba(0xFFE0F2F1);
    case TableStatus::reserved: return QColor::fromRgba(0xFFFFF3E0);
    case TableStatus::onDine: return QColor::fromRgba(0xFFFFEBEE);
    case TableStatus::unpaid: return QColor::fromRgba(0xFFF3E5F5);
    }
    return QColor::fromRgba(0xFFE0F2F1);
}

QColor selected() { return theme::brand(); }

} // namespace tillora::table_colors
