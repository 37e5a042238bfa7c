// The controls the application itself runs: the window location saver, started from the
// preferences and writing its positions back into them when the game saves them at exit, so that
// a position left in one run comes back in the next; and the toolkit's tool-tip manager, started
// with the tool-tip font once the control manager is set up, answering tip requests with the one
// tip window in the main window.
#include <gtest/gtest.h>

#include "app/settings/preferences_file.h"
#include "app/started_app.h"
#include "app/win_ctrl_mgr_setup.h"
#include "app_interface/vx9_preferences.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server.h"
#include "os/fake_clock.h"
#include "os/main_thread_timers.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/controls/tips/tool_tip.h"
#include "ui/controls/tips/tool_tip_manager.h"
#include "ui/controls/tool_tip_info.h"
#include "ui/controls/window_location_saver.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

using namespace nKWToolTips;

constexpr uint32 kInventoryWindow = 0x51e00a01;
constexpr uint32 kBudgetWindow = 0x51e00a02;

TEST(ShellControls, AWindowPositionLeftInOneRunComesBackInTheNext) {
    GameFolder folder;
    {
        StartedApp game(folder, "-AllowMultipleInstances", VELDRANE_DATA_FOLDER "/");
        ASSERT_TRUE(game.started);
        cIQPWinLocationSaver* saver = game.app->GetWinLocationSaver();
        ASSERT_NE(saver, nullptr);
        EXPECT_EQ(QP::spWinLocationSaver, saver);
        int32 x = 7, y = 7;
        EXPECT_FALSE(saver->GetWindowRestoreLocation(kInventoryWindow, x, y, false))
            << "a first run knows none";
        EXPECT_TRUE(saver->SaveWindowLocation(kBudgetWindow, 300, 12));
        EXPECT_TRUE(saver->SaveWindowLocation(kInventoryWindow, 120, -30));
    }
    EXPECT_EQ(QP::spWinLocationSaver, nullptr);

    // The preferences file holds them, in ascending ids, the rest of the table zero.
    VX9Preferences saved;
    std::string why;
    ASSERT_TRUE(
        ReadPreferencesFile(cJNString((folder.UserDirectory() + "Veldrane 4.cfg").c_str()), saved, why))
        << why;
    const auto& table = saved.app.windowPositions;
    EXPECT_EQ(table[0].windowId, kInventoryWindow);
    EXPECT_EQ(table[0].x, 120);
    EXPECT_EQ(table[0].y, -30);
    EXPECT_EQ(table[1].windowId, kBudgetWindow);
    EXPECT_EQ(table[2].windowId, 0u);

    StartedApp again(folder, "-AllowMultipleInstances", VELDRANE_DATA_FOLDER "/");
    ASSERT_TRUE(again.started);
    cIQPWinLocationSaver* saver = again.app->GetWinLocationSaver();
    ASSERT_NE(saver, nullptr);
    int32 x = 0, y = 0;
    ASSERT_TRUE(saver->GetWindowRestoreLocation(kInventoryWindow, x, y, false));
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, -30);
    ASSERT_TRUE(saver->GetWindowRestoreLocation(kBudgetWindow, x, y, false));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 12);
}

TEST(ShellControls, TheToolTipManagerRunsWithTheToolTipFontAndShowsATipAfterATick) {
    GameFolder folder;
    StartedApp game(folder, "-AllowMultipleInstances -intro:off", VELDRANE_DATA_FOLDER "/");
    ASSERT_TRUE(game.started);
    auto* tips = dynamic_cast<cKWWinToolTipMgr*>(game.app->GetToolTipManager());
    ASSERT_NE(tips, nullptr);
    EXPECT_TRUE(tips->IsInitialised());

    cIKWWin* main = JN::WM()->GetMainWindow();
    auto* tip = dynamic_cast<cKWWinToolTip*>(main->GetChildWindowFromID(kTipWindowID));
    ASSERT_NE(tip, nullptr) << "the one tip window, in the main window";
    EXPECT_FALSE(tip->GetFlag(cIKWWin::kWinFlagVisible));
    ASSERT_NE(JN::WCM()->SystemFont(nVX9WinCtrlSetup::kToolTipFont), nullptr);

    // A control asks for a tip: the manager numbers it, shows it at the first tick and hides it
    // at the third.
    cJNString text("Bulldoze");
    tKWTipInfo info;
    info.text = &text;
    info.left = 100;
    info.top = 100;
    info.right = 140;
    info.bottom = 120;
    info.backgroundColor = 0xffffe0;
    cIKWMessageServer* messages = JN::MS();
    auto* server = dynamic_cast<cKWMessageServer*>(messages);
    ASSERT_NE(server, nullptr);
    FakeMonotonicClock clock; // the tip's timer runs on it, from the start of the tip
    messages->MessageSend(cKWMessage{kStartTip, nKWWinMsg::Word(&info), 0, 0});
    JN::WM()->ProcessPostedMessages();
    EXPECT_EQ(info.tipID, 1u);
    EXPECT_TRUE(tips->TimerRunning());
    EXPECT_FALSE(tip->GetFlag(cIKWWin::kWinFlagVisible)) << "not before the delay";
    // One period of the timer: its tick is posted, delivered, and the tip window told.
    const auto tick = [&] {
        clock.AdvanceMs(kTickPeriod);
        platform::FireDueMainThreadTimers();
        server->OnTick(0);
        JN::WM()->ProcessPostedMessages();
    };
    tick();
    EXPECT_TRUE(tip->GetFlag(cIKWWin::kWinFlagVisible));
    EXPECT_GT(tip->GetW(), 6) << "the text with its 3-pixel gutters";
    EXPECT_GT(tip->GetH(), 2);
    tick();
    tick();
    EXPECT_FALSE(tip->GetFlag(cIKWWin::kWinFlagVisible));
}

} // namespace
