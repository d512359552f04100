/*
 * Checks that connectionTypeText gives each printer connection type its upper-case name.
 */
#include <gtest/gtest.h>

#include "models/printer_device.h"

namespace tillora {

TEST(PrinterConnectionTypeText, NamesEachType) {
    EXPECT_EQ(connectionTypeText(PrinterConnectionType::USB), "USB");
    EXPECT_EQ(connectionTypeText(PrinterConnectionType::BLE), "BLE");
    EXPECT_EQ(connectionTypeText(PrinterConnectionType::NETWORK), "NETWORK");
}

} // namespace tillora
