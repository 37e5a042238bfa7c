#include "app/platform/driver_reconcile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Drivers : cIVX9DriverList {
    std::vector<bool> hardware;
    int32 current = 0;
    std::vector<int32> made;
    int32 GetDriverCount() override { return static_cast<int32>(hardware.size()); }
    int32 GetCurrentDriver() override { return current; }
    bool IsHardwareAccelerated(int32 i) override { return hardware.at(static_cast<size_t>(i)); }
    bool MakeCurrent(int32 i) override {
        made.push_back(i);
        current = i;
        return true;
    }
};

TEST(DriverReconcile, TheSavedSettingFollowsTheDriverThatStarted) {
    struct Case {
        bool hardwareRuns;
        uint8 before;
        uint8 after;
        bool told;
    };
    const Case cases[] = {
        {true, 0, 1, false},   // hardware runs: stored as hardware, no message
        {false, 1, 0, true},   // hardware asked for, software runs: told once, software stored
        {false, 255, 0, true}, // any non-zero setting asks for hardware
        {false, 0, 0, false},  // software asked for and running: nothing changes
    };
    for (const Case& c : cases) {
        Drivers drivers;
        drivers.hardware = {c.hardwareRuns};
        VX9DriverSetting setting{c.before, false};
        EXPECT_EQ(UpdateSelectedDriver(&drivers, setting), c.told) << int(c.before);
        EXPECT_EQ(setting.driver, c.after);
        EXPECT_EQ(setting.applyRecommendedSettings, c.told);
    }
    VX9DriverSetting setting;
    EXPECT_FALSE(UpdateSelectedDriver(nullptr, setting));
    EXPECT_EQ(setting.driver, 1);
}

TEST(DriverReconcile, ForcingTheSoftwareDriverTakesTheFirstOne) {
    Drivers drivers;
    drivers.hardware = {true, false, false};
    EXPECT_TRUE(ForceSoftwareDriver(&drivers));
    EXPECT_EQ(drivers.made, std::vector<int32>{1});
    EXPECT_FALSE(ForceSoftwareDriver(&drivers)) << "the software driver already runs";
    Drivers onlyHardware;
    onlyHardware.hardware = {true, true};
    EXPECT_FALSE(ForceSoftwareDriver(&onlyHardware));
    EXPECT_TRUE(onlyHardware.made.empty());
    EXPECT_FALSE(ForceSoftwareDriver(nullptr));
}

} // namespace
