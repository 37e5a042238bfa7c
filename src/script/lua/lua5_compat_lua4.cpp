#include "script/lua/lua5_compat_lua4.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "script/lua/kw_lua5.h"
#include "script/lua/lua5_sandbox.h"
#include "script/lua/lua5_support.h"

namespace nsKWLua5CompatWithLua4 {
namespace {

int32 s_last_tag = 0;

// Lua 4 event names and the metamethods they stand for.
const char* MapEvent(const char* event) {
    static constexpr struct {
        const char* lua4;
        const char* lua5;
    } kEvents[] = {
        {"index", "__index"},   {"gettable", "__index"},  {"newindex", "__newindex"},
        {"settable", "__newindex"}, {"gc", "__gc"},       {"add", "__add"},
        {"sub", "__sub"},       {"mul", "__mul"},         {"div", "__div"},
        {"pow", "__pow"},       {"unm", "__unm"},         {"le", "__le"},
        {"concat", "__concat"}, {"function", "__call"},
    };
    if (event == nullptr)
        return nullptr;
    for (const auto& e : kEvents)
        if (std::strcmp(e.lua4, event) == 0)
            return e.lua5;
    return nullptr;
}

int32 TagArg(lua_State* L, int index) {
    return lua_isnumber(L, index) ? KWLua5ToSint32(lua_tonumber(L, index)) : 0;
}

// Pushes the tag map, made on first use.
void PushTagMap(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, kTagMapKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawseti(L, LUA_REGISTRYINDEX, kTagMapKey);
    }
}

// Pushes the tag's metatable, made on first use.
void PushTagMetaTable(lua_State* L, int32 tag) {
    PushTagMap(L);
    lua_rawgeti(L, -1, tag);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushnumber(L, tag);
        lua_rawseti(L, -2, kTagNumberKey);
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, tag);
    }
    lua_remove(L, -2);
}

int Tag(lua_State* L) {
    lua_settop(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnumber(L, -1);
        return 1;
    }
    lua_rawgeti(L, -1, kTagNumberKey);
    if (!lua_isnumber(L, -1)) {
        lua_pushnumber(L, -1);
        return 1;
    }
    return 1;
}

int SetTag(lua_State* L) {
    lua_settop(L, 2);
    const int type = lua_type(L, 1);
    if (type == LUA_TTABLE || type == LUA_TUSERDATA) {
        PushTagMetaTable(L, TagArg(L, 2));
        lua_setmetatable(L, 1);
    }
    lua_settop(L, 1);
    return 1;
}

int SetTagMethod(lua_State* L) {
    lua_settop(L, 3);
    const int32 tag = TagArg(L, 1);
    const char* method = MapEvent(lua_tostring(L, 2));
    if (method == nullptr)
        return luaL_error(L, "settagmethod: unknown event '%s'", lua_isstring(L, 2) ? lua_tostring(L, 2) : "?");
    PushTagMetaTable(L, tag);
    lua_pushstring(L, method);
    lua_rawget(L, -2);
    // Stack: tag, event, f, metatable, old.
    lua_pushstring(L, method);
    lua_pushvalue(L, 3);
    lua_rawset(L, 4);
    return 1;
}

int GetTagMethod(lua_State* L) {
    lua_settop(L, 2);
    const char* method = lua_isnil(L, 2) ? nullptr : MapEvent(lua_tostring(L, 2));
    if (method == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    PushTagMap(L);
    lua_rawgeti(L, -1, TagArg(L, 1));
    if (!lua_istable(L, -1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, method);
    lua_rawget(L, -2);
    return 1;
}

int NewTag(lua_State* L) {
    lua_settop(L, 0);
    // Tags are never handed out twice: once the counter is at its end (scripts can ask for tags by
    // the million each second), the answer is -1, no tag, rather than a count that went past the
    // end into negative numbers.
    if (s_last_tag == INT32_MAX) {
        lua_pushnumber(L, -1);
        return 1;
    }
    lua_pushnumber(L, ++s_last_tag);
    return 1;
}

int CopyTagMethods(lua_State* L) {
    lua_settop(L, 2);
    const int32 to = TagArg(L, 1);
    const int32 from = TagArg(L, 2);
    PushTagMetaTable(L, from); // 3
    PushTagMetaTable(L, to);   // 4
    lua_pushnil(L);
    while (lua_next(L, 3) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, 4);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_settop(L, 0);
    lua_pushnumber(L, to);
    return 1;
}

int KeepGetn(lua_State* L) {
    lua_pushliteral(L, "getn");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_rawseti(L, LUA_REGISTRYINDEX, kGetnKey);
    return 0;
}

int Globals(lua_State* L) {
    KWLua5PushCallersGlobals(L);
    return 1;
}

// getglobal(n) and setglobal(n, v) read and set the caller's globals, as an access by name in its
// own code does (with the same metamethods): written in Lua, they read and set the table they were
// compiled with, the globals every script shares.
int GetGlobal(lua_State* L) {
    luaL_checkany(L, 1);
    lua_settop(L, 1);
    KWLua5PushCallersGlobals(L);
    lua_insert(L, 1);
    lua_gettable(L, 1);
    return 1;
}

int SetGlobal(lua_State* L) {
    luaL_checkany(L, 1);
    lua_settop(L, 2);
    KWLua5PushCallersGlobals(L);
    lua_insert(L, 1);
    lua_settable(L, 1);
    return 0;
}

int MarkGameTag(lua_State* L) {
    const int32 tag = *static_cast<const int32*>(lua_touserdata(L, 1));
    PushTagMetaTable(L, tag);
    lua_pushboolean(L, 1);
    lua_rawseti(L, -2, kGameTagKey);
    return 0;
}

int RegisterTagFunctions(lua_State* L) {
    static constexpr luaL_Reg kFunctions[] = {
        {"tag", &Tag},
        {"settag", &SetTag},
        {"settagmethod", &SetTagMethod},
        {"gettagmethod", &GetTagMethod},
        {"newtag", &NewTag},
        {"copytagmethods", &CopyTagMethods},
        {"globals", &Globals},
        {"getglobal", &GetGlobal},
        {"setglobal", &SetGlobal},
    };
    for (const luaL_Reg& f : kFunctions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, LUA_GLOBALSINDEX, f.name);
    }
    return 0;
}

// Lua 4's globals over the Lua 5 libraries, in two parts: what stays inside the game, and the
// functions that reach outside it (files, the process, the debug hooks), which a sandboxed state
// keeps only in the environment of the player's own scripts (RunOutsideFunctions).
constexpr const char kCompatScript[] = R"lua(
local rawget, type, tgetn, getn_floor = rawget, type, table.getn, math.floor
-- Lua 5.0 counted a table by its "n" field when it had one. The game counts its own tables with
-- this function, so it reads no global when it runs.
function getn(t)
  local n = rawget(t, "n")
  if type(n) == "number" and n >= 0 then return getn_floor(n) end
  return tgetn(t)
end
table.getn = getn
foreach = table.foreach
foreachi = table.foreachi
sort = table.sort
tinsert = table.insert
tremove = table.remove

local m = math
function acos(x) return m.deg(m.acos(x)) end
function asin(x) return m.deg(m.asin(x)) end
function atan(x) return m.deg(m.atan(x)) end
function atan2(y, x) return m.deg(m.atan2(y, x)) end
function cos(x) return m.cos(m.rad(x)) end
function sin(x) return m.sin(m.rad(x)) end
function tan(x) return m.tan(m.rad(x)) end
abs = m.abs ceil = m.ceil deg = m.deg exp = m.exp floor = m.floor frexp = m.frexp
ldexp = m.ldexp log = m.log log10 = m.log10 max = m.max min = m.min mod = m.mod or m.fmod
rad = m.rad random = m.random randomseed = m.randomseed sqrt = m.sqrt
PI = m.pi

local s = string
strbyte = s.byte strchar = s.char strfind = s.find format = s.format gsub = s.gsub
strlen = s.len strlower = s.lower strrep = s.rep strsub = s.sub strupper = s.upper
)lua";

constexpr const char kOutsideScript[] = R"lua(
-- The functions below hand on the player's file handles, arguments and chunks: they call the
-- library's own functions, never the shared globals of the same names, which any script may replace.
local type, unpack, select, pcall, print, loadstring = ...
local function do_(f, err)
  if not f then print(err) return end
  local ok, result = pcall(f)
  if not ok then print(result) return nil end
  if result == nil then return true end
  return result
end
function dostring(s) return do_(loadstring(s)) end
function dofile(s) return do_(loadfile(s)) end

getinfo = debug.getinfo
getlocal = debug.getlocal
setlocal = debug.setlocal
function setcallhook() error("`setcallhook' is deprecated") end
function setlinehook() error("`setlinehook' is deprecated") end

clock = os.clock date = os.date difftime = os.difftime execute = os.execute exit = os.exit
getenv = os.getenv remove = os.remove rename = os.rename setlocale = os.setlocale
time = os.time tmpname = os.tmpname

_STDIN = io.stdin _STDERR = io.stderr _STDOUT = io.stdout
_INPUT = io.stdin _OUTPUT = io.stdout
seek = getmetatable(io.stdout).__index.seek
tmpfile = io.tmpfile closefile = io.close openfile = io.open
function flush(f) if f then return f:flush() end return _OUTPUT:flush() end
function readfrom(name)
  if name == nil then
    local a, b, c = closefile(_INPUT)
    _INPUT = _STDIN
    return a, b, c
  end
  local f, e, c = openfile(name, "r")
  if f then _INPUT = f end
  return f, e, c
end
function writeto(name)
  if name == nil then
    local a, b, c = closefile(_OUTPUT)
    _OUTPUT = _STDOUT
    return a, b, c
  end
  local f, e, c = openfile(name, "w")
  if f then _OUTPUT = f end
  return f, e, c
end
function appendto(name)
  local f, e, c = openfile(name, "a")
  if f then _OUTPUT = f end
  return f, e, c
end
function read(...)
  local n = select("#", ...)
  local args = {...}
  if type(args[1]) == "userdata" then return args[1]:read(unpack(args, 2, n)) end
  return _INPUT:read(unpack(args, 1, n))
end
function write(...)
  local n = select("#", ...)
  local args = {...}
  if type(args[1]) == "userdata" then return args[1]:write(unpack(args, 2, n)) end
  return _OUTPUT:write(unpack(args, 1, n))
end
)lua";

} // namespace

int32 lua_GetTag(lua_State* L, int32 index) {
    if (!lua_getmetatable(L, index))
        return -1;
    lua_rawgeti(L, -1, kTagNumberKey);
    const int32 tag = lua_isnumber(L, -1) ? KWLua5ToSint32(lua_tonumber(L, -1)) : -1;
    lua_pop(L, 2);
    return tag;
}

lua_CFunction TagFunction(const char* name) {
    static constexpr struct {
        const char* name;
        lua_CFunction function;
    } kFunctions[] = {{"gettagmethod", &GetTagMethod},
                      {"settagmethod", &SetTagMethod},
                      {"newtag", &NewTag},
                      {"copytagmethods", &CopyTagMethods}};
    for (const auto& f : kFunctions)
        if (name != nullptr && std::strcmp(f.name, name) == 0)
            return f.function;
    return nullptr;
}

bool MarkAsGameTag(lua_State* L, int32 tag) {
    if (tag <= 0)
        return false;
    if (lua_cpcall(L, &MarkGameTag, &tag) == 0)
        return true;
    lua_pop(L, 1);
    return false;
}

bool IsGameTag(lua_State* L, int32 tag) {
    if (tag <= 0 || !lua_checkstack(L, 3))
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, kTagMapKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, -1, tag);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_rawgeti(L, -1, kGameTagKey);
    const bool game = lua_toboolean(L, -1) != 0;
    lua_pop(L, 3);
    return game;
}

int32 LastTag() {
    return s_last_tag;
}

void SetLastTagForTest(int32 tag) {
    s_last_tag = tag;
}

bool OpenLib(cIKWLua5* state, bool* outOfMemory) {
    if (outOfMemory != nullptr)
        *outOfMemory = false;
    if (state == nullptr)
        return false;
    cIKWLua5Thread* main = state->AsIKWLua5Thread();
    const int32 top = main->GetTop();
    const int32 status = main->DoBuffer(kCompatScript, sizeof kCompatScript - 1, "=lua4 compatibility");
    const int outside = status == kLua5StatusOK ? OutsideFunctionsStatus(main->GetContext(), LUA_GLOBALSINDEX) : 0;
    main->SetTop(top);
    if (status != kLua5StatusOK || outside != 0) {
        if (outOfMemory != nullptr)
            *outOfMemory = status == kLua5StatusMemory || outside == LUA_ERRMEM;
        return false;
    }
    // Kept where the game's counts find it; the registry's new slot may not be had, and then the
    // counts use the global.
    lua_State* L = main->GetContext();
    if (lua_cpcall(L, &KeepGetn, nullptr) != 0)
        lua_pop(L, 1);
    // The functions' closures and names need memory, and nothing catches an error raised out
    // here: they are set by a protected call.
    if (const int registered = lua_cpcall(L, &RegisterTagFunctions, nullptr); registered != 0) {
        lua_pop(L, 1);
        if (outOfMemory != nullptr)
            *outOfMemory = registered == LUA_ERRMEM;
        return false;
    }
    return true;
}

bool RunOutsideFunctions(lua_State* L, int environment) {
    return OutsideFunctionsStatus(L, environment) == 0;
}

int OutsideFunctionsStatus(lua_State* L, int environment) {
    const int table = environment > 0 || environment <= LUA_REGISTRYINDEX ? environment : lua_gettop(L) + 1 + environment;
    if (const int loaded = luaL_loadbuffer(L, kOutsideScript, sizeof kOutsideScript - 1, "=lua4 compatibility");
        loaded != 0) {
        lua_pop(L, 1);
        return loaded;
    }
    lua_pushvalue(L, table);
    lua_setfenv(L, -2);
    static constexpr const char* kLibraryFunctions[] = {"type", "unpack", "select", "pcall", "print", "loadstring"};
    for (const char* name : kLibraryFunctions) {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
    }
    if (const int ran = lua_pcall(L, int(std::size(kLibraryFunctions)), 0, 0); ran != 0) {
        lua_pop(L, 1);
        return ran;
    }
    return 0;
}

int32 lua_SetTag(lua_State* L, int32 tag) {
    lua_pushcfunction(L, &SetTag);
    lua_pushvalue(L, -2);
    lua_pushnumber(L, tag);
    const int32 status = KWLua5MapStatus(lua_pcall(L, 2, 0, 0));
    if (status != kLua5StatusOK)
        lua_pop(L, 1);
    return status;
}

void lua_PushUserTag(lua_State* L, void* pointer, int32 tag) {
    void* block = lua_newuserdata(L, sizeof(void*));
    std::memcpy(block, &pointer, sizeof pointer);
    lua_SetTag(L, tag);
}

} // namespace nsKWLua5CompatWithLua4
