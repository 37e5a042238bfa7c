// Script resources: loading by key and name, package scripts in the order of their ids, loose
// overrides, and the two Lua functions of resource scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "persist/ram_record.h"
#include "../failing_allocator.h"
#include "../lua_test_support.h"
#include "script/resources/vx_lua_resource_scripts.h"
#include "script/vx_lua.h"
#include "util/data/jn_crc.h"

namespace {

using namespace VXLuaHelp;
using Key = cKWPersistResourceKey;

constexpr uint32 kGroup = kAdvisorScriptGroup;

Key ScriptKey(const char* name, uint32 group = kGroup) {
    return Key(kLuaScriptResourceType, group, VX9GetResourceIDFromString(name));
}

std::vector<uint8> Bytes(const std::string& text) {
    return std::vector<uint8>(text.begin(), text.end());
}

// A package script of at least 24 bytes that appends its tag to the global "order".
std::string Package(const char* id, const char* tag) {
    return std::string("--#-package:") + id + "\norder = (order or '') .. '" + tag + "'\n";
}

class ResourceScriptTest : public ::testing::Test {
protected:
    ResourceScriptTest() {
        manager = new cKWPersistResourceManager;
        manager->AddRef();
        segment = new cRamSegment;
        segment->AddRef();
        segment->mId = 1;
        manager->RegisterDBSegment(*segment);
        SetResourceManager(manager);
        lua = new cVXLua;
        lua->AddRef();
        EXPECT_TRUE(lua->Open(kLua5LibAll));
        lua->Register(&LUAExtension_print, "print");
        lua->Register(&LUAExtension_dofile_from_resource, "_dofile_from_resource");
    }
    ~ResourceScriptTest() override {
        lua->Close();
        lua->Release();
        SetResourceManager(nullptr);
        ClearResourceOverrides();
        manager->UnregisterDBSegment(*segment);
        manager->Release();
        segment->Release();
    }

    std::string Global(const char* name) {
        lua->GetGlobal(name);
        std::string value = lua->IsNil(-1) ? "nil" : (lua->ToString(-1) ? lua->ToString(-1) : "?");
        lua->Pop(1);
        return value;
    }

    cKWPersistResourceManager* manager;
    cRamSegment* segment;
    cVXLua* lua;
};

TEST_F(ResourceScriptTest, ResourceIdsAreCrc24WithTheTopByteSet) {
    EXPECT_EQ(VX9GetResourceIDFromString("advice"), nJNHash::CRC24("advice", false) | 0xFF000000u);
    EXPECT_NE(VX9GetResourceIDFromString("Advice"), VX9GetResourceIDFromString("advice")) << "case counts";
    EXPECT_EQ(GetLUAScriptResourceType(), 0xCA63E2A3u);
}

TEST_F(ResourceScriptTest, LoadingByKeyAndByName) {
    segment->mRecords[ScriptKey("alpha")] = Bytes("alpha = 'ran'");
    segment->mRecords[ScriptKey("empty")] = {};
    segment->mRecords[ScriptKey("broken")] = Bytes("x = = 1");
    segment->mRecords[ScriptKey("compiled")] = Bytes("\033LuaQ garbage");
    EXPECT_EQ(LoadResourceScript(lua, kGroup, "some/folder/alpha.lua"), 0);
    EXPECT_EQ(Global("alpha"), "ran");
    EXPECT_EQ(LoadResourceScript(lua, kGroup, "missing"), 2);
    EXPECT_EQ(LoadResourceScript(lua, ScriptKey("empty"), "empty"), 0);
    EXPECT_EQ(LoadResourceScript(lua, kGroup, "broken"), kLua5StatusSyntax);
    EXPECT_EQ(LoadResourceScript(lua, kGroup, "compiled"), kLua5StatusSyntax);
}

// A script an editor saved with a UTF-8 byte-order mark, packed as it is: the mark is no Lua, and
// it does not hide a package header after it.
TEST_F(ResourceScriptTest, APackedScriptThatStartsWithAByteOrderMarkRunsAsWithout) {
    const std::string mark = "\xEF\xBB\xBF";
    segment->mRecords[ScriptKey("marked")] = Bytes(mark + "marked = 'ran'");
    segment->mRecords[ScriptKey("package")] = Bytes(mark + Package("00000001", "M"));
    segment->mRecords[ScriptKey("only")] = Bytes(mark);
    EXPECT_EQ(LoadResourceScript(lua, kGroup, "marked"), 0);
    EXPECT_EQ(Global("marked"), "ran");
    EXPECT_EQ(LoadResourceScript(lua, kGroup, "only"), 0) << "a mark alone is an empty script";
    EXPECT_EQ(LoadPackageScripts(lua, kGroup, 0), 0);
    EXPECT_EQ(Global("order"), "M") << "the package script after the mark ran once";
}

TEST_F(ResourceScriptTest, PackageHeaders) {
    const std::string header23 = "--#-package:1\n--3456789";
    ASSERT_EQ(header23.size(), 23u);
    EXPECT_EQ(GetPackageID(header23.data(), 23), 0u) << "23 bytes are too few";
    const std::string header24 = header23 + "0";
    EXPECT_EQ(GetPackageID(header24.data(), 24), 1u);
    const std::string plural = "--#-packages:0001\n-- long enough";
    EXPECT_EQ(GetPackageID(plural.data(), uint32(plural.size())), 0u) << "only the switch 'package' counts";
    const std::string quoted = "--#-PACKAGE:\"0x0000A001\" # rest";
    EXPECT_EQ(GetPackageID(quoted.data(), uint32(quoted.size())), 0xA001u);
    const std::string zero = "--#-package:00000000\n-- more text";
    EXPECT_EQ(GetPackageID(zero.data(), uint32(zero.size())), 0u);
    const std::string noMark = "-- -package:00000001\n-- more text";
    EXPECT_EQ(GetPackageID(noMark.data(), uint32(noMark.size())), 0u);
}

TEST_F(ResourceScriptTest, PackageScriptsLoadInIdOrderFirstPackageFirst) {
    segment->mRecords[ScriptKey("b")] = Bytes(Package("00000002", "B"));
    segment->mRecords[ScriptKey("a")] = Bytes(Package("00000001", "A"));
    segment->mRecords[ScriptKey("big")] = Bytes(Package("80000000", "N"));
    segment->mRecords[ScriptKey("c")] = Bytes(Package("00000003", "C"));
    segment->mRecords[ScriptKey("plain")] = Bytes("order = (order or '') .. 'P' -- no header here at all");
    segment->mRecords[ScriptKey("fails")] = Bytes(Package("00000004", "F") + "error('no')\n");
    segment->mRecords[ScriptKey("other", 0x1234)] = Bytes(Package("00000005", "O"));
    // Two scripts with one id: the one earlier in the key list keeps it.
    const Key first = std::min(ScriptKey("dupe1"), ScriptKey("dupe2"));
    const Key second = std::max(ScriptKey("dupe1"), ScriptKey("dupe2"));
    segment->mRecords[first] = Bytes(Package("00000006", "D1"));
    segment->mRecords[second] = Bytes(Package("00000006", "D2"));

    EXPECT_EQ(LoadPackageScripts(lua, kGroup, 3), 1) << "only the failing script did not run";
    EXPECT_EQ(Global("order"), "CNABFD1");
    lua->GetGlobal(kCurrentGroupGlobal);
    EXPECT_EQ(lua->ToNumber(-1), double(kGroup));
    lua->Pop(1);
}

// The package scripts of a set and a script run by its key go through the same sandbox: none of
// them can reach outside the game or change what the next one finds.
TEST_F(ResourceScriptTest, PackageScriptsAndScriptsRunByKeyAreSandboxed) {
    const char* hostile[] = {"pcall = function() end", "string.rep = print", "setmetatable(_G, {})",
                             "debug.sethook()", "io.open('written_by_a_package', 'w')", "os.execute('true')"};
    for (size_t i = 0; i < std::size(hostile); ++i)
        segment->mRecords[ScriptKey(("hostile" + std::to_string(i)).c_str())] =
            Bytes("--#-package:0000000" + std::to_string(i + 1) + "\n" + hostile[i] + "\n");
    segment->mRecords[ScriptKey("report")] =
        Bytes("--#-package:00000010\n"
              "report = table.concat({tostring(pcall(string.rep, 'a', 2)), type(debug), type(os.execute)}, ' ')\n");
    EXPECT_EQ(LoadPackageScripts(lua, kGroup, 0), int32(std::size(hostile))) << "every hostile script failed";
    EXPECT_EQ(Global("report"), "true nil function");
    for (size_t i = 0; i < std::size(hostile); ++i) {
        const std::string name = "hostile" + std::to_string(i);
        EXPECT_EQ(LoadResourceScript(lua, ScriptKey(name.c_str()), name.c_str()), kLua5StatusRunTime) << hostile[i];
    }
}

TEST_F(ResourceScriptTest, LooseFilesReplaceOnlyPackedScripts) {
    segment->mRecords[ScriptKey("a")] = Bytes("source = 'packed'");
    const std::filesystem::path folder = std::filesystem::path(luatest::TempFolder()) / "veldrane_advisors";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "a.lua") << "source = 'loose'";
    std::ofstream(folder / "new.lua") << "source = 'new'";
    std::ofstream(folder / "notes.txt") << "not a script";
    segment->mRecords[ScriptKey("kept")] = Bytes("kept = 'packed'");
    std::ofstream(folder / "kept.lua") << "";
    EXPECT_EQ(UpdateResourcesFromDirectory(kGroup, cJNString(folder.string().c_str())), 1)
        << "the empty file counts as applied";
    EXPECT_EQ(LoadResourceScript(lua, kGroup, "a"), 0);
    EXPECT_EQ(Global("source"), "loose");
    EXPECT_EQ(LoadResourceScript(lua, kGroup, "kept"), 0);
    EXPECT_EQ(Global("kept"), "packed") << "an empty loose file leaves the packed script as it is";
    EXPECT_EQ(LoadResourceScript(lua, kGroup, "new"), 2) << "a loose file adds no script";
    std::filesystem::remove_all(folder);
}

TEST_F(ResourceScriptTest, ScriptsLoadTheirSiblingsAndPrintNothing) {
    segment->mRecords[ScriptKey("name")] = Bytes("sibling = 'loaded'");
    lua->PushNumber(kGroup);
    lua->SetGlobal(kCurrentGroupGlobal);
    ASSERT_EQ(lua->DoString("r1 = _dofile_from_resource('x/y/name.lua') r2 = _dofile_from_resource('absent') "
                            "r3 = _dofile_from_resource(5) r4 = _dofile_from_resource()"),
              kLua5StatusOK);
    EXPECT_EQ(Global("sibling"), "loaded");
    EXPECT_EQ(Global("r1"), "0");
    EXPECT_EQ(Global("r2"), "nil");
    EXPECT_EQ(Global("r3"), "nil");
    EXPECT_EQ(Global("r4"), "nil");
    EXPECT_EQ(lua->DoString("print('a', 1, nil, {})"), kLua5StatusOK);
    EXPECT_EQ(lua->DoString("print(setmetatable({}, {__tostring = function() return {} end}))"),
              kLua5StatusRunTime);
}

// print writes nothing, but asks each argument for its text: a loop handing it thousands of texts
// in each call runs few instructions and must still spend the budget.
TEST_F(ResourceScriptTest, PrintPaysForEveryArgumentItIsGiven) {
    tKWLua5Limits limits = lua->GetLimits();
    limits.instructions = 200000;
    lua->SetLimits(limits);
    ASSERT_EQ(lua->DoString("big = {} for i = 1, 7000 do big[i] = 'x' end"), kLua5StatusOK);
    EXPECT_EQ(lua->DoString("print(unpack(big))"), kLua5StatusOK);
    EXPECT_EQ(lua->DoString("for i = 1, 100 do print(unpack(big)) end"), kLua5StatusRunTime);
}

// The group global is read from the set's globals, whose rules a script cannot change: one that
// tries to make a missing name raise is refused, and its siblings still load by name.
TEST_F(ResourceScriptTest, AScriptCannotMakeTheGlobalsTheGroupIsReadFromRaise) {
    segment->mRecords[ScriptKey("a_sibling_with_a_long_name")] = Bytes("sibling = 'loaded'");
    lua->PushNumber(kGroup);
    lua->SetGlobal(kCurrentGroupGlobal);
    EXPECT_EQ(lua->DoString("setmetatable(_G, {__index = function(_, k) error('no global ' .. k, 0) end})"),
              kLua5StatusRunTime);
    EXPECT_EQ(lua->DoString("result = _dofile_from_resource('folder/a_sibling_with_a_long_name.lua')"),
              kLua5StatusOK);
    EXPECT_EQ(Global("result"), "0");
    EXPECT_EQ(Global("sibling"), "loaded");
}

} // namespace

namespace {

// A script thread that loads siblings: what a sibling returns stays neither on the main thread,
// whose stack the siblings run on, nor among the values the thread hands back when it yields or
// ends.
TEST_F(ResourceScriptTest, ASiblingLoadedFromAScriptThreadHandsBackOnlyItsResult) {
    segment->mRecords[ScriptKey("values")] = Bytes("return 1, 2, 3");
    lua->PushNumber(kGroup);
    lua->SetGlobal(kCurrentGroupGlobal);
    const int32 top = lua->GetTop();
    ASSERT_EQ(lua->DoString("t = coroutine.create(function() "
                            "  for i = 1, 10 do r = _dofile_from_resource('values') end "
                            "  coroutine.yield('yielded') "
                            "  return 'done' end) "
                            "first = {coroutine.resume(t)} second = {coroutine.resume(t)}"),
              kLua5StatusOK);
    EXPECT_EQ(lua->GetTop(), top);
    EXPECT_EQ(Global("r"), "0");
    ASSERT_EQ(lua->DoString("n1, a1, b1 = #first, tostring(first[1]), first[2] "
                            "n2, a2, b2 = #second, tostring(second[1]), second[2]"),
              kLua5StatusOK);
    EXPECT_EQ(Global("n1") + " " + Global("a1") + " " + Global("b1"), "2 true yielded");
    EXPECT_EQ(Global("n2") + " " + Global("a2") + " " + Global("b2"), "2 true done");
}

// A script thread loading a sibling (text, and a precompiled chunk that is refused with a
// message) while the state runs out of memory at each allocation in turn: the thread's call fails
// or succeeds, the main thread's stack is as it was, and the bytes and names the load held are not
// left behind (the leak check at exit).
TEST_F(ResourceScriptTest, SiblingsLoadedFromAScriptThreadAsMemoryRunsOut) {
    segment->mRecords[ScriptKey("a_sibling_with_a_longer_name")] = Bytes("sibling = (sibling or 0) + 1");
    segment->mRecords[ScriptKey("compiled")] = Bytes(std::string("\033Lua\x51\x00 some bytes", 16));
    luatest::FailingAllocator allocator;
    auto* capped = new cVXLua;
    capped->AddRef();
    capped->SetAllocator(&luatest::FailingAllocator::Allocate, &allocator);
    capped->SetErrorReporter(nullptr, false);
    ASSERT_TRUE(capped->Open(kLua5LibAll));
    capped->Register(&LUAExtension_dofile_from_resource, "_dofile_from_resource");
    capped->PushNumber(kGroup);
    capped->SetGlobal(kCurrentGroupGlobal);
    ASSERT_EQ(capped->DoString("function go() local t = coroutine.create(function() "
                               "  return _dofile_from_resource('compiled'), "
                               "         _dofile_from_resource('a_sibling_with_a_longer_name') end) "
                               "  return coroutine.resume(t) end"),
              kLua5StatusOK);
    int refusals = 0;
    for (int64 step = 0; step < 300; ++step) {
        // The refusal's message is made anew each time, not left over from the step before.
        ASSERT_EQ(capped->DoString("collectgarbage()"), kLua5StatusOK);
        capped->SetTop(0);
        capped->GetGlobal("go");
        allocator.refused = false;
        allocator.countdown = step;
        capped->CallProtected(0, 0);
        allocator.countdown = -1;
        EXPECT_EQ(capped->GetTop(), 0) << step;
        if (!allocator.refused)
            break;
        ++refusals;
    }
    EXPECT_GT(refusals, 5);
    ASSERT_EQ(capped->DoString("ok, a, b = go()"), kLua5StatusOK);
    capped->GetGlobal("ok");
    capped->GetGlobal("a");
    capped->GetGlobal("b");
    EXPECT_TRUE(capped->ToBoolean(1));
    EXPECT_TRUE(capped->IsNil(2)) << "the precompiled sibling does not run";
    EXPECT_EQ(capped->ToNumber(3), 0) << "the text sibling does";
    capped->SetTop(0);
    capped->Close();
    capped->Release();
}

} // namespace

namespace {

// A script that loads itself, directly or from a new script thread at each level, ends with an
// error at a bounded depth instead of exhausting the stack or the memory.
TEST_F(ResourceScriptTest, AScriptThatLoadsItselfEndsAtABoundedDepth) {
    segment->mRecords[ScriptKey("self")] =
        Bytes("depth = (depth or 0) + 1 assert(_dofile_from_resource('self') == 0, 'level failed')");
    segment->mRecords[ScriptKey("threads")] =
        Bytes("tdepth = (tdepth or 0) + 1 "
              "local ok = coroutine.wrap(function() return _dofile_from_resource('threads') end)() "
              "assert(ok == 0, 'level failed')");
    lua->PushNumber(kGroup);
    lua->SetGlobal(kCurrentGroupGlobal);
    const int32 top = lua->GetTop();
    EXPECT_NE(LoadResourceScript(lua, kGroup, "self"), 0);
    EXPECT_EQ(lua->GetTop(), top);
    const int depth = std::stoi(Global("depth"));
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 1000);
    EXPECT_NE(LoadResourceScript(lua, kGroup, "threads"), 0);
    EXPECT_EQ(lua->GetTop(), top);
    const int threads = std::stoi(Global("tdepth"));
    EXPECT_GT(threads, 10);
    EXPECT_LT(threads, 1000);
    // The state is still usable.
    EXPECT_EQ(lua->DoString("after = 'ok'"), kLua5StatusOK);
    EXPECT_EQ(Global("after"), "ok");
}

} // namespace
