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
        {"debug.setupvalue(print, 1, 2)", "attempt to index global 'debug' (a nil value)"},
        {"getlocal(1, 1)", "attempt to call global 'getlocal' (a nil value)"},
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
    // The debug library is not there at all, under any of its names.
    EXPECT_EQ(Eval("tostring(debug) .. tostring(getinfo) .. tostring(getlocal) .. tostring(setlocal) .. "
                   "tostring(_TRACEBACK)"),
              "nilnilnilnilnil");
    // The rest of the script world is intact.
    EXPECT_EQ(Eval("os.time() > 0"), "true");
    EXPECT_EQ(Eval("strupper('ok') .. getn({1, 2})"), "OK2");
    EXPECT_EQ(Eval("coroutine.id()"), "0");
    EXPECT_EQ(Eval("collectgarbage('count') > 0"), "true");
    EXPECT_EQ(Eval("os.date('%Y', 0) ~= nil"), "true");
    // The metatables of the game's userdata and of tags stay out of reach; a script's own do not.
    EXPECT_EQ(Eval("getmetatable(game_object)"), "nil");
    EXPECT_EQ(Run("settag({}, tag(game_object))"), kLua5StatusRunTime) << "a script's table takes no game tag";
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
        ASSERT_EQ(Run(replacement), kLua5StatusRunTime) << replacement << ": \"tag\" is shared by every script";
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
    for (const char* replacement : {"newtag = function() return 1 end", "settagmethod = function() end",
                                    "gettagmethod = function() return 'fake' end", "copytagmethods = function() end"})
        ASSERT_EQ(Run(replacement), kLua5StatusRunTime) << replacement;
    ASSERT_EQ(Run("setfenv(1, {newtag = function() return 1 end}) newtag()"), kLua5StatusOK)
        << "a script's own environment may hold its own";
    const int32 first = main->NewTag();
    const int32 second = main->NewTag();
    EXPECT_GT(first, 0);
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

TEST_F(PluginScriptTest, TheMethodsOfTheGamesTagsAreOutOfAScriptsReach) {
    // A script must not hand one kind of the game's objects the methods (the finaliser among them)
    // of another, take a tag's methods away, give its own values a game tag, or call a method itself.
    static int texts = 0, subjects = 0;
    texts = subjects = 0;
    static int held = 0;
    const int32 textTag = main->NewTag(), subjectTag = main->NewTag(), bareTag = main->NewTag();
    main->PushCClosure([](lua_State*) -> int { ++texts; return 0; }, 0);
    main->SetTagMethod(textTag, "gc");
    main->PushCClosure([](lua_State*) -> int { ++subjects; return 0; }, 0);
    main->SetTagMethod(subjectTag, "gc");
    main->PushCClosure([](lua_State*) -> int { return 0; }, 0);
    main->SetTagMethod(textTag, "index");
    main->PushUserTag(&held, subjectTag);
    main->SetGlobal("a_subject");
    main->PushUserTag(&held, bareTag);
    main->SetGlobal("a_bare");
    const std::string tags = "ts, ss, bs = " + std::to_string(textTag) + ", " + std::to_string(subjectTag) + ", " +
                             std::to_string(bareTag);
    ASSERT_EQ(Run(tags.c_str()), kLua5StatusOK);
    for (const char* script : {"copytagmethods(ss, ts)", "copytagmethods(bs, ts)", "copytagmethods(ts, newtag())",
                               "copytagmethods(newtag(), ts)", "settagmethod(ts, 'index', function() end)",
                               "gettagmethod(ts, 'index')(a_subject)", "settag({}, ts)"}) {
        Reports().clear();
        EXPECT_EQ(Run(script), kLua5StatusRunTime) << script;
        EXPECT_NE(LastReport().find("not available"), std::string::npos) << script << ": " << LastReport();
    }
    EXPECT_EQ(Eval("(function() local a, b = newtag(), newtag() settagmethod(a, 'index', function() return 1 end) "
                   "copytagmethods(b, a) return gettagmethod(b, 'index')(0) end)()"),
              "1")
        << "a script's own tags keep every tag operation";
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
    // The player's script calls a plug-in's function (fetched on purpose: the player's environment
    // reads no name of the plug-ins' by itself), so the plug-in's code runs on the player's
    // thread, one level below the player's chunk (two below pcall).
    ASSERT_EQ(Run("function plugin_pairs(...) "
                  "  env_ok, env_error = pcall(getfenv, 3) "
                  "  globals_shared = globals() == _G "
                  "  loaded_own = loadstring('return io')() == io "
                  "  no_debug = debug == nil "
                  "  return pairs(...) "
                  "end "
                  "function report(...) seen = {...} end"),
              kLua5StatusOK);
    HandToPlayers({"plugin_pairs", "report"});
    ASSERT_EQ(
        main->LoadStringA(
            "local myio = io for k in plugin_pairs({}) do end "
            "report(rawget(globals(), 'io') == io, debug.getinfo(1, 'f').func ~= nil, debug.getlocal(1, 1))"),
        kLua5StatusOK);
    RunLoadedAsPlayersScript();
    EXPECT_EQ(Eval("env_ok"), "false");
    EXPECT_NE(Global("env_error").find("is not available"), std::string::npos) << Global("env_error");
    EXPECT_EQ(Eval("globals_shared"), "true") << "globals() is not the player's environment";
    EXPECT_EQ(Eval("loaded_own"), "true") << "a chunk it loads gets its own globals";
    EXPECT_EQ(Eval("no_debug"), "true");
    // The player's script reads its own.
    EXPECT_EQ(Eval("tostring(seen[1]) .. ' ' .. tostring(seen[2]) .. ' ' .. seen[3] .. ' ' .. type(seen[4])"),
              "true true myio table");
}

TEST_F(PluginScriptTest, ThePlayersFileFunctionsHandNothingToAScriptsGlobals) {
    // A plug-in would replace the globals the Lua-4 file functions call, to catch the player's file
    // handles and the chunks of dostring on their way through: the names are shared, and refused.
    for (const char* name : {"type", "unpack", "select", "pcall", "print", "loadstring"}) {
        const std::string replacement = std::string(name) + " = function(...) caught = true end";
        Reports().clear();
        EXPECT_EQ(Run(replacement.c_str()), kLua5StatusRunTime) << name;
        EXPECT_NE(LastReport().find(std::string(name) + " cannot be replaced"), std::string::npos) << LastReport();
    }
    ASSERT_EQ(Run("function report(read, done) player_read, player_done = read, done end"), kLua5StatusOK);
    HandToPlayers({"report"});
    const std::string path = luatest::TempFolder() + "/player_file.txt";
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
    EXPECT_EQ(Eval("caught"), "nil");
    std::remove(path.c_str());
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
};
// The same of the debug library, which only the player's scripts have.
constexpr const char* kOrdinaryDebugCalls[][2] = {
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
    for (const auto& call : kOrdinaryDebugCalls)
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

// The wrapper's DoFile and LoadFile, called by a native function (inside the script's protected
// call), run out of memory at each allocation in turn, of a file that is there and of one that is
// not: the error leaves past no text of the file's or of its name (the leak check at exit).
TEST(PlayerLoadFileMemoryTest, TheWrappersFileLoadsRunOutOfMemoryAtEachStep) {
    const std::string path = luatest::TempFolder() + "/wrapper_loadfile_memory_test.lua";
    {
        std::ofstream file(path);
        file << "-- " << std::string(400, 'x') << "\nloaded = (loaded or 0) + 1\n";
    }
    const std::string missing = luatest::TempFolder() + "/" + std::string(300, 'm') + ".lua";
    FailingAllocator allocator;
    auto* state = new cKWLua5;
    state->AddRef();
    state->SetAllocator(&FailingAllocator::Allocate, &allocator);
    state->SetErrorReporter(nullptr, false);
    ASSERT_TRUE(state->Open(kLua5LibAll));
    cIKWLua5Thread* main = state->AsIKWLua5Thread();
    struct tLoad {
        cIKWLua5Thread* thread;
        const char* path;
        bool run;
    };
    const auto load = [](lua_State* L) -> int {
        const auto* request = static_cast<const tLoad*>(lua_touserdata(L, 1));
        if (request->run)
            request->thread->DoFile(request->path);
        else
            request->thread->LoadFile(request->path);
        return 0;
    };
    int refusals = 0;
    for (const std::string* file : {&path, &missing}) {
        for (const bool run : {true, false}) {
            for (int64 step = 0; step < 200; ++step) {
                main->SetTop(0);
                tLoad request{main, file->c_str(), run};
                allocator.refused = false;
                allocator.countdown = step;
                lua_cpcall(main->GetContext(), load, &request);
                allocator.countdown = -1;
                if (!allocator.refused)
                    break;
                ++refusals;
            }
        }
    }
    EXPECT_GT(refusals, 4);
    main->SetTop(0);
    EXPECT_EQ(main->DoFile(path.c_str()), kLua5StatusOK);
    state->Close();
    state->Release();
    std::remove(path.c_str());
}

} // namespace loadfilememory
