// The text commands of the running game reach the application, its resources and cheat codes, and
// the open city: each answers from the real object, not "absent".
#include "app/city_life/city_app_fixture.h"
#include "app/city_view/city_camera.h"
#include "app/commands/command_window_services.h"
#include "framework/commands/command_set_services.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/camera/vx9_camera_control.h"
#include "script/lua/lua5_support.h"
#include "script/server/kw_lua_script_server.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/controls/list_box.h"
#include "ui/controls/text/line_input.h"
#include "util/data/jn_geometry.h"
#include "util/data/kw_variant.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace citylife;

namespace {

class CityTextCommands : public CityAppTest {
protected:
    // Runs the command text; the status, with output 0 as text in `output`.
    int32 Run(const char* text, std::string* output = nullptr) {
        cIKWCommandServer* server = QP::spCommandServer;
        if (server == nullptr)
            return -1;
        cJNAutoRefCount<cIKWCommandParameterSet> out;
        if (!server->CreateCommandParameterSet(out.AsPPTypeParam()))
            return -1;
        const int32 status = server->ExecuteCommand(text, kKWCommandTextToNul, out);
        if (output != nullptr) {
            cJNString value;
            if (cIKWVariant* first = out->GetParameter(0))
                first->GetValString(value);
            *output = value.str();
        }
        return status;
    }

    // Calls vx9app.<call> from a script of the script server; the call's results as tostring gives
    // them, joined with commas.
    std::string Lua(const std::string& call) {
        cJNAutoRefCount<cIKWLuaScriptServer> scripts;
        if (!fw->GetSystemService(kKWLuaScriptServerServiceID, kIKWLuaScriptServerIID, scripts.AsPPVoidParam()))
            return "<no script server>";
        const std::string text = "local r = {vx9app." + call +
                                 "} local t = {} for i = 1, table.getn(r) do t[i] = tostring(r[i]) end "
                                 "luaResult = table.concat(t, ',')";
        if (scripts->RunScriptString(text.c_str(), "call", "") < 0)
            return "<not started>";
        fw->OnTick(0);
        std::string result = LuaGlobal("luaResult");
        lua_State* L = scripts->GetLua()->AsIKWLua5Thread()->GetContext();
        lua_pushnil(L);
        lua_setglobal(L, "luaResult");
        return result;
    }
    // The text of the script server's global `name`.
    std::string LuaGlobal(const char* name) {
        cJNAutoRefCount<cIKWLuaScriptServer> scripts;
        if (!fw->GetSystemService(kKWLuaScriptServerServiceID, kIKWLuaScriptServerIID, scripts.AsPPVoidParam()))
            return "<no script server>";
        lua_State* L = scripts->GetLua()->AsIKWLua5Thread()->GetContext();
        lua_getglobal(L, name);
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<no text>";
        lua_pop(L, 1);
        return value;
    }
};

// Whether the results match the pattern, value by value: "#" stands for any number, "bool" for
// true or false, "*" for any value.
bool ResultsMatch(const std::string& results, const std::string& pattern) {
    std::stringstream got(results + ","), want(pattern + ",");
    std::string a, b;
    while (true) {
        const bool moreGot = static_cast<bool>(std::getline(got, a, ','));
        const bool moreWant = static_cast<bool>(std::getline(want, b, ','));
        if (moreGot != moreWant)
            return false;
        if (!moreGot)
            return true;
        if (b == "*")
            continue;
        if (b == "bool") {
            if (a != "true" && a != "false")
                return false;
            continue;
        }
        if (b == "#") {
            char* end = nullptr;
            std::strtod(a.c_str(), &end);
            if (a.empty() || *end != '\0')
                return false;
            continue;
        }
        if (a != b)
            return false;
    }
}

} // namespace

TEST_F(CityTextCommands, TheApplicationItsResourcesAndCheatsAnswer) {
    std::string text;
    EXPECT_EQ(Run("GetAppState", &text), kKWCommandStatusDone);
    EXPECT_EQ(text, "0");
    EXPECT_EQ(Run("GetDirectory UserData", &text), kKWCommandStatusDone);
    EXPECT_EQ(text, folder.UserDirectory());
    EXPECT_EQ(Run("ExecuteCheat XJ"), kKWCommandStatusDone) << "the background-pause cheat is known";
    EXPECT_EQ(Run("ExecuteCheat NoSuchCheat"), kKWCommandStatusFailed);

    const cIKWCommandResources* resources = KWGetCommandSetServices().resources;
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->GetRecordSize(1, 1, 'b'), 5u) << "\"b.dat\" as the data folder holds it";
    std::string record;
    EXPECT_TRUE(resources->ReadRecord(1, 1, 'b', record));
    EXPECT_EQ(record, "b.dat");
    EXPECT_EQ(resources->GetRecordSize(9, 9, 9), 0u);
}

// The commands a player's script calls answer with the status first and then one value per output,
// of the output's kind: numbers as numbers, texts as texts, flags as booleans; a command with no
// outputs answers its status alone.
TEST_F(CityTextCommands, AScriptGetsEachCommandsStatusAndOutputs) {
    const std::string user = folder.UserDirectory();
    folder.AddTextFile(user + "mod.lua", "modArguments = arg[1] .. ' ' .. arg[2]");
    const struct {
        std::string call;
        std::string results;
    } cases[] = {
        {"GetAppState()", "0,0"},
        {"GetDirectory('UserData')", "0," + user},
        {"GetDirectory('Nowhere')", "1,"},
        {"GetPathDirectory('')", "2"},
        {"GetPathFileName('')", "2"},
        {"GetPathFileName('maps/b.txt', true)", "0,b"},
        {"GetPathFileName('maps/b.txt')", "0,b.txt"},
        {"GetRandomInteger(5, 5)", "0,5"},
        {"GetRandomInteger(7, 3)", "0,7"},
        {"GetRandomNumber(3, 1)", "0,#"},
        {"GetTimerTime()", "0,#"},
        {"GetFrameCount()", "0,#"},
        {"GetFrameRate()", "0,#"},
        {"GetDateAndTime('date')", "0,*"},
        {"GetMemInfo()", "0,#,#,#,#,#,#"},
        {"GetMemInfo('RAM')", "0,#"},
        {"GetMemInfo('nothing')", "0"},
        {"ExecuteCheat('XJ')", "0"},
        {"ExecuteCheat('NoSuchCheat')", "2"},
        {"WaitForMessage2(4660, 'a')", "1"},
        {"CancelWaitForMessage2(4660, 'a')", "0"},
        {"WaitForMessage2(0, 'a')", "0"},
        {"CancelWaitForMessage2(4661, 'b')", "0"},
        {"ExecuteScript('')", "2"},
        {"ExecuteScript('missing.lua')", "2"},
        {"ExecuteScript('mod.lua', 'fast', 5)", "0"},
        {"CreateKWLog('')", "2"},
        {"TakeSnapshot('', 0, 0, 0, 0)", "2"},
        {"JNCheckHeap()", "0"},
        {"ReadRegistry('key')", "2"}, // there is no registry
        {"ListCommands()", "0"},
        {"KWLog('text')", "0"},
        {"SetScriptAutoYield(-1, false)", "0"},
        {"SendMessage(4660, 'post', 1, 2, 3, 4)", "0"},
        {"SetPopupModalDialogsEnabled(true)", "0"},
        {"GetPopupModalDialogsEnabled()", "0,true"},
        {"SetPopupModalDialogsEnabled(false)", "0"},
        {"GetPopupModalDialogsEnabled()", "0,false"},
        {"GetPopupModalDialogsSafe()", "0,bool"},
        // No city is open.
        {"GetOccupantCount('Prop')", "2,0"},
        {"GetViewTarget('cell')", "2"},
        {"SetViewTarget('cell', 10, 12)", "2"},
        {"PlaceNetwork('Road', 0, 0, 5, 0)", "2"},
        {"PlaceNetworkIntersection(1, 0, 0, 5, 0)", "2"},
        {"PlaceLot(1, 2, 3)", "2"},
        {"PlaceZone(1, 0, 0, 1, 1)", "2"},
        {"Demolish(0, 0, 1, 1)", "2"},
        {"KWWinIsWindowPresent(77)", "2"},
        {"KWWinEnableUserInput(true)", "0"},
        {"KWWinGenerateInputEvent('nothing', 'stroke', 65)", "0"},
    };
    for (const auto& c : cases) {
        const std::string got = Lua(c.call);
        EXPECT_TRUE(ResultsMatch(got, c.results)) << c.call << " gave " << got << ", not " << c.results;
    }

    EXPECT_EQ(LuaGlobal("modArguments"), "fast 5") << "the started script ran with its arguments";

    ASSERT_NE(MakeCity(), nullptr);
    const struct {
        const char* call;
        const char* results;
    } inCity[] = {
        {"GetOccupantCount('Prop')", "0,0"},
        {"SetViewTarget('cell', 10, 12)", "0"},
        {"GetViewTarget('cell')", "0,10,12"},
        {"GetViewTarget()", "0,168,#,200"},
        {"PlaceNetwork(13, 0, 0, 5, 0)", "2"},
        {"PlaceLot(0, 2, 3)", "2"},
    };
    for (const auto& c : inCity) {
        const std::string got = Lua(c.call);
        EXPECT_TRUE(ResultsMatch(got, c.results)) << c.call << " gave " << got << ", not " << c.results;
    }
}

TEST_F(CityTextCommands, AnOpenCityIsSeenAndForgottenWhenItCloses) {
    EXPECT_FALSE(VX9GetIsInCity());
    EXPECT_EQ(Run("GetOccupantCount Prop"), kKWCommandStatusFailed) << "no city is open";

    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    ASSERT_TRUE(VX9GetIsInCity());
    const cIKWCommandCity* side = KWGetCommandSetServices().city;
    EXPECT_EQ(side->GetCellCountX(), city->CellCountX());
    EXPECT_EQ(side->GetCellCountZ(), city->CellCountZ());
    std::string count;
    EXPECT_EQ(Run("GetOccupantCount Prop", &count), kKWCommandStatusDone);
    EXPECT_EQ(count, "0");

    ASSERT_TRUE(app->CloseCity());
    EXPECT_FALSE(VX9GetIsInCity());
}

namespace {

// The game with a UI script of a panel (112) holding a button (5) and a list box (6).
class WindowTextCommands : public CityTextCommands {
protected:
    void SetUp() override {
        folder.AddPackedFile("d.dat", cKWPersistResourceKey(0, 0x96a006b0, 4660),
                             "<LEGACY clsid=KWWinCustom id=112 area=(0,0,200,100)>\n<children>\n"
                             "<LEGACY clsid=KWWinBtn id=5 area=(10,10,50,30) caption=\"Go\">\n"
                             "<LEGACY clsid=KWWinListBox id=6 area=(60,10,150,90) listelement=\"One\" "
                             "listelement=\"Two\">\n</children>\n");
        // Two top windows, the second to the right of the first.
        folder.AddPackedFile("f.dat", cKWPersistResourceKey(0, 0x96a006b0, 4663),
                             "<LEGACY clsid=KWWinCustom id=130 area=(0,0,20,20)>\n"
                             "<LEGACY clsid=KWWinCustom id=131 area=(30,0,20,20)>\n");
        // A panel (140) holding a line input (7).
        folder.AddPackedFile("g.dat", cKWPersistResourceKey(0, 0x96a006b0, 4664),
                             "<LEGACY clsid=KWWinCustom id=140 area=(0,0,200,40)>\n<children>\n"
                             "<LEGACY clsid=KWWinLineInput iid=IKWWinLineInput id=7 area=(10,10,190,30)>\n"
                             "</children>\n");
        // A script that fails after its first window.
        folder.AddPackedFile("e.dat", cKWPersistResourceKey(0, 0x96a006b0, 4662),
                             "<LEGACY clsid=KWWinCustom id=120 area=(0,0,20,20)>\n<LEGACY clsid = = KWWinBtn>\n");
        CityTextCommands::SetUp();
    }
    cIKWWin* Find(uint32 id) {
        cIKWWin* main = app->GetMainWindow();
        return main != nullptr ? main->GetChildWindowFromIDRecursive(id) : nullptr;
    }
};

} // namespace

// The window commands drive the toolkit's own windows: made from a UI script under the main window,
// found by id (within a parent), moved, hidden, captioned, selected in and destroyed; a window that
// is not there, or is the wrong control, fails.
TEST_F(WindowTextCommands, TheWindowCommandsDriveTheToolkitsWindows) {
    ASSERT_NE(KWGetCommandSetServices().windowManager, nullptr);
    EXPECT_EQ(Run("KWWinIsWindowPresent 112"), kKWCommandStatusFailed);
    EXPECT_EQ(Run("KWWinCreateWindow 112 0 4661"), kKWCommandStatusFailed) << "no such script";
    ASSERT_EQ(Run("KWWinCreateWindow 112 0 4660"), kKWCommandStatusDone);
    cIKWWin* panel = Find(112);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParentWin(), app->GetMainWindow());
    EXPECT_EQ(Run("KWWinIsWindowPresent 5 112"), kKWCommandStatusDone);
    EXPECT_EQ(Run("KWWinIsWindowPresent 5 113"), kKWCommandStatusFailed) << "no such parent";

    EXPECT_EQ(Run("KWWinMoveWindow 112 0 30 40"), kKWCommandStatusDone);
    EXPECT_EQ(panel->GetL(), 30);
    EXPECT_EQ(panel->GetArea()->top, 40);
    EXPECT_EQ(Run("KWWinShowWindow 112 0 0"), kKWCommandStatusDone);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(Run("KWWinShowWindow 112 0 1"), kKWCommandStatusDone);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(Run("KWWinSetWindowText 5 112 Stop"), kKWCommandStatusDone);
    ASSERT_NE(Find(5)->GetCaption(), nullptr);
    EXPECT_EQ(cJNString(*Find(5)->GetCaption()).str(), "Stop");

    EXPECT_EQ(Run("KWWinSelectListboxItem 6 112 1"), kKWCommandStatusDone);
    cJNAutoRefCount<cIKWWinListBox> list;
    ASSERT_TRUE(Find(6)->QueryInterface(nKWControlIDs::kIListBox, list.AsPPVoidParam()));
    EXPECT_EQ(static_cast<cIKWWinListBoxControl*>(list.get())->GetSelection(), 1);
    list = nullptr;
    EXPECT_EQ(Run("KWWinSelectListboxItem 5 112 1"), kKWCommandStatusFailed) << "a button has no items";
    EXPECT_EQ(Run("KWWinClickButton 6 112"), kKWCommandStatusFailed) << "a list box is no button";
    EXPECT_EQ(Run("KWWinClickButton 5 112"), kKWCommandStatusDone);

    EXPECT_EQ(Run("KWWinDestroyWindow 112"), kKWCommandStatusDone);
    CityAppTest::Run(1); // a frame: the condemned window goes
    EXPECT_EQ(Find(112), nullptr);
    EXPECT_EQ(Run("KWWinIsWindowPresent 112"), kKWCommandStatusFailed);
    EXPECT_EQ(Run("KWWinMoveWindow 112 0 1 1"), kKWCommandStatusFailed);
    // The faces of the panel and its controls went with them; the main window's stays.
    auto* faces = dynamic_cast<cVX9CommandWindowManager*>(KWGetCommandSetServices().windowManager);
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->FaceCount(), 1u);
}

// The window commands called from a script answer their status and then their outputs, as they do
// as command text. "KWWinCreateWindow" gives the window it makes the new id, also when the UI
// script's own windows carry other ids: the script then finds, moves, hides and removes it by that
// id. The script's panel is 112: made as 300, it is 300.
TEST_F(WindowTextCommands, AScriptDrivesTheWindowsItMakesByTheIdsItGives) {
    const struct {
        const char* command;
        const char* results;
        uint32 window; // looked for below the main window afterwards
        bool present;
        bool visible;
    } cases[] = {
        {"KWWinIsWindowPresent(300)", "2", 300, false, false},
        {"KWWinCreateWindow(300, 0, 4661)", "2", 300, false, false}, // no such script
        {"KWWinCreateWindow(300, 0, 4662)", "2", 300, false, false}, // a script that fails
        {"KWWinIsWindowPresent(120)", "2", 120, false, false},       // leaves nothing
        {"KWWinCreateWindow(300, 0, 4660)", "0,0", 300, true, true},
        {"KWWinIsWindowPresent(300)", "0", 112, false, false},
        {"KWWinIsWindowPresent(5, 300)", "0", 300, true, true},
        {"KWWinWaitForWindow(300, 0, false)", "0", 300, true, true},
        {"KWWinMoveWindow(300, 0, 30, 40)", "0", 300, true, true},
        {"KWWinShowWindow(300, 0, false)", "0", 300, true, false},
        {"KWWinShowWindow(300, 0, true)", "0", 300, true, true},
        {"KWWinSetWindowText(5, 300, 'Stop')", "0", 300, true, true},
        {"KWWinSelectListboxItem(6, 300, 1)", "0", 300, true, true},
        {"KWWinClickButton(6, 300)", "2", 300, true, true}, // a list box is no button
        {"KWWinDestroyWindow(300)", "0", 300, false, false},
        {"KWWinIsWindowPresent(300)", "2", 300, false, false},
        {"KWWinWaitForWindow(300, 0, false)", "1", 300, false, false},
        {"KWWinShowWindow(300, 0, true)", "2", 300, false, false},
        {"KWWinMoveWindow(300, 0, 1, 1)", "2", 300, false, false},
        {"KWWinDestroyWindow(300)", "2", 300, false, false},
        // Made with the script's own id, the panel keeps it.
        {"KWWinCreateWindow(112, 0, 4660)", "0,0", 112, true, true},
        {"KWWinDestroyWindow(112)", "0", 112, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lua(c.command), c.results) << c.command;
        CityAppTest::Run(1); // a frame: a condemned window goes
        cIKWWin* window = Find(c.window);
        EXPECT_EQ(window != nullptr, c.present) << c.command;
        if (window != nullptr)
            EXPECT_EQ(window->IsVisible(), c.visible) << c.command;
    }
    EXPECT_EQ(Find(112), nullptr) << "nothing was left behind";
    EXPECT_EQ(Find(300), nullptr);
    EXPECT_EQ(Find(5), nullptr);
}

// A UI script of two top windows, neither with the id asked for: the first it made takes the id,
// under the main window or under a parent given, and the other keeps its own. The last one made
// took it, though a window's newest children come first.
TEST_F(WindowTextCommands, TheFirstTopWindowOfAScriptTakesTheIdAskedFor) {
    ASSERT_EQ(Run("KWWinCreateWindow 112 0 4660"), kKWCommandStatusDone);
    for (const uint32 parent : {0u, 112u}) {
        SCOPED_TRACE(parent);
        const std::string create = "KWWinCreateWindow 302 " + std::to_string(parent) + " 4663";
        ASSERT_EQ(Run(create.c_str()), kKWCommandStatusDone);
        cIKWWin* made = Find(302);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetL(), 0) << "the script's first window, not the one to its right";
        EXPECT_EQ(made->GetParentWin(), parent == 0 ? app->GetMainWindow() : Find(112));
        EXPECT_EQ(Find(130), nullptr);
        ASSERT_NE(Find(131), nullptr);
        EXPECT_EQ(Run("KWWinDestroyWindow 302"), kKWCommandStatusDone);
        EXPECT_EQ(Run("KWWinDestroyWindow 131"), kKWCommandStatusDone);
        CityAppTest::Run(1);
        EXPECT_EQ(Find(302), nullptr);
        EXPECT_EQ(Find(131), nullptr);
    }
}

// Synthesised input takes the player's road: with user input off the game draws the cursor itself
// and a cursor move goes out on the canvas's message server as a mouse message; with user input on
// again the platform's cursor is back and moves are dropped.
TEST_F(WindowTextCommands, SynthesisedInputGoesOutOnTheCanvasMessageServer) {
    struct MouseMoves : cIKWMessageTarget2 {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 1; }
        uint32 Release() override { return 1; }
        bool DoMessage(cIKWMessage2* message) override {
            cJNAutoRefCount<cIKWMouseMessage> mouse;
            if (message->QueryInterface(kIKWMouseMessageIID, mouse.AsPPVoidParam()) && mouse &&
                mouse->EventType() == cIKWMouseMessage::kMouseEventMove)
                points.push_back(mouse->Position());
            return true;
        }
        std::vector<cJNPoint> points;
    } moves;
    ASSERT_NE(QP::spMS2, nullptr);
    QP::spMS2->AddNotification(&moves, kKWMouseMessageType);
    ASSERT_NE(KWGetCommandSetServices().input, nullptr);
    ASSERT_NE(JN::GS(), nullptr);
    EXPECT_TRUE(JN::GS()->DoesSystemHaveCursorSupport());

    EXPECT_EQ(Run("KWWinGenerateInputEvent cursorMove 0 25 35"), kKWCommandStatusDone);
    EXPECT_TRUE(moves.points.empty()) << "user input is on: the move is dropped";
    EXPECT_EQ(Run("KWWinEnableUserInput 0 cursor"), kKWCommandStatusDone);
    EXPECT_FALSE(JN::GS()->DoesSystemHaveCursorSupport()) << "the game draws the cursor";
    EXPECT_EQ(Run("KWWinGenerateInputEvent cursorMove 0 25 35"), kKWCommandStatusDone);
    ASSERT_EQ(moves.points.size(), 1u);
    EXPECT_EQ(moves.points[0].x, 25);
    EXPECT_EQ(moves.points[0].y, 35);
    EXPECT_EQ(Run("KWWinEnableUserInput 1 cursor"), kKWCommandStatusDone);
    EXPECT_TRUE(JN::GS()->DoesSystemHaveCursorSupport());
    QP::spMS2->RemoveNotification(&moves, kKWMouseMessageType);
}

// Characters a script types reach the focused field as the game's text, as typed ones do: a
// character past ASCII arrives as its UTF-8 bytes, one character message each. It went out as one
// message carrying the code point, of which the field took the low byte: "é" became a broken byte,
// "İ" (U+0130) a "0" and "€" a lone 0xAC.
TEST_F(WindowTextCommands, TypedCharactersReachTheFocusedFieldAsTheGamesText) {
    ASSERT_EQ(Run("KWWinCreateWindow 140 0 4664"), kKWCommandStatusDone);
    cIKWWin* field = Find(7);
    ASSERT_NE(field, nullptr);
    auto* input = dynamic_cast<cKWWinLineInput*>(field);
    ASSERT_NE(input, nullptr);
    CityAppTest::Run(5); // the game's first screen comes up (and takes the focus) first
    const struct {
        const char* typed;
        const char* text; // the field's text afterwards
    } cases[] = {
        {"KWWinGenerateInputEvent('char', 'stroke', 'a')", "a"},
        {"KWWinGenerateInputEvent('char', 'stroke', '\xc3\xa9')", "a\xc3\xa9"},
        {"KWWinGenerateInputEvent('char', 'stroke', '0x130')", "a\xc3\xa9\xc4\xb0"},
        {"KWWinGenerateInputEvent('char', 'stroke', '\xe2\x82\xac')", "a\xc3\xa9\xc4\xb0\xe2\x82\xac"},
        {"KWWinGenerateInputEvent('char', 'stroke', '\xf0\x9f\x8f\x99')",
         "a\xc3\xa9\xc4\xb0\xe2\x82\xac\xf0\x9f\x8f\x99"},
        // A key stroke's character (given after the key) goes the same way.
        {"KWWinGenerateInputEvent('key', 'stroke', 'e', '0xe9')",
         "a\xc3\xa9\xc4\xb0\xe2\x82\xac\xf0\x9f\x8f\x99\xc3\xa9"},
    };
    for (const auto& c : cases) {
        JN::WM()->KWSetFocus(field);
        ASSERT_EQ(JN::WM()->KWGetFocus(), field);
        EXPECT_EQ(Lua(c.typed), "0") << c.typed;
        CityAppTest::Run(1);
        cJNString text;
        input->GetText(text);
        EXPECT_EQ(text.str(), c.text) << c.typed;
    }
    EXPECT_EQ(Run("KWWinDestroyWindow 140"), kKWCommandStatusDone);
    CityAppTest::Run(1);
}

// The tool commands' view target is the city view's camera, laid on the open city's ground; with
// no city open there is neither.
TEST_F(CityTextCommands, TheViewTargetIsTheCameraOnTheGround) {
    EXPECT_EQ(Run("SetViewTarget cell 10 12"), kKWCommandStatusFailed) << "no city is open";
    EXPECT_EQ(KWGetCommandSetServices().camera, nullptr);
    EXPECT_EQ(KWGetCommandSetServices().terrain, nullptr);

    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_NE(QP::spTerrain, nullptr);
    cVX9CameraControl* camera = VX9CityCameraControl();
    ASSERT_NE(camera, nullptr) << "the city view runs";
    EXPECT_EQ(Run("SetViewTarget cell 10 12"), kKWCommandStatusDone);
    EXPECT_EQ(camera->GetViewTargetPosition().x, 168.0f);
    EXPECT_EQ(camera->GetViewTargetPosition().z, 200.0f);
    EXPECT_EQ(camera->GetViewTargetPosition().y, QP::spTerrain->GetAltitude(168, 200));
    std::string x;
    EXPECT_EQ(Run("GetViewTarget cell", &x), kKWCommandStatusDone);
    EXPECT_EQ(x, "10");
    EXPECT_EQ(Run("SetViewTarget world 100 -1 120"), kKWCommandStatusDone);
    EXPECT_EQ(camera->GetViewTargetPosition().y, QP::spTerrain->GetAltitude(100, 120)) << "onto the ground";
    EXPECT_EQ(Run("GetViewTarget", &x), kKWCommandStatusDone);
    EXPECT_EQ(std::stof(x), 100.0f);
    float point[3] = {100.0f, camera->GetViewTargetPosition().y, 120.0f};
    KWGetCommandSetServices().camera->ProjectPointToViewportCoordinates2D(point);
    EXPECT_NE(point[0], 100.0f) << "the target projected into the viewport";

    ASSERT_TRUE(app->RequestCloseCity(false));
    EXPECT_EQ(KWGetCommandSetServices().camera, nullptr);
    EXPECT_EQ(Run("GetViewTarget"), kKWCommandStatusFailed);
}
