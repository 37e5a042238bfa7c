// The game windows' answers while they are absent, and while pop-ups are off: nothing is shown, no
// question is answered yes, no screen is made and the view's zoom is left alone.
#include <gtest/gtest.h>

#include "app/seams/vx9_game_window_seam.h"
#include "at_scope_end.h"
#include "framework/core/qp_pointers.h"
#include "util/text/jn_string.h"

namespace {

// Answers everything as if the player had said yes; counts what it was asked to show.
class YesWindows : public cIVX9GameWindowSeam {
public:
    uint32 DoScriptedModalDialog(uint32, uint32) override { return ++shown, 7; }
    void GenericNotificationDialog(const cIKWString&, const cIKWString&) override { ++shown; }
    bool GenericConfirmationDialog(const cIKWString&, const cIKWString&) override { return ++shown, true; }
    bool DestroyCurrentScreen() override { return true; }
    bool CreateCityScreen() override { return true; }
    bool CreateRegionScreen() override { return true; }
    void Draw() override { ++draws; }
    uint32 RunTerrainFilePicker(cJNString&, cJNString& path) override {
        path = "chosen.png";
        return 1;
    }
    bool GetViewZoomAndRotation(int32& zoom, int32& rotation) override {
        zoom = 3, rotation = 2;
        return true;
    }
    void SetViewZoomAndRotation(int32, int32) override {}
    uint32 GetWindowID(cIKWWin*) override { return 0x1234; }
    bool PostWindowMessage(uint32, cIKWWin*, uint32) override { return true; }
    int shown = 0, draws = 0;
};

TEST(GameWindowSeam, WithoutWindowsEveryAnswerIsNothingShown) {
    ASSERT_EQ(VX9GetGameWindowSeam(), nullptr);
    const cJNString title("t"), text("x");
    EXPECT_EQ(nVX9UI::DoScriptedModalDialog(1, 2), 0u);
    EXPECT_FALSE(nVX9UI::GenericConfirmationDialog(title, text));
    nVX9UI::GenericNotificationDialog(title, text);
    EXPECT_FALSE(nVX9UI::DestroyCurrentScreen());
    EXPECT_FALSE(nVX9UI::CreateCityScreen());
    EXPECT_FALSE(nVX9UI::CreateRegionScreen());
    nVX9UI::DrawScreen();
    cJNString folder("maps/"), path;
    EXPECT_EQ(nVX9UI::RunTerrainFilePicker(folder, path), 0u);
    EXPECT_TRUE(path.empty());
    EXPECT_STREQ(folder.ToChar(), "maps/") << "the folder is left as it was";
    int32 zoom = -5, rotation = -6;
    EXPECT_FALSE(nVX9UI::GetViewZoomAndRotation(zoom, rotation));
    EXPECT_EQ(zoom, -5);
    EXPECT_EQ(rotation, -6);
    nVX9UI::SetViewZoomAndRotation(1, 1);
    EXPECT_EQ(nVX9UI::GetWindowID(nullptr), 0u);
    EXPECT_FALSE(nVX9UI::PostWindowMessage(3, nullptr, 0));
}

// Without the application its pop-up setting reads as off: installed windows still make screens, but
// no dialog is shown and no question is answered yes.
TEST(GameWindowSeam, WhilePopUpsAreOffDialogsAnswerNoAndShowNothing) {
    ASSERT_EQ(QP::spVX9, nullptr);
    YesWindows windows;
    VX9SetGameWindowSeam(&windows);
    const AtScopeEnd undoGameWindowSeam([] { VX9SetGameWindowSeam(nullptr); });
    const cJNString title("t"), text("x");
    EXPECT_EQ(nVX9UI::DoScriptedModalDialog(1, 2), 0u);
    EXPECT_FALSE(nVX9UI::GenericConfirmationDialog(title, text));
    nVX9UI::GenericNotificationDialog(title, text);
    EXPECT_EQ(windows.shown, 0);
    EXPECT_TRUE(nVX9UI::CreateCityScreen());
    nVX9UI::DrawScreen();
    EXPECT_EQ(windows.draws, 1);
    EXPECT_EQ(nVX9UI::GetWindowID(nullptr), 0u) << "no window, no id";
}

} // namespace
