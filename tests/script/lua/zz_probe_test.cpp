#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "../lua_test_support.h"
#include "script/lua/lua5_support.h"

namespace {
using luatest::Reports;
class Probe : public luatest::LuaStateTest {
protected:
    Probe() : LuaStateTest(kLua5LibAll, false) {}
    std::string Last() { return Reports().empty() ? std::string() : Reports().back().message; }
};

TEST_F(Probe, Sandbox) {
    const char* probes[] = {
        "type(io)", "type(os)", "type(debug)", "type(string.dump)", "type(loadstring)", "type(require)",
        "type(package)", "type(module)", "type(getfenv)", "type(setfenv)", "type(rawset)",
        "type(getfenv(0).io)", "type(getfenv(0))", "getfenv(0) == _G",
        "tostring(getmetatable(''))", "type(getmetatable('').__index)",
        "type(string.dump(function() end))",
        "pcall(loadstring, string.dump(function() return 1 end))",
        "select(2, loadstring(string.dump(function() return 1 end)))",
        "select(2, load((function() local s = string.dump(function() end) return function() local d = s; s = nil return d end end)()))",
        "type(debug.getinfo(print).func)",
        "tostring(debug.getinfo(1, 'f').func)",
        "pcall(debug.getlocal, 1, 1)",
        "type(getfenv(coroutine.create))",
        "getfenv(coroutine.create) == _G",
        "type(getfenv(print))",
        "pcall(setfenv, print, {})",
        "type(gcinfo)", "type(_TRACEBACK)", "type(_ALERT)",
        "pcall(collectgarbage, 'collect')",
        "pcall(collectgarbage, 'step', 1000000)",
        "type(os.clock)", "type(os.difftime)", "type(os.date)",
        "pcall(os.date, '%Ez')", "pcall(os.date, '*t', 1e300)",
        "pcall(string.format, '%999999999d', 1)",
        "pcall(string.format, '%99d', 1)",
        "pcall(string.rep, 'x', -1)",
        "pcall(string.char, 256)",
        "pcall(unpack, {}, 1, 1e8)",
        "pcall(debug.getinfo, 1, '>')",
        "pcall(string.find, string.rep('a', 300000), string.rep('a?', 300000))",
        "pcall(string.find, string.rep('a', 300000), string.rep('(', 32) .. 'a' .. string.rep(')', 32))",
        "pcall(string.gsub, string.rep('a', 300000), string.rep('a?', 100000) .. 'b', 'x')",
        "pcall(string.match, string.rep('a', 300000), '.-b')",
        "(function() local t = setmetatable({}, {}) getmetatable(t).__index = function(t, k) return t[k] end return pcall(function() return t.x end) end)()",
        "(function() local t = setmetatable({}, {}) getmetatable(t).__tostring = function(t) return tostring(t) end return pcall(tostring, t) end)()",
        "(function() local function f(s) return (string.gsub(s, '.', f)) end return pcall(f, 'abc') end)()",
        "(function() local t = {} for i = 1, 100 do t[i] = i end local function c(a, b) table.sort(t, c) return a < b end return pcall(table.sort, t, c) end)()",
        "(function() local t = {} for i = 1, 100 do t[i] = i end return pcall(table.sort, t, function(a, b) return true end) end)()",
        "(function() local t = {} for i = 1, 100 do t[i] = i end return pcall(table.sort, t, function(a, b) error({}) end) end)()",
        "(function() local t = {} for i = 1, 100 do t[i] = i end return pcall(table.sort, t, function(a, b) t[#t] = nil return a < b end) end)()",
        "(function() local t = {} for i = 1, 100 do t[i] = i end return pcall(table.sort, t, function(a, b) t[#t + 1] = 1 return a < b end) end)()",
        "(function() local h h = function(m) error(m) end return xpcall(function() error('x') end, h) end)()",
        "(function() local h h = function(m) return xpcall(error, h) end return xpcall(function() error('x') end, h) end)()",
        "(function() local e = setmetatable({}, {__tostring = function(s) error(s) end}) return pcall(error, e) end)()",
        "(function() local f f = function() return pcall(f) end return f() end)()",
        "(function() local f f = function() return coroutine.wrap(f)() end return pcall(f) end)()",
        "(function() local mt = {} mt.__concat = function(a, b) return a .. b end local t = setmetatable({}, mt) return pcall(function() return t .. 'x' end) end)()",
        "(function() local mt = {} mt.__eq = function(a, b) return a == b end local a, b = setmetatable({}, mt), setmetatable({}, mt) return pcall(function() return a == b end) end)()",
        "(function() local mt = {} mt.__lt = function(a, b) return a < b end local a, b = setmetatable({}, mt), setmetatable({}, mt) return pcall(function() return a < b end) end)()",
        "(function() local mt = {} mt.__call = function(a, ...) return a(...) end local a = setmetatable({}, mt) return pcall(a) end)()",
        "(function() local mt = {} mt.__newindex = function(t, k, v) t[k] = v end local a = setmetatable({}, mt) return pcall(function() a.x = 1 end) end)()",
        "pcall(select, -1, 1)",
        "pcall(string.sub, 'abc', -2^31, 2^31)",
        "type(dostring)", "pcall(dostring, 'return 1')",
        "type(call)", "type(rawgettable)", "type(foreach)",
        "type(getglobal)", "type(setglobal)", "type(globals)",
        "type(globals and globals())",
        "type(getregistry)",
        "type(debug.getmetatable)", "type(debug.getfenv)", "type(debug.setfenv)",
    };
    for (const char* p : probes) {
        Reports().clear();
        printf("> %s\n", p); fflush(stdout);
        std::string v = Eval(p);
        printf("%-70s => %s   %s\n", p, v.c_str(), Last().c_str());
    }
}
} // namespace
namespace {
TEST_F(Probe, AlertLoop) {
    ASSERT_EQ(Run("_ALERT = function(m) while true do end end"), 0);
    printf("status %d\n", Run("error('x')"));
}
TEST_F(Probe, AlertMemory) {
    ASSERT_EQ(Run("_ALERT = function(m) local t = {} for i = 1, 1e7 do t[i] = i end big = t end"), 0);
    printf("status %d used %llu\n", Run("error('x')"), (unsigned long long)state->GetMemoryInUse());
}
TEST_F(Probe, TracebackLoop) {
    ASSERT_EQ(Run("_TRACEBACK = function(m) while true do end end"), 0);
    main->GetGlobal("error");
    main->PushString("x");
    printf("status %d\n", main->CallProtected(1, 0, 0, true));
}
}
namespace {
TEST_F(Probe, PlayerLocals) {
    ASSERT_EQ(Run("local real = pairs pairs = function(...) stolen = select(2, debug.getlocal(2, 1)) "
                  "stolenfn = debug.getinfo(2, 'f').func return real(...) end"), 0);
    ASSERT_EQ(main->LoadStringA("local myio = io for k in pairs({}) do end"), 0);
    cIKWLua5Thread* t = nullptr;
    int32 id = state->CreateThread(&t, 0, 0x2B2810F7);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(state->SetThreadTrusted(id));
    int32 results = 0;
    printf("resume %d\n", state->ResumeThread(id, 0, &results));
    printf("stolen %s\n", Eval("type(stolen) .. ' ' .. tostring(stolen and rawget(stolen, 'open'))").c_str());
    if (t) t->Release();
}
}
namespace {
TEST_F(Probe, PlayerLocals2) {
    ASSERT_EQ(Run("local real = pairs pairs = function(...) ok1, e1 = pcall(debug.getlocal, 2, 1) "
                  "ok2, e2 = pcall(getlocal, 2, 1) fn = debug.getinfo(2, 'f').func src = debug.getinfo(2, 'S').what own = debug.getlocal(1, 1) return real(...) end"), 0);
    ASSERT_EQ(main->LoadStringA("local myio = io for k in pairs({}) do end mine = debug.getlocal(1, 1) minefn = debug.getinfo(1, 'f').func"), 0);
    cIKWLua5Thread* t = nullptr;
    int32 id = state->CreateThread(&t, 0, 0x2B2810F7);
    ASSERT_TRUE(state->SetThreadTrusted(id));
    int32 results = 0;
    printf("resume %d\n", state->ResumeThread(id, 0, &results));
    printf("%s\n", Eval("tostring(ok1) .. tostring(e1) .. tostring(ok2) .. tostring(fn) .. src .. tostring(own)").c_str());
    if (t) t->Release();
}
}
namespace {
TEST_F(Probe, PlayerGlobals) {
    ASSERT_EQ(Run("local real = pairs pairs = function(...) g = globals() gio = rawget(g, 'io') "
                  "ok3, e3 = pcall(function() local co = coroutine.create(function() hh = getfenv(0) end) return coroutine.resume(co) end) "
                  "return real(...) end"), 0);
    ASSERT_EQ(main->LoadStringA("for k in pairs({}) do end"), 0);
    cIKWLua5Thread* t = nullptr;
    int32 id = state->CreateThread(&t, 0, 0x2B2810F7);
    ASSERT_TRUE(state->SetThreadTrusted(id));
    int32 results = 0;
    printf("resume %d\n", state->ResumeThread(id, 0, &results));
    printf("%s\n", Eval("tostring(gio == io) .. tostring(g == _G) .. tostring(ok3) .. tostring(e3) .. tostring(hh)").c_str());
    if (t) t->Release();
}
}
namespace {
TEST_F(Probe, NestedResumes) {
    const char* probes[] = {
        "(function() local d = 0 local f f = function() d = d + 1 return coroutine.wrap(f)() end local r = f() return tostring(r) .. ' depth ' .. d end)()",
        "(function() local d = 0 local f f = function() d = d + 1 return (string.gsub('a', 'a', function() return tostring(coroutine.wrap(f)()) end)) end local r = f() return tostring(r) .. ' depth ' .. d end)()",
        "(function() local d = 0 local f f = function() d = d + 1 local t = {3, 2, 1} local r table.sort(t, function(a, b) r = r or coroutine.wrap(f)() return a < b end) return r end local r = f() return tostring(r) .. ' depth ' .. d end)()",
        "(function() local d = 0 local f f = function() d = d + 1 local ok, r = coroutine.resume(coroutine.create(f)) return r end local r = f() return tostring(r) .. ' depth ' .. d end)()",
        "(function() local d = 0 local mt = {} mt.__index = function(t, k) d = d + 1 return coroutine.wrap(function() return setmetatable({}, mt).x end)() end return tostring(setmetatable({}, mt).x) .. ' depth ' .. d end)()",
    };
    for (const char* p : probes) {
        Reports().clear();
        std::string v = Eval(p);
        printf("=> %s   %s\n", v.substr(0, 200).c_str(), Last().substr(0, 200).c_str());
    }
}
}
