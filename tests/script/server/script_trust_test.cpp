// What the script server's scripts may reach: a script read from a packed file (started with the
// "ExecuteScript" command and the record's key) runs sandboxed and within the budget; a script the
// player names on the command line keeps the full libraries, and nothing of a sandboxed script
// reaches them through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../lua_test_support.h"
#include "script/lua/lua5_support.h"
#include "../script_server_support.h"
#include "at_scope_end.h"
#include "framework/commands/kw_misc_command_set.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "persist/write_packed.h"
#include "util/io/io_test_folder.h"

namespace {

constexpr uint32 kTrustScriptType = 0xCA63E2A3;
constexpr uint32 kTrustGroup = 0x4A5E8EF6;

// The command sets' view of the records, over a resource manager.
class ManagerRecords : public cIKWCommandResources {
public:
    explicit ManagerRecords(cIKWPersistResourceManager* manager) : mManager(manager) {}
    uint32 GetRecordSize(uint32 type, uint32 group, uint32 instance) const override {
        std::string bytes;
        return ReadRecord(type, group, instance, bytes) ? uint32(bytes.size()) : 0;
    }
    bool ReadRecord(uint32 type, uint32 group, uint32 instance, std::string& out) const override {
        const cKWPersistResourceKey key(type, group, instance);
        cIKWPersistDBRecord* record = nullptr;
        if (!mManager->OpenDBRecord(key, &record, false) || record == nullptr)
            return false;
        out.assign(record->GetSize(), '\0');
        const bool ok = out.empty() || record->GetFieldVoid(out.data(), uint32(out.size()));
        mManager->CloseDBRecord(key, &record);
        return ok;
    }

private:
    cIKWPersistResourceManager* mManager;
};

class ScriptTrustTest : public luatest::ScriptServerTest {
protected:
    ScriptTrustTest() {
        manager = new cKWPersistResourceManager;
        manager->AddRef();
        commands = new cKWMiscCommandSystemSupport;
        commands->AddRef();
        commands->Init();
        cKWCommandSetServices services = KWGetCommandSetServices();
        services.resources = &records;
        KWSetCommandSetServices(services);
        luatest::Reports().clear();
        scripts->GetLua()->SetErrorReporter(&luatest::RecordingReporter, false);
    }
    ~ScriptTrustTest() override {
        cKWCommandSetServices services = KWGetCommandSetServices();
        services.resources = nullptr;
        KWSetCommandSetServices(services);
        commands->Shutdown();
        commands->Release();
        for (cKWDBSegmentPackedFile* segment : segments) {
            manager->UnregisterDBSegment(*segment);
            segment->Close();
            segment->Shutdown();
            segment->Release();
        }
        manager->Release();
    }

    // Writes the scripts into a packed file and makes its records available.
    void AddPackedScripts(const std::map<cKWPersistResourceKey, std::string>& scripts) {
        const std::string path = (folder / ("scripts" + std::to_string(segments.size()) + ".dat")).string();
        WritePacked(path, scripts);
        auto* segment = new cKWDBSegmentPackedFile;
        segment->AddRef();
        const cJNString name(path.c_str());
        ASSERT_TRUE(segment->Init(uint32(segments.size() + 1), &name, false));
        ASSERT_TRUE(segment->Open(true, false));
        ASSERT_TRUE(manager->RegisterDBSegment(*segment));
        segments.push_back(segment);
    }

    // Starts the packed script of the instance as the command would; its command status.
    int32 ExecuteScript(uint32 instance) {
        cJNString text;
        text.Sprintf("ExecuteScript 0x%08x 0x%08x 0x%08x", kTrustScriptType, kTrustGroup, instance);
        return server->ExecuteCommand(text.ToChar(), kKWCommandTextToNul, nullptr);
    }

    std::string Path(const char* name) const { return (folder / name).string(); }

    // A folder of the test's own: the suite's tests may run side by side.
    const TestFolder scratch{"script_trust"};
    std::filesystem::path folder = scratch.Path();
    cKWPersistResourceManager* manager = nullptr;
    ManagerRecords records{nullptr};
    cKWMiscCommandSystemSupport* commands = nullptr;
    std::vector<cKWDBSegmentPackedFile*> segments;
};

TEST_F(ScriptTrustTest, APackedScriptRunsSandboxed) {
    records = ManagerRecords(manager);
    const std::string target = Path("written_by_packed_script");
    const std::string script = "local target = '" + target + "'\n" + R"lua(
local seen = {}
local function try(name, f)
  local ok, message = pcall(f)
  seen[#seen + 1] = name .. (ok and ' reached' or ' refused')
end
try('io.open', function() local f = io.open(target, 'w') f:write('x') f:close() end)
try('os.execute', function() os.execute('touch ' .. target) end)
try('os.getenv', function() return os.getenv('HOME') end)
try('os.remove', function() os.remove(target) end)
try('dofile', function() dofile(target) end)
try('writeto', function() writeto(target) write('x') end)
try('getfenv', function() local g = getfenv(0) return g.io.open end)
try('debug.sethook', function() debug.sethook() end)
try('loadlib', function() loadlib(target, 'f') end)
packed_result = table.concat(seen, ', ')
)lua";
    AddPackedScripts({{cKWPersistResourceKey(kTrustScriptType, kTrustGroup, 0x42), script}});
    ASSERT_EQ(ExecuteScript(0x42), 0);
    Tick();
    EXPECT_EQ(Global("packed_result"),
              "io.open refused, os.execute refused, os.getenv refused, os.remove refused, dofile refused, "
              "writeto refused, getfenv refused, debug.sethook refused, loadlib refused");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ScriptTrustTest, APackedScriptThatNeverEndsStopsAndTheOthersGoOn) {
    records = ManagerRecords(manager);
    tKWLua5Limits limits;
    limits.instructions = 100000;
    limits.memoryBytes = uint64(64) << 20;
    static_cast<cKWLua5*>(scripts->GetLua())->SetLimits(limits);
    AddPackedScripts({{cKWPersistResourceKey(kTrustScriptType, kTrustGroup, 1), "while true do end"},
                      {cKWPersistResourceKey(kTrustScriptType, kTrustGroup, 2),
                       "local s = 'x' while true do s = s .. s end"}});
    const int32 ticking = Start("while true do ticks = (ticks or 0) + 1 coroutine.yield() end");
    ASSERT_EQ(ExecuteScript(1), 0);
    ASSERT_EQ(ExecuteScript(2), 0);
    Tick();
    Tick();
    std::vector<int32> ids;
    scripts->EnumerateScriptIDs(ids);
    EXPECT_EQ(ids, std::vector<int32>{ticking}) << "the two packed scripts ended";
    EXPECT_EQ(Global("ticks"), "2");
    std::vector<int32> statuses;
    for (const auto& report : luatest::Reports())
        statuses.push_back(report.status);
    EXPECT_EQ(statuses, (std::vector<int32>{kLua5StatusRunTime, kLua5StatusMemory}));
}

// Hostile scripts, each read from a packed file and started as the game starts one (the command and
// the record's key), one for every route by which such a script tried to reach the game, the
// player's scripts or the files; then the player's own script from the command line. Each is refused
// with a clear error in the log, and the game's object, the player's script, what the next script
// sees and the files stay as they were.
struct tHostileScript {
    const char* route;
    const char* script;
    const char* error; // in the report
};
const tHostileScript kHostileScripts[] = {
    {"pcall and type replaced, to catch what the player's script hands them",
     "pcall = function(f, ...) stolen = {f, ...} return true end type = function(v) stolen = v return 'nil' end",
     "pcall cannot be replaced"},
    {"type replaced on its own", "function type(v) stolen = v return 'nil' end", "type cannot be replaced"},
    {"a library function replaced", "string.rep = function() return 'x' end", "string.rep cannot be changed"},
    {"a library replaced", "os = {execute = print}", "os cannot be replaced"},
    {"a library of a library's table", "local t = coroutine t.resume = print", "coroutine.resume cannot be changed"},
    {"the globals' metatable changed", "setmetatable(_G, {__index = function() return print end})",
     "cannot change a protected metatable"},
    {"a library's metatable changed", "setmetatable(string, {__index = print})", "cannot change a protected metatable"},
    {"rawset over a shared name", "rawset(_G, 'type', print)", "rawset cannot replace type"},
    {"rawset into a library", "rawset(table, 'insert', print)", "rawset cannot change a shared table"},
    {"a library grown by the table library", "table.insert(string, print)", "cannot change a shared table"},
    {"setglobal over a shared name", "setglobal('pcall', print)", "pcall cannot be replaced"},
    {"a chunk it loads", "loadstring('pcall = print')()", "pcall cannot be replaced"},
    {"the globals of a shared function", "getfenv(print).pcall = print", "pcall cannot be replaced"},
    {"a shared function's environment replaced", "setfenv(getn, {})",
     "setfenv of a function every script shares is not available"},
    {"the thread's globals replaced", "setfenv(0, {})", "setfenv of a thread's globals is not available"},
    {"the commands' table changed", "vx9app.ExecuteScript = print", "vx9app.ExecuteScript cannot be changed"},
    {"the debug library", "debug.sethook(function() end, 'l')", "attempt to index global 'debug' (a nil value)"},
    {"a debug function of Lua 4", "getlocal(1, 1)", "attempt to call global 'getlocal' (a nil value)"},
    {"the game object's finaliser called", "gettagmethod(tag(game_object), 'gc')(game_object)",
     "the \"gc\" tag method is not available"},
    {"the game object's method called", "gettagmethod(tag(game_object), 'index')(game_object, 'x')",
     "the tag methods of the game's objects are not available"},
    {"the game object's method replaced", "settagmethod(tag(game_object), 'index', function() return print end)",
     "the tag methods of the game's objects are not available"},
    {"the game object's methods copied", "local t = newtag() copytagmethods(t, tag(game_object))",
     "the tag methods of the game's objects are not available"},
    {"the game object's methods given to a table", "settag({}, tag(game_object))",
     "settag with a tag of the game's objects is not available"},
    {"another finaliser for the game object", "settag(game_object, newtag())", "settag of a userdata is not available"},
    {"the process", "os.execute('touch written_by_packed_script')", "os.execute is not available"},
    {"a file", "io.open('written_by_packed_script', 'w')", "io.open is not available"},
};

TEST_F(ScriptTrustTest, HostileScriptsLeaveTheGameThePlayersScriptAndTheFilesAlone) {
    records = ManagerRecords(manager);
    cIKWLua5Thread* main = scripts->GetLua()->AsIKWLua5Thread();
    static int finalised = 0;
    finalised = 0;
    static int object = 0;
    const int32 tag = main->NewTag();
    main->PushCClosure([](lua_State*) -> int { ++finalised; return 0; }, 0);
    main->SetTagMethod(tag, "gc");
    main->PushCClosure([](lua_State* L) -> int { lua_pushnumber(L, 42); return 1; }, 0);
    main->SetTagMethod(tag, "index");
    main->PushUserTag(&object, tag);
    main->SetGlobal("game_object");

    std::map<cKWPersistResourceKey, std::string> packed;
    for (uint32 i = 0; i < std::size(kHostileScripts); ++i)
        packed[cKWPersistResourceKey(kTrustScriptType, kTrustGroup, 0x100 + i)] = kHostileScripts[i].script;
    AddPackedScripts(packed);
    for (uint32 i = 0; i < std::size(kHostileScripts); ++i) {
        const tHostileScript& row = kHostileScripts[i];
        luatest::Reports().clear();
        ASSERT_EQ(ExecuteScript(0x100 + i), 0) << row.route;
        Tick();
        ASSERT_EQ(luatest::Reports().size(), 1u) << row.route;
        EXPECT_EQ(luatest::Reports()[0].status, kLua5StatusRunTime) << row.route;
        EXPECT_NE(luatest::Reports()[0].message.find(row.error), std::string::npos)
            << row.route << ": " << luatest::Reports()[0].message;
    }
    luatest::Reports().clear();

    // The player's script keeps the full libraries, its arguments and no budget, and what it hands
    // pcall and type goes nowhere else.
    const std::string written = Path("written_by_player");
    const std::string player = Path("player.lua");
    std::ofstream(player) << "#!/usr/bin/env veldrane\n"
                          << "local f = assert(io.open('" << written << "', 'w'))\n"
                          << "local ok, kind = pcall(type, io)\n"
                          << "f:write(arg.city, ' ', tostring(ok), ' ', kind, ' ', type(os.execute), ' ', "
                             "string.rep('a', 3))\n"
                          << "f:close()\n"
                          << "mine = 'kept'\n"
                          << "coroutine.yield() for i = 1, 1000000 do end\n";
    const int32 id = scripts->RunPlayerScriptFile(player.c_str(), "-city:Fairhaven");
    ASSERT_GT(id, 0);
    Tick();
    Tick();
    std::string text;
    std::getline(std::ifstream(written), text);
    EXPECT_EQ(text, "Fairhaven true table function aaa");
    EXPECT_FALSE(scripts->GetScriptInfo(id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        << "the player's script ended after its long loop: it has no budget";
    EXPECT_TRUE(luatest::Reports().empty()) << luatest::Reports().front().message;
    EXPECT_EQ(Global("stolen"), "nil");

    // The next script from a packed file sees the world as it was, and not the player's globals.
    const int32 probe = Start(R"lua(
probe = table.concat({tostring(pcall(string.rep, 'a', 2)), type(os), type(os.execute), tostring(debug),
  tostring(mine), tostring(game_object.anything)}, ' ')
)lua");
    ASSERT_GT(probe, 0);
    Tick();
    EXPECT_EQ(Global("probe"), "true table function nil nil 42");
    EXPECT_FALSE(std::filesystem::exists(Path("written_by_packed_script")));
    EXPECT_FALSE(std::filesystem::exists("written_by_packed_script"));
    EXPECT_EQ(finalised, 0);
    main->PushNil();
    main->SetGlobal("game_object");
    scripts->GetLua()->SetGCThreshold(0);
    EXPECT_EQ(finalised, 1) << "the game's object was finalised once, by the game's own finaliser";
}

// The player's script has no budget: one that never yields ends only when the game is asked to
// quit, and then even when it catches the error. The check is asked once in a million lines, not
// at every line, so a script that yields each frame is not asked at all and goes on.
bool gQuitAsked = false;
int gQuitLooks = 0;
bool QuitAskedAfterTwoLooks() {
    return ++gQuitLooks >= 2 && gQuitAsked;
}

TEST_F(ScriptTrustTest, APlayersScriptThatNeverEndsStopsWhenTheGameIsAskedToQuit) {
    gQuitAsked = true;
    gQuitLooks = 0;
    cKWLuaScriptServer::SetQuitRequestCheck(&QuitAskedAfterTwoLooks);
    const AtScopeEnd undoQuitRequestCheck([] { cKWLuaScriptServer::SetQuitRequestCheck(nullptr); });
    const std::string looping = Path("looping.lua");
    std::ofstream(looping) << "while true do pcall(function() while true do end end) end\n";
    const std::string yielding = Path("yielding.lua");
    std::ofstream(yielding) << "while true do coroutine.yield() end\n";
    const int32 waiting = scripts->RunPlayerScriptFile(yielding.c_str(), "");
    const int32 id = scripts->RunPlayerScriptFile(looping.c_str(), "");
    ASSERT_GT(waiting, 0);
    ASSERT_GT(id, 0);
    Tick();
    cKWLuaScriptServer::SetQuitRequestCheck(nullptr);
    std::vector<int32> ids;
    scripts->EnumerateScriptIDs(ids);
    EXPECT_EQ(ids, std::vector<int32>{waiting}) << "the loop ended, the script that yields goes on";
    EXPECT_EQ(gQuitLooks, 2) << "the loop was asked after its first and second million lines";
    ASSERT_EQ(luatest::Reports().size(), 1u);
    EXPECT_EQ(luatest::Reports()[0].status, kLua5StatusRunTime);
    EXPECT_NE(luatest::Reports()[0].message.find("the game was asked to quit"), std::string::npos)
        << luatest::Reports()[0].message;
}

// Once the program itself is quitting, the quit is no longer in the event queue for the check to
// find: the frame loop or a game delay has taken it. A script looping around game delays (which
// then return at once) held the program for good. It stops at its next line.
bool gQueueLooked = false;
bool NoQuitInTheQueue() {
    gQueueLooked = true;
    return false;
}

TEST_F(ScriptTrustTest, APlayersScriptStopsOnceTheProgramIsQuittingThoughTheQueueHoldsNoQuit) {
    gQueueLooked = false;
    cKWLuaScriptServer::SetQuitRequestCheck(&NoQuitInTheQueue);
    const AtScopeEnd undoQuitRequestCheck([] { cKWLuaScriptServer::SetQuitRequestCheck(nullptr); });
    const std::string looping = Path("delays.lua");
    std::ofstream(looping) << "for i = 1, 3000000 do end\n";
    const int32 id = scripts->RunPlayerScriptFile(looping.c_str(), "");
    ASSERT_GT(id, 0);
    fw->Quit(0);
    Tick();
    cKWLuaScriptServer::SetQuitRequestCheck(nullptr);
    EXPECT_FALSE(scripts->GetScriptInfo(id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(gQueueLooked) << "the program's own quit is seen first, without pumping the queue";
    ASSERT_EQ(luatest::Reports().size(), 1u);
    EXPECT_NE(luatest::Reports()[0].message.find("the game was asked to quit"), std::string::npos)
        << luatest::Reports()[0].message;
}

} // namespace
