// The registry of opened serial numbers: 16 entries in the order they were added, exact
// comparison, removal from any place. Whether a serial number is registered no longer decides
// whether an open is needed (the port it leaves open does: connection_test), so the registry is
// examined directly.
#include <string>

#include <gtest/gtest.h>

#include "tp7704/rtice_connection.h"

namespace {

std::string serial(int i) { return "REG-" + std::to_string(i); }

std::string registered() {
    std::string list;
    for (int i = 1; i <= 17; ++i) list += kvt::rtice::registry_contains(serial(i).c_str()) ? "1" : "0";
    return list;
}

TEST(ChipRegistry, SixteenEntriesAndRemoval) {
    using namespace kvt::rtice;
    for (int i = 1; i <= 17; ++i) registry_add(serial(i).c_str());
    // A 17th finds the registry full.
    EXPECT_EQ(registered(), "11111111111111110");

    // Removing entries at the front, middle and back keeps the others.
    registry_remove(serial(5).c_str());
    EXPECT_EQ(registered(), "11110111111111110");
    registry_remove(serial(1).c_str());
    registry_remove(serial(16).c_str());
    EXPECT_EQ(registered(), "01110111111111100");
    registry_remove(serial(16).c_str());  // not registered: nothing happens
    EXPECT_EQ(registered(), "01110111111111100");

    // The freed places take new entries; full again, the next is not added.
    registry_add(serial(17).c_str());
    registry_add(serial(5).c_str());
    registry_add(serial(1).c_str());
    EXPECT_EQ(registered(), "11111111111111101");
    registry_add(serial(16).c_str());
    EXPECT_EQ(registered(), "11111111111111101");

    // Comparison is exact: case and trailing blanks count.
    EXPECT_FALSE(registry_contains("reg-2"));
    EXPECT_FALSE(registry_contains("REG-2 "));
}

}  // namespace
