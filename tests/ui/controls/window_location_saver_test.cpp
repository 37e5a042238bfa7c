// The window location saver: positions loaded from the preferences table up to its first empty
// entry, stored and replaced by id, restored as stored or kept reachable inside the parent, found by
// id below the main window, and written back in ascending ids with the rest zero (the highest ids
// dropped past the table's 200). Made through the object model by its class id.
#include <gtest/gtest.h>

#include <memory>

#include "app_interface/vx9_preferences.h"
#include "controls_world.h"
#include "framework/core/qp_pointers.h"
#include "ui/controls/window_location_saver.h"

namespace {

using namespace ctltest;

class WindowLocations : public ControlsWorld {
protected:
    WindowLocations() : ControlsWorld(640, 480) {
        prefs = std::make_unique<VX9Preferences>();
        QP::spPreferences = prefs.get();
        parent = AddProbe("parent", cJNRect(0, 0, 640, 480), nullptr, 0x500);
        window = AddProbe("window", cJNRect(10, 10, 130, 60), parent, 0x501);
        saver.AddRef();
    }
    ~WindowLocations() override {
        saver.Shutdown();
        QP::spPreferences = nullptr;
    }
    cJNRect Where(cIKWWin* w) {
        cJNRect a;
        w->GetArea(a);
        return a;
    }
    std::unique_ptr<VX9Preferences> prefs;
    cQPWinLocationSaver saver;
    ProbeWin* parent = nullptr;
    ProbeWin* window = nullptr;
};

TEST_F(WindowLocations, LoadingStopsAtTheFirstEmptyEntry) {
    auto& table = prefs->app.windowPositions;
    table[0] = {0x501, 30, 40};
    table[1] = {0x777, -5, 6};
    table[2] = {0, 1, 1};
    table[3] = {0x888, 7, 8}; // past the end of the used entries
    EXPECT_TRUE(saver.Init());
    EXPECT_EQ(saver.Count(), 2u);
    int32 x = 0, y = 0;
    EXPECT_TRUE(saver.GetWindowRestoreLocation(0x777u, x, y, false));
    EXPECT_EQ(std::pair(x, y), std::pair(-5, 6));
    EXPECT_FALSE(saver.GetWindowRestoreLocation(0x888u, x, y, false));
    EXPECT_TRUE(saver.RestoreWindowLocation(0x501u, false)) << "found below the main window";
    EXPECT_EQ(Where(window).left, 30);
    EXPECT_FALSE(saver.RestoreWindowLocation(0x777u, false)) << "no such window";
}

TEST_F(WindowLocations, SavingReplacesAndRefusesNothing) {
    saver.Init();
    EXPECT_FALSE(saver.SaveWindowLocation(0u, 1, 2));
    EXPECT_FALSE(saver.SaveWindowLocation(nullptr));
    EXPECT_TRUE(saver.SaveWindowLocation(7u, 1, 2));
    EXPECT_TRUE(saver.SaveWindowLocation(7u, 3, 4));
    int32 x = 0, y = 0;
    ASSERT_TRUE(saver.GetWindowRestoreLocation(7u, x, y, true));
    EXPECT_EQ(std::pair(x, y), std::pair(3, 4));
    EXPECT_TRUE(saver.SaveWindowLocation(window));
    ASSERT_TRUE(saver.GetWindowRestoreLocation(window, x, y, false));
    EXPECT_EQ(std::pair(x, y), std::pair(10, 10));
    EXPECT_FALSE(saver.GetWindowRestoreLocation(static_cast<cIKWWin*>(nullptr), x, y, false));
    EXPECT_FALSE(saver.RestoreWindowLocation(static_cast<cIKWWin*>(nullptr), true));
}

TEST_F(WindowLocations, KeepingAWindowReachable) {
    saver.Init();
    struct Case {
        int32 x, y, width;
        bool keep;
        int32 left, top;
    };
    const Case cases[] = {
        {-100, 20, 120, true, -100, 20},                             // 20 pixels still inside
        {-100, 20, 100, true, 8, 8},     {635, 10, 120, true, 8, 8}, // 5 pixels would be left
        {635, 10, 120, false, 635, 10},  {632, 472, 120, true, 632, 472},
        {10, -50, 120, true, 8, 8}, // 50 high: nothing left inside
        {INT32_MIN, 0, 120, true, 8, 8},
    };
    for (const Case& c : cases) {
        window->SetArea(cJNRect(0, 0, c.width, 50));
        saver.SaveWindowLocation(0x501u, c.x, c.y);
        EXPECT_TRUE(saver.RestoreWindowLocation(window, c.keep));
        EXPECT_EQ(Where(window).left, c.left) << c.x << "," << c.y << " " << c.width;
        EXPECT_EQ(Where(window).top, c.top) << c.x << "," << c.y << " " << c.width;
    }
    auto* loose = new ProbeWin(journal, "loose", 0x502);
    loose->AddRef();
    loose->SetArea(cJNRect(1, 1, 20, 20));
    saver.SaveWindowLocation(0x502u, 900, 900);
    EXPECT_TRUE(saver.RestoreWindowLocation(loose, true));
    EXPECT_EQ(Where(loose).left, 1) << "without a parent nothing moves";
    loose->Release();
}

TEST_F(WindowLocations, ShutdownWritesTheTableInIdOrder) {
    prefs->app.windowPositions[5] = {99, 9, 9}; // stale data past the end
    saver.Init();
    saver.SaveWindowLocation(30u, 3, 33);
    saver.SaveWindowLocation(10u, 1, 11);
    saver.SaveWindowLocation(20u, 2, 22);
    EXPECT_TRUE(saver.Shutdown());
    const auto& table = prefs->app.windowPositions;
    EXPECT_EQ(table[0].windowId, 10u);
    EXPECT_EQ(table[1].windowId, 20u);
    EXPECT_EQ(table[2].windowId, 30u);
    EXPECT_EQ(table[2].y, 33);
    for (size_t i = 3; i < table.size(); ++i)
        EXPECT_EQ(table[i].windowId, 0u) << i;
    EXPECT_EQ(saver.DroppedAtShutdown(), 0u);

    // 201 windows: the highest id does not fit.
    saver.Init();
    for (uint32 id = 1; id <= 201; ++id)
        saver.SaveWindowLocation(id, int32(id), 0);
    saver.Shutdown();
    EXPECT_EQ(table[199].windowId, 200u);
    EXPECT_EQ(saver.DroppedAtShutdown(), 1u);
    cQPWinLocationSaver again;
    again.AddRef();
    again.Init();
    int32 x = 0, y = 0;
    EXPECT_TRUE(again.GetWindowRestoreLocation(200u, x, y, false));
    EXPECT_FALSE(again.GetWindowRestoreLocation(201u, x, y, false));
    again.Shutdown();
}

TEST_F(WindowLocations, WithoutPreferencesNothingIsLoadedOrWritten) {
    QP::spPreferences = nullptr;
    EXPECT_TRUE(saver.Init());
    saver.SaveWindowLocation(5u, 1, 1);
    EXPECT_TRUE(saver.Shutdown());
    EXPECT_EQ(prefs->app.windowPositions[0].windowId, 0u);
}

TEST_F(WindowLocations, MadeByClassId) {
    void* made = nullptr;
    ASSERT_TRUE(
        GetKWWinCOMDllDirector()->GetClassObject(kQPWinLocationSaverCLSID, kIQPWinLocationSaverIID, &made));
    auto* made_saver = static_cast<cIQPWinLocationSaver*>(made);
    EXPECT_TRUE(made_saver->Init());
    EXPECT_TRUE(made_saver->SaveWindowLocation(3u, 4, 5));
    EXPECT_TRUE(made_saver->Shutdown());
    made_saver->Release();
    EXPECT_EQ(prefs->app.windowPositions[0].windowId, 3u);
}

} // namespace
