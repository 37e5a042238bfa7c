// The display picker on a fake screen of several displays: which displays are offered, when a stored
// choice is still good, what the map dialog is shown with, and what start-up takes with and without
// a dialog.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "at_scope_end.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/display_choice_dialog.h"
#include "gdriver/gl/display_map.h"
#include "gdriver/gl/display_map_dialog.h"
#include "gdriver/gl/display_picker.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/recording_gl.h"
#include "os/alerts.h"
#include "os/preferences_store.h"
#include "platform/desktop/choice_box.h"

namespace {

using namespace DisplayPicker;

// A dialog that records what it was shown with and answers as told.
class ScriptedDialog : public cIDisplayPickerDialog {
public:
    int32 Show(const std::vector<DisplayInfo>& displays, int32 highlighted, bool& remember,
               int32& chosen) override {
        ++shown;
        offered = displays.size();
        highlight = highlighted;
        if (toggleRemember)
            remember = !remember;
        chosen = pick;
        return answer;
    }
    bool Available() override { return available; }
    int shown = 0;
    bool available = true;
    size_t offered = 0;
    int32 highlight = -1;
    bool toggleRemember = false;
    int32 pick = 0;
    int32 answer = 0;
};

class Displays : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        platform::SetPreferencesFilePath(std::string(tmp ? tmp : "/tmp") + "/display_picker.conf");
        platform::ResetPreferencesStore();
        // Display 1 to the right of display 0; display 2 lists only small modes; display 3 is usable.
        screen.moreDisplays = {{{1024, 0, 1280, 1024}, {{1280, 1024, 32, 60}}},
                               {{2304, 0, 640, 480}, {{640, 480, 32, 60}, {1024, 768, 8, 60}}},
                               {{0, 768, 1920, 1080}, {{1920, 1080, 32, 60}}}};
        SetScreenBackend(&screen);
        MacDisplay::Reset();
        SetDialog(nullptr);
        SetLateDialog(nullptr);
    }
    void TearDown() override {
        SetDialog(nullptr);
        SetLateDialog(&ToolkitMapDialog());
        MacDisplay::Reset();
        SetScreenBackend(nullptr);
        platform::SetPreferencesFilePath("");
    }
    void Store(int32 index, const platform::DisplayBounds& b, bool remember) {
        MacPreferences::PutInteger("display.index", index);
        MacPreferences::PutRect("display.rect", {float(b.x), float(b.y), float(b.width), float(b.height)});
        MacPreferences::PutBoolean("display.remember", remember);
    }

    FakeScreen screen;
    ScriptedDialog dialog;
};

TEST_F(Displays, OnlyDisplaysWithAModeOf800x600At16BitsAreOffered) {
    const std::vector<DisplayInfo>& list = BuildDisplayList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, 0);
    EXPECT_EQ(list[1].id, 1);
    EXPECT_EQ(list[2].id, 3);
    EXPECT_EQ(list[2].bounds.height, 1080);
    EXPECT_EQ(MainDisplayId(), 0);
    EXPECT_FALSE(IsDisplayValid(2));
}

TEST_F(Displays, AStoredChoiceMustMatchItsDisplayExactly) {
    MacPreferences::Rect rect{1024, 0, 1280, 1024};
    int32 id = -1;
    EXPECT_EQ(ValidateDisplay(1, &rect, &id), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(ValidateDisplay(2, nullptr, &id), kStatusParameterError);
    rect.width = 1279;
    EXPECT_EQ(ValidateDisplay(1, &rect, &id), kStatusDisplayNotFound) << "one pixel narrower";
    rect = {0, 768, 1920, 1080};
    EXPECT_EQ(ValidateDisplay(2, &rect, nullptr), 0) << "entry 2 is display 3";
    EXPECT_EQ(ValidateDisplay(3, &rect, nullptr), kStatusDisplayNotFound) << "beyond the list";
    EXPECT_EQ(ValidateDisplay(-1, &rect, nullptr), kStatusDisplayNotFound);
}

TEST_F(Displays, TheDialogStartsAtTheStoredChoiceAndAnswersThePick) {
    SetDialog(&dialog);
    int32 id = 3, index = 0;
    bool remember = false;
    dialog.pick = 1;
    EXPECT_EQ(PickDisplay(&id, &index, &remember), 0);
    EXPECT_EQ(dialog.highlight, 2) << "the entry of the given display";
    EXPECT_EQ(dialog.offered, 3u);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(index, 1);

    id = 42, index = 2; // no such display: the index
    PickDisplay(&id, &index, &remember);
    EXPECT_EQ(dialog.highlight, 2);
    id = 42, index = 7; // neither: the main display
    PickDisplay(&id, &index, &remember);
    EXPECT_EQ(dialog.highlight, 0);

    // Cancelling after toggling the check box hands the toggled flag back.
    dialog.toggleRemember = true;
    dialog.answer = kStatusCancelled;
    remember = false;
    EXPECT_EQ(PickDisplay(&id, &index, &remember), kStatusCancelled);
    EXPECT_TRUE(remember);

    EXPECT_EQ(PickDisplay(nullptr, &index, &remember), kStatusParameterError);
    SetDialog(nullptr);
    EXPECT_EQ(PickDisplay(&id, &index, &remember), kStatusNoDialog);
    // The toolkit's map dialog, without the toolkit in the program: not there, and no dialog.
    EXPECT_FALSE(ToolkitMapDialog().Available());
    EXPECT_EQ(PickDisplayWith(&ToolkitMapDialog(), &id, &index, &remember), kStatusNoDialog);
}

TEST_F(Displays, OneUsableDisplayIsTakenWithoutADialog) {
    screen.moreDisplays.clear();
    SetDialog(&dialog);
    int32 id = -1, index = 5;
    bool remember = true;
    EXPECT_EQ(PickDisplay(&id, &index, &remember), 0);
    EXPECT_EQ(dialog.shown, 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(remember);
}

// The debug alert would cover a full-screen game (or drop it out of its mode): while the game runs
// full screen no box is shown and the alert answers 2 at once; in a window, or once the full-screen
// window is gone, boxes show again.
TEST_F(Displays, NoAlertBoxIsShownWhileTheGameRunsFullScreen) {
    static int presented = 0;
    presented = 0;
    platform::SetAlertPresenter([](const char*) {
        ++presented;
        return platform::AlertChoice::kContinue;
    });
    const AtScopeEnd undoAlertPresenter([] { platform::SetAlertPresenter(nullptr); });
    screen.moreDisplays.clear();
    ASSERT_EQ(MacDisplay::Initialize(), 0);

    ASSERT_EQ(MacDisplay::SetupDisplay(false, 800, 600), 0);
    EXPECT_EQ(MacDebug::MessageToAlert("in full screen"), 2);
    EXPECT_EQ(presented, 0);
    MacDisplay::ReleaseDisplay();
    EXPECT_EQ(MacDebug::MessageToAlert("after full screen"), 0);
    EXPECT_EQ(presented, 1);

    ASSERT_EQ(MacDisplay::SetupDisplay(true, 800, 600), 0);
    EXPECT_EQ(MacDebug::MessageToAlert("in a window"), 0);
    EXPECT_EQ(presented, 2);
    MacDisplay::ReleaseDisplay();

    screen.refuseWindows = true;
    EXPECT_NE(MacDisplay::SetupDisplay(false, 800, 600), 0);
    EXPECT_EQ(MacDebug::MessageToAlert("no window made"), 0) << "no full-screen window is up";
    EXPECT_EQ(presented, 3);
    platform::SetAlertPresenter(nullptr);
}

// The refresh rate of the set-up dialog reaches the display as it is; one that no display has (a
// hand-edited preferences file) is named on the console, and the display's own rate is asked for.
TEST_F(Displays, ARefreshRateNoDisplayHasGivesTheDisplaysOwn) {
    screen.moreDisplays.clear();
    ASSERT_EQ(MacDisplay::Initialize(), 0);
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string console = std::string(tmp ? tmp : "/tmp") + "/display_rate_console.log";
    std::remove(console.c_str());
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    const struct {
        const char* stored;
        int32 asked;
    } cases[] = {{"60.000000", 60}, {"0", 0}, {"240", 240}, {"-1", 0}, {"100000", 0}};
    for (const auto& c : cases) {
        MacPreferences::PutString("display.frequency", c.stored);
        ASSERT_EQ(MacDisplay::SetupDisplay(false, 800, 600), 0) << c.stored;
        EXPECT_EQ(screen.refreshRate, c.asked) << c.stored;
        MacDisplay::ReleaseDisplay();
    }
    platform::SetConsoleLogFile("");
    std::ifstream in(console);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(console.c_str());
    EXPECT_NE(text.find("-1 Hz"), std::string::npos) << text;
    EXPECT_NE(text.find("100000 Hz"), std::string::npos) << text;
    EXPECT_EQ(text.find("240 Hz"), std::string::npos) << text;
}

TEST_F(Displays, StartUpTakesTheRememberedThePickedTheStoredOrTheFirstDisplay) {
    struct Case {
        const char* what;
        int32 storedIndex;
        platform::DisplayBounds storedBounds;
        bool storedRemember;
        bool withDialog;
        int32 dialogPick;
        int32 status;
        int32 window; // the display the window is made on
        int32 index;  // "display.index" afterwards
    };
    const Case cases[] = {
        {"remembered and still there: no dialog", 1, {1024, 0, 1280, 1024}, true, true, 2, 0, 1, 1},
        {"not remembered: the pick", 1, {1024, 0, 1280, 1024}, false, true, 2, 0, 3, 2},
        {"no dialog: the stored one", 1, {1024, 0, 1280, 1024}, false, false, 0, 0, 1, 1},
        {"no dialog, the stored one moved: the first", 1, {1000, 0, 1280, 1024}, true, false, 0, 0, 0, 0},
        {"cancelled", 1, {1000, 0, 1280, 1024}, false, true, -1, kStatusCancelled, -1, 1},
    };
    for (const Case& c : cases) {
        MacDisplay::Reset();
        platform::ResetPreferencesStore();
        Store(c.storedIndex, c.storedBounds, c.storedRemember);
        ScriptedDialog scripted;
        scripted.pick = c.dialogPick;
        scripted.answer = c.dialogPick < 0 ? kStatusCancelled : 0;
        SetDialog(c.withDialog ? &scripted : nullptr);
        screen.windowDisplay = -1;
        ASSERT_EQ(MacDisplay::Initialize(), c.status) << c.what;
        EXPECT_EQ(MacPreferences::GetInteger("display.index", -1), c.index) << c.what;
        if (c.status != 0)
            continue;
        EXPECT_EQ(scripted.shown, c.storedRemember && c.withDialog ? 0 : c.withDialog ? 1 : 0) << c.what;
        ASSERT_EQ(MacDisplay::SetupDisplay(true, 800, 600), 0) << c.what;
        EXPECT_EQ(screen.windowDisplay, c.window) << c.what;
        MacPreferences::Rect rect;
        MacPreferences::GetRect("display.rect", rect);
        platform::DisplayBounds bounds;
        screen.GetDisplayBounds(c.window, bounds);
        EXPECT_EQ(rect.x, float(bounds.x)) << c.what;
        EXPECT_EQ(rect.width, float(bounds.width)) << c.what;
        MacDisplay::ReleaseDisplay();
    }
}

// A display the player chose to keep for good is taken without asking from then on, so the player is
// told how to be asked again; a pick without "remember" says nothing.
TEST_F(Displays, KeepingTheChosenDisplayTellsHowToChooseAgain) {
    const std::string log = std::string(std::getenv("VELDRANE_TEST_TMP") ? std::getenv("VELDRANE_TEST_TMP") : "/tmp") +
                            "/display_picker_console.log";
    for (const bool late : {false, true}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(late ? "in the map" : "before the window") + (keep ? ", kept" : ", not kept"));
            std::remove(log.c_str());
            ASSERT_TRUE(platform::SetConsoleLogFile(log));
            MacDisplay::Reset();
            platform::ResetPreferencesStore();
            Store(1, {1024, 0, 1280, 1024}, false);
            ScriptedDialog scripted;
            scripted.pick = 2;
            scripted.toggleRemember = keep;
            SetDialog(late ? nullptr : &scripted);
            SetLateDialog(late ? &scripted : nullptr);
            ASSERT_EQ(MacDisplay::Initialize(), 0);
            if (late) {
                ASSERT_EQ(MacDisplay::SetupDisplay(true, 800, 600), 0);
                EXPECT_EQ(MacDisplay::RunPendingDisplayChoice(), 0);
                MacDisplay::ReleaseDisplay();
            }
            platform::SetConsoleLogFile("");
            EXPECT_EQ(scripted.shown, 1);
            std::string text;
            if (FILE* f = std::fopen(log.c_str(), "rb")) {
                char chunk[4096];
                for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
                    text.append(chunk, n);
                std::fclose(f);
            }
            EXPECT_EQ(text.find("hold Shift while the game starts") != std::string::npos, keep) << text;
        }
    }
    std::remove(log.c_str());
}
// A display chosen in the game's window, after the driver has listed the first display's modes,
// brings its own: full screen is offered at its sizes, no longer at the first display's, and the
// mode in use keeps its place in the new list.
TEST_F(Displays, ADisplayChosenInTheGamesWindowBringsItsOwnModes) {
    ScriptedDialog map;
    map.available = true;
    map.pick = 2; // the third usable display, 1920 x 1080
    SetLateDialog(&map);
    platform::DisplayBounds first;
    ASSERT_TRUE(screen.GetDisplayBounds(0, first));
    Store(0, first, false);
    RecordingGL::Get().Install();
    ASSERT_EQ(MacDisplay::Initialize(), 0);
    ASSERT_TRUE(MacDisplay::IsDisplayChoicePending());
    cIKWGDriver* driver = nKGLDX7::KWCOM_CreatecKGLDriverDX7();
    driver->AddRef();
    driver->Init();
    auto modes = [driver] {
        std::set<std::string> listed;
        for (uint32 i = 0; i < driver->CountVideoModes(); ++i) {
            sGDMode m;
            if (driver->GetVideoModeInfo(i, m) && m.fullScreen)
                listed.insert(std::to_string(m.width) + "x" + std::to_string(m.height));
        }
        return listed;
    };
    int32 windowed = -1;
    for (uint32 i = 0; i < driver->CountVideoModes() && windowed < 0; ++i) {
        sGDMode m;
        if (driver->GetVideoModeInfo(i, m) && m.width == 800 && m.height == 600 && !m.fullScreen)
            windowed = int32(i);
    }
    ASSERT_GE(windowed, 0);
    ASSERT_TRUE(driver->SetVideoMode(windowed, nullptr, false, true));
    EXPECT_EQ(modes(), (std::set<std::string>{"1024x768", "800x600"})) << "the first display's";

    ASSERT_EQ(MacDisplay::RunPendingDisplayChoice(), 0);
    EXPECT_EQ(screen.windowDisplay, 3);
    EXPECT_EQ(modes(), (std::set<std::string>{"1920x1080"})) << "the chosen display's";
    sGDMode current, listed;
    ASSERT_TRUE(driver->GetVideoModeInfo(current));
    ASSERT_TRUE(driver->GetVideoModeInfo(uint32(current.index), listed));
    EXPECT_EQ(listed.width, 800u);
    EXPECT_EQ(listed.height, 600u);
    EXPECT_FALSE(listed.fullScreen);
    driver->Shutdown();
    driver->Release();
}

// With the toolkit's map dialog the game opens at once, on the stored display when it is still there
// (else the first), and the player is asked in the game's window: the window then moves to the
// display chosen and the choice is stored. Cancelling keeps the game where it opened; where the map
// cannot be shown, the choice box is asked instead.
TEST_F(Displays, WithTheMapDialogTheGameOpensFirstAndMovesToTheDisplayChosen) {
    struct Case {
        const char* what;
        int32 storedIndex;
        platform::DisplayBounds storedBounds;
        bool storedRemember;
        bool mapAvailable;
        int32 mapAnswer;       // 0, kStatusCancelled or kStatusNoDialog
        int32 pick;            // the entry either dialog picks
        bool refuseMove;
        int32 opened;          // the display the window opens on
        bool pending;
        int32 status;          // of RunPendingDisplayChoice
        int32 finalDisplay;    // where the window is afterwards
        int32 finalIndex;      // "display.index" afterwards
        bool finalRemember;    // "display.remember" afterwards
        int mapShown, boxShown;
    };
    const platform::DisplayBounds second{1024, 0, 1280, 1024};
    const platform::DisplayBounds moved{1000, 0, 1280, 1024};
    const Case cases[] = {
        {"picked in the map", 1, second, false, true, 0, 2, false, 1, true, 0, 3, 2, true, 1, 0},
        {"the stored display moved: opens on the first", 1, moved, false, true, 0, 1, false, 0, true, 0, 1, 1, true,
         1, 0},
        {"cancelled: stays, nothing stored", 1, second, false, true, kStatusCancelled, 2, false, 1, true,
         kStatusCancelled, 1, 1, false, 1, 0},
        {"the map cannot be shown: the box", 1, second, false, true, kStatusNoDialog, 0, false, 1, true, 0, 0, 0,
         false, 1, 1},
        {"the window cannot move: nothing stored", 1, second, false, true, 0, 2, true, 1, true,
         MacDisplay::kStatusNoWindow, 1, 1, false, 1, 0},
        {"remembered: nothing to ask", 1, second, true, true, 0, 2, false, 1, false, MacDisplay::kStatusNothingPending,
         1, 1, true, 0, 0},
        {"no toolkit: the box before the window", 1, second, false, false, 0, 2, false, 3, false,
         MacDisplay::kStatusNothingPending, 3, 2, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MacDisplay::Reset();
        platform::ResetPreferencesStore();
        Store(c.storedIndex, c.storedBounds, c.storedRemember);
        ScriptedDialog map, box;
        map.available = c.mapAvailable;
        map.answer = c.mapAnswer;
        map.pick = c.pick;
        map.toggleRemember = true;
        box.pick = c.pick;
        SetLateDialog(&map);
        SetDialog(&box);
        screen.refuseMoves = c.refuseMove;
        ASSERT_EQ(MacDisplay::Initialize(), 0);
        EXPECT_EQ(MacDisplay::IsDisplayChoicePending(), c.pending);
        ASSERT_EQ(MacDisplay::SetupDisplay(true, 800, 600), 0);
        EXPECT_EQ(screen.windowDisplay, c.opened);
        EXPECT_EQ(MacDisplay::RunPendingDisplayChoice(), c.status);
        EXPECT_FALSE(MacDisplay::IsDisplayChoicePending()) << "asked once";
        EXPECT_EQ(screen.windowDisplay, c.finalDisplay);
        EXPECT_EQ(MacPreferences::GetInteger("display.index", -1), c.finalIndex);
        EXPECT_EQ(MacPreferences::GetBoolean("display.remember", !c.finalRemember), c.finalRemember);
        EXPECT_EQ(map.shown, c.mapShown);
        EXPECT_EQ(box.shown, c.boxShown);
        if (c.mapShown)
            EXPECT_EQ(map.highlight, c.opened == 0 ? 0 : 1) << "the map starts at the display the game opened on";
        MacPreferences::Rect rect;
        MacPreferences::GetRect("display.rect", rect);
        platform::DisplayBounds bounds;
        screen.GetDisplayBounds(c.status == 0 ? c.finalDisplay : c.opened, bounds);
        EXPECT_EQ(rect.x, float(bounds.x));
        MacDisplay::ReleaseDisplay();
    }
    screen.refuseMoves = false;
}

// The choice box the dialog showed last, and the button the player presses.
// The boxes shown, and the buttons pressed in them in turn (the last answer repeats).
std::vector<platform::ChoiceBox> gShownBoxes;
std::vector<int32> gPresses;
int32 PressButton(const platform::ChoiceBox& box) {
    gShownBoxes.push_back(box);
    const size_t at = std::min(gShownBoxes.size(), gPresses.size()) - 1;
    return gPresses[at];
}

TEST_F(Displays, TheChoiceBoxOffersEachDisplayAndCancelThenAsksToRemember) {
    platform::SetChoiceBoxPresenter(&PressButton);
    SetDialog(&DefaultDialog());
    struct Case {
        const char* what;
        std::vector<int32> presses; // the display box, then the remember box
        int32 status;
        int32 id;        // afterwards
        bool remembered; // going in
        bool remember;   // afterwards
        size_t boxes;
    };
    const Case cases[] = {
        {"a display's button chooses it, and 'always' remembers it", {2, 0}, 0, 3, false, true, 2},
        {"'ask each time' forgets a remembered choice", {0, 1}, 0, 0, true, false, 2},
        {"the remember box closed keeps the flag", {1, platform::kChoiceBoxClosed}, 0, 1, true, true, 2},
        {"no remember box keeps the flag", {1, platform::kChoiceBoxNotShown}, 0, 1, false, false, 2},
        {"Cancel asks nothing more", {3}, kStatusCancelled, 1, false, false, 1},
        {"the box closed", {platform::kChoiceBoxClosed}, kStatusCancelled, 1, false, false, 1},
        {"no box could be shown", {platform::kChoiceBoxNotShown}, kStatusNoDialog, 1, true, true, 1},
    };
    for (const Case& c : cases) {
        gShownBoxes.clear();
        gPresses = c.presses;
        int32 id = 1, index = 1;
        bool remember = c.remembered;
        EXPECT_EQ(PickDisplay(&id, &index, &remember), c.status) << c.what;
        EXPECT_EQ(id, c.id) << c.what;
        EXPECT_EQ(remember, c.remember) << c.what;
        EXPECT_EQ(gShownBoxes.size(), c.boxes) << c.what;
    }
    gShownBoxes.clear();
    gPresses = {1, 0};
    int32 id = 1, index = 1;
    bool remember = true;
    ASSERT_EQ(PickDisplay(&id, &index, &remember), 0);
    ASSERT_EQ(gShownBoxes.size(), 2u);
    const platform::ChoiceBox& box = gShownBoxes[0];
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"Display 1", "Display 2", "Display 3", "Cancel"}));
    for (const char* line : {"\nDisplay 1: 1024 x 768 at (0, 0)\n", "\nDisplay 2: 1280 x 1024 at (1024, 0)\n",
                             "\nDisplay 3: 1920 x 1080 at (0, 768)"})
        EXPECT_NE(box.text.find(line), std::string::npos) << line << " in\n" << box.text;
    EXPECT_EQ(box.returnButton, 1) << "Return presses the highlighted display";
    EXPECT_EQ(box.escapeButton, 3);
    const platform::ChoiceBox& again = gShownBoxes[1];
    EXPECT_NE(again.text.find("display 2"), std::string::npos) << again.text;
    EXPECT_EQ(again.returnButton, 0) << "Return keeps a remembered choice remembered";
    platform::SetChoiceBoxPresenter(nullptr);
}

std::vector<DisplayInfo> Arrangement(std::initializer_list<platform::DisplayBounds> bounds) {
    std::vector<DisplayInfo> displays;
    int32 id = 0;
    for (const platform::DisplayBounds& b : bounds)
        displays.push_back({id++, b});
    return displays;
}

TEST(DisplayMap, TheArrangementIsScaledIntoTheMapKeepingItsShapeAndCentred) {
    struct Case {
        const char* what;
        std::vector<DisplayInfo> displays;
        MapRect item;
        std::vector<MapRect> rects;
    };
    const Case cases[] = {
        // Union 2304 x 1848 into 230 x 100: the height decides (scale 100 / 1848), 124 pixels wide,
        // centred at 10 + 53.
        {"three displays, the map wider than they are",
         Arrangement({{0, 0, 1024, 768}, {1024, 0, 1280, 1024}, {0, 768, 1920, 1080}}),
         {10, 20, 240, 120},
         {{63, 20, 118, 61}, {118, 20, 187, 75}, {63, 61, 166, 120}}},
        {"one wide display: the width decides, centred vertically",
         Arrangement({{0, 0, 1600, 900}}),
         {0, 0, 200, 200},
         {{0, 44, 200, 156}}},
        {"a display left of the main one (negative origin)",
         Arrangement({{0, 0, 1000, 1000}, {-1000, 0, 1000, 1000}}),
         {0, 0, 100, 100},
         {{50, 25, 100, 75}, {0, 25, 50, 75}}},
        {"a display without area is left out of the union and keeps an empty rectangle",
         Arrangement({{0, 0, 1000, 500}, {5000, 5000, 0, 0}}),
         {0, 0, 100, 100},
         {{0, 25, 100, 75}, {0, 0, 0, 0}}},
        {"a map without area", Arrangement({{0, 0, 1000, 500}}), {5, 5, 5, 50}, {{5, 5, 5, 5}}},
        {"displays at the ends of the coordinate range do not overflow",
         Arrangement({{-2000000000, 0, 100, 100}, {1999999900, 0, 100, 100}}),
         {0, 0, 400, 100},
         {{0, 50, 0, 50}, {399, 50, 400, 50}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleDisplaysIntoMap(c.displays, c.item), c.rects) << c.what;
}

TEST(DisplayMap, ClicksHighlightAndADoubleClickOnTheHighlightedDisplayChooses) {
    using enum cDisplayMap::eClick;
    // Two displays side by side in a 100 x 100 map: 0 at x 0-49, 1 at x 50-99, both at y 25-74.
    const std::vector<DisplayInfo> displays = Arrangement({{0, 0, 1000, 1000}, {1000, 0, 1000, 1000}});
    struct Step {
        int32 x, y;
        uint64 ms;
        cDisplayMap::eClick result;
        int32 highlighted;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a double click on the highlighted display chooses it",
         {{10, 40, 1000, kHandled, 0}, {10, 40, 1300, kChosen, 0}}},
        {"too slow for a double click",
         {{10, 40, 1000, kHandled, 0}, {10, 40, 1600, kHandled, 0}, {10, 40, 1700, kChosen, 0}}},
        {"a double click on another display only highlights it",
         {{60, 40, 1000, kHandled, 1}, {60, 40, 1100, kHandled, 1}, {60, 40, 1200, kChosen, 1}}},
        {"a click beside the displays is not the map's and breaks a double click",
         {{10, 40, 1000, kHandled, 0}, {10, 90, 1100, kNotHandled, 0}, {10, 40, 1200, kHandled, 0}}},
    };
    for (const Case& c : cases) {
        cDisplayMap map(displays, 0, {0, 0, 100, 100});
        for (const Step& s : c.steps) {
            EXPECT_EQ(map.Click(s.x, s.y, s.ms, 500), s.result) << c.what << " at " << s.ms;
            EXPECT_EQ(map.Highlighted(), s.highlighted) << c.what << " at " << s.ms;
        }
    }
}

TEST(DisplayMap, TabAndShiftTabWrapAround) {
    const std::vector<DisplayInfo> displays =
        Arrangement({{0, 0, 800, 600}, {800, 0, 800, 600}, {1600, 0, 800, 600}});
    cDisplayMap map(displays, 7, {0, 0, 300, 100});
    EXPECT_EQ(map.Highlighted(), 0) << "a highlight outside the list starts at the first";
    map.Tab(true);
    EXPECT_EQ(map.Highlighted(), 2) << "Shift-Tab from the first";
    map.Tab(false);
    EXPECT_EQ(map.Highlighted(), 0) << "Tab from the last";
    map.Tab(false);
    EXPECT_EQ(map.Highlighted(), 1);
}

} // namespace
