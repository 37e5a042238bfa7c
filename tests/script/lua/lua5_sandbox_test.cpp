// Scripts from packed files and plug-in folders cannot reach outside the game; the player's own
// scripts can.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../failing_allocator.h"
#include "../lua_test_support.h"
#include "script/lua/lua5_support.h"

namespace {

using luatest::Reports;

class PluginScriptTest : public luatest::LuaStateTest {
protected:
    PluginScriptTest() : LuaStateTest(kLua5LibAll, false) {}

    std::string LastReport() { return Reports().empty() ? std::string() : Reports().back().message; }
};

TEST_F(PluginScriptTest, OutsideFunctionsFailWithAClearErrorAndTheGameGoesOn) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"os.execute('touch /tmp/veldrane-plugin-was-here')", "os.execute is not available"},
        {"io.open('/etc/passwd')", "io.open is not available"},
        {"io.write('x')", "io.write is not available"},
        {"os.remove('/tmp/x')", "os.remove is not available"},
        {"os.rename('/tmp/x', '/tmp/y')", "os.rename is not available"},
        {"os.exit(3)", "os.exit is not available"},
        {"dofile('/etc/passwd')", "dofile is not available"},
        {"loadfile('/etc/passwd')", "loadfile is not available"},
        {"execute('true')", "execute is not available"},
        {"readfrom('/etc/passwd')", "readfrom is not available"},
        {"openfile('/etc/passwd', 'r')", "openfile is not available"},
        {"writeto('/tmp/x')", "writeto is not available"},
        {"loadlib('/tmp/x.so', 'f')", "loadlib is not available"},
        {"debug.setupvalue(print, 1, 2)", "debug.setupvalue is not available"},
        {"debug.sethook()", "debug.sethook is not available"},
        {"debug.getregistry()", "debug.getregistry is not available"},
        {"os.getenv('HOME')", "os.getenv is not available"},
        {"os.setlocale('C')", "os.setlocale is not available"},
        {"getenv('HOME')", "getenv is not available"},
        {"newproxy(true)", "newproxy is not available"},
        {"collectgarbage('stop')", "collectgarbage(\"stop\") is not available"},
        {"settagmethod(newtag(), 'gc', print)", "the \"gc\" tag method is not available"},
        {"settag(game_object, newtag())", "settag of a userdata is not available"},
        {"gettagmethod(tag(game_object), 'gc')(game_object)", "the \"gc\" tag method is not available"},
    };
    static int object = 0;
    main->PushUserTag(&object, main->NewTag());
    main->SetGlobal("game_object");
    for (const auto& c : cases) {
        Reports().clear();
        EXPECT_EQ(Run(c.script), kLua5StatusRunTime) << c.script;
        EXPECT_NE(LastReport().find(c.message), std::string::npos) << c.script << ": " << LastReport();
    }
    EXPECT_EQ(Eval("require"), "nil");
    // The rest of the script world is intact.
    EXPECT_EQ(Eval("os.time() > 0"), "true");
    EXPECT_EQ(Eval("strupper('ok') .. getn({1, 2})"), "OK2");
    EXPECT_EQ(Eval("coroutine.id()"), "0");
    EXPECT_EQ(Eval("type(debug.traceback())"), "string");
    EXPECT_EQ(Eval("collectgarbage('count') > 0"), "true");
    EXPECT_EQ(Eval("os.date('%Y', 0) ~= nil"), "true");
    // The metatables of the game's userdata and of tags stay out of reach; a script's own do not.
    EXPECT_EQ(Eval("getmetatable(game_object)"), "nil");
    EXPECT_EQ(Eval("getmetatable(settag({}, tag(game_object)))"), "nil");
    EXPECT_EQ(Eval("tag(game_object) > 0"), "true");
    EXPECT_EQ(Eval("(function() local m = {} return getmetatable(setmetatable({}, m)) == m end)()"), "true");
    EXPECT_EQ(Eval("string.rep('ab', 3) .. strrep('c', 2)"), "abababcc");
    EXPECT_EQ(Eval("select(2, string.find('hello', 'l+'))"), "4");
}

TEST_F(PluginScriptTest, AScriptsOwnTagFunctionDoesNotChangeTheTagsTheGameReads) {
    // The game tells its userdata apart by tag; a script that replaces the global "tag" must not
    // make one kind of object pass for another.
    static int subject = 0, text = 0;
    const int32 subjectTag = main->NewTag(), textTag = main->NewTag();
    main->PushUserTag(&subject, subjectTag);
    main->SetGlobal("a_subject");
    main->PushUserTag(&text, textTag);
    main->SetGlobal("a_text");
    for (const char* replacement : {"tag = function() return tag_of_subject end", "tag = function() return 1e300 end",
                                    "tag = function() error('no') end"}) {
        ASSERT_EQ(Run("tag_of_subject = tag_of_subject or tag(a_subject)"), kLua5StatusOK);
        ASSERT_EQ(Run(replacement), kLua5StatusOK) << replacement;
        main->GetGlobal("a_text");
        EXPECT_EQ(main->Tag(-1), textTag) << replacement;
        main->Pop(1);
        main->GetGlobal("a_subject");
        EXPECT_EQ(main->Tag(-1), subjectTag) << replacement;
        main->Pop(1);
        main->PushNewTable();
        EXPECT_EQ(main->Tag(-1), -1) << replacement;
        main->Pop(1);
    }
}

TEST_F(PluginScriptTest, TheGamesTagOperationsDoNotGoThroughAScriptsGlobals) {
    // The game makes its tags and sets their methods, finalisers included, in a state whose
    // scripts may replace every global; what the scripts put there must not change what the game
    // gets.
    static int finalised = 0;
    finalised = 0;
    ASSERT_EQ(Run("newtag = function() return 1 end settagmethod = function() end "
                  "gettagmethod = function() return 'fake' end copytagmethods = function() end"),
              kLua5StatusOK);
    const int32 first = main->NewTag();
    const int32 second = main->NewTag();
    EXPECT_GT(first, 1);
    EXPECT_EQ(second, first + 1) << "each call hands out a tag of its own";
    main->PushCClosure([](lua_State*) -> int { ++finalised; return 0; }, 0);
    main->SetTagMethod(first, "gc");
    main->GetTagMethod(first, "gc");
    EXPECT_TRUE(main->IsCFunction(-1)) << "the game's own finaliser is kept";
    main->Pop(1);
    const int32 clone = main->CloneTag(first);
    EXPECT_EQ(clone, second + 1);
    main->GetTagMethod(clone, "gc");
    EXPECT_TRUE(main->IsCFunction(-1)) << "the clone has the methods";
    main->Pop(1);
    static int held = 0;
    main->PushUserTag(&held, first);
    main->Pop(1);
    state->SetGCThreshold(0);
    EXPECT_EQ(finalised, 1) << "the game's object was finalised";
}

TEST_F(PluginScriptTest, CopiedTagMethodsLeaveEachTagItsOwnFinaliser) {
    // A script that copies one tag's methods onto another must not hand one kind of the game's
    // objects the finaliser of another, nor take a tag's finaliser away.
    static int texts = 0, subjects = 0;
    texts = subjects = 0;
    static int held = 0;
    const int32 textTag = main->NewTag(), subjectTag = main->NewTag(), bareTag = main->NewTag();
    main->PushCClosure([](lua_State*) -> int { ++texts; return 0; }, 0);
    main->SetTagMethod(textTag, "gc");
    main->PushCClosure([](lua_State*) -> int { ++subjects; return 0; }, 0);
    main->SetTagMethod(subjectTag, "gc");
    main->PushUserTag(&held, subjectTag);
    main->SetGlobal("a_subject");
    main->PushUserTag(&held, bareTag);
    main->SetGlobal("a_bare");
    const std::string script = "ts, ss, bs = " + std::to_string(textTag) + ", " + std::to_string(subjectTag) +
                               ", " + std::to_string(bareTag) +
                               " copytagmethods(ss, ts) copytagmethods(bs, ts) copytagmethods(ts, newtag()) "
                               "settagmethod(ts, 'index', function() return 1 end) copytagmethods(bs, ts)";
    ASSERT_EQ(Run(script.c_str()), kLua5StatusOK);
    EXPECT_EQ(Eval("gettagmethod(bs, 'index')(0)"), "1") << "the other methods are copied";
    for (const char* name : {"a_subject", "a_bare"}) {
        main->PushNil();
        main->SetGlobal(name);
    }
    state->SetGCThreshold(0);
    EXPECT_EQ(texts, 0) << "no other object ran the text finaliser";
    EXPECT_EQ(subjects, 1) << "the subject kept its own finaliser";
}

TEST_F(PluginScriptTest, LoadedChunksCannotReachThePlayersEnvironment) {
    // Without a player's thread there is no way to it at all.
    EXPECT_EQ(Eval("getfenv(0) == _G and getfenv(1) == _G and getfenv(print) == _G"), "true");
    EXPECT_EQ(Eval("loadstring('return io')() == io"), "true");
    EXPECT_EQ(Run("setfenv(1, {})"), kLua5StatusOK) << "a script may still change its own environment";
}

TEST_F(PluginScriptTest, ItsCodeOnAPlayersThreadCannotReachThePlayersEnvironment) {
    // A plug-in replaces a global the player's script calls, so its code runs on the player's
    // thread, one level below the player's chunk.
    ASSERT_EQ(Run("local real = pairs "
                  "pairs = function(...) "
                  "  local_ok, local_error = pcall(debug.getlocal, 3, 1) "
                  "  alias_ok = pcall(getlocal, 3, 1) "
                  "  local info = debug.getinfo(2, 'fS') "
                  "  info_func, info_what = info.func, info.what "
                  "  own_local = debug.getlocal(1, 1) "
                  "  globals_shared = globals() == _G "
                  "  return real(...) "
                  "end "
                  "function report(...) seen = {...} end"),
              kLua5StatusOK);
    ASSERT_EQ(
        main->LoadStringA(
            "local myio = io for k in pairs({}) do end "
            "report(rawget(globals(), 'io') == io, debug.getinfo(1, 'f').func ~= nil, debug.getlocal(1, 1))"),
        kLua5StatusOK);
    RunLoadedAsPlayersScript();
    EXPECT_EQ(Eval("local_ok"), "false");
    EXPECT_NE(Global("local_error").find("is not available"), std::string::npos) << Global("local_error");
    EXPECT_EQ(Eval("alias_ok"), "false");
    EXPECT_EQ(Eval("info_func"), "nil");
    EXPECT_EQ(Eval("info_what"), "main") << "the rest of what getinfo tells stays";
    EXPECT_EQ(Eval("own_local"), "arg") << "its own locals stay readable";
    EXPECT_EQ(Eval("globals_shared"), "true") << "globals() is not the player's environment";
    // The player's script reads its own.
    EXPECT_EQ(Eval("tostring(seen[1]) .. ' ' .. tostring(seen[2]) .. ' ' .. seen[3] .. ' ' .. type(seen[4])"),
              "true true myio table");
}

TEST_F(PluginScriptTest, ThePlayersFileFunctionsHandNothingToAScriptsGlobals) {
    // A plug-in replaces the globals the Lua-4 file functions would call, to catch the player's
    // file handles and the chunks of dostring on their way through.
    ASSERT_EQ(Run("caught = 0 "
                  "for _, name in ipairs({'type', 'unpack', 'select', 'pcall', 'print', 'loadstring'}) do "
                  "  local real = _G[name] "
                  "  _G[name] = function(...) caught = caught + 1 return real(...) end "
                  "end "
                  "function report(read, done) player_read, player_done = read, done end"),
              kLua5StatusOK);
    const char* folder = std::getenv("VELDRANE_TEST_TMP");
    ASSERT_NE(folder, nullptr);
    const std::string path = std::string(folder) + "/player_file.txt";
    ASSERT_EQ(main->LoadStringA(("local f = openfile('" + path + "', 'w') "
                                 "write(f, 'one', 2) closefile(f) "
                                 "f = openfile('" + path + "', 'r') "
                                 "player_read = read(f, '*a') closefile(f) "
                                 "writeto('" + path + "') write('three') writeto() "
                                 "readfrom('" + path + "') player_read = player_read .. read('*a') readfrom() "
                                 "local done = dostring('return 4') dostring('error(5)') report(player_read, done)")
                                    .c_str()),
              kLua5StatusOK);
    RunLoadedAsPlayersScript();
    EXPECT_EQ(Eval("player_read"), "one2three") << "the file functions still work";
    EXPECT_EQ(Eval("player_done"), "4");
    EXPECT_EQ(Eval("caught"), "0") << "no call of the file functions went through a script's globals";
    std::remove(path.c_str());
}

// The same code naming the player's thread, which is the thread it runs on, or giving the level as
// text: the levels count as they do with neither, and no level reaches the player's locals.
TEST_F(PluginScriptTest, ItsCodeNamingThePlayersThreadCannotReadThePlayersLocals) {
    ASSERT_EQ(Run("local real = pairs "
                  "pairs = function(...) "
                  "  local co = coroutine.running() "
                  "  read = {} "
                  "  for level = 1, 6 do "
                  "    local ok, name = pcall(debug.getlocal, co, level, 1) "
                  "    if ok and name then read[#read + 1] = level .. ' ' .. name end "
                  "  end "
                  "  for level = 1, 6 do "
                  "    local ok, name = pcall(debug.getlocal, tostring(level), 1) "
                  "    if ok and name then read[#read + 1] = 'text ' .. level .. ' ' .. name end "
                  "  end "
                  "  own_what = debug.getinfo(co, 1, 'S').what "
                  "  caller_what = debug.getinfo(co, 2, 'S').what .. ' ' .. debug.getinfo('2', 'S').what "
                  "  caller_func = debug.getinfo(co, 2, 'f').func "
                  "  return real(...) "
                  "end "),
              kLua5StatusOK);
    ASSERT_EQ(main->LoadStringA("local myio = io for k in pairs({}) do end"), kLua5StatusOK);
    RunLoadedAsPlayersScript();
    // Level 1 is pcall, which has no locals; level 2 the plug-in's own function; level 3 the
    // player's chunk, refused.
    EXPECT_EQ(Eval("table.concat(read, ', ')"), "2 arg, text 2 arg");
    EXPECT_EQ(Eval("own_what"), "Lua");
    EXPECT_EQ(Eval("caller_what"), "main main");
    EXPECT_EQ(Eval("caller_func"), "nil");
}

// Calls of the interpreter's libraries that would make it write or read outside its stack; every
// state refuses them with an error, and keeps the ordinary uses.
constexpr const char* kCrashingCalls[] = {
    "unpack({}, -2147483648, 2147483647)",
    "unpack({}, 1, 2^31)",
    "debug.getinfo(1, '>S')",
    "debug.getinfo(print, '>')",
    "debug.getinfo(coroutine.running() or 0, '>')",
    "getinfo(1, '>u')",
};
constexpr const char* kOrdinaryCalls[][2] = {
    {"select('#', unpack({1, 2, 3}, 2)) .. select(2, unpack({1, 2, 3}, 2))", "23"},
    {"select('#', unpack({}, 2147483646, 2147483647))", "2"},
    {"select('#', unpack({1}, 3, 2))", "0"},
    // Levels still count from the caller.
    {"debug.getinfo(1, 'l').currentline", "1"},
    {"debug.getinfo('1', 'l').currentline", "1"},
    {"(function() return debug.getinfo(2, 'S').what end)()", "main"},
    {"debug.getinfo(print).what", "C"},
    {"debug.getinfo(99)", "nil"},
};

TEST_F(PluginScriptTest, LibraryCallsThatWouldCrashTheGameFail) {
    for (const char* call : kCrashingCalls)
        EXPECT_EQ(Run(call), kLua5StatusRunTime) << call;
    for (const auto& call : kOrdinaryCalls)
        EXPECT_EQ(Eval(call[0]), call[1]) << call[0];
}

class PlayerScriptTest : public luatest::LuaStateTest {};

TEST_F(PlayerScriptTest, KeepsTheLibrariesThatReachOutside) {
    EXPECT_EQ(Eval("type(io.open)"), "function");
    EXPECT_EQ(Eval("type(os.execute)"), "function");
    EXPECT_EQ(Eval("type(openfile)"), "function");
    EXPECT_EQ(Eval("type(dofile)"), "function");
    EXPECT_EQ(Eval("io.open('/nonexistent/veldrane') == nil"), "true");
}

TEST_F(PlayerScriptTest, LibraryCallsThatWouldCrashTheGameFail) {
    for (const char* call : kCrashingCalls)
        EXPECT_EQ(Run(call), kLua5StatusRunTime) << call;
    for (const auto& call : kOrdinaryCalls)
        EXPECT_EQ(Eval(call[0]), call[1]) << call[0];
}

} // namespace

namespace loadfilememory {

using luatest::FailingAllocator;

// The player's loadfile and dofile, run out of memory at each allocation in turn: each call
// fails or gives the chunk, and the file's text read for it is not left behind (the leak check at
// exit).
TEST(PlayerLoadFileMemoryTest, LoadFileAndDoFileRunOutOfMemoryAtEachStep) {
    const std::string path = luatest::TempFolder() + "/loadfile_memory_test.lua";
    {
        std::ofstream file(path);
        file << "-- " << std::string(400, 'x') << "\nloaded = (loaded or 0) + 1\nreturn 7\n";
    }
    FailingAllocator allocator;
    auto* state = new cKWLua5;
    state->AddRef();
    state->SetTrusted(true);
    state->SetAllocator(&FailingAllocator::Allocate, &allocator);
    state->SetErrorReporter(nullptr, false);
    ASSERT_TRUE(state->Open(kLua5LibAll));
    cIKWLua5Thread* main = state->AsIKWLua5Thread();
    int refusals = 0;
    for (const char* function : {"loadfile", "dofile"}) {
        for (int64 step = 0; step < 200; ++step) {
            main->SetTop(0);
            main->GetGlobal(function);
            main->PushString(path.c_str());
            allocator.refused = false;
            allocator.countdown = step;
            const int32 status = main->CallProtected(1, 1, 0, true);
            allocator.countdown = -1;
            EXPECT_TRUE(status == kLua5StatusOK || allocator.refused) << function << " " << step;
            EXPECT_EQ(main->GetTop(), status == kLua5StatusOK ? 1 : 0) << function << " " << step;
            if (!allocator.refused) {
                EXPECT_EQ(main->Type(-1), std::string(function) == "dofile" ? LUA_TNUMBER : LUA_TFUNCTION);
                break;
            }
            ++refusals;
        }
    }
    EXPECT_GT(refusals, 4);
    main->SetTop(0);
    state->Close();
    state->Release();
    std::remove(path.c_str());
}

} // namespace loadfilememory
