#pragma once

#include <QString>

namespace tillora {

// Whether an add-on is switched on, for a control that appears only with it. A switch that cannot be
// read is told as a failure and counts as off, so the screen still opens without the control.
bool addonShownOrTold(const QString &id);

} // namespace tillora
