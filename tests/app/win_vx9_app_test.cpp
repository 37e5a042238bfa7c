// The game window and what the application hands the window toolkit at start: the game started
// over the data folder the build packed, its first screen, the control manager's colours, fonts,
// bitmaps and texts, the frame counter and the screen swaps.
#include "app/win_vx9_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "app/game_folder.h"
#include "app/offscreen_display.h"
#include "app/platform/platform_preference_keys.h"
#include "app/vx9_app.h"
#include "app/win_ctrl_mgr_setup.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/auto_ref_count.h"
#include "gameui/vx9_intro_video_screen.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/kw_gdriver.h"
#include "gdriver/png_file.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "gameui/vx9_splash_screen.h"
#include "platform/system/preferences_store.h"
#include "ui/base/controls/kw_win_ctrl_mgr_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "util/text/jn_cmd_line.h"

namespace {

using namespace nVX9WinCtrlSetup;

TEST(WinCtrlSetup, CursorDepthFollowsTheCursorTypeAndTheSwitchNamesTheTypes) {
    const struct {
        int32 type;
        uint32 group;
    } depths[] = {{0, 0}, {1, 1}, {2, 4}, {3, 8}, {4, 32}, {5, 5 + 0x4a708efb}, {-1, 0x4a708efa}};
    for (const auto& d : depths)
        EXPECT_EQ(CursorDepthGroup(d.type), d.group) << d.type;

    const struct {
        const char* value;
        int32 type;
    } switches[] = {{"Off", 0},   {"disabled", 0}, {"BW", 1},      {"color16", 2},
                    {"color", 3}, {"COLOR256", 3}, {"fullColor", 4}};
    for (const auto& s : switches) {
        int32 type = -7;
        EXPECT_TRUE(CursorTypeFromSwitch(cJNString(s.value), type)) << s.value;
        EXPECT_EQ(type, s.type) << s.value;
    }
    int32 unchanged = 3;
    EXPECT_FALSE(CursorTypeFromSwitch(cJNString("colour"), unchanged));
    EXPECT_FALSE(CursorTypeFromSwitch(cJNString(""), unchanged));
    EXPECT_EQ(unchanged, 3);

    EXPECT_TRUE(IsLeftOutWithoutCustomCursors(3));
    EXPECT_TRUE(IsLeftOutWithoutCustomCursors(0xe8024b13));
    EXPECT_FALSE(IsLeftOutWithoutCustomCursors(2));
}

TEST(WinCtrlSetup, FontsRemovedByLanguage) {
    EXPECT_TRUE(FontRemovalTexts(1, true, true).empty()) << "English keeps every font";
    EXPECT_TRUE(FontRemovalTexts(16, true, true).empty());
    const std::vector<std::string> japanese = FontRemovalTexts(15, false, false);
    EXPECT_EQ(japanese, (std::vector<std::string>{"arial mt", "arta", "courier ld", "stoclet", "mhei gb ", "mhei b5",
                                                  "hy round gothic", "cordiaupc"}));
    // The Korean system font, once added, replaces the round gothic; without it that font stays.
    const auto korean = FontRemovalTexts(20, false, true);
    const auto koreanWithout = FontRemovalTexts(20, false, false);
    EXPECT_NE(std::find(korean.begin(), korean.end(), "hy round gothic"), korean.end());
    EXPECT_EQ(std::find(koreanWithout.begin(), koreanWithout.end(), "hy round gothic"), koreanWithout.end());
    const auto thai = FontRemovalTexts(19, true, false);
    EXPECT_NE(std::find(thai.begin(), thai.end(), "cordiaupc"), thai.end());
    EXPECT_EQ(FontRemovalTexts(19, false, false).size(), 8u);
}

// The game started over the packed data folder, with the command line given.
class GameWindow : public ::testing::Test {
protected:
    void Start(const char* commandLine) {
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        app = new cVX9App("Veldrane 4");
        app->SetStartupDataDirectory(cJNString(VELDRANE_DATA_FOLDER "/"));
        cKWFramework::sSetApplication(app);
        ASSERT_TRUE(cKWFramework::sInit(cJNCmdLine(commandLine), false));
        window = app->GetGameWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (fw == nullptr)
            return;
        cKWFramework::sShutdown();
        cKWFramework::sSetApplication(nullptr);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
        delete app;
    }
    // The time since the last paint, exactly: the timer stands still until the next paint.
    void Elapse(uint64 microseconds) {
        window->FrameTimer().Stop();
        window->FrameTimer().SetElapsedTime(microseconds);
    }
    bool ScreenIs(uint32 iid) {
        cJNAutoRefCount<cIKWUnknown> face;
        return window->CurrentScreen() != nullptr &&
               window->CurrentScreen()->QueryInterface(iid, face.AsPPVoidParam());
    }

    OffscreenDisplay display;
    GameFolder folder; // the player's folders
    cKWFramework* fw = nullptr;
    cVX9App* app = nullptr;
    cWinVX9App* window = nullptr;
};

TEST_F(GameWindow, CoversTheMainWindowAndStartsAtTheIntroUnlessTheSwitchSaysOff) {
    Start("-AllowMultipleInstances");
    cIKWWin* main = JN::WM()->GetMainWindow();
    EXPECT_EQ(window->GetParentWin(), main);
    EXPECT_EQ(window->GetID(), kWinVX9AppID);
    EXPECT_EQ(window->GetW(), main->GetW());
    EXPECT_EQ(window->GetH(), main->GetH());
    EXPECT_TRUE(ScreenIs(kIVX9WinIntroVideoScreenIID));
    EXPECT_EQ(window->GetFrameRate(), 1.0f) << "no paint measured yet";
    EXPECT_EQ(QP::spWinVX9App, window);
}

TEST_F(GameWindow, IntroOffInAnyCaseStartsAtTheSplashWithItsPicture) {
    Start("-AllowMultipleInstances -intro:OFF");
    ASSERT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
    auto* splash = static_cast<cVX9WinSplashScreen*>(window->CurrentScreen());
    ASSERT_NE(splash->ScriptWindow(), nullptr) << "the splash script of the data folder";
    EXPECT_EQ(splash->ScriptWindow()->GetW(), 640);
    // Centred in the screen.
    EXPECT_EQ(splash->ScriptWindow()->GetL(), (splash->GetW() - 640) / 2);

    // No region view in this build: the splash stays, and a second screen is refused.
    EXPECT_FALSE(window->ShowRegionScreen());
    EXPECT_EQ(window->CurrentScreen(), splash);
    EXPECT_FALSE(window->CreateSplashScreen());
    EXPECT_FALSE(window->CreateIntroVideoScreen());
    EXPECT_TRUE(window->DestroyCurrentScreen());
    EXPECT_EQ(window->CurrentScreen(), nullptr);
    EXPECT_FALSE(window->DestroyCurrentScreen());
    EXPECT_EQ(window->View3D(), nullptr);
    EXPECT_TRUE(window->CreateSplashScreen());
}

TEST_F(GameWindow, ControlManagerHasTheColoursFontsBitmapsAndTexts) {
    Start("-AllowMultipleInstances -intro:off");
    cIKWWinCtrlMgr* wcm = JN::WCM();
    ASSERT_NE(wcm, nullptr);
    for (const tColor& c : kColors) {
        uint8 r = 1, g = 1, b = 1;
        ASSERT_TRUE(wcm->DefaultColor(c.id, r, g, b)) << std::hex << c.id;
        EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b})) << std::hex << c.id;
    }
    // The fonts: the tool tips share the standard font; the styles of FontStyle.ini are set.
    ASSERT_NE(wcm->SystemFont(kStandardFont), nullptr);
    EXPECT_EQ(wcm->SystemFont(kToolTipFont), wcm->SystemFont(kStandardFont));
    EXPECT_NE(wcm->SystemFont(0x28963c70), nullptr);
    EXPECT_NE(wcm->SystemFont(0x8aa9aa30), nullptr) << "the splash title's style";
    ASSERT_NE(wcm->GetFontMapping(0x8aa9aa30), nullptr);
    EXPECT_EQ(cJNString(*wcm->GetFontMapping(0x8aa9aa30)).str(), "SplashTitle");
    // Bitmaps of the starter skin: a picture that serves two ids serves both.
    EXPECT_NE(wcm->SystemBMP(0xe2b14588), nullptr);
    EXPECT_EQ(wcm->SystemBMP(0xa8963eb8), wcm->SystemBMP(0xe8963ef1));
    // Texts from the string tables, and the ellipsis.
    ASSERT_NE(wcm->DefaultText(0x5301814a), nullptr);
    EXPECT_EQ(cJNString(*wcm->DefaultText(0x5301814a)).str(), "OK");
    ASSERT_NE(wcm->DefaultText(0x5377be31), nullptr);
    EXPECT_EQ(cJNString(*wcm->DefaultText(0x5377be31)).str(), "\xE2\x80\xA6");
}

TEST_F(GameWindow, PaintsCountAndMeasureTheFrameRateWithoutDividingByZero) {
    Start("-AllowMultipleInstances -intro:off");
    MacPreferences::PutBoolean(kShowFps, true);
    const uint32 before = window->GetFrameCount();

    Elapse(uint64(2000000));
    window->KWPaint();
    EXPECT_EQ(window->GetFrameCount(), before + 1);
    EXPECT_FLOAT_EQ(window->GetFrameRate(), 0.5f);
    EXPECT_EQ(window->GetFrameRateText().str(), "We'll be right back...");

    Elapse(uint64(40000));
    window->KWPaint();
    EXPECT_FLOAT_EQ(window->GetFrameRate(), 25.0f);
    EXPECT_EQ(window->GetFrameRateText().str(), "FPS: 25.0");

    // Two paints within the timer's resolution: the rate stays as it was.
    Elapse(uint64(0));
    window->KWPaint();
    EXPECT_FLOAT_EQ(window->GetFrameRate(), 25.0f);
    EXPECT_EQ(window->GetFrameCount(), before + 3);

    MacPreferences::PutBoolean(kShowFps, false);
    Elapse(uint64(10000));
    window->KWPaint();
    EXPECT_EQ(window->GetFrameRateText().str(), "FPS: 25.0") << "the line is rewritten only while shown";
}

TEST_F(GameWindow, SplashScreenDrawsItsPictureAndTitleThroughTheDriver) {
    Start("-AllowMultipleInstances -intro:off");
    auto* splash = static_cast<cVX9WinSplashScreen*>(window->CurrentScreen());
    ASSERT_NE(splash->ScriptWindow(), nullptr);
    cJNRect area;
    splash->ScriptWindow()->GetAreaAbsolute(area);
    // A presented frame (the splash's timer starts on its first paint), then the next frame drawn
    // as the graphic system draws one, read back before it is presented.
    ASSERT_NE(QP::spGS, nullptr);
    QP::spGS->Draw();
    QP::spGS2->SetUIRenderingMode();
    QP::spGS->GetCanvas()->ForceFullSystemRedraw();
    cIKWGDriver* driver = QP::spGS2->GetGDriver();
    driver->ColorMask(true);
    const cKWDisplayMetrics screen = QP::spGS->GetGameMetrics();
    RGBAImage image;
    image.width = uint32(area.Width());
    image.height = uint32(area.Height());
    image.pixels.resize(size_t(image.width) * image.height * 4);
    std::vector<uint8> rows(image.pixels.size());
    GL().ReadPixels(area.left, GLint(screen.height) - area.bottom, GLsizei(image.width), GLsizei(image.height),
                    GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (uint32 y = 0; y < image.height; ++y)
        std::copy_n(rows.data() + size_t(image.height - 1 - y) * image.width * 4, image.width * 4,
                    image.pixels.data() + size_t(y) * image.width * 4);
    // The picture is drawn unscaled; the texts' edges are blended by the rasteriser.
    EXPECT_EQ(MatchExpectedPicture("app/splash_screen", image, 3), "");
}

} // namespace
