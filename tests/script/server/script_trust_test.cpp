// What the script server's scripts may reach: a script read from a packed file (started with the
// "ExecuteScript" command and the record's key) runs sandboxed and within the budget; a script the
// player names on the command line keeps the full libraries, and nothing of a sandboxed script
// reaches them through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../lua_test_support.h"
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

TEST_F(ScriptTrustTest, ThePlayersScriptKeepsTheLibrariesAndNothingLeaksThroughIt) {
    records = ManagerRecords(manager);
    // A packed script lays a trap for the player's script: its own function, run on the player's
    // thread when that reads a global nobody set, tries to load a chunk that reaches io.
    AddPackedScripts({{cKWPersistResourceKey(kTrustScriptType, kTrustGroup, 7), R"lua(
setmetatable(_G, {__index = function(t, k)
  trapped = loadstring('return io')()
  trapped_env = select(2, pcall(getfenv, 3))
  return nil
end})
)lua"}});
    ASSERT_EQ(ExecuteScript(7), 0);
    Tick();

    const std::string written = Path("written_by_player");
    const std::string player = Path("player.lua");
    std::ofstream(player) << "#!/usr/bin/env veldrane\n"
                          << "local f = assert(io.open('" << written
                          << "', 'w')) f:write(arg.city) f:close()\n"
                          << "mine = 'kept' local x = not_set_anywhere\n"
                          << "coroutine.yield() while_resumed = 0 for i = 1, 1000000 do end\n";
    const int32 id = scripts->RunPlayerScriptFile(player.c_str(), "-city:Fairhaven");
    ASSERT_GT(id, 0);
    Tick();
    Tick();
    std::string text;
    std::getline(std::ifstream(written), text);
    EXPECT_EQ(text, "Fairhaven") << "the player's script opened a file";
    EXPECT_FALSE(scripts->GetScriptInfo(id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        << "the player's script ended after its long loop: it has no budget";
    EXPECT_TRUE(luatest::Reports().empty()) << luatest::Reports().front().message;

    // The trap ran, and got only the sandboxed io; the player's globals stayed its own.
    EXPECT_NE(Global("trapped_env").find("getfenv of a command-line script's function is not available"),
              std::string::npos)
        << Global("trapped_env");
    const int32 probe = Start(R"lua(
probe = tostring(pcall(function() trapped.open('x', 'w') end)) .. ' ' .. tostring(mine)
for k in pairs(_G) do if type(k) == 'string' and k:find('player') then probe = probe .. ' ' .. k end end
)lua");
    ASSERT_GT(probe, 0);
    Tick();
    EXPECT_EQ(Global("probe"), "false nil");
    EXPECT_EQ(scripts->RunPlayerScriptFile(Path("missing.lua").c_str(), ""), -1);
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
