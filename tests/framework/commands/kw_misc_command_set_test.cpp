#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "../../util/io/io_test_folder.h"
#include "at_scope_end.h"
#include "command_set_test_support.h"
#include "framework/commands/kw_misc_command_set.h"
#include "framework/messages/vx9_message2.h"
#include "os/game_shell_calls.h"
#include "util/io/jn_temp_name.h"
#include "util/system/random/jn_random.h"
#include "util/system/random/jn_random_clock.h"

using namespace cmdtest;

namespace {

std::string gUserData;
void TestUserData(cIKWString& out, bool) {
    out.FromChar(gUserData.c_str());
}

struct FakeScripts : cIKWCommandScriptServer {
    int32 RunScriptString(const cJNString& script, const cJNString& name,
                          const cJNString& arguments) override {
        runs.push_back("string " + script.str() + "|" + name.str() + "|" + arguments.str());
        return result;
    }
    int32 RunScriptFile(const cJNString& path, const cJNString& arguments) override {
        runs.push_back("file " + path.str() + "|" + arguments.str());
        return result;
    }
    int32 GetCurrentRunningScriptID() const override { return current; }
    void SetScriptAutoYieldEnabled(int32 id, bool enabled) override {
        runs.push_back("yield " + std::to_string(id) + (enabled ? " on" : " off"));
    }
    int32 result = 7;
    int32 current = -1;
    std::vector<std::string> runs;
};

struct FakeResources : cIKWCommandResources {
    uint32 GetRecordSize(uint32 type, uint32, uint32) const override {
        return type == 0xCA63E2A3 ? static_cast<uint32>(script.size()) : 0;
    }
    bool ReadRecord(uint32, uint32, uint32, std::string& out) const override {
        out = script;
        return true;
    }
    std::string script = "print('hi')";
};

struct FakeCheats : cIKWCommandCheats {
    bool DoDefaultCheatCodeProcessing(const cJNString& text, uint32& id) override {
        texts.push_back(text.str());
        id = text.str() == "moolah 1000" ? 0x11 : 0;
        return true;
    }
    std::vector<std::string> texts;
};

struct FakeOccupants : cIKWCommandOccupants {
    bool CountOccupants(const std::vector<cJNString>& spec, uint32& count) override {
        for (const cJNString& s : spec)
            seen.push_back(s.str());
        count = counted ? 17 : 0;
        return counted;
    }
    std::vector<std::string> seen;
    bool counted = true;
};

struct FakeApp : cIKWCommandApp {
    void GetDirectory(eDirectory which, cJNString& out) const override {
        out = ("/dir/" + std::to_string(int(which)) + "/").c_str();
    }
    int32 GetAppState() const override { return -3; }
    uint32 GetFrameCount() const override { return 1234; }
    float GetFrameRate() const override { return 29.5f; }
    bool GetPopupModalDialogsSafe() const override { return true; }
    bool GetPopupModalDialogsEnabled() const override { return enabled; }
    void SetPopupModalDialogsEnabled(bool e) override { enabled = e; }
    bool enabled = false;
};

struct FakeCity : cIKWCommandCity {
    int32 GetCellCountX() const override { return 64; }
    int32 GetCellCountZ() const override { return 64; }
    cIKWCommandNetworkTool* GetNetworkTool(int32) override { return nullptr; }
    bool HasLotConfiguration(uint32) const override { return false; }
    bool PlaceLot(uint32, float, float, float, int32, bool, VX9Rect<int32>&) override { return false; }
};

// Records the messages of one type that reach it.
struct Listener : cIKWMessageTarget2, cJNUnknown {
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool DoMessage(cIKWMessage2* m) override {
        void* p = nullptr;
        if (m->QueryInterface(kIKWMessage2StandardIID, &p)) {
            auto* s = static_cast<cIKWMessage2Standard*>(p);
            words.push_back({s->GetData1(), s->GetData2(), s->GetData3(), s->GetData4()});
            pointers.push_back({s->GetVoid1(), s->GetVoid2(), s->GetVoid3(), s->GetVoid4()});
            s->Release();
        }
        return true;
    }
    std::vector<std::vector<uint32>> words;
    std::vector<std::vector<void*>> pointers;
};

class MiscCommandSetTest : public CommandSetTest {
protected:
    MiscCommandSetTest() {
        gUserData = folder / "user/";
        folder.MakeFolder("user");
        JNSetUserDataDirectorySource(&TestUserData);
        services.scriptServer = &scripts;
        services.resources = &resources;
        services.cheats = &cheats;
        services.app = &app;
        KWSetCommandSetServices(services);
        set = new cKWMiscCommandSystemSupport;
        set->Init();
    }
    ~MiscCommandSetTest() override {
        set->Shutdown();
        JNSetUserDataDirectorySource(nullptr);
        platform::SetGameShellCalls({});
    }
    void Install() { KWSetCommandSetServices(services); }

    TestFolder folder;
    FakeScripts scripts;
    FakeResources resources;
    FakeCheats cheats;
    FakeApp app;
    cKWCommandSetServices services;
    cJNAutoRefCount<cKWMiscCommandSystemSupport> set;
};

} // namespace

TEST_F(MiscCommandSetTest, ExecuteScriptRunsFilesInsideTheUserDataFolderWithQuotedArguments) {
    folder.WriteFile("user/scripts/test.lua", "-- test");
    Result r = Exec(*set, kKWMiscCommandExecuteScript, {"scripts/test.lua", "one", "two words", ""});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(scripts.runs,
              (std::vector<std::string>{"file " + gUserData + "scripts/test.lua|one \"two words\" \"\""}));
    scripts.runs.clear();
    folder.WriteFile("outside.lua", "-- outside");
    for (const std::string& path :
         {std::string("../outside.lua"), folder / "outside.lua", std::string("none.lua")})
        EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteScript, {path.c_str()}).status, 2) << path;
    EXPECT_TRUE(scripts.runs.empty());
    // An argument that cannot be passed on whole stops the command.
    EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteScript, {"scripts/test.lua", "odd \" quote"}).status, 2);
    // The server did not start it: -1 when the script failed, 0 when its file could not be read.
    for (int32 failed : {-1, 0}) {
        scripts.result = failed;
        EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteScript, {"scripts/test.lua"}).status, 2) << failed;
    }
}

TEST_F(MiscCommandSetTest, ExecuteScriptRunsResourceScriptsByKey) {
    Result r = Exec(*set, kKWMiscCommandExecuteScript, {"0xCA63E2A3", "0x4A5E8EF6", "12", "x", "y z"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(scripts.runs,
              (std::vector<std::string>{"string print('hi')|0xca63e2a3 0x4a5e8ef6 0x0000000c|x \"y z\""}));
    EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteScript, {"0x1", "2", "3"}).status, 2); // no such record
    EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteScript, {"0xCA63E2A3", "group", "3"}).status, 2);
    services.resources = nullptr;
    Install();
    EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteScript, {"0xCA63E2A3", "1", "3"}).status, 2);
    services.scriptServer = nullptr;
    Install();
    folder.WriteFile("user/a.lua", "");
    EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteScript, {"a.lua"}).status, 2);
    EXPECT_EQ(scripts.runs.size(), 1u);
}

TEST_F(MiscCommandSetTest, WaitForMessage2AnswersEveryWaitingNameOnce) {
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "a"}).status, 1);
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "b"}).status, 1);
    EXPECT_EQ(ms2->GetNotificationCount(0x1234), 1u);
    EXPECT_TRUE(VX9SendMessage2(0x1234, 1, 2, 3, 4, nullptr)); // words are never read as pointers
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "a"}).status, 0);
    EXPECT_EQ(ms2->GetNotificationCount(0x1234), 0u);                                // nobody waits any more
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "a"}).status, 1); // a new wait
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "b"}).status, 0);
    // A cancel leaves the other name waiting.
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "c"}).status, 1);
    EXPECT_EQ(Exec(*set, kKWMiscCommandCancelWaitForMessage2, {"0x1234", "a"}).status, 0);
    EXPECT_EQ(set->GetWaitTable().at(0x1234).waiting.size(), 1u);
    EXPECT_EQ(Exec(*set, kKWMiscCommandCancelWaitForMessage2, {"0x1234", "c"}).status, 0);
    EXPECT_TRUE(set->GetWaitTable().empty());
    EXPECT_EQ(ms2->GetNotificationCount(0x1234), 0u);
    // Nobody waits for this type; type 0 and a missing name register nothing.
    EXPECT_EQ(Exec(*set, kKWMiscCommandCancelWaitForMessage2, {"0x999", "a"}).status, 0);
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0", "a"}).status, 0);
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x55"}).status, 0);
    EXPECT_TRUE(set->GetWaitTable().empty());
    // Shutdown removes the subscriptions of the waits still open.
    Exec(*set, kKWMiscCommandWaitForMessage2, {"0x77", "z"});
    set->Shutdown();
    EXPECT_EQ(ms2->GetNotificationCount(0x77), 0u);
}

// A name that starts to wait while an earlier arrival is still unfetched by another name (or after a
// cancel emptied the waiting names) must hear the next message all the same.
TEST_F(MiscCommandSetTest, WaitForMessage2BesideAnUnfetchedArrivalStillHearsTheNextMessage) {
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "a"}).status, 1);
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "b"}).status, 1);
    VX9SendMessage2(0x1234, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "a"}).status, 0); // b not yet fetched
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "c"}).status, 1);
    EXPECT_EQ(ms2->GetNotificationCount(0x1234), 1u);
    VX9SendMessage2(0x1234, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "c"}).status, 0);
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x1234", "b"}).status, 0);
    EXPECT_TRUE(set->GetWaitTable().empty());
    EXPECT_EQ(ms2->GetNotificationCount(0x1234), 0u);

    // The same after a cancel took the last waiting name while an arrival waited to be fetched.
    Exec(*set, kKWMiscCommandWaitForMessage2, {"0x99", "x"});
    VX9SendMessage2(0x99, 0, 0, 0, 0, nullptr);
    Exec(*set, kKWMiscCommandWaitForMessage2, {"0x99", "y"});
    Exec(*set, kKWMiscCommandCancelWaitForMessage2, {"0x99", "y"});
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x99", "z"}).status, 1);
    VX9SendMessage2(0x99, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {"0x99", "z"}).status, 0);
}

// The set's own commands arrive as commands: waiting for one could never end, and the end of the
// wait must not take the command's subscription away.
TEST_F(MiscCommandSetTest, WaitForMessage2RefusesTheSetsOwnCommands) {
    const std::string own = std::to_string(kKWMiscCommandGetDateAndTime);
    ASSERT_EQ(ms2->GetNotificationCount(kKWMiscCommandGetDateAndTime), 1u);
    EXPECT_EQ(Exec(*set, kKWMiscCommandWaitForMessage2, {own.c_str(), "a"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWMiscCommandCancelWaitForMessage2, {own.c_str(), "a"}).status, 0);
    EXPECT_TRUE(set->GetWaitTable().empty());
    EXPECT_EQ(ms2->GetNotificationCount(kKWMiscCommandGetDateAndTime), 1u);
}

TEST_F(MiscCommandSetTest, RandomNumbersStayInTheirRanges) {
    for (int i = 0; i < 200; ++i) {
        const int32 v = Exec(*set, kKWMiscCommandGetRandomInteger, {"1", "6"}).out->At(0).GetValSint32();
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 6);
        const double d = Exec(*set, kKWMiscCommandGetRandomNumber, {"3.0", "1.0"}).out->At(0).GetValFloat64();
        EXPECT_GE(d, 3.0);
        EXPECT_LT(d, 4.0);
    }
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetRandomInteger, {"5", "5"}).out->At(0).GetValSint32(), 5);
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetRandomInteger, {"9", "2"}).out->At(0).GetValSint32(), 9);
    const int32 top =
        Exec(*set, kKWMiscCommandGetRandomInteger, {"2147483646", "2147483647"}).out->At(0).GetValSint32();
    EXPECT_GE(top, 2147483646);
    Exec(*set, kKWMiscCommandGetRandomInteger, {"-2147483648", "2147483647"});    // the whole range
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetRandomNumber, {"inf", "1"}).status, 0); // text "inf" reads as 0
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetRandomNumber, {"1e400", "1"}).status, 2);
    // Bounds at the ends of the double range: their difference is past the largest double.
    for (int i = 0; i < 50; ++i) {
        const double wide =
            Exec(*set, kKWMiscCommandGetRandomNumber, {"-1.7e308", "1.7e308"}).out->At(0).GetValFloat64();
        EXPECT_TRUE(std::isfinite(wide)) << wide;
        EXPECT_GE(wide, -1.7e308);
        EXPECT_LE(wide, 1.7e308);
    }
}

namespace {

// A processor clock reading that, as the double state of a generator seeded with 0, makes its first
// double draw the top state 0x7FFFFFFF, which the generator turns into exactly 1.0.
uint32 TicksForTheTopDraw() {
    return 0x313F249Bu;
}

} // namespace

TEST_F(MiscCommandSetTest, ARandomNumberStaysBelowItsUpperBoundOnTheGeneratorsTopDraw) {
    JNSetRandomClockSource({nullptr, &TicksForTheTopDraw});
    cJNRandom probe(0);
    const double top = probe.RandomDoubleUniform();
    const double d = Exec(*set, kKWMiscCommandGetRandomNumber, {"3.0", "4.0"}).out->At(0).GetValFloat64();
    JNResetRandomClockSource();
    ASSERT_EQ(top, 1.0) << "the clock reading no longer gives the generator's top draw";
    EXPECT_GE(d, 3.0);
    EXPECT_LT(d, 4.0);
}

TEST_F(MiscCommandSetTest, DateAndTime) {
    std::tm t{};
    t.tm_year = 2003 - 1900;
    t.tm_mon = 6;
    t.tm_mday = 4;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    services.wallClock = [when] { return when; };
    Install();
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetDateAndTime, {}).out->Text(0), "7/4/2003 14:05:09");
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetDateAndTime, {"time"}).out->Text(0), "14:05:09");
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetDateAndTime, {"DATE"}).out->Text(0), "7/4/2003");
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetDateAndTime, {"date", "time"}).out->Text(0), "7/4/2003 14:05:09");
}

TEST_F(MiscCommandSetTest, MemInfoFigures) {
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetMemInfo, {}).out->OutputCount(), 6u);
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetMemInfo, {"RAM"}).out->OutputCount(), 1u);
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetMemInfo, {"swap"}).out->OutputCount(), 0u);
}

TEST_F(MiscCommandSetTest, PathsAndDirectories) {
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetPathFileName, {"a/b/file.txt", "true"}).out->Text(0), "file");
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetPathFileName, {"a/b/file.txt"}).out->Text(0), "file.txt");
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetPathDirectory, {"a/b/file.txt"}).out->Text(0), "a/b/");
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetPathDirectory, {""}).status, 2);
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetPathFileName, {}).status, 2);

    EXPECT_EQ(Exec(*set, kKWMiscCommandGetDirectory, {"userdata"}).out->Text(0), "/dir/2/");
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetDirectory, {"Temp"}).out->Text(0), "/dir/9/");
    EXPECT_FALSE(Exec(*set, kKWMiscCommandGetDirectory, {"Desktop"}).out->Text(0).empty());
    Result r = Exec(*set, kKWMiscCommandGetDirectory, {"Attic"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out->Text(0), "");
    EXPECT_TRUE(r.out->values.count(0));
    services.app = nullptr;
    Install();
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetDirectory, {"App"}).status, 2);
}

TEST_F(MiscCommandSetTest, SnapshotsGoToFilesInsideTheUserDataFolder) {
    std::vector<std::string> taken;
    platform::GameShellCalls calls;
    calls.takeSnapshot = [&](const cIKWString& path, int32 a, int32 b, uint32 w, uint32 h) {
        taken.push_back(std::string(path.ToChar()) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(w) + "x" + std::to_string(h));
        return true;
    };
    platform::SetGameShellCalls(calls);
    const AtScopeEnd undoGameShellCalls([] { platform::SetGameShellCalls({}); });
    EXPECT_EQ(Exec(*set, kKWMiscCommandTakeSnapshot, {"shots/a.png", "1", "2", "640", "480"}).status, 0);
    EXPECT_EQ(taken, (std::vector<std::string>{gUserData + "shots/a.png 1 2 640x480"}));
    for (auto args : {std::vector<const char*>{"../a.png", "0", "0", "640", "480"},
                      {"/tmp/a.png", "0", "0", "640", "480"},
                      {"a.png", "0", "0", "0", "480"},
                      {"", "0", "0", "640", "480"},
                      {"a.png", "0", "0", "100000", "100000"},
                      // Never in the place of a saved city, a region's map, a plug-in or the
                      // preferences.
                      {"Regions/Timbuktu/City - Home.vx9", "0", "0", "640", "480"},
                      {"Regions/Timbuktu/config.bmp", "0", "0", "640", "480"},
                      {"plugins/look.png", "0", "0", "640", "480"},
                      {"Veldrane 4.cfg", "0", "0", "640", "480"},
                      {"shot", "0", "0", "640", "480"}}) {
        cJNAutoRefCount<ParameterSet> in(new ParameterSet);
        for (uint32 i = 0; i < args.size(); ++i)
            in->values[i] = cJNVariant(static_cast<const cIKWString&>(cJNString(args[i])));
        cJNAutoRefCount<ParameterSet> out(new ParameterSet);
        cJNAutoRefCount<CommandMessage> m(new CommandMessage);
        m->SetType(kKWMiscCommandTakeSnapshot);
        m->SetVoid1(static_cast<cIKWCommandParameterSet*>(in.get()));
        m->SetVoid2(static_cast<cIKWCommandParameterSet*>(out.get()));
        set->DoMessage(m);
        EXPECT_EQ(out->Status(), 2) << args[0];
    }
    EXPECT_EQ(taken.size(), 1u);
    EXPECT_EQ(Exec(*set, kKWMiscCommandTakeSnapshot, {"Albums/Shot.JPG", "0", "0", "64", "64"}).status, 0);
    EXPECT_EQ(taken.back(), gUserData + "Albums/Shot.JPG 0 0 64x64");
    platform::SetGameShellCalls({}); // the platform cannot take snapshots: a failure
    EXPECT_EQ(Exec(*set, kKWMiscCommandTakeSnapshot, {"b.png", "0", "0", "64", "64"}).status, 2);
}

TEST_F(MiscCommandSetTest, CreateKWLogNeedsAPathAndTheLogService) {
    EXPECT_EQ(Exec(*set, kKWMiscCommandCreateKWLog, {""}).status, 2);
    EXPECT_EQ(Exec(*set, kKWMiscCommandCreateKWLog, {"my.log", "all"}).status, 2); // no log service here
}

TEST_F(MiscCommandSetTest, RegistryCommandsFailWithoutOpeningAnything) {
    EXPECT_EQ(Exec(*set, kKWMiscCommandReadRegistry, {"key"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWMiscCommandWriteRegistry, {"key", "value"}).status, 2);
}

TEST_F(MiscCommandSetTest, SendMessageSendsOrPostsNumbersButNeverACommand) {
    Listener listener;
    listener.AddRef();
    ms2->AddNotification(&listener, 0x4321);
    EXPECT_EQ(Exec(*set, kKWMiscCommandSendMessage, {"0x4321", "send", "1", "2", "3", "4"}).status, 0);
    EXPECT_EQ(listener.words, (std::vector<std::vector<uint32>>{{1, 2, 3, 4}}));
    EXPECT_EQ(Exec(*set, kKWMiscCommandSendMessage, {"0x4321", "POST", "5"}).status, 0);
    EXPECT_EQ(listener.words.size(), 1u);
    ms2->OnTick(1);
    EXPECT_EQ(listener.words.size(), 2u);
    // Receivers of some types read the words as pointers (occupants, strings, zoom pairs): a word
    // a script chose never reads back as one, sent or posted.
    const std::vector<void*> none(4, nullptr);
    EXPECT_EQ(listener.pointers, (std::vector<std::vector<void*>>{none, none}));
    // The type of a registered command: refused, so no command reads script numbers as pointers.
    EXPECT_EQ(Exec(*set, kKWMiscCommandSendMessage, {"0xABAC067C", "send", "1", "2"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWMiscCommandSendMessage, {"0", "send"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWMiscCommandSendMessage, {"type", "send"}).status, 2);
    ms2->RemoveNotification(&listener, 0x4321);
}

TEST_F(MiscCommandSetTest, CheatsGameDelayAndPause) {
    EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteCheat, {"moolah", "1000"}).status, 0);
    EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteCheat, {"no", "such cheat"}).status, 2);
    EXPECT_EQ(cheats.texts, (std::vector<std::string>{"moolah 1000", "no \"such cheat\""}));

    std::vector<std::string> calls;
    platform::GameShellCalls shell;
    shell.gameDelay = [&](uint32 n, bool inTime) {
        calls.push_back("delay " + std::to_string(n) + (inTime ? " ms" : " frames"));
    };
    shell.gamePause = [&](bool p, bool d, bool a, bool s, bool c) {
        calls.push_back(std::string("pause ") + (p ? "1" : "0") + (d ? "D" : "") + (a ? "A" : "") +
                        (s ? "S" : "") + (c ? "C" : ""));
    };
    platform::SetGameShellCalls(shell);
    Exec(*set, kKWMiscCommandGameDelay, {"frames", "3"});
    Exec(*set, kKWMiscCommandGameDelay, {"time", "250"});
    Exec(*set, kKWMiscCommandGameDelay, {"40"});
    Exec(*set, kKWMiscCommandGamePause, {"1", "All"});
    Exec(*set, kKWMiscCommandGamePause, {"1", "draw"});
    Exec(*set, kKWMiscCommandGamePause, {"0", "24HourClock", "SimulationClock"});
    EXPECT_EQ(calls, (std::vector<std::string>{"delay 3 frames", "delay 250 ms", "delay 40 ms", "pause 1DASC",
                                               "pause 1D", "pause 0SC"}));
    services.cheats = nullptr;
    Install();
    EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteCheat, {"moolah", "1000"}).status, 2);
}

// A cheat text may hold the cheat lock's password (after the enable or disable word, or typed on
// its own, or after a mistyped word): the failure's log line never shows the text.
TEST_F(MiscCommandSetTest, ACheatTextThatMayHoldAPasswordIsNotLogged) {
    const std::vector<std::vector<const char*>> texts = {
        {"enable", "hunter2"}, {"disable", "hunter2"}, {"enabel", "hunter2"}, {"hunter2"}};
    for (const std::vector<const char*>& typed : texts) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Exec(*set, kKWMiscCommandExecuteCheat, typed).status, 2);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("ExecuteCheat: \""), std::string::npos) << log;
        EXPECT_NE(log.find("\" is no cheat code"), std::string::npos) << log;
        EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    }
    EXPECT_EQ(cheats.texts.back(), "hunter2") << "the manager still hears the text whole";
}

TEST_F(MiscCommandSetTest, ApplicationFiguresAndSwitches) {
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetAppState, {}).out->At(0).GetValSint32(), -3);
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetFrameCount, {}).out->At(0).GetValUint32(), 1234u);
    EXPECT_FLOAT_EQ(Exec(*set, kKWMiscCommandGetFrameRate, {}).out->At(0).GetValFloat32(), 29.5f);
    EXPECT_TRUE(Exec(*set, kKWMiscCommandGetPopupModalDialogsSafe, {}).out->At(0).GetValBool());
    Exec(*set, kKWMiscCommandSetPopupModalDialogsEnabled, {"true"});
    EXPECT_TRUE(Exec(*set, kKWMiscCommandGetPopupModalDialogsEnabled, {}).out->At(0).GetValBool());
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetTimerTime, {}).out->Type(0), tagJNVariant::Uint64);
    Exec(*set, kKWMiscCommandSetDebugLevel, {"logging"});
    EXPECT_EQ(fw->GetDebugLevel(), 1);
    Exec(*set, kKWMiscCommandSetDebugLevel, {"None"});
    EXPECT_EQ(fw->GetDebugLevel(), 0);
    Exec(*set, kKWMiscCommandSetDebugLevel, {});
    EXPECT_EQ(fw->GetDebugLevel(), 2);

    services.app = nullptr;
    Install();
    for (uint32 id : {kKWMiscCommandGetAppState, kKWMiscCommandGetFrameCount, kKWMiscCommandGetFrameRate,
                      kKWMiscCommandGetPopupModalDialogsSafe, kKWMiscCommandGetPopupModalDialogsEnabled,
                      kKWMiscCommandSetPopupModalDialogsEnabled}) {
        Result r = Exec(*set, id, {"1"});
        EXPECT_EQ(r.status, 2) << std::hex << id;
        if (id != kKWMiscCommandSetPopupModalDialogsEnabled) {
            EXPECT_EQ(r.out->At(0).GetValUint32(), 0u) << std::hex << id;
        }
    }
}

TEST_F(MiscCommandSetTest, ScriptAutoYieldAndOccupantCount) {
    Exec(*set, kKWMiscCommandSetScriptAutoYield, {"4", "true"});
    EXPECT_EQ(Exec(*set, kKWMiscCommandSetScriptAutoYield, {"-1", "true"}).status, 2); // none running
    scripts.current = 9;
    Exec(*set, kKWMiscCommandSetScriptAutoYield, {"-1", "0"});
    EXPECT_EQ(scripts.runs, (std::vector<std::string>{"yield 4 on", "yield 9 off"}));

    Result r = Exec(*set, kKWMiscCommandGetOccupantCount, {"cell", "3", "4"});
    EXPECT_EQ(r.status, 2); // no city
    EXPECT_EQ(r.out->At(0).GetValUint32(), 0u);
    FakeCity city;
    FakeOccupants occupants;
    services.city = &city;
    Install();
    EXPECT_EQ(Exec(*set, kKWMiscCommandGetOccupantCount, {"cell", "3", "4"}).status,
              2); // no occupant manager
    services.occupants = &occupants;
    Install();
    r = Exec(*set, kKWMiscCommandGetOccupantCount, {"cell", "3", "4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out->At(0).GetValUint32(), 17u);
    EXPECT_EQ(occupants.seen, (std::vector<std::string>{"cell", "3", "4"}));
    // Occupants that could not be counted (no memory for it) fail the command, not a count of 0.
    occupants.counted = false;
    r = Exec(*set, kKWMiscCommandGetOccupantCount, {"cell", "3", "4"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out->At(0).GetValUint32(), 0u);
}

// A script's numbers are doubles; cut to their low 32 bits, not-a-number and 2^32 + 5 named script
// 0, message type 5 or a delay of 5 ms, -1 a delay of 49 days, and 1e300 a random integer bound of -1.
TEST_F(MiscCommandSetTest, AScriptNumberNoInt32HoldsFailsTheCommandsThatCountOrPick) {
    std::vector<std::string> calls;
    platform::GameShellCalls shell;
    shell.gameDelay = [&](uint32 n, bool inTime) { calls.push_back("delay " + std::to_string(n)); };
    shell.takeSnapshot = [&](const cIKWString&, int32, int32, uint32 w, uint32 h) {
        calls.push_back("snapshot " + std::to_string(w) + "x" + std::to_string(h));
        return true;
    };
    platform::SetGameShellCalls(shell);
    Listener listener;
    listener.AddRef();
    ms2->AddNotification(&listener, 0x4321);
    std::vector<double> bad = NumbersNoInt32Holds();
    for (const double n : bad) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ExecScript(*set, kKWMiscCommandGameDelay, {n}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWMiscCommandGameDelay, {"frames", n}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWMiscCommandSetScriptAutoYield, {n, 1}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWMiscCommandWaitForMessage2, {n, "a"}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWMiscCommandGetRandomInteger, {0, n}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWMiscCommandGetRandomInteger, {n, 10}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWMiscCommandTakeSnapshot, {"a.png", 0, 0, n, 480}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWMiscCommandSendMessage, {0x4321, "send", 1, n}).status, 2);
    }
    // Below 0 is no count either; and a delay, a bound and a data word that fit are taken.
    EXPECT_EQ(ExecScript(*set, kKWMiscCommandGameDelay, {"time", -1}).status, 2);
    EXPECT_EQ(ExecScript(*set, kKWMiscCommandTakeSnapshot, {"a.png", 0, 0, -1, 480}).status, 2);
    // The corner is signed: 2^31 and 3e9 would wrap to a corner two billion pixels to the left.
    EXPECT_EQ(ExecScript(*set, kKWMiscCommandTakeSnapshot, {"a.png", 2147483648.0, 0, 64, 48}).status, 2);
    EXPECT_EQ(ExecScript(*set, kKWMiscCommandTakeSnapshot, {"a.png", 0, 3e9, 64, 48}).status, 2);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(listener.words.empty());
    EXPECT_TRUE(scripts.runs.empty());
    EXPECT_EQ(ExecScript(*set, kKWMiscCommandGameDelay, {"time", 4294967295.0}).status, 0);
    EXPECT_EQ(ExecScript(*set, kKWMiscCommandGameDelay, {2.5}).status, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"delay 4294967295", "delay 2"}));
    const Result r = ExecScript(*set, kKWMiscCommandGetRandomInteger, {-2147483648.0, -2147483648.0});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out->At(0).GetValSint32(), INT32_MIN);
    EXPECT_EQ(ExecScript(*set, kKWMiscCommandSendMessage, {0x4321, "send", -1, 4294967295.0, 0.5}).status, 0);
    EXPECT_EQ(listener.words, (std::vector<std::vector<uint32>>{{0xFFFFFFFF, 0xFFFFFFFF, 0, 0}}));
    ms2->RemoveNotification(&listener, 0x4321);
}
