// The game window and what the application hands the window toolkit at start: the game started
// over the data folder the build packed, its first screen, the control manager's colours, fonts,
// bitmaps and texts, the frame counter and the screen swaps; and the progress screen over its starter
// content.
#include "app/win_vx9_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include "app/game_folder.h"
#include "app/platform/platform_preference_keys.h"
#include "app/scripted_movie_player.h"
#include "app/seams/vx9_game_window_seam.h"
#include "app/seams/vx9_screen_seam.h"
#include "app/started_app.h"
#include "app/vx9_app.h"
#include "app/win_ctrl_mgr_setup.h"
#include "app_interface/vx9_new_city_specification.h"
#include "at_scope_end.h"
#include "framework/commands/command_set_services.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "gameui/gameui_ids.h"
#include "gameui/lnd_terrain_dialogs.h"
#include "gameui/vx9_config_dialog.h"
#include "gameui/vx9_intro_video_screen.h"
#include "gameui/vx9_movie_player.h"
#include "gameui/vx9_movie_player_win.h"
#include "gameui/vx9_progress_screen.h"
#include "gameui/vx9_screen_support.h"
#include "gameui/vx9_splash_screen.h"
#include "gameui/vx9_text_line_win.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "gfx2d/canvas_platform_input.h"
#include "gfx2d/holders/qp_buffer.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "occupants/signs/vx9_signpost_occupant.h"
#include "occupants/signs/vx9_text_decal_occupant.h"
#include "os/alerts.h"
#include "os/clock.h"
#include "os/fake_clock.h"
#include "os/preferences_store.h"
#include "persist/packed/packed_file_segment.h"
#include "platform/loop/frame_loop.h"
#include "os/preferences_store.h"
#include "region/screen/vx9_win_region_screen.h"
#include "render/glyphs/vx9_font_text_rasterizer.h"
#include "scoped_locale.h"
#include "ui/base/host/win_clock.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/list_box.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/text/static_text.h"
#include "ui/interfaces/kw_font_sys_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/text/jn_cmd_line.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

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
    {
        // The Turkish locale's C library pairs I with a dotless i: the switch's words are English.
        ScopedLocale turkish("tr_TR.UTF-8");
        if (turkish.Active()) {
            int32 type = -7;
            EXPECT_TRUE(CursorTypeFromSwitch(cJNString("DISABLED"), type));
            EXPECT_EQ(type, 0);
        }
    }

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

// The font aliases come from one "FontStyle.ini" only: the plug-in folder's hides the data
// folder's; with neither, the built-in copy is read through a temporary file that does not stay.
TEST(WinCtrlSetup, FontAliasesComeFromOneFontStyleIni) {
    const cKWPersistResourceKey builtIn(0, 0x4a87bfe8, 0x2a87bffc);
    const auto aliasesOf = [](const char* face) {
        std::vector<std::string> names;
        cJNString found[4];
        cIKWString* out[4] = {&found[0], &found[1], &found[2], &found[3]};
        const uint32 n = JN::FO()->EnumerateFontSubstitutions(cJNString(face), out, 4);
        for (uint32 i = 0; i < n; ++i)
            names.push_back(found[i].str());
        return names;
    };
    const auto temporaryFiles = [](const GameFolder& folder) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.root.path(), error))
            if (entry.path().extension() == ".tmp")
                names.push_back(entry.path().string());
        return names;
    };
    {
        GameFolder folder;
        AddStartingData(folder);
        folder.AddPackedFile("builtin.dat", builtIn, "[Font Aliases]\nAliasB=FaceB\n");
        folder.AddTextFile(folder.DataDirectory() + "FontStyle.ini", "[Font Aliases]\nAliasD=FaceD\n");
        folder.AddTextFile(folder.DataDirectory() + "Plugins/FontStyle.ini",
                           "[font aliases]\nAliasP=FaceP\nAliasQ = FaceP\n");
        StartedApp started(folder);
        ASSERT_TRUE(started.started);
        EXPECT_EQ(aliasesOf("FaceP"), (std::vector<std::string>{"AliasP", "AliasQ"}));
        EXPECT_TRUE(aliasesOf("FaceD").empty()) << "the data folder's file is hidden";
        EXPECT_TRUE(aliasesOf("FaceB").empty()) << "the built-in copy is not read";
    }
    {
        GameFolder folder;
        AddStartingData(folder);
        folder.AddPackedFile("builtin.dat", builtIn, "[Font Aliases]\nAliasB=FaceB\n");
        StartedApp started(folder);
        ASSERT_TRUE(started.started);
        EXPECT_EQ(aliasesOf("FaceB"), std::vector<std::string>{"AliasB"});
        EXPECT_EQ(temporaryFiles(folder), std::vector<std::string>{}) << "the copy of the built-in file is gone";
    }
}

// The game started over the packed data folder, with the command line given.
// Delivers what the windows and the screens posted, as a few frames of the loop do.
void DeliverScreenMessages() {
    for (int i = 0; i < 6; ++i) {
        JN::WM()->ProcessPostedMessages();
        if (QP::spMS2 != nullptr)
            QP::spMS2->OnTick(0);
    }
}

// The maker's logo, which the intro shows after the publisher's movie, shown its full time: the
// intro goes on past the movies that do not ship to its splash picture.
void PassTheMakersLogo(cVX9WinIntroVideoScreen* intro) {
    ASSERT_NE(intro->LogoWindow(), nullptr) << "the maker's logo follows the publisher's movie";
    intro->Stopwatch().SetElapsedTime(uint64(6001));
    intro->KWPaint();
    DeliverScreenMessages();
    EXPECT_EQ(intro->LogoWindow(), nullptr);
}

// The screen's RGBA pixels in `area` after the whole UI is drawn again, bottom row first.
std::vector<uint8> RedrawnScreenPixels(const cJNRect& area) {
    QP::spGS2->SetUIRenderingMode();
    QP::spGS->GetCanvas()->ForceFullSystemRedraw();
    QP::spGS2->GetGDriver()->ColorMask(true);
    const cKWDisplayMetrics screen = QP::spGS->GetGameMetrics();
    std::vector<uint8> pixels(size_t(area.Width()) * size_t(area.Height()) * 4);
    GL().ReadPixels(area.left, GLint(screen.height) - area.bottom, area.Width(), area.Height(), GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

class GameWindow : public ::testing::Test {
protected:
    // Over the data folder the build packed, or (with null) over the test folder's own.
    void Start(const char* commandLine, const char* dataDirectory = VELDRANE_DATA_FOLDER "/") {
        started.emplace(folder, commandLine, dataDirectory);
        app = started->app;
        ASSERT_TRUE(started->started);
        window = app->GetGameWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { started.reset(); }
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

    GameFolder folder; // the player's folders
    std::optional<StartedApp> started;
    cVX9App* app = nullptr; // that of `started`
    cWinVX9App* window = nullptr;
};

// A font style line that makes no font (no size, nothing at all) adds nothing, is named on the
// console and does not stop the lines after it; each line that makes one names its style id.
TEST_F(GameWindow, FontStyleLinesThatMakeNoFontLeaveTheOthersStanding) {
    Start("-AllowMultipleInstances -intro:off");
    const std::string ini = folder.root / "styles.ini";
    folder.AddTextFile(ini, "[Font Styles]\n"
                            "First=DejaVu Sans, 11, aa=bg, 0x7e570001\n"
                            "NoFace=No Such Face At All, 11, , 0x7e570002\n"
                            "NoSize=DejaVu Sans, , , 0x7e570003\n"
                            "Empty=\n"
                            "Garbage=\"\"\",,,|||\n"
                            "Last=DejaVu Sans, 14, bold, 0x7e570004\n");
    const std::string console = folder.root / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    EXPECT_TRUE(nVX9WinCtrlSetup::ReadFontStyleIni(cJNString(ini.c_str())));
    platform::SetConsoleLogFile("");
    // The lines left out are named, so that the author of a style sheet learns why a text is missing.
    std::ifstream in(console);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("The font style \"NoSize\""), std::string::npos) << said;
    EXPECT_EQ(said.find("\"First\""), std::string::npos) << said;
    EXPECT_EQ(said.find("\"Last\""), std::string::npos) << said;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    ASSERT_NE(wcm, nullptr);
    const cIKWString* first = wcm->GetFontMapping(0x7e570001);
    const cIKWString* last = wcm->GetFontMapping(0x7e570004);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(cJNString(*first).str(), "First");
    EXPECT_EQ(cJNString(*last).str(), "Last");
    EXPECT_EQ(wcm->GetFontMapping(0x7e570003), nullptr) << "no size, no font";
    EXPECT_EQ(wcm->GetFontMappingID(cJNString("Garbage")), 0u);
}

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

    // A second screen is refused while one is up; the region screen takes the splash's place.
    EXPECT_FALSE(window->CreateSplashScreen());
    EXPECT_FALSE(window->CreateIntroVideoScreen());
    EXPECT_TRUE(window->ShowRegionScreen());
    EXPECT_TRUE(ScreenIs(kIVX9WinRegionScreenIID));
    EXPECT_TRUE(window->DestroyCurrentScreen());
    EXPECT_EQ(window->CurrentScreen(), nullptr);
    EXPECT_FALSE(window->DestroyCurrentScreen());
    EXPECT_EQ(window->View3D(), nullptr);
    EXPECT_TRUE(window->CreateSplashScreen());
}

// The splash picture is a framed window of the splash script: a key the player gives it after a
// click on it (Escape, Alt+F4) is not its own to close it with, and the picture stays.
TEST_F(GameWindow, KeysOnTheSplashPictureLeaveItInPlace) {
    Start("-AllowMultipleInstances -intro:off");
    ASSERT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
    auto* splash = static_cast<cVX9WinSplashScreen*>(window->CurrentScreen());
    cIKWWin* picture = splash->ScriptWindow();
    ASSERT_NE(picture, nullptr);
    const uint32 id = picture->GetID();
    const struct {
        uint32 key, modifiers;
    } keys[] = {{0x1b, 0}, {0x73, nKWWinMsg::kFlagAlt}};
    for (const auto& k : keys) {
        JN::WM()->KWSetFocus(picture);
        picture->KWOnKeyDown(k.key, k.modifiers);
        // What the key posted is delivered before a loop's end posted after it.
        cJNAutoRefCount<cIKWWin> pump(new cKWWin);
        ASSERT_TRUE(nVX9UI::PostWindowMessage(15, pump, 1));
        JN::WM()->DoModalWin(pump);
        pump->Shutdown();
        EXPECT_NE(splash->GetChildWindowFromIDRecursive(id), nullptr) << std::hex << k.key;
    }
}

// The city's life cycle changes the game window's screens: a new city takes the splash down and
// the city view takes its place, going back to the region shows the region screen, and the window
// ids of the window filter are the windows' own. The dialogs are still not shown.
TEST_F(GameWindow, TheCityLifeCycleChangesTheGameWindowsScreens) {
    Start("-AllowMultipleInstances -intro:off");
    ASSERT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
    ASSERT_NE(VX9GetGameWindowSeam(), nullptr);
    EXPECT_EQ(nVX9UI::GetWindowID(window), kWinVX9AppID);
    EXPECT_EQ(nVX9UI::DoScriptedModalDialog(0x2a41436c, 0x27df05be), 0u);

    ASSERT_TRUE(app->NewCity());
    EXPECT_TRUE(ScreenIs(kIVX9View3DWinIID)) << "the city view took the splash's place";
    EXPECT_NE(window->View3D(), nullptr);
    EXPECT_NE(app->GetCity(), nullptr);
    EXPECT_TRUE(app->RequestGoToRegionView(false));
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_TRUE(ScreenIs(kIVX9WinRegionScreenIID)) << "the region screen";
    EXPECT_EQ(window->View3D(), nullptr);
    EXPECT_FALSE(nVX9UI::CreateCityScreen()) << "never over another screen";
    EXPECT_TRUE(nVX9UI::DestroyCurrentScreen());
    EXPECT_TRUE(nVX9UI::CreateCityScreen()) << "the city view is the city screen whenever one is asked for";
    EXPECT_TRUE(nVX9UI::DestroyCurrentScreen());

    // The window manager's message 15 ends a window's modal run with the value as its result, as
    // the new-city dialog's filter ends its dialog.
    {
        cJNAutoRefCount<cIKWWin> dialog(new cKWWin);
        ASSERT_TRUE(nVX9UI::PostWindowMessage(15, dialog, 0x20));
        EXPECT_EQ(JN::WM()->DoModalWin(dialog), 0x20u);
        dialog->Shutdown();
    }

    // The cached pointers to the game window go with it.
    EXPECT_EQ(QP::spWinVX9App, window);
    EXPECT_TRUE(app->WindowShutdown());
    EXPECT_EQ(QP::spWinVX9App, nullptr);
    EXPECT_EQ(QP::spWinVX9AppWin, nullptr);
    EXPECT_FALSE(nVX9UI::DestroyCurrentScreen());

    started.reset();
    EXPECT_EQ(VX9GetGameWindowSeam(), nullptr) << "taken out at shutdown";
}

// The "NewCity" switch shows no intro or splash: the game window's own message founds a large city
// straight away.
TEST_F(GameWindow, TheNewCitySwitchFoundsALargeCityWithoutAFirstScreen) {
    Start("-AllowMultipleInstances -NewCity");
    EXPECT_EQ(window->CurrentScreen(), nullptr);
    EXPECT_EQ(app->GetCity(), nullptr) << "the city comes with the posted message";
    cKWMessage newCity{kVX9NewCityMessage, 0, 0, 0};
    EXPECT_TRUE(window->DoMessage(newCity));
    EXPECT_NE(app->GetCity(), nullptr);
    EXPECT_EQ(app->GetNewCitySpecification()->citySize, 4096.0f);
}

// A quit that came as the game started (SIGTERM, the window closed) is heard before the new city:
// the city is not founded, and that is what the player asked for, not a failure to tell.
TEST_F(GameWindow, AQuitBeforeTheNewCitySwitchesCityFoundsNoneAndSaysNoFailure) {
    Start("-AllowMultipleInstances -NewCity");
    const std::string console = folder.root / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    ASSERT_TRUE(app->Quit());
    cKWMessage newCity{kVX9NewCityMessage, 0, 0, 0};
    EXPECT_TRUE(window->DoMessage(newCity));
    platform::SetConsoleLogFile("");
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_EQ(ReadFile(console).find("No new city could be founded."), std::string::npos) << ReadFile(console);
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
    // Bitmaps of the starter skin, under the ids the standard controls ask for; a picture that
    // serves two ids serves both.
    const struct {
        const char* control;
        uint32 id;
    } bitmaps[] = {
        {"framed window's tile", 0xe2b14588}, {"title bar's buttons", 0xe2b14589},
        {"scroll bar", 0xe8963ec7},           {"list box's pop-up", 0xe8963ee5},
        {"spinner", 0x68963ed6},              {"push button", 0xe8963ef1},
        {"check box", 0xa8963ef3},            {"radio button", 0xc8963ef6},
        {"horizontal slider", 0x88963ec1},    {"vertical slider", 0xa8963ec4},
        {"combo box's arrow", 0x68963ed8},    {"folder tab", 0xe8963edf},
    };
    for (const auto& b : bitmaps)
        EXPECT_NE(wcm->SystemBMP(b.id), nullptr) << b.control;
    EXPECT_EQ(wcm->SystemBMP(0xa8963eb8), wcm->SystemBMP(0xe8963ef1));
    EXPECT_EQ(wcm->SystemBMP(0x68963ebe), wcm->SystemBMP(0xa8963ef3));
    // Texts from the string tables, and the ellipsis.
    ASSERT_NE(wcm->DefaultText(0x5301814a), nullptr);
    EXPECT_EQ(cJNString(*wcm->DefaultText(0x5301814a)).str(), "OK");
    ASSERT_NE(wcm->DefaultText(0x5377be31), nullptr);
    EXPECT_EQ(cJNString(*wcm->DefaultText(0x5377be31)).str(), "\xE2\x80\xA6");
}

// The letters of signposts' boards and of texts laid on the ground come from two styles of the
// packed FontStyle.ini through the window control manager; a style it lacks gives every sign a
// blank board and lays no ground text at all. Both styles draw opaque white letters on a
// transparent picture, as the glyph textures take them.
TEST_F(GameWindow, TheSignAndGroundTextStylesDrawOpaqueLetters) {
    Start("-AllowMultipleInstances -intro:off");
    cVX9FontTextRasterizer rasterizer;
    const struct {
        const char* what;
        uint32 style;
    } styles[] = {{"signposts' boards", kVX9SignpostFontStyle}, {"texts on the ground", kVX9TextDecalFontStyle}};
    const std::string text = "Veldrane";
    for (const auto& s : styles) {
        SCOPED_TRACE(s.what);
        int32 w = 0, h = 0;
        ASSERT_TRUE(rasterizer.MeasureText(s.style, text.data(), uint32(text.size()), w, h));
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        const int32 width = w + 4, height = h + 4;
        std::vector<uint32> pixels(size_t(width) * size_t(height), 0u);
        ASSERT_TRUE(rasterizer.DrawText(s.style, text.data(), uint32(text.size()), pixels.data(), width, height, 2, 2));
        size_t opaque = 0, clear = 0;
        for (uint32 p : pixels) {
            if (p >> 24 >= 0xC0) {
                ++opaque;
                EXPECT_GE(p & 0xFF, 0xC0u) << "letters drawn in white";
            }
            clear += p >> 24 == 0 ? 1 : 0;
        }
        EXPECT_GT(opaque, size_t(width) * size_t(height) / 20) << "the letters cover the picture";
        EXPECT_GT(clear, pixels.size() / 3) << "the ground shows between the letters";
    }
}

TEST_F(GameWindow, PaintsCountAndMeasureTheFrameRateWithoutDividingByZero) {
    // "show-fps" is a preference of the process: the next test starts with it off, however this one ends.
    const AtScopeEnd fpsOff([] { MacPreferences::PutBoolean(kShowFps, false); });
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
    // The text commands read the same counter and rate.
    cIKWCommandApp* commands = KWGetCommandSetServices().app;
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(commands->GetFrameCount(), before + 3);
    EXPECT_FLOAT_EQ(commands->GetFrameRate(), 25.0f);

    MacPreferences::PutBoolean(kShowFps, false);
    Elapse(uint64(10000));
    window->KWPaint();
    EXPECT_EQ(window->GetFrameRateText().str(), "FPS: 25.0") << "the line is rewritten only while shown";

    // A gap longer than 32 bits of microseconds hold (the game left alone with its drawing paused
    // for over 71 minutes) is a long gap still, not a burst of frames.
    MacPreferences::PutBoolean(kShowFps, true);
    Elapse(uint64(4295040) * 1000);
    window->KWPaint();
    EXPECT_LT(window->GetFrameRate(), 1.0f);
    EXPECT_EQ(window->GetFrameRateText().str(), "We'll be right back...");
}

// The game paints only when its picture changed (a still city draws nothing), so the frames between
// two paints may be ones it chose to pass: that wait is no stall, and the paint after it is measured
// as the frame it is. A frame that itself ran for over a second still shows the stall's words,
// painted or not; and those words, which a still game would leave up, give way at the next frame.
TEST_F(GameWindow, TheFrameRateMeasuresFramesNotTheStillnessBetweenThem) {
    // "show-fps" is a preference of the process: the next test starts with it off, however this one ends.
    const AtScopeEnd fpsOff([] { MacPreferences::PutBoolean(kShowFps, false); });
    MacPreferences::PutBoolean(kShowFps, true);
    Start("-AllowMultipleInstances -intro:off");
    auto* gs = dynamic_cast<cKWGraphicSystem*>(QP::spGS);
    ASSERT_NE(gs, nullptr);
    auto* line = static_cast<cVX9TextLineWin*>(window->GetChildWindowFromID(0x6104489b));
    ASSERT_NE(line, nullptr);
    // True once the graphic system draws no frame, nothing asking for one.
    const auto settled = [&] {
        for (int i = 0; i < 20; ++i) {
            const uint32 before = window->GetFrameCount();
            gs->Draw();
            if (window->GetFrameCount() == before)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(settled());
    // The loop's clock, moved by the frames: each lasts a frame of the loop's 30 a second (34 ms
    // here), or as long as its work when that is longer.
    static std::atomic<uint64> now{0};
    now = platform::MonotonicNanoseconds();
    platform::SetMonotonicClock([] { return now.load(); });
    const AtScopeEnd undoMonotonicClock([] { platform::SetMonotonicClock(nullptr); });
    constexpr uint64 kMs = 1000000, kFrameMs = 34;
    struct Frame {
        uint64 workMs; // before its paint
        bool paints;
    };
    const auto run = [&](const std::vector<Frame>& frames) {
        size_t next = 0;
        const auto frame = [&] {
            if (next >= frames.size())
                return;
            const uint64 start = now;
            now += frames[next].workMs * kMs;
            if (frames[next].paints)
                window->KWPaint();
            now = std::max(now.load(), start + kFrameMs * kMs);
            ++next;
        };
        platform::RunFrameLoop([&] { return next >= frames.size(); }, frame, frame);
    };
    const Frame painted{5, true}, still{5, false};
    struct Case {
        const char* what;
        std::vector<Frame> frames; // after a painted frame
        const char* text;
    };
    std::vector<Frame> stillness(150, still); // five seconds of a still city
    stillness.push_back(painted);
    const Case cases[] = {
        {"a paint every frame", {painted, painted}, "FPS: 29.4"},
        // From the start of the frame before: 34 ms and 5 of its own.
        {"a paint after five still seconds", stillness, "FPS: 25.6"},
        {"a painted frame that ran 1.5 s", {{1500, true}}, "We'll be right back..."},
        {"a still frame that ran 1.5 s", {{1500, false}, painted}, "We'll be right back..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Frame> frames{painted};
        frames.insert(frames.end(), c.frames.begin(), c.frames.end());
        const uint32 paints = window->GetFrameCount();
        run(frames);
        ASSERT_EQ(window->GetFrameCount(), paints + uint32(std::count_if(frames.begin(), frames.end(),
                                                                         [](const Frame& f) { return f.paints; })));
        EXPECT_EQ(window->GetFrameRateText().str(), c.text);
        EXPECT_EQ(KWGetCommandSetServices().app->GetFrameRate(), window->GetFrameRate());
    }
    // The stall's words stand on the line until the graphic system's next frame, which they ask
    // for: here a frame's length after that paint.
    now += 5 * kMs;
    const uint32 before = window->GetFrameCount();
    ASSERT_TRUE(gs->Draw());
    EXPECT_EQ(window->GetFrameCount(), before + 1) << "the frame the words asked for";
    EXPECT_EQ(line->GetText().str(), "FPS: 29.4");
    EXPECT_TRUE(settled()) << "a number asks for no frame";
    platform::SetMonotonicClock(nullptr);
    MacPreferences::PutBoolean(kShowFps, false);
}

// The intro's splash picture fades in over two seconds after the last movie, as it was asked to.
// The script's window has no buffer of its own, through which a window fades, and the picture came
// at once.
TEST_F(GameWindow, TheIntrosSplashPictureFadesIn) {
    // Set on every run, not only the first: a repeated run found the clock where the last one left it.
    static uint32 now = 0;
    now = 1000;
    nKWWinHost::SetClock([] { return now; });
    const AtScopeEnd undoClock([] { nKWWinHost::SetClock(nullptr); });
    Start("-AllowMultipleInstances");
    ASSERT_TRUE(ScreenIs(kIVX9WinIntroVideoScreenIID));
    DeliverScreenMessages();
    auto* intro = static_cast<cVX9WinIntroVideoScreen*>(window->CurrentScreen());
    PassTheMakersLogo(intro);
    cIKWWin* splash = intro->SplashWindow();
    ASSERT_TRUE(splash != nullptr && splash->IsVisible()) << "no movie ships: on to the splash picture";
    cJNRect area;
    splash->GetAreaAbsolute(area);
    // The mean brightness of the picture on the screen at the toolkit's time `at`.
    const auto brightness = [&](uint32 at) {
        now = at;
        const std::vector<uint8> pixels = RedrawnScreenPixels(area);
        double sum = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
        return sum / double(pixels.size() / 4);
    };
    const double start = brightness(1000), half = brightness(2000), end = brightness(3500);
    nKWWinHost::SetClock(nullptr);
    EXPECT_GT(end, 60.0) << "the whole picture once the fade is over";
    EXPECT_LT(start, end * 0.1) << "black as the fade begins";
    EXPECT_GT(half, end * 0.3) << "half way";
    EXPECT_LT(half, end * 0.7) << "half way";
}

// The frame-rate line is drawn over its black fill in a light colour of its own: the shared system
// font's colour is black unless a control last gave it another, and the line showed an empty box.
// It stays in front of the screen: the intro, bringing its splash picture forward, brought itself
// over the line, which was then not seen at all until the city view.
TEST_F(GameWindow, TheFrameRateLineShowsItsTextOverItsFill) {
    // "show-fps" is a preference of the process: the next test starts with it off, however this one ends.
    const AtScopeEnd fpsOff([] { MacPreferences::PutBoolean(kShowFps, false); });
    MacPreferences::PutBoolean(kShowFps, true);
    for (const char* commandLine : {"-AllowMultipleInstances -intro:off", "-AllowMultipleInstances"}) {
        SCOPED_TRACE(commandLine);
        started.reset();
        Start(commandLine);
        cIKWWin* line = window->GetChildWindowFromID(0x6104489b);
        ASSERT_NE(line, nullptr) << "the line is made at start while \"show-fps\" is on";
        if (ScreenIs(kIVX9WinIntroVideoScreenIID)) {
            DeliverScreenMessages(); // no movie ships: the intro passes over them to its splash picture
            auto* intro = static_cast<cVX9WinIntroVideoScreen*>(window->CurrentScreen());
            PassTheMakersLogo(intro);
            ASSERT_TRUE(intro->SplashWindow() != nullptr && intro->SplashWindow()->IsVisible());
        }
        cJNRect area;
        line->GetAreaAbsolute(area);
        ASSERT_NE(QP::spGS, nullptr);
        QP::spGS->Draw(); // the first paint measures the rate and sets the text
        ASSERT_FALSE(window->GetFrameRateText().empty());
        const std::vector<uint8> pixels = RedrawnScreenPixels(area);
        uint32 dark = 0, light = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const int sum = pixels[i] + pixels[i + 1] + pixels[i + 2];
            dark += sum < 60 ? 1 : 0;
            light += sum > 450 ? 1 : 0;
        }
        EXPECT_GT(dark, pixels.size() / 8) << "the black fill";
        EXPECT_GT(light, 20u) << "the text \"" << window->GetFrameRateText().str()
                              << "\" stands out from the fill";
    }
    MacPreferences::PutBoolean(kShowFps, false);
}

// The frame-rate line takes each new number while the game window paints, before the line itself
// is drawn in that frame, and asks for no frame of its own: with the line on, the graphic system
// draws the frames it draws without it. A line that asked for the next frame at each new number
// kept the game drawing at every pass of the frame loop (four times the work in a city).
TEST_F(GameWindow, TheFrameRateLineAddsNoFramesOfItsOwn) {
    // "show-fps" is a preference of the process: the next test starts with it off, however this one ends.
    const AtScopeEnd fpsOff([] { MacPreferences::PutBoolean(kShowFps, false); });
    uint32 frames[2] = {0, 0};
    for (const bool shown : {false, true}) {
        MacPreferences::PutBoolean(kShowFps, shown);
        Start("-AllowMultipleInstances -intro:off");
        auto* gs = dynamic_cast<cKWGraphicSystem*>(QP::spGS);
        ASSERT_NE(gs, nullptr);
        const uint32 before = window->GetFrameCount();
        for (uint64 pass = 0; pass < 20; ++pass) {
            Elapse(40000 + pass * 1000); // a new number at every frame
            ASSERT_TRUE(gs->Draw());
        }
        frames[shown ? 1 : 0] = window->GetFrameCount() - before;
        if (shown) {
            auto* line = static_cast<cVX9TextLineWin*>(window->GetChildWindowFromID(0x6104489b));
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->GetText().str(), window->GetFrameRateText().str())
                << "the number of the last frame";
        }
        started.reset();
    }
    MacPreferences::PutBoolean(kShowFps, false);
    EXPECT_GE(frames[0], 1u) << "the first pass draws the screen";
    EXPECT_EQ(frames[1], frames[0]);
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

TEST_F(GameWindow, ConfigurationDialogFillsFromAndWritesBackThePreferences) {
    Start("-AllowMultipleInstances -intro:off");
    using namespace nVX9ConfigIDs;
    MacPreferences::PutBoolean("window-mode", true);
    MacPreferences::PutBoolean("custom-resolution", false);
    MacPreferences::PutFloat("display.frequency", 0.0f);
    cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
    ASSERT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
    auto* windowed = dynamic_cast<cKWWinBtn*>(dialog->Control(kWindowMode));
    auto* custom = dynamic_cast<cKWWinBtn*>(dialog->Control(kCustomResolution));
    auto* list = dynamic_cast<cKWWinListBox*>(dialog->Control(kResolutions));
    auto* rate = dynamic_cast<cKWWinLineInput*>(dialog->Control(kRefreshRate));
    ASSERT_TRUE(windowed && custom && list && rate);
    EXPECT_TRUE(windowed->IsOn());
    EXPECT_FALSE(custom->IsOn());
    EXPECT_FALSE(list->GetFlag(cIKWWin::kWinFlagEnabled)) << "no custom resolution: the list is off";
    ASSERT_GT(list->GetLineCount(), 0);
    cJNString text;
    rate->GetText(text);
    EXPECT_EQ(text.str(), "") << "a frequency of 0 shows an empty field";
    // The buttons keep the size the script gives them, and a check box has its box at the left with
    // the caption after it.
    for (uint32 id : {kOK, kQuit}) {
        EXPECT_EQ(dialog->Control(id)->GetW(), 80) << std::hex << id;
        EXPECT_EQ(dialog->Control(id)->GetH(), 24) << std::hex << id;
    }
    EXPECT_EQ(windowed->GetW(), 200);
    EXPECT_EQ(windowed->ImagePosition().x, 0);
    EXPECT_GT(windowed->TextRect().left, 13);
    // The game's window is up before the dialog shows, so the choices wait for the next start; the
    // panel says so in a note of its own, beside the other controls and over none of them.
    cIKWWin* note = dialog->Control(kNextStartNote);
    ASSERT_NE(note, nullptr) << "the dialog tells when its choices take effect";
    const std::string noteText = note->GetCaption()->ToChar();
    EXPECT_NE(noteText.find("next time"), std::string::npos) << noteText;
    cIKWWin* panel = dialog->Control(nVX9GameUI::kConfigDialogWindowID);
    ASSERT_NE(panel, nullptr);
    cJNRect noteArea, panelArea;
    note->GetAreaAbsolute(noteArea);
    panel->GetAreaAbsolute(panelArea);
    EXPECT_TRUE(noteArea.left >= panelArea.left && noteArea.right <= panelArea.right &&
                noteArea.top >= panelArea.top && noteArea.bottom <= panelArea.bottom);
    for (uint32 id : {kWindowMode, kDepthBuffer32, kVertexArrays, kCustomResolution, kRefreshRate, kResolutions, kOK,
                      kQuit, 0x4a7d2140u, 0x4a7d2141u}) {
        cJNRect other;
        dialog->Control(id)->GetAreaAbsolute(other);
        EXPECT_TRUE(other.right <= noteArea.left || other.left >= noteArea.right || other.bottom <= noteArea.top ||
                    other.top >= noteArea.bottom)
            << "the note lies over control " << std::hex << id;
    }

    // The player unticks the window box, ticks the custom resolution and picks the first size.
    windowed->SetBtnFlag(cKWWinBtn::kFlagOn, false);
    custom->SetBtnFlag(cKWWinBtn::kFlagOn, true);
    dialog->KWOnCommand(cKWWinBtn::kActivated, kCustomResolution);
    EXPECT_TRUE(list->GetFlag(cIKWWin::kWinFlagEnabled));
    list->SetSelection(0, false);
    cJNString first;
    list->GetStringFromIndex(0, first);
    int32 width = 0, height = 0;
    ASSERT_TRUE(VX9ParseResolution(first.str(), width, height));
    rate->SetText("not a number");
    EXPECT_EQ(dialog->WritePreferences(), platform::PreferencesSave::kSaved);
    EXPECT_FALSE(MacPreferences::GetBoolean("window-mode", true));
    EXPECT_TRUE(MacPreferences::GetBoolean("fullscreen-mode", false));
    EXPECT_TRUE(MacPreferences::GetBoolean("custom-resolution", false));
    EXPECT_EQ(MacPreferences::GetInteger("custom-width", 0), width);
    EXPECT_EQ(MacPreferences::GetInteger("custom-height", 0), height);
    EXPECT_EQ(MacPreferences::GetFloat("display.frequency", 7.0f), 0.0f);
    JN::WM()->GetMainWindow()->ChildDelete(dialog);
}

// "Play in a window" starts as the mode the game was started in: the screen-mode switch of the
// command line ("-w" and "-f" together play in a window), else the stored choice. Started with -w
// over a stored full screen, the box stood unticked in the window, and OK stored full screen for
// the next start, which the player never chose.
TEST_F(GameWindow, ConfigurationDialogShowsTheScreenModeTheGameWasStartedIn) {
    const struct {
        const char* switches;
        bool stored, ticked;
    } cases[] = {{"", false, false},  {"", true, true},      {" -w", false, true},
                 {" -f", true, false}, {" -w -f", false, true}, {" -f -w", false, true}};
    for (const auto& c : cases) {
        Start((std::string("-AllowMultipleInstances -intro:off") + c.switches).c_str());
        MacPreferences::PutBoolean("window-mode", c.stored);
        {
            cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
            ASSERT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
            auto* windowed = dynamic_cast<cKWWinBtn*>(dialog->Control(nVX9ConfigIDs::kWindowMode));
            ASSERT_NE(windowed, nullptr);
            EXPECT_EQ(windowed->IsOn(), c.ticked) << "switches '" << c.switches << "', stored " << c.stored;
            EXPECT_EQ(dialog->WritePreferences(), platform::PreferencesSave::kSaved);
            EXPECT_EQ(MacPreferences::GetBoolean("window-mode", !c.ticked), c.ticked) << c.switches;
            EXPECT_EQ(MacPreferences::GetBoolean("fullscreen-mode", c.ticked), !c.ticked) << c.switches;
            JN::WM()->GetMainWindow()->ChildDelete(dialog);
        }
        started.reset();
    }
}

// A rate typed as "nan", "inf" or a number past what a float holds is no refresh rate: it is
// stored as 0 (the display's own rate), not as a word every later start complains about.
TEST_F(GameWindow, ConfigurationDialogStoresARefreshRateThatIsNoFiniteNumberAsZero) {
    Start("-AllowMultipleInstances -intro:off");
    cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
    ASSERT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
    auto* rate = dynamic_cast<cKWWinLineInput*>(dialog->Control(nVX9ConfigIDs::kRefreshRate));
    ASSERT_TRUE(rate);
    for (const char* typed : {"nan", "inf", "-inf", "1e40", "-1e40"}) {
        MacPreferences::PutFloat("display.frequency", 75.0f);
        rate->SetText(typed);
        EXPECT_EQ(dialog->WritePreferences(), platform::PreferencesSave::kSaved) << typed;
        EXPECT_EQ(MacPreferences::GetText("display.frequency", ""), "0.000000") << typed;
    }
    rate->SetText("72.5");
    EXPECT_EQ(dialog->WritePreferences(), platform::PreferencesSave::kSaved);
    EXPECT_EQ(MacPreferences::GetFloat("display.frequency", 0.0f), 72.5f);
    JN::WM()->GetMainWindow()->ChildDelete(dialog);
}

// A stored size that the display does not offer selects no line; confirming then keeps that size,
// and a refresh rate with a sign or an exponent is read as the number it writes.
TEST_F(GameWindow, ConfigurationDialogKeepsAStoredSizeThatNoLineShows) {
    Start("-AllowMultipleInstances -intro:off");
    using namespace nVX9ConfigIDs;
    MacPreferences::PutBoolean("custom-resolution", true);
    MacPreferences::PutInteger("custom-width", 1234);
    MacPreferences::PutInteger("custom-height", 777);
    cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
    ASSERT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
    auto* list = dynamic_cast<cKWWinListBox*>(dialog->Control(kResolutions));
    auto* rate = dynamic_cast<cKWWinLineInput*>(dialog->Control(kRefreshRate));
    ASSERT_TRUE(list && rate);
    EXPECT_LT(list->GetSelection(), 0) << "no line of that size";
    rate->SetText("6e1");
    EXPECT_EQ(dialog->WritePreferences(), platform::PreferencesSave::kSaved);
    EXPECT_EQ(MacPreferences::GetInteger("custom-width", 0), 1234);
    EXPECT_EQ(MacPreferences::GetInteger("custom-height", 0), 777);
    EXPECT_EQ(MacPreferences::GetFloat("display.frequency", 0.0f), 60.0f);
    JN::WM()->GetMainWindow()->ChildDelete(dialog);
}

TEST_F(GameWindow, ConfigurationDialogHandsTheKeyboardToTheRefreshRateWithItsTextSelected) {
    Start("-AllowMultipleInstances -intro:off");
    using namespace nVX9ConfigIDs;
    for (const float frequency : {75.0f, 0.0f}) {
        MacPreferences::PutFloat("display.frequency", frequency);
        cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
        ASSERT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
        auto* rate = dynamic_cast<cKWWinLineInput*>(dialog->Control(kRefreshRate));
        ASSERT_NE(rate, nullptr);
        // The modal loop gives the dialog the keyboard as it starts.
        JN::WM()->KWSetFocus(dialog);
        EXPECT_EQ(JN::WM()->KWGetFocus(), static_cast<cIKWWin*>(rate)) << frequency;
        uint32 start = 7, count = 7;
        ASSERT_TRUE(rate->GetSelection(start, count));
        EXPECT_EQ(start, 0u) << frequency;
        EXPECT_EQ(count, frequency != 0.0f ? 2u : 0u) << "the whole text";
        JN::WM()->GetMainWindow()->ChildDelete(dialog);
    }
}

TEST_F(GameWindow, ConfigurationDialogRefreshRateTakesAtMostEightCharacters) {
    Start("-AllowMultipleInstances -intro:off");
    MacPreferences::PutFloat("display.frequency", 0.0f);
    cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
    ASSERT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
    auto* rate = dynamic_cast<cKWWinLineInput*>(dialog->Control(nVX9ConfigIDs::kRefreshRate));
    ASSERT_NE(rate, nullptr);
    for (char c : std::string("1234567890"))
        rate->KWOnCharacter(c);
    cJNString text;
    rate->GetText(text);
    EXPECT_EQ(text.str(), "12345678");
    JN::WM()->GetMainWindow()->ChildDelete(dialog);
}

// Whether every pixel of a rectangle of the picture (in the picture's coordinates) lies, channel by
// channel, between two colours (0xRRGGBB) give or take `slack`: the edges of letters blended from
// the text colour into what is under them. Names the first pixel that does not.
std::string PixelsBetween(const RGBAImage& image, const cJNRect& r, uint32 one, uint32 other, int32 slack) {
    for (int32 y = std::max(r.top, 0); y < std::min(r.bottom, int32(image.height)); ++y)
        for (int32 x = std::max(r.left, 0); x < std::min(r.right, int32(image.width)); ++x) {
            const uint8* p = image.At(uint32(x), uint32(y));
            for (int32 c = 0; c < 3; ++c) {
                const int32 a = int32(one >> (16 - 8 * c)) & 0xff, b = int32(other >> (16 - 8 * c)) & 0xff;
                if (p[c] + slack < std::min(a, b) || p[c] > std::max(a, b) + slack) {
                    char text[64];
                    std::snprintf(text, sizeof text, "(%d, %d) is %02x%02x%02x", x, y, p[0], p[1], p[2]);
                    return text;
                }
            }
        }
    return "";
}

// The set-up dialog with "Custom resolution" off and no size of its list stored: no entry stands
// on the selection's bar. Null when it cannot be built.
cJNAutoRefCount<cVX9ConfigDialog> DialogWithNoSizeChosen() {
    MacPreferences::PutBoolean("custom-resolution", false);
    MacPreferences::PutInteger("custom-width", 1);
    MacPreferences::PutInteger("custom-height", 1);
    cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
    if (!dialog->Build(JN::WM()->GetMainWindow()))
        return nullptr;
    return dialog;
}

// A frame presented, then the next one as the graphic system draws it, read back over `area` (in
// the window) before it is shown: the panel's private buffer paints again only the windows that
// asked for it.
RGBAImage NextFrameOver(const cJNRect& area) {
    QP::spGS->Draw();
    QP::spGS2->SetUIRenderingMode();
    QP::spGS->GetCanvas()->ForceFullSystemRedraw();
    QP::spGS2->GetGDriver()->ColorMask(true);
    const cKWDisplayMetrics screen = QP::spGS->GetGameMetrics();
    return ReadDrawnPixels(area.left, int32(screen.height) - area.bottom, uint32(area.Width()), uint32(area.Height()));
}

// With the keyboard alone the player reaches every control of the dialog: Tab goes from the
// refresh rate round the boxes, the list (once "Custom resolution" is ticked with Space) and the
// two buttons, in the order the panel lists them, and Shift+Tab back; the title bar's close box
// is passed over. Tab moved the keyboard nowhere, so the boxes could not be reached.
TEST_F(GameWindow, ConfigurationDialogControlsAreReachedWithTabAndTickedWithSpace) {
    Start("-AllowMultipleInstances -intro:off");
    using namespace nVX9ConfigIDs;
    MacPreferences::PutBoolean("custom-resolution", false);
    MacPreferences::PutBoolean("vertex-array", false);
    cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
    ASSERT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
    cIKWWinMgr* wm = JN::WM();
    const std::map<cIKWWin*, std::string> names = {{dialog->Control(kWindowMode), "window"},
                                                   {dialog->Control(kDepthBuffer32), "depth"},
                                                   {dialog->Control(kVertexArrays), "vertex"},
                                                   {dialog->Control(kRefreshRate), "rate"},
                                                   {dialog->Control(kCustomResolution), "custom"},
                                                   {dialog->Control(kResolutions), "list"},
                                                   {dialog->Control(kQuit), "quit"},
                                                   {dialog->Control(kOK), "ok"}};
    ASSERT_EQ(names.size(), 8u) << "every control is there";
    const auto key = [&](uint32 code, uint32 flags = 0) {
        for (const uint32 kind : {nKWWinMsg::kKeyDown, nKWWinMsg::kKeyUp}) {
            cKWMessage m{kind, code, flags, 1};
            wm->ProcessKeyboardMessage(m);
        }
        wm->ProcessPostedMessages();
    };
    const auto focus = [&] {
        const auto found = names.find(wm->KWGetFocus());
        return found != names.end() ? found->second : std::string("another window");
    };
    const auto tabs = [&](int count, uint32 flags = 0) {
        std::string seen;
        for (int i = 0; i < count; ++i) {
            key(0x09, flags);
            seen += (i == 0 ? "" : " ") + focus();
        }
        return seen;
    };
    wm->KWSetFocus(dialog); // as the modal loop gives it: on to the refresh rate
    ASSERT_EQ(focus(), "rate");
    EXPECT_EQ(tabs(8), "custom quit ok window depth vertex rate custom") << "the list is off: passed over";
    // Space and then Tab in one burst of keys, before a frame delivers what the box posted: the Tab
    // finds the list that the tick switches on.
    for (const uint32 code : {0x20u, 0x09u})
        for (const uint32 kind : {nKWWinMsg::kKeyDown, nKWWinMsg::kKeyUp}) {
            cKWMessage m{kind, code, 0, 1};
            wm->ProcessKeyboardMessage(m);
        }
    wm->ProcessPostedMessages();
    auto* list = dynamic_cast<cKWWinListBox*>(dialog->Control(kResolutions));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsEnabled()) << "Space ticked the box, which switches the list on";
    EXPECT_EQ(focus(), "list");
    ASSERT_GT(list->GetLineCount(), 1);
    list->SetSelection(0, false);
    key(0x28); // Down
    EXPECT_EQ(list->GetSelection(), 1) << "the arrows choose in the list Tab reached";
    EXPECT_EQ(tabs(3, nKWWinMsg::kFlagShift), "custom rate vertex");
    key(0x20);
    auto* vertex = dynamic_cast<cKWWinBtn*>(dialog->Control(kVertexArrays));
    ASSERT_NE(vertex, nullptr);
    EXPECT_TRUE(vertex->IsOn());

    // The box Tab reached shows a frame around its caption, in the caption's colour.
    ASSERT_NE(QP::spGS, nullptr);
    cJNRect area;
    vertex->GetAreaAbsolute(area);
    const RGBAImage framed = NextFrameOver(area);
    wm->KWSetFocus(dialog->Control(kRefreshRate));
    const RGBAImage plain = NextFrameOver(area);
    // The pixels that changed make one whole one-pixel outline, in the caption's colour, about the
    // caption and inside the box.
    const cJNRect caption = vertex->TextRect();
    std::vector<std::pair<int32, int32>> changed;
    bool captionColour = true;
    for (int32 y = 0; y < area.Height(); ++y)
        for (int32 x = 0; x < area.Width(); ++x) {
            const uint8* a = framed.At(uint32(x), uint32(y));
            const uint8* b = plain.At(uint32(x), uint32(y));
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
                continue;
            changed.emplace_back(x, y);
            captionColour = captionColour && a[0] == 0xe8 && a[1] == 0xec && a[2] == 0xf4;
        }
    ASSERT_FALSE(changed.empty()) << "a frame is drawn";
    int32 left = area.Width(), top = area.Height(), right = -1, bottom = -1;
    for (const auto& [x, y] : changed) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    size_t onEdge = 0;
    for (const auto& [x, y] : changed)
        onEdge += x == left || x == right || y == top || y == bottom ? 1 : 0;
    EXPECT_TRUE(captionColour);
    EXPECT_EQ(onEdge, changed.size()) << "nothing changed inside the frame";
    EXPECT_EQ(changed.size(), size_t(2 * (right - left + 1) + 2 * (bottom - top - 1)))
        << "the frame is whole";
    EXPECT_LT(left, caption.left);
    EXPECT_GE(right, caption.right);
    EXPECT_GT(bottom - top, caption.Height() / 2);
    if (HasFailure()) {
        const char* scratch = std::getenv("VELDRANE_TEST_TMP");
        WritePNG(std::string(scratch != nullptr ? scratch : ".") + "/config_dialog_tab_focus.actual.png",
                 framed);
    }
    JN::WM()->GetMainWindow()->ChildDelete(dialog);
}

TEST_F(GameWindow, ConfigurationDialogTextsBlendIntoWhatIsUnderThem) {
    Start("-AllowMultipleInstances -intro:off");
    using namespace nVX9ConfigIDs;
    cJNAutoRefCount<cVX9ConfigDialog> dialog = DialogWithNoSizeChosen();
    ASSERT_NE(dialog, nullptr);
    cIKWWin* panel = dialog->Control(nVX9GameUI::kConfigDialogWindowID);
    auto* windowed = dynamic_cast<cKWWinBtn*>(dialog->Control(kWindowMode));
    auto* list = dynamic_cast<cKWWinListBox*>(dialog->Control(kResolutions));
    ASSERT_TRUE(panel && windowed && list);
    cJNRect area;
    panel->GetAreaAbsolute(area);
    ASSERT_NE(QP::spGS, nullptr);
    const RGBAImage image = NextFrameOver(area);
    const auto inPicture = [&](cIKWWin* control, const cJNRect& within) {
        cJNRect at;
        control->GetAreaAbsolute(at);
        return cJNRect(at.left - area.left + within.left, at.top - area.top + within.top,
                       at.left - area.left + within.right, at.top - area.top + within.bottom);
    };
    // The script's caption colour over the panel, whose darker colour is taken from beside the
    // caption (its tile's lighter dots lie between the two).
    const cJNRect caption = inPicture(windowed, windowed->TextRect());
    const uint8* panelPixel = image.At(uint32(caption.right + 4), uint32(caption.top));
    for (int32 x = caption.right + 4; x < caption.right + 24; ++x) {
        const uint8* p = image.At(uint32(x), uint32(caption.top));
        if (p[0] + p[1] + p[2] < panelPixel[0] + panelPixel[1] + panelPixel[2])
            panelPixel = p;
    }
    const uint32 panelColour = uint32(panelPixel[0]) << 16 | uint32(panelPixel[1]) << 8 | panelPixel[2];
    EXPECT_EQ(PixelsBetween(image, caption, 0xe8ecf4, panelColour, 8), "") << "the check box's caption";
    cIKWWin* rateLabel = dialog->Control(0x4a7d2141);
    ASSERT_NE(rateLabel, nullptr);
    EXPECT_EQ(PixelsBetween(image, inPicture(rateLabel, cJNRect(0, 0, rateLabel->GetW(), rateLabel->GetH())),
                            0xe8ecf4, panelColour, 8),
              "")
        << "the refresh rate's label";
    // The list (off, as there is no custom resolution) shows its sizes in the script's grey on white.
    const cJNRect entries = inPicture(list, cJNRect(2, 2, list->GetW() - 2, list->GetH() / 2));
    EXPECT_EQ(PixelsBetween(image, entries, 0x606672, 0xffffff, 8), "") << "the list's entries";
    if (HasFailure()) {
        const char* scratch = std::getenv("VELDRANE_TEST_TMP");
        WritePNG(std::string(scratch != nullptr ? scratch : ".") + "/config_dialog.actual.png", image);
    }
    JN::WM()->GetMainWindow()->ChildDelete(dialog);
}

// The terrain's dialogs as the starter data draws them: every control stands inside its dialog,
// no two overlap, and every caption fits its control (a caption cut short would hide a choice).
// The pictures go to VELDRANE_TEST_TMP when a check fails or VELDRANE_TEST_PICTURES is set.
TEST_F(GameWindow, TheTerrainDialogsShowTheirControlsWhole) {
    Start("-AllowMultipleInstances -intro:off");
    namespace ids = nLNDTerrainDialogIDs;
    const struct {
        const char* name;
        uint32 script, window;
        std::vector<uint32> controls;
    } dialogs[] = {
        {"change_terrain",
         ids::kChangeTerrainScript,
         ids::kChangeTerrainWindowID,
         {ids::kChangeTerrainOptions, ids::kChangeTerrainOK, cKWWinGen::kEndBtnID}},
        {"edges_differ",
         ids::kMismatchScript,
         ids::kReconcileWindowID,
         {ids::kButtonYes, ids::kButtonNo, ids::kDontAskAgain}},
        {"edges_match", ids::kNoMismatchScript, ids::kReconcileWindowID, {ids::kButtonYes}},
        {"edges_change_land", ids::kDamageScript, ids::kReconcileWindowID, {ids::kButtonYes, ids::kButtonNo}},
    };
    cIKWWin* main = JN::WM()->GetMainWindow();
    ASSERT_NE(main, nullptr);
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        cIKWWin* window = nVX9GameUI::CreateCentredScriptWindow(main, d.script, d.window);
        ASSERT_NE(window, nullptr);
        for (uint32 id : d.controls)
            EXPECT_NE(window->GetChildWindowFromIDRecursive(id), nullptr) << std::hex << id;
        std::vector<std::pair<cIKWWin*, cJNRect>> placed;
        window->EnumChildren(
            kIKWWinIID,
            [](cIKWWin*, uint32, void* face, void* list) {
                auto* child = static_cast<cIKWWin*>(face);
                cJNRect at = *child->GetArea();
                static_cast<std::vector<std::pair<cIKWWin*, cJNRect>>*>(list)->emplace_back(child, at);
                return true;
            },
            &placed);
        for (size_t i = 0; i < placed.size(); ++i) {
            const auto& [child, at] = placed[i];
            const uint32 id = child->GetID();
            if (id == cKWWinGen::kCloseBtnID || !child->IsVisible())
                continue; // the frame's own
            EXPECT_TRUE(at.left >= 0 && at.top >= 0 && at.right <= window->GetW() &&
                        at.bottom <= window->GetH())
                << std::hex << id << " stands outside the dialog";
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const cJNRect& other = placed[j].second;
                if (placed[j].first->GetID() == cKWWinGen::kCloseBtnID || !placed[j].first->IsVisible())
                    continue;
                EXPECT_FALSE(at.left < other.right && other.left < at.right && at.top < other.bottom &&
                             other.top < at.bottom)
                    << std::hex << id << " overlaps " << placed[j].first->GetID();
            }
            cJNRect text(0, 0, 0, 0);
            if (auto* button = dynamic_cast<cKWWinBtn*>(child))
                text = button->TextRect();
            else if (auto* label = dynamic_cast<cKWWinText*>(child))
                text = label->TextRect();
            else
                continue;
            EXPECT_TRUE(text.left >= 0 && text.top >= 0 && text.right <= child->GetW() &&
                        text.bottom <= child->GetH())
                << std::hex << id << "'s caption does not fit";
        }
        cJNRect area;
        window->GetAreaAbsolute(area);
        const RGBAImage image = NextFrameOver(area);
        if (HasFailure() || std::getenv("VELDRANE_TEST_PICTURES") != nullptr) {
            const char* scratch = std::getenv("VELDRANE_TEST_TMP");
            WritePNG(std::string(scratch != nullptr ? scratch : ".") + "/" + d.name + ".png", image);
        }
        JN::WM()->DestroyWindow(window);
        window->Release();
    }
}

// Ticking the custom resolution shows the list of sizes enabled in the next frame, and unticking
// it shows it disabled again: the list's look follows its enabled flag, which the box switches. The
// list was painted again only when something else changed in it, so it looked off until clicked.
TEST_F(GameWindow, TheCustomResolutionBoxRepaintsTheListItSwitches) {
    Start("-AllowMultipleInstances -intro:off");
    using namespace nVX9ConfigIDs;
    cJNAutoRefCount<cVX9ConfigDialog> dialog = DialogWithNoSizeChosen();
    ASSERT_NE(dialog, nullptr);
    auto* custom = dynamic_cast<cKWWinBtn*>(dialog->Control(kCustomResolution));
    auto* list = dynamic_cast<cKWWinListBox*>(dialog->Control(kResolutions));
    ASSERT_TRUE(custom && list);
    cJNRect area;
    list->GetAreaAbsolute(area);
    const cJNRect entries(2, 2, area.Width() - 2, area.Height() / 2);
    ASSERT_NE(QP::spGS, nullptr);
    const auto frame = [&] { return NextFrameOver(area); };
    // Painted: the list's white shows; with its entries dark (enabled) or grey (disabled).
    std::string counts;
    const auto painted = [&](const RGBAImage& image, bool enabled) {
        uint32 white = 0, dark = 0, all = 0;
        for (int32 y = entries.top; y < entries.bottom; ++y)
            for (int32 x = entries.left; x < entries.right; ++x, ++all) {
                const uint8* p = image.At(uint32(x), uint32(y));
                white += p[0] > 0xf0 && p[1] > 0xf0 && p[2] > 0xf0 ? 1 : 0;
                dark += p[0] < 0x60 && p[1] < 0x60 && p[2] < 0x60 ? 1 : 0;
            }
        counts = std::to_string(white) + " white, " + std::to_string(dark) + " dark of " + std::to_string(all);
        return white > all / 2 && (enabled ? dark > 0 : dark == 0);
    };
    EXPECT_TRUE(painted(frame(), false)) << "the first frame: off, grey on white; " << counts;

    custom->SetBtnFlag(cKWWinBtn::kFlagOn, true);
    dialog->KWOnCommand(cKWWinBtn::kActivated, kCustomResolution);
    ASSERT_TRUE(list->IsEnabled());
    EXPECT_TRUE(painted(frame(), true)) << "on: painted again, dark on white; " << counts;

    custom->SetBtnFlag(cKWWinBtn::kFlagOn, false);
    dialog->KWOnCommand(cKWWinBtn::kActivated, kCustomResolution);
    ASSERT_FALSE(list->IsEnabled());
    EXPECT_TRUE(painted(frame(), false)) << "off again: painted again, grey on white; " << counts;
    JN::WM()->GetMainWindow()->ChildDelete(dialog);
}

// The selected size of the list stands out from its bar, readable as the other entries are: its
// letters were white on the toolkit's light grey selection, which hardly shows.
TEST_F(GameWindow, TheSelectedResolutionIsReadableOnItsBar) {
    Start("-AllowMultipleInstances -intro:off");
    using namespace nVX9ConfigIDs;
    MacPreferences::PutBoolean("custom-resolution", true);
    cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
    ASSERT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
    auto* list = dynamic_cast<cKWWinListBox*>(dialog->Control(kResolutions));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetLineCount(), 0);
    list->SetSelection(0, false);
    list->SetIndexOfTopLine(0);
    cJNRect area;
    list->GetAreaAbsolute(area);
    int32 gutterX = 0, gutterY = 0;
    list->GetTextGutters(gutterX, gutterY);
    ASSERT_NE(QP::spGS, nullptr);
    const RGBAImage image = NextFrameOver(area);
    // The bar's colour beside the text, and the letters' colour: the pixel of the row farthest from it.
    const auto luminance = [](const uint8* p) {
        const auto channel = [](uint8 v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(p[0]) + 0.7152 * channel(p[1]) + 0.0722 * channel(p[2]);
    };
    const int32 top = gutterY, bottom = gutterY + list->GetLineHeight();
    const uint8* bar = image.At(2, uint32(top + 1));
    const uint8* letters = bar;
    for (int32 y = top; y < bottom; ++y)
        for (int32 x = gutterX; x < area.Width() / 2; ++x) {
            const uint8* p = image.At(uint32(x), uint32(y));
            if (std::abs(luminance(p) - luminance(bar)) > std::abs(luminance(letters) - luminance(bar)))
                letters = p;
        }
    const double lighter = std::max(luminance(bar), luminance(letters)), darker = std::min(luminance(bar), luminance(letters));
    const double contrast = (lighter + 0.05) / (darker + 0.05);
    char colours[64];
    std::snprintf(colours, sizeof colours, "letters %02x%02x%02x on %02x%02x%02x", letters[0], letters[1], letters[2],
                  bar[0], bar[1], bar[2]);
    EXPECT_GE(contrast, 4.5) << colours;
    JN::WM()->GetMainWindow()->ChildDelete(dialog);
}

// The contrast of the letters within `rows` of `image` against the ground pixel at (x, y): the
// letters' colour is that of the pixel farthest in luminance from the ground. `colours` names both.
double LetterContrast(const RGBAImage& image, const cJNRect& rows, int32 x, int32 y, std::string& colours) {
    const auto luminance = [](const uint8* p) {
        const auto channel = [](uint8 v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(p[0]) + 0.7152 * channel(p[1]) + 0.0722 * channel(p[2]);
    };
    const uint8* ground = image.At(uint32(x), uint32(y));
    const uint8* letters = ground;
    for (int32 row = rows.top; row < rows.bottom; ++row)
        for (int32 column = rows.left; column < rows.right; ++column) {
            const uint8* p = image.At(uint32(column), uint32(row));
            if (std::abs(luminance(p) - luminance(ground)) > std::abs(luminance(letters) - luminance(ground)))
                letters = p;
        }
    char text[64];
    std::snprintf(text, sizeof text, "letters %02x%02x%02x on %02x%02x%02x", letters[0], letters[1],
                  letters[2], ground[0], ground[1], ground[2]);
    colours = text;
    const double lighter = std::max(luminance(ground), luminance(letters));
    const double darker = std::min(luminance(ground), luminance(letters));
    return (lighter + 0.05) / (darker + 0.05);
}

// What the dialog shows when it opens reads on its ground: the sizes of the list while it is off
// (until "Custom resolution" is ticked), grey on white and the chosen one on the selection's bar,
// and the refresh rate, selected whole. They were light grey on white and on dark blue, and white on
// light grey.
TEST_F(GameWindow, TheDialogsSelectedTextsReadWhenItOpens) {
    Start("-AllowMultipleInstances -intro:off");
    using namespace nVX9ConfigIDs;
    MacPreferences::PutBoolean("custom-resolution", false);
    MacPreferences::PutFloat("display.frequency", 60.0f);
    cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
    ASSERT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
    auto* list = dynamic_cast<cKWWinListBox*>(dialog->Control(kResolutions));
    auto* rate = dynamic_cast<cKWWinLineInput*>(dialog->Control(kRefreshRate));
    ASSERT_TRUE(list && rate);
    ASSERT_FALSE(list->IsEnabled());
    ASSERT_GT(list->GetLineCount(), 0);
    list->SetSelection(0, false);
    list->SetIndexOfTopLine(0);
    ASSERT_NE(QP::spGS, nullptr);
    std::string colours;

    cJNRect area;
    list->GetAreaAbsolute(area);
    int32 gutterX = 0, gutterY = 0;
    list->GetTextGutters(gutterX, gutterY);
    RGBAImage image = NextFrameOver(area);
    const int32 h = list->GetLineHeight();
    ASSERT_GT(list->GetLineCount(), 1);
    const cJNRect chosen(gutterX, gutterY, area.Width() / 2, gutterY + h);
    const cJNRect next(gutterX, gutterY + h, area.Width() / 2, gutterY + 2 * h);
    EXPECT_GE(LetterContrast(image, chosen, 2, gutterY + 1, colours), 3.0)
        << "the list's chosen size; " << colours;
    EXPECT_GE(LetterContrast(image, next, 2, gutterY + h + 1, colours), 4.5)
        << "the list's other sizes; " << colours;

    JN::WM()->KWSetFocus(dialog); // as the modal loop gives it: on to the refresh rate
    uint32 start = 0, count = 0;
    ASSERT_TRUE(rate->GetSelection(start, count));
    ASSERT_GT(count, 0u) << "the rate is selected";
    rate->GetAreaAbsolute(area);
    int32 left = 0, top = 0, right = 0, bottom = 0;
    rate->GetGutters(left, top, right, bottom);
    image = NextFrameOver(area);
    // The selection runs from the text's start to the first column of the field's own ground, below
    // the frame's top line.
    int32 end = left;
    while (end < area.Width() - right) {
        const uint8* p = image.At(uint32(end), uint32(top + 1));
        if (p[0] == 0xff && p[1] == 0xff && p[2] == 0xff)
            break;
        ++end;
    }
    ASSERT_GT(end, left + 2) << "a selection is drawn";
    const cJNRect text(left, top + 1, end, area.Height() - bottom - 1); // inside the field's frame
    EXPECT_GE(LetterContrast(image, text, left, top + 1, colours), 4.5) << "the refresh rate; " << colours;
    JN::WM()->GetMainWindow()->ChildDelete(dialog);
}

// Ends each modal loop that begins with the dialog's OK, as the player's click on OK does.
class ConfirmEveryModal : public cIKWMessageTarget, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cKWMessage& m) override {
        JN::WM()->EndModal(reinterpret_cast<cIKWWin*>(m.data2), kVX9ConfigOK);
        return true;
    }
};

TEST_F(GameWindow, ConfirmingTheConfigurationGoesOnWhenThePreferencesFileCannotBeWritten) {
    Start("-AllowMultipleInstances -intro:off");
    cJNAutoRefCount<ConfirmEveryModal> confirm(new ConfirmEveryModal);
    ASSERT_TRUE(JN::MS()->AddNotification(confirm, kKWModalBeginMessage));
    // The preferences file would go below a plain file: it cannot be written.
    const std::string blocker = folder.root / "plain-file";
    folder.AddTextFile(blocker, "x");
    platform::SetPreferencesFilePath(blocker + "/platform.conf");
    const AtScopeEnd undoPreferencesFilePath([] { platform::SetPreferencesFilePath(""); });
    MacPreferences::PutBoolean("window-mode", true);
    EXPECT_TRUE(VX9DoConfiguration()) << "the player confirmed: start-up goes on";
    EXPECT_TRUE(MacPreferences::GetBoolean("window-mode", false));
    EXPECT_FALSE(MacPreferences::GetBoolean("fullscreen-mode", true)) << "the choices are in force";
    JN::MS()->RemoveNotification(confirm, kKWModalBeginMessage);
}

// The console tells the player what became of the confirmed choices: not saved at all (they hold
// for this run only), or saved in a file whose rename the disk did not confirm, which is no reason
// to say they hold for this run only.
std::string gConfigFolder;
TEST_F(GameWindow, ConfirmingTheConfigurationTellsWhetherTheChoicesWereSaved) {
    Start("-AllowMultipleInstances -intro:off");
    cJNAutoRefCount<ConfirmEveryModal> confirm(new ConfirmEveryModal);
    ASSERT_TRUE(JN::MS()->AddNotification(confirm, kKWModalBeginMessage));
    const std::string console = folder.root / "console.txt";
    const std::string notSaved = "The configuration could not be saved; it holds for this run only.";
    const std::string unconfirmed = "The configuration was saved, but the disk has not confirmed it yet.";

    // Below a plain file the preferences cannot be written.
    folder.AddTextFile(folder.root / "plain-file", "x");
    platform::SetPreferencesFilePath(folder.root / "plain-file/platform.conf");
    const AtScopeEnd undoPreferencesFilePath([] { platform::SetPreferencesFilePath(""); });
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    EXPECT_TRUE(VX9DoConfiguration());
    platform::SetConsoleLogFile("");
    EXPECT_NE(ReadFile(console).find(notSaved), std::string::npos) << ReadFile(console);
    EXPECT_EQ(ReadFile(console).find(unconfirmed), std::string::npos);

    // The folder moves away once the new file is renamed into it, so it cannot be synced.
    gConfigFolder = folder.root / "prefs";
    std::filesystem::create_directory(gConfigFolder);
    platform::SetPreferencesFilePath(gConfigFolder + "/platform.conf");
    platform::SetPreferencesWriteObserver([](int step) {
        if (step == 4)
            std::filesystem::rename(gConfigFolder, gConfigFolder + "-moved");
    });
    const AtScopeEnd undoPreferencesWriteObserver([] { platform::SetPreferencesWriteObserver(nullptr); });
    std::filesystem::remove(console);
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    EXPECT_TRUE(VX9DoConfiguration());
    platform::SetConsoleLogFile("");
    platform::SetPreferencesWriteObserver(nullptr);
    EXPECT_NE(ReadFile(console).find(unconfirmed), std::string::npos) << ReadFile(console);
    EXPECT_EQ(ReadFile(console).find(notSaved), std::string::npos) << ReadFile(console);
    EXPECT_NE(ReadFile(gConfigFolder + "-moved/platform.conf").find("window-mode="), std::string::npos)
        << "the choices are in the file";

    JN::MS()->RemoveNotification(confirm, kKWModalBeginMessage);
}

// A player's plug-in that replaces the screens' UI scripts with damaged ones leaves the splash blank
// and the configuration dialog unmade; the console names each script, and the dialog's caller
// learns that there was no dialog to quit.
TEST_F(GameWindow, ScreensWhoseScriptsAPlugInDamagedAreNamedOnTheConsole) {
    WritePacked(folder.UserDirectory() + "Plugins/damaged.dat",
                std::map<cKWPersistResourceKey, std::string>{
                    {cKWPersistResourceKey(0, nVX9GameUI::kScriptGroup, nVX9GameUI::kSplashScript), "\x01 not a script"},
                    {cKWPersistResourceKey(0, nVX9GameUI::kScriptGroup, nVX9GameUI::kConfigDialogScript),
                     "\x01 not a script"}});
    const std::string console = folder.root / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    Start("-AllowMultipleInstances -intro:off");
    ASSERT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
    EXPECT_EQ(static_cast<cVX9WinSplashScreen*>(window->CurrentScreen())->ScriptWindow(), nullptr);
    bool shown = true;
    EXPECT_FALSE(VX9DoConfiguration(&shown));
    EXPECT_FALSE(shown) << "no dialog was made, so none was quit";
    platform::SetConsoleLogFile("");
    const std::string text = ReadFile(console);
    for (const char* script : {"0x8AA9AA14", "0x4A7D20B1"})
        EXPECT_NE(text.find(std::string("The UI script ") + script + " of group 0x96A006B0 is missing, cannot be read"),
                  std::string::npos)
            << script << "\n" << text;
}

// Ends the configuration dialog's modal loop with OK when it begins, and leaves every other loop.
class ConfirmTheConfigurationDialog : public ConfirmEveryModal {
public:
    bool DoMessage(cKWMessage& m) override {
        if (dynamic_cast<cVX9ConfigDialog*>(reinterpret_cast<cIKWWin*>(m.data2)) != nullptr)
            return ConfirmEveryModal::DoMessage(m);
        return true;
    }
};

// Delivers the messages posted to windows so far.
void DeliverPostedWindowMessages() {
    cJNAutoRefCount<cIKWWin> pump(new cKWWin);
    ASSERT_TRUE(nVX9UI::PostWindowMessage(15, pump, 1));
    JN::WM()->DoModalWin(pump);
    pump->Shutdown();
}

// With "configure" and "NewCity" together, the confirmed dialog goes on to the new city, as the
// game does without the dialog; the splash took its place and the city never came.
TEST_F(GameWindow, ConfirmingTheConfigurationGoesOnToTheNewCityTheSwitchAsksFor) {
    Start("-AllowMultipleInstances -intro:off -configure -NewCity");
    cJNAutoRefCount<ConfirmTheConfigurationDialog> confirm(new ConfirmTheConfigurationDialog);
    ASSERT_TRUE(JN::MS()->AddNotification(confirm, kKWModalBeginMessage));
    DeliverPostedWindowMessages(); // the dialog, confirmed
    JN::MS()->RemoveNotification(confirm, kKWModalBeginMessage);
    DeliverPostedWindowMessages(); // what the confirmation posted
    EXPECT_NE(app->GetCity(), nullptr) << "the city the switch asks for";
    EXPECT_TRUE(ScreenIs(kIVX9View3DWinIID)) << "no splash in between: the city view";
}

// Confirms the configuration dialog as it opens, keeping the text of its heading.
class ConfirmTheConfigurationDialogReadingItsHeading : public ConfirmEveryModal {
public:
    bool DoMessage(cKWMessage& m) override {
        auto* dialog = dynamic_cast<cVX9ConfigDialog*>(reinterpret_cast<cIKWWin*>(m.data2));
        if (dialog == nullptr)
            return true;
        ++shown;
        if (cIKWWin* line = dialog->Control(nVX9ConfigIDs::kHeading))
            heading = line->GetCaption()->ToChar();
        return ConfirmEveryModal::DoMessage(m);
    }
    int shown = 0;
    std::string heading;
};

// A mode the player's preferences ask for that the display cannot show opens the configuration
// dialog, as "configure" does, once the game runs in the mode it fell back on; its heading names the
// mode, and once it is confirmed the game goes on to its first screen. A first start asks for the
// default mode, which nobody chose, and a mode the display shows asks nothing.
TEST_F(GameWindow, AStoredModeTheDisplayCannotShowOpensTheConfigurationDialog) {
    const struct {
        const char* switches;
        bool customStored; // a custom size in the platform's preferences: the player's own
        const char* heading; // empty: no dialog
    } cases[] = {
        {" -w -r700x500 -CustomResolution:on", true, "This display cannot show 700 x 500 in a window."},
        {" -w -r1000x700 -CustomResolution:on", true, ""},
        {" -w -r700x500 -CustomResolution:on", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.switches) + (c.customStored ? ", custom size stored" : ""));
        std::filesystem::remove(folder.UserDirectory() + "Veldrane 4.cfg"); // each a first start
        platform::SetPreferencesFilePath(folder.root / ("config/prefs" + std::to_string(&c - cases) + ".conf"));
        const AtScopeEnd undoPreferencesFilePath([] { platform::SetPreferencesFilePath(""); });
        MacPreferences::PutBoolean("custom-resolution", c.customStored);
        Start((std::string("-AllowMultipleInstances -intro:off") + c.switches).c_str());
        EXPECT_EQ(app->StoredModeRefusal(), c.heading);
        cJNAutoRefCount<ConfirmTheConfigurationDialogReadingItsHeading> confirm(
            new ConfirmTheConfigurationDialogReadingItsHeading);
        ASSERT_TRUE(JN::MS()->AddNotification(confirm, kKWModalBeginMessage));
        DeliverPostedWindowMessages();
        JN::MS()->RemoveNotification(confirm, kKWModalBeginMessage);
        DeliverPostedWindowMessages();
        EXPECT_EQ(confirm->shown, c.heading[0] != '\0' ? 1 : 0);
        EXPECT_EQ(confirm->heading, c.heading);
        EXPECT_TRUE(ScreenIs(kIVX9WinSplashScreenIID)) << "the game goes on";
        started.reset();
    }
}

// The dialog's panel takes the keyboard as it is built, before the dialog's loop begins; once the
// dialog is confirmed the quit key works in the new city that follows, without a click first.
TEST_F(GameWindow, KeysReachTheGameWindowAfterTheConfigurationDialog) {
    Start("-AllowMultipleInstances -intro:off -configure -NewCity");
    cJNAutoRefCount<ConfirmTheConfigurationDialog> confirm(new ConfirmTheConfigurationDialog);
    ASSERT_TRUE(JN::MS()->AddNotification(confirm, kKWModalBeginMessage));
    // Delivered by the manager's tick, as the frame loop does, with no other loop around the dialog.
    auto* manager = dynamic_cast<cKWWinMgr*>(JN::WM());
    ASSERT_NE(manager, nullptr);
    manager->OnTick(0); // the dialog, confirmed
    JN::MS()->RemoveNotification(confirm, kKWModalBeginMessage);
    manager->OnTick(0); // the new city
    ASSERT_NE(app->GetCity(), nullptr);
    ASSERT_TRUE(ScreenIs(kIVX9View3DWinIID));
    EXPECT_EQ(JN::WM()->KWGetFocus(), window->CurrentScreen()) << "the city view holds the keyboard";
    cIKWCanvasPlatformInput* input = gfx2d::GetCanvasPlatformInput();
    ASSERT_NE(input, nullptr);
    constexpr uint32 kControl = 0x1000; // the platform's modifier bit
    input->OnKeyDown(nullptr, 'Q', 0, kControl);
    input->OnKeyUp(nullptr, 'Q', 0, kControl);
    for (int i = 0; i < 4 && !started->fw->IsQuitRequested(); ++i)
        QP::spMS2->OnTick(0);
    EXPECT_TRUE(started->fw->IsQuitRequested());
}

// Closes the configuration dialog's panel as the player does (Escape, Alt+F4 or the title bar's
// close box) when the dialog's modal loop begins, and posts a backstop end a little later, so that a
// loop which would otherwise run on for ever ends with the backstop's code.
class ClosePanelWhenModalBegins : public cIKWMessageTarget, public cJNRefCount {
public:
    static constexpr uint32 kBackstop = 0x7e57;
    static constexpr uint32 kKick = 0x7e57e57;
    // Posts the backstop end of the dialog when its own posted message comes through the queue.
    class Backstop : public cKWWin {
    public:
        cIKWWin* dialog = nullptr;
        bool DoMessage(cKWMessage& m) override {
            if (m.type == kKick)
                return JN::WM()->EndModal(dialog, kBackstop);
            return cKWWin::DoMessage(m);
        }
    };
    explicit ClosePanelWhenModalBegins(int way) : mWay(way) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cKWMessage& m) override {
        auto* dialog = reinterpret_cast<cVX9ConfigDialog*>(m.data2);
        cIKWWin* panel = dialog->Control(nVX9GameUI::kConfigDialogWindowID);
        if (panel == nullptr)
            return false;
        if (mWay == 0)
            panel->KWOnKeyDown(0x1b, 0);
        else if (mWay == 1)
            panel->KWOnKeyDown(0x73, nKWWinMsg::kFlagAlt);
        else
            panel->KWOnCommand(cKWWinGen::kButtonClicked, cKWWinGen::kCloseBtnID);
        backstop.dialog = dialog;
        JN::WM()->PostMessageToTarget(&backstop, kKick, 0, 0, 0);
        return true;
    }
    Backstop backstop;

private:
    int mWay;
};

TEST_F(GameWindow, ClosingTheConfigurationPanelQuitsTheDialog) {
    Start("-AllowMultipleInstances -intro:off");
    MacPreferences::PutBoolean("window-mode", false);
    for (int way : {0, 1, 2}) {
        cJNAutoRefCount<ClosePanelWhenModalBegins> close(new ClosePanelWhenModalBegins(way));
        close->backstop.AddRef();
        JN::WM()->GetMainWindow()->ChildAdd(&close->backstop);
        ASSERT_TRUE(JN::MS()->AddNotification(close, kKWModalBeginMessage));
        cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
        ASSERT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
        auto* windowed = dynamic_cast<cKWWinBtn*>(dialog->Control(nVX9ConfigIDs::kWindowMode));
        ASSERT_NE(windowed, nullptr);
        windowed->SetBtnFlag(cKWWinBtn::kFlagOn, true);
        // Closed, the dialog answers as its Quit button does, and does not sit there without a panel.
        EXPECT_EQ(JN::WM()->DoModalWin(dialog), kVX9ConfigQuit) << "way " << way;
        EXPECT_NE(dialog->Control(nVX9GameUI::kConfigDialogWindowID), nullptr) << way;
        JN::MS()->RemoveNotification(close, kKWModalBeginMessage);
        JN::WM()->GetMainWindow()->ChildDelete(dialog);
        JN::WM()->GetMainWindow()->ChildDelete(&close->backstop);
    }
    EXPECT_FALSE(MacPreferences::GetBoolean("window-mode", true)) << "nothing is written";
}

// Once the configuration dialog's modal loop runs, does to it what the player does (the test's
// act, through the window manager as the player's keys and mouse come); a backstop end posted after
// it ends a loop that the act left running.
class ActInTheDialog : public cIKWMessageTarget, public cJNRefCount {
public:
    using Act = std::function<void(cVX9ConfigDialog*)>;
    static constexpr uint32 kBackstop = 0x7e57;
    static constexpr uint32 kAct = 0x7e57e58, kEnd = 0x7e57e59;
    class Actor : public cKWWin {
    public:
        cVX9ConfigDialog* dialog = nullptr;
        Act act;
        bool DoMessage(cKWMessage& m) override {
            if (m.type == kAct) {
                act(dialog);
                return JN::WM()->PostMessageToTarget(this, kEnd, 0, 0, 0);
            }
            if (m.type == kEnd)
                return JN::WM()->EndModal(dialog, kBackstop);
            return cKWWin::DoMessage(m);
        }
    };
    explicit ActInTheDialog(Act act) { actor.act = std::move(act); }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cKWMessage& m) override {
        actor.dialog = reinterpret_cast<cVX9ConfigDialog*>(m.data2);
        return JN::WM()->PostMessageToTarget(&actor, kAct, 0, 0, 0);
    }
    Actor actor;
};

// Runs a new configuration dialog modally with `act` done in its loop and gives the loop's end
// code; `after` sees the dialog once the loop has ended, before it goes.
uint32 RunTheDialogWith(const ActInTheDialog::Act& act,
                        const std::function<void(cVX9ConfigDialog*)>& after = nullptr) {
    cJNAutoRefCount<ActInTheDialog> player(new ActInTheDialog(act));
    player->actor.AddRef();
    JN::WM()->GetMainWindow()->ChildAdd(&player->actor);
    EXPECT_TRUE(JN::MS()->AddNotification(player, kKWModalBeginMessage));
    cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
    EXPECT_TRUE(dialog->Build(JN::WM()->GetMainWindow()));
    const uint32 code = JN::WM()->DoModalWin(dialog);
    if (after)
        after(dialog);
    JN::MS()->RemoveNotification(player, kKWModalBeginMessage);
    JN::WM()->GetMainWindow()->ChildDelete(dialog);
    JN::WM()->GetMainWindow()->ChildDelete(&player->actor);
    return code;
}

// Return confirms the dialog and Escape quits it whichever control has the keyboard; only on the
// Quit button does Return quit. A check box or the list took the keys and nothing happened, and
// Return did nothing in the refresh-rate field either. Control-Q, the game's quit key, quits the
// dialog as well: the dialog's loop kept it from the game window and nothing happened. Q without
// Control, or with Alt too, is no quit key (the refresh-rate field types it).
TEST_F(GameWindow, ReturnAndEscapeEndTheConfigurationDialogFromEveryControl) {
    Start("-AllowMultipleInstances -intro:off");
    using namespace nVX9ConfigIDs;
    constexpr uint32 kReturn = 0x0d, kEscape = 0x1b, kQ = 'Q';
    constexpr uint32 kControl = nKWWinMsg::kFlagControl;
    constexpr uint32 kControlAlt = nKWWinMsg::kFlagControl | nKWWinMsg::kFlagAlt;
    MacPreferences::PutBoolean("custom-resolution", true); // the list takes the keyboard only when on
    MacPreferences::PutBoolean("window-mode", false);
    const struct {
        uint32 control, key, modifiers, code;
    } cases[] = {{kRefreshRate, kReturn, 0, kVX9ConfigOK},       {kRefreshRate, kEscape, 0, kVX9ConfigQuit},
                 {kWindowMode, kReturn, 0, kVX9ConfigOK},        {kWindowMode, kEscape, 0, kVX9ConfigQuit},
                 {kResolutions, kReturn, 0, kVX9ConfigOK},       {kResolutions, kEscape, 0, kVX9ConfigQuit},
                 {kOK, kEscape, 0, kVX9ConfigQuit},              {kQuit, kReturn, 0, kVX9ConfigQuit},
                 {kRefreshRate, kQ, kControl, kVX9ConfigQuit},   {kWindowMode, kQ, kControl, kVX9ConfigQuit},
                 {kResolutions, kQ, kControl, kVX9ConfigQuit},   {kOK, kQ, kControl, kVX9ConfigQuit},
                 {kRefreshRate, kQ, 0, ActInTheDialog::kBackstop},
                 {kWindowMode, kQ, kControlAlt, ActInTheDialog::kBackstop}};
    for (const auto& c : cases) {
        const auto pressKey = [&c](cVX9ConfigDialog* dialog) {
            JN::WM()->KWSetFocus(dialog->Control(c.control));
            for (uint32 kind : {nKWWinMsg::kKeyDown, nKWWinMsg::kKeyUp}) {
                cKWMessage message{kind, c.key, c.modifiers, 0};
                JN::WM()->ProcessKeyboardMessage(message);
            }
        };
        const auto windowModeStaysOff = [](cVX9ConfigDialog* dialog) {
            auto* windowed = dynamic_cast<cKWWinBtn*>(dialog->Control(kWindowMode));
            ASSERT_NE(windowed, nullptr);
            EXPECT_FALSE(windowed->IsOn()) << "Return on a check box does not tick it";
        };
        EXPECT_EQ(RunTheDialogWith(pressKey, windowModeStaysOff), c.code)
            << std::hex << c.control << " key " << c.key << " modifiers " << c.modifiers;
    }
}

// The game window losing the focus while the configuration dialog runs pauses the whole game, and
// getting it back in the same dialog resumes it, once: the dialog's loop delivers both news as the
// frame loop does, and the dialog still ends by its keys afterwards.
TEST_F(GameWindow, FocusLostAndRegainedDuringTheConfigurationDialogPausesAndResumesOnce) {
    Start("-AllowMultipleInstances -intro:off");
    app->EnableFullGamePauseOnAppFocusLoss(true);
    auto* manager = dynamic_cast<cKWWinMgr*>(JN::WM());
    ASSERT_NE(manager, nullptr);
    const auto escape = [] {
        for (uint32 kind : {nKWWinMsg::kKeyDown, nKWWinMsg::kKeyUp}) {
            cKWMessage message{kind, 0x1b, 0, 0};
            JN::WM()->ProcessKeyboardMessage(message);
        }
    };
    bool pausedInTheDialog = false;
    EXPECT_EQ(RunTheDialogWith([&](cVX9ConfigDialog*) { manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated); },
                               [&](cVX9ConfigDialog*) { pausedInTheDialog = app->IsFullGamePaused(); }),
              ActInTheDialog::kBackstop);
    EXPECT_TRUE(pausedInTheDialog) << "the focus went while the dialog ran";
    EXPECT_EQ(RunTheDialogWith([&](cVX9ConfigDialog*) {
                  manager->OnCanvasEvent(cKWWinMgr::kCanvasActivated);
                  manager->OnCanvasEvent(cKWWinMgr::kCanvasActivated);
                  escape();
              }),
              kVX9ConfigQuit)
        << "Escape still quits the dialog once the focus came back";
    EXPECT_FALSE(app->IsFullGamePaused()) << "the focus came back while the dialog ran";
    // Lost and back within one dialog, in one pass.
    EXPECT_EQ(RunTheDialogWith([&](cVX9ConfigDialog*) {
                  manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
                  manager->OnCanvasEvent(cKWWinMgr::kCanvasActivated);
              }),
              ActInTheDialog::kBackstop);
    EXPECT_FALSE(app->IsFullGamePaused());
}

// OK and Quit act on a click alone: the pointer resting on one of them, or a press there that the
// player takes back by letting go outside the button, leaves the dialog up. The buttons tell the
// dialog of hovering and pressing too, and the dialog took every word from them as a click, so
// the game went on (or ended) as soon as the pointer came over the button.
TEST_F(GameWindow, OnlyAClickOnOKOrQuitEndsTheConfigurationDialog) {
    Start("-AllowMultipleInstances -intro:off");
    using namespace nVX9ConfigIDs;
    constexpr uint32 kBackstop = ActInTheDialog::kBackstop;
    const struct {
        uint32 control;
        bool press, whole;
        uint32 code;
    } cases[] = {{kOK, false, false, kBackstop},   {kQuit, false, false, kBackstop},
                 {kOK, true, false, kBackstop},    {kQuit, true, false, kBackstop},
                 {kOK, true, true, kVX9ConfigOK}, {kQuit, true, true, kVX9ConfigQuit}};
    for (const auto& c : cases) {
        // Onto the button, then pressing there, then (unless the click is to be whole) off the button
        // and letting go outside it.
        const auto useTheMouse = [&c](cVX9ConfigDialog* dialog) {
            cJNRect area;
            dialog->Control(c.control)->GetAreaAbsolute(area);
            const int32 x = (area.left + area.right) / 2, y = (area.top + area.bottom) / 2;
            const auto mouse = [](uint32 kind, int32 atX, int32 atY, uint32 flags) {
                cKWMessage message{kind, nKWWinMsg::Word(atX), nKWWinMsg::Word(atY), uintptr_t(flags) << 16};
                JN::WM()->ProcessMouseMessage(message);
            };
            mouse(nKWWinMsg::kMouseMove, x, y, 0);
            if (c.press) {
                mouse(nKWWinMsg::kMouseDownL, x, y, nKWWinMsg::kFlagLeftButton);
                const int32 upX = c.whole ? x : area.left - 40;
                mouse(nKWWinMsg::kMouseMove, upX, y, nKWWinMsg::kFlagLeftButton);
                mouse(nKWWinMsg::kMouseUpL, upX, y, 0);
            }
        };
        EXPECT_EQ(RunTheDialogWith(useTheMouse), c.code)
            << std::hex << c.control << (c.press ? c.whole ? " clicked" : " pressed, let go outside" : " hovered");
    }
}

// A key the player presses with no screen up to take it (a game started straight into a new city,
// its city screen taken down) still climbs to the game window: control q quits.
TEST_F(GameWindow, KeysReachTheGameWindowWhenNoScreenHoldsTheKeyboard) {
    Start("-AllowMultipleInstances -NewCity");
    ASSERT_TRUE(app->NewCity());
    ASSERT_TRUE(ScreenIs(kIVX9View3DWinIID));
    ASSERT_TRUE(nVX9UI::DestroyCurrentScreen());
    ASSERT_EQ(window->CurrentScreen(), nullptr);
    cIKWCanvasPlatformInput* input = gfx2d::GetCanvasPlatformInput();
    ASSERT_NE(input, nullptr);
    constexpr uint32 kControl = 0x1000; // the platform's modifier bit
    input->OnKeyDown(nullptr, 'Q', 0, kControl);
    input->OnKeyUp(nullptr, 'Q', 0, kControl);
    for (int i = 0; i < 4 && !started->fw->IsQuitRequested(); ++i)
        QP::spMS2->OnTick(0);
    EXPECT_TRUE(started->fw->IsQuitRequested());
}

} // namespace

namespace {

// The progress screen over a corner of the started game's canvas, with its starter fonts, pictures
// and tips.
cJNAutoRefCount<cVX9ProgressScreen> MakeProgressScreen(bool obliteration, uint32 seed) {
    cJNAutoRefCount<cVX9ProgressScreen> screen(new cVX9ProgressScreen(cJNRect(0, 0, 400, 300), obliteration));
    screen->SetRandomSeed(seed);
    EXPECT_TRUE(screen->Init());
    return screen;
}

TEST_F(GameWindow, ProgressScreenShowsEveryTipOnceAndAtMostOneASecond) {
    Start("-AllowMultipleInstances -intro:off");
    auto screen = MakeProgressScreen(false, 7);
    ASSERT_NE(screen->Buffer(), nullptr);
    const size_t tips = screen->TipsLeft();
    ASSERT_GE(tips, 5u) << "the starter tips";
    EXPECT_GT(screen->TextBand().bottom, screen->TextBand().top + 15);

    // A new title empties the tip line and takes no tip for it: a tip taken there went unseen, one
    // for every title, and a single tip never showed at all.
    screen->SetCaption(0, cJNString("Loading the terrain"));
    EXPECT_EQ(screen->Caption(0).str(), "Loading the terrain");
    EXPECT_EQ(screen->Caption(1).str(), "");
    EXPECT_EQ(screen->TipsLeft(), tips);
    // A refresh shows a tip at once while the line is empty; within the second it keeps it, and a
    // text for another line is not shown.
    screen->SetCaption(1, cJNString("not shown"));
    const std::string first = screen->Caption(1).str();
    EXPECT_FALSE(first.empty());
    screen->SetCaption(2, cJNString("not shown either"));
    EXPECT_EQ(screen->Caption(1).str(), first);
    EXPECT_EQ(screen->Caption(2).str(), "");
    EXPECT_EQ(screen->Caption(0).str(), "Loading the terrain");

    std::vector<std::string> seen{first};
    while (screen->TipsLeft() > 0) {
        screen->TipClock().SetElapsedTime(uint64(1000));
        if (seen.size() == 2) {
            // A title on the second's mark, as the next stage begins, takes no tip either.
            screen->SetCaption(0, cJNString("Placing the buildings"));
            EXPECT_EQ(screen->Caption(1).str(), "");
            EXPECT_EQ(screen->TipsLeft(), tips - 2);
        }
        screen->SetCaption(1, cJNString());
        seen.push_back(screen->Caption(1).str());
    }
    EXPECT_EQ(seen.size(), tips) << "every tip is seen";
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "no tip comes twice";
    screen->TipClock().SetElapsedTime(uint64(5000));
    const std::string last = screen->Caption(1).str();
    screen->SetCaption(1, cJNString());
    EXPECT_EQ(screen->Caption(1).str(), last) << "with the tips used up the last one stays";

    // The same seed shuffles the same way; the order is not the file's.
    auto again = MakeProgressScreen(false, 7);
    auto other = MakeProgressScreen(false, 8);
    std::vector<std::string> a, b;
    for (auto* s : {&*again, &*other}) {
        auto& out = s == &*again ? a : b;
        while (s->TipsLeft() > 0) {
            s->TipClock().SetElapsedTime(uint64(1000));
            s->SetCaption(1, cJNString());
            out.push_back(s->Caption(1).str());
        }
    }
    EXPECT_NE(a, b);
    screen->Shutdown();
    EXPECT_EQ(screen->Buffer(), nullptr);
}

// The second a tip stays counts from the moment it was shown, on the clock the game keeps: a load
// that runs on for seconds still changes its tip once a second, not at every refresh.
TEST_F(GameWindow, ProgressScreenTipsStayASecondHoweverLongTheLoadHasRun) {
    FakeMonotonicClock clock;
    Start("-AllowMultipleInstances -intro:off");
    auto screen = MakeProgressScreen(false, 3);
    ASSERT_GE(screen->TipsLeft(), 3u) << "the starter tips";
    screen->SetCaption(0, cJNString("Loading"));
    clock.AdvanceMs(5000); // the first stage took five seconds
    screen->SetCaption(1, cJNString());
    const std::string first = screen->Caption(1).str();
    ASSERT_FALSE(first.empty());
    const struct {
        uint64 advanceMs;
        bool changes;
    } steps[] = {{0, false}, {400, false}, {599, false}, {1, true}, {10, false}, {990, true}, {3, false}};
    std::string shown = first;
    uint64 at = 0;
    for (const auto& step : steps) {
        clock.AdvanceMs(step.advanceMs);
        at += step.advanceMs;
        screen->SetCaption(1, cJNString());
        SCOPED_TRACE(at);
        EXPECT_EQ(screen->Caption(1).str() != shown, step.changes);
        shown = screen->Caption(1).str();
    }
    screen->Shutdown();
}

TEST_F(GameWindow, ProgressScreenDrawsTheDefaultPictureOverTheTilesAndTheObliterationLineOnWhite) {
    Start("-AllowMultipleInstances -intro:off");
    auto screen = MakeProgressScreen(false, 1);
    cIKWBuffer* buffer = screen->Buffer();
    ASSERT_NE(buffer, nullptr);
    // Before the city's message there is no picture: nothing is drawn.
    buffer->Fill(0xff123456, nullptr);
    screen->SetCaption(0, cJNString("Loading"));
    EXPECT_EQ(buffer->GetPixel(200, 200), 0xff123456u);

    // The city's message without a city to read from: the default picture of a small lowland city.
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(nVX9GameUI::kCityLoadingMessage);
    EXPECT_TRUE(screen->DoMessage(message));
    screen->SetCaption(0, cJNString("Loading"));
    cQPBuffer tile(kQPImageResourceType, nVX9GameUI::kProgressImageGroup, nVX9GameUI::kProgressBackgroundImage,
                   cKWBufferColorType::kColorTypeUnspecified);
    cQPBuffer picture(kQPImageResourceType, nVX9GameUI::kProgressImageGroup, nVX9GameUI::kDefaultSnapInstances[0][0][0],
                      cKWBufferColorType::kColorTypeARGB8888);
    ASSERT_NE(tile.Buffer(), nullptr);
    ASSERT_NE(picture.Buffer(), nullptr);
    const int32 tw = int32(tile.Buffer()->Width()), th = int32(tile.Buffer()->Height());
    const int32 pw = int32(picture.Buffer()->Width()), ph = int32(picture.Buffer()->Height());
    const int32 x0 = (400 - pw) / 2, y0 = (300 - 60 - ph) / 2;
    const auto rgb = [](uint32 p) { return p & 0x00ffffffu; };
    EXPECT_EQ(rgb(buffer->GetPixel(5, 290)), rgb(tile.Buffer()->GetPixel(5 % tw, 290 % th))) << "tiled from (0, 0)";
    EXPECT_EQ(rgb(buffer->GetPixel(x0, y0)), rgb(tile.Buffer()->GetPixel(x0 % tw, y0 % th)))
        << "the picture's transparent corner shows the tiles";
    EXPECT_EQ(rgb(buffer->GetPixel(x0 + pw / 2, y0 + ph - 4)), rgb(picture.Buffer()->GetPixel(pw / 2, ph - 4)))
        << "inside its alpha the picture replaces them";
    // The title is drawn in white in the band, centred.
    int32 white = 0, leftmost = 400, rightmost = 0;
    for (int32 y = screen->TextBand().top; y < screen->TextBand().top + 24; ++y)
        for (int32 x = 0; x < 400; ++x)
            if (rgb(buffer->GetPixel(x, y)) == 0xffffff) {
                ++white;
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    EXPECT_GT(white, 20);
    EXPECT_NEAR((leftmost + rightmost) / 2, 200, 4);

    auto obliteration = MakeProgressScreen(true, 1);
    ASSERT_NE(obliteration->Buffer(), nullptr);
    obliteration->SetCaption(0, cJNString("not shown"));
    int32 red = 0, other = 0;
    for (int32 y = 0; y < 300; ++y)
        for (int32 x = 0; x < 400; ++x) {
            const uint32 p = rgb(obliteration->Buffer()->GetPixel(x, y));
            if (p == 0xff0000)
                ++red;
            else if (p != 0xffffff && (y < obliteration->TextBand().top || y > obliteration->TextBand().top + 20))
                ++other;
        }
    EXPECT_GT(red, 20) << "the red line";
    EXPECT_EQ(other, 0) << "white everywhere else, and no picture";
}

using apptest::gMovieEnds;
using apptest::gOpenedMovies;
using apptest::ScriptedMoviePlayer;

// The intro plays its movies in order: the publisher's logo cannot be stopped, by Escape or a click;
// the edition's movie and the main intro movie stop on either, and the splash screen takes the
// intro's place.
TEST_F(GameWindow, EscapeOrAClickStopsOnlyTheStoppableIntroMovies) {
    VX9SetMoviePlayerFactory(
        []() -> std::unique_ptr<cIVX9MoviePlayer> { return std::make_unique<ScriptedMoviePlayer>(); });
    const AtScopeEnd undoMoviePlayerFactory([] { VX9SetMoviePlayerFactory(nullptr); });
    const struct {
        const char* stoppedMovie;
        bool byClick;
    } cases[] = {
        {"Quenta.mov", false}, {"Quenta.mov", true}, {"VX9Intro.mov", false}, {"VX9Intro.mov", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stoppedMovie) + (c.byClick ? " by a click" : " by Escape"));
        gOpenedMovies.clear();
        gMovieEnds = false;
        started.reset();
        Start("-AllowMultipleInstances");
        ASSERT_TRUE(ScreenIs(kIVX9WinIntroVideoScreenIID));
        auto* intro = static_cast<cVX9WinIntroVideoScreen*>(window->CurrentScreen());
        cVX9BrindlePlayerWin* player = intro->Player();
        const auto pump = [] {
            for (int i = 0; i < 10; ++i)
                JN::WM()->ProcessPostedMessages();
        };
        const auto stop = [&] {
            if (c.byClick)
                intro->KWOnMouseDownL(10, 10, 0);
            else
                intro->KWOnKeyDown(27, 0);
            pump();
        };
        const auto endMovie = [&] {
            player->KWPaint(); // starts it
            gMovieEnds = true;
            player->KWPaint();
            pump();
        };
        pump();
        ASSERT_EQ(gOpenedMovies, std::vector<std::string>{"BV_logo.mov"});
        stop();
        ASSERT_EQ(window->CurrentScreen(), intro) << "the publisher's logo plays on";
        endMovie();
        ASSERT_NE(intro->LogoWindow(), nullptr) << "the maker's logo follows the publisher's movie";
        stop();
        ASSERT_EQ(window->CurrentScreen(), intro) << "the maker's logo cannot be stopped";
        ASSERT_EQ(gOpenedMovies, std::vector<std::string>{"BV_logo.mov"});
        intro->Stopwatch().SetElapsedTime(uint64(6001));
        intro->KWPaint();
        pump();
        EXPECT_EQ(intro->LogoWindow(), nullptr);
        ASSERT_EQ(gOpenedMovies, (std::vector<std::string>{"BV_logo.mov", "Quenta.mov"}));
        if (std::string(c.stoppedMovie) == "VX9Intro.mov") {
            endMovie();
            ASSERT_EQ(gOpenedMovies, (std::vector<std::string>{"BV_logo.mov", "Quenta.mov", "VX9Intro.mov"}));
        }
        stop();
        EXPECT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
    }
}

// A data folder without the maker's logo script (the shipped one, with that record taken out): the
// logo's step is passed over at once, the next movie follows the publisher's without waiting, and
// it can be stopped as soon as it plays.
TEST_F(GameWindow, WithoutTheLogoScriptTheIntroGoesOnToTheNextMovie) {
    std::filesystem::copy(VELDRANE_DATA_FOLDER, folder.DataDirectory(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    {
        cJNAutoRefCount<cKWDBSegmentPackedFile> ui(new cKWDBSegmentPackedFile());
        const cJNString path((folder.DataDirectory() + "UI.dat").c_str());
        ASSERT_TRUE(ui->Init(1, &path, false));
        ASSERT_TRUE(ui->Open(true, true));
        const cKWPersistResourceKey logo(0, nVX9GameUI::kScriptGroup, nVX9GameUI::kLogoScript);
        ASSERT_TRUE(ui->TestForRecord(logo)) << "the shipped folder has the script";
        ASSERT_TRUE(ui->DeleteRecord(logo));
        ASSERT_TRUE(ui->Close());
        ui->Shutdown();
    }
    VX9SetMoviePlayerFactory(
        []() -> std::unique_ptr<cIVX9MoviePlayer> { return std::make_unique<ScriptedMoviePlayer>(); });
    const AtScopeEnd undoMoviePlayerFactory([] { VX9SetMoviePlayerFactory(nullptr); });
    gOpenedMovies.clear();
    gMovieEnds = false;
    Start("-AllowMultipleInstances", nullptr);
    ASSERT_TRUE(ScreenIs(kIVX9WinIntroVideoScreenIID));
    auto* intro = static_cast<cVX9WinIntroVideoScreen*>(window->CurrentScreen());
    const auto pump = [] {
        for (int i = 0; i < 10; ++i)
            JN::WM()->ProcessPostedMessages();
    };
    pump();
    ASSERT_EQ(gOpenedMovies, std::vector<std::string>{"BV_logo.mov"});
    intro->Player()->KWPaint();
    gMovieEnds = true;
    intro->Player()->KWPaint();
    pump();
    EXPECT_EQ(intro->LogoWindow(), nullptr);
    EXPECT_NE(intro->SplashWindow(), nullptr) << "the rest of the shipped content is there";
    EXPECT_EQ(gOpenedMovies, (std::vector<std::string>{"BV_logo.mov", "Quenta.mov"})) << "without waiting";
    intro->SetupOstrelLogoScreen();
    EXPECT_EQ(intro->LogoWindow(), nullptr) << "a missing script leaves the window out";
    intro->KWOnKeyDown(27, 0);
    pump();
    EXPECT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
}

// A click on the splash screen asks for the region screen at once, without waiting for its timer:
// the request goes out with the next tick of message server 2, and the region screen takes the
// splash's place.
TEST_F(GameWindow, AClickOnTheSplashScreenAsksForTheRegionScreenAtOnce) {
    Start("-AllowMultipleInstances -intro:off");
    ASSERT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
    auto* splash = static_cast<cVX9WinSplashScreen*>(window->CurrentScreen());
    QP::spMS2->OnTick(0);
    EXPECT_TRUE(ScreenIs(kIVX9WinSplashScreenIID)) << "nothing asked before the click";
    EXPECT_FALSE(splash->KWOnMouseDownL(5, 5, 0));
    QP::spMS2->OnTick(0);
    EXPECT_TRUE(ScreenIs(kIVX9WinRegionScreenIID));
}

// Receives the activation messages the game window passes on.
class ActivationListener : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage2* message) override {
        heard.push_back(static_cast<cIKWMessage2Standard*>(message)->GetData1());
        return true;
    }
    std::vector<uint32> heard;
};

// The game window's own messages: an unhandled key runs the command of its accelerator (control q
// quits) and any other key is left to the window manager; activation pauses the game when the
// option says so and is passed on to message server 2; a cheat other than the clock is the base's.
TEST_F(GameWindow, UnhandledKeysRunAcceleratorsAndActivationPausesAndIsPassedOn) {
    Start("-AllowMultipleInstances -intro:off");
    const auto unhandled = [&](uint32 upOrDown, uint32 key, uint32 modifiers) {
        cKWMessage keyMessage{upOrDown, key, modifiers, 0};
        cKWMessage message{nKWWinMsg::kKeyNotHandled, 0, upOrDown, nKWWinMsg::Word(&keyMessage)};
        return window->DoMessage(message);
    };
    EXPECT_FALSE(unhandled(nKWWinMsg::kKeyDown, 'W', 0x2));
    EXPECT_FALSE(unhandled(nKWWinMsg::kKeyUp, 'Q', 0x2)) << "the entry fires on the press";
    EXPECT_FALSE(started->fw->IsQuitRequested());
    EXPECT_TRUE(unhandled(nKWWinMsg::kKeyDown, 'Q', 0x2));
    QP::spMS2->OnTick(0);
    EXPECT_TRUE(started->fw->IsQuitRequested()) << "control q quits outside a city";

    ActivationListener listener;
    QP::spMS2->AddNotification(&listener, nKWWinMsg::kActivation);
    app->EnableFullGamePauseOnAppFocusLoss(true);
    for (uint32 active : {0u, 1u}) {
        cKWMessage activation{nKWWinMsg::kActivation, active, 0, 0};
        window->DoMessage(activation);
        EXPECT_EQ(app->IsFullGamePaused(), active == 0);
    }
    EXPECT_EQ(listener.heard, (std::vector<uint32>{0, 1}));
    QP::spMS2->RemoveNotification(&listener, nKWWinMsg::kActivation);

    cKWMessage otherCheat{kVX9CheatMessage, 0x12345678, 0, 0};
    EXPECT_FALSE(window->DoMessage(otherCheat));
}

} // namespace

namespace {

// A cheat-code entry dialog that ends its own modal run as soon as it is shown.
class SelfEndingDialog : public cKWWin {
public:
    void ShowWindow() override {
        cKWWin::ShowWindow();
        ++shown;
        if (cIKWWinMgr* manager = GetWindowManager())
            manager->EndModal(this, 1);
    }
    int shown = 0;
};

// Makes the cheat-code entry dialog and the time display the game window asks for, and counts them.
class CountingScreenMaker : public cIVX9ScreenMaker {
public:
    cIKWWin* CreateRegionScreen() override { return nullptr; }
    cIKWWin* CreateCityScreen(cIVX9View3DWin*& view) override {
        view = nullptr;
        return nullptr;
    }
    cIKWWin* CreateCheatCodeEntryDialog() override {
        ++dialogs;
        dialog = new SelfEndingDialog();
        dialog->AddRef(); // the caller's
        dialog->AddRef(); // the test's, to look at the dialog afterwards
        return dialog;
    }
    bool ShowTimeDisplayMiniWindow() override {
        ++timeDisplays;
        return true;
    }
    int dialogs = 0;
    int timeDisplays = 0;
    SelfEndingDialog* dialog = nullptr;
};

// The clock cheat opens the time display; the cheat-entry command of message server 2 runs the entry
// dialog modally and destroys it, and ProcessCommand answers false for it as for any other command.
// Without a maker the command and the clock cheat tell the console and nothing runs.
TEST_F(GameWindow, CheatEntryRunsTheDialogModallyAndTheClockCheatOpensTheTimeDisplay) {
    Start("-AllowMultipleInstances -intro:off");
    CountingScreenMaker maker;
    VX9SetScreenMaker(&maker);
    const AtScopeEnd undoScreenMaker([] { VX9SetScreenMaker(nullptr); });

    cKWMessage clock{kVX9CheatMessage, kVX9CheatRealHour, 0, 0};
    EXPECT_TRUE(window->DoMessage(clock));
    EXPECT_EQ(maker.timeDisplays, 1);

    cJNAutoRefCount<cJNMessage2Standard> entry(new cJNMessage2Standard());
    entry->SetType(kVX9CheatEntryCommand);
    EXPECT_TRUE(window->DoMessage(static_cast<cIKWMessage2*>(entry.get())));
    ASSERT_EQ(maker.dialogs, 1);
    EXPECT_EQ(maker.dialog->shown, 1) << "the modal run shows the dialog";
    EXPECT_FALSE(maker.dialog->GetFlag(cIKWWin::kWinFlagInit)) << "the dialog is destroyed after its run";
    EXPECT_EQ(maker.dialog->GetParentWin(), nullptr);
    maker.dialog->Release();
    EXPECT_TRUE(window->DoMessage(static_cast<cIKWMessage2*>(nullptr)));

    EXPECT_FALSE(window->ProcessCommand(kVX9CheatEntryCommand));
    EXPECT_EQ(maker.dialogs, 2);
    maker.dialog->Release();
    EXPECT_FALSE(window->ProcessCommand(kVX9CheatEntryCommand + 1));
    EXPECT_EQ(maker.dialogs, 2);

    VX9SetScreenMaker(nullptr);
    EXPECT_FALSE(window->ProcessCommand(kVX9CheatEntryCommand));
    EXPECT_EQ(maker.timeDisplays, 1);

    // Without a time display the clock cheat says so, once, instead of doing nothing without a word.
    const std::string console = folder.root / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    EXPECT_TRUE(window->DoMessage(clock));
    EXPECT_TRUE(window->DoMessage(clock));
    platform::SetConsoleLogFile("");
    const std::string told = ReadFile(console);
    const char* line = "The time display window is not part of this build yet";
    const size_t first = told.find(line);
    ASSERT_NE(first, std::string::npos) << told;
    EXPECT_EQ(told.find(line, first + 1), std::string::npos) << "said once: " << told;
}

} // namespace
