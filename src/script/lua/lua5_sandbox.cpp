#include "script/lua/lua5_sandbox.h"

#include "script/lua/lua5_support.h"
#include "util/text/jn_string.h"

namespace {

// loadstring(text [, name]) that refuses compiled chunks.
int TextOnlyLoadString(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    if (KWLua5LoadText(L, text, length, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// load(reader [, name]): the pieces are gathered first, then loaded as text.
int TextOnlyLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    while (true) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) {
            lua_pushnil(L);
            lua_pushstring(L, "reader function must return a string");
            return 2;
        }
        if (lua_objlen(L, -1) == 0) {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    if (KWLua5LoadText(L, text, length, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int LoadFileChunk(lua_State* L, const char* path) {
    cJNString text;
    cJNString error;
    if (!KWLua5ReadScriptFile(path, kKWLua5MaxFileBytes, text, error)) {
        lua_pushstring(L, error.ToChar());
        return LUA_ERRFILE;
    }
    lua_pushfstring(L, "@%s", path);
    const int status = KWLua5LoadText(L, text.Data(), text.Strlen(), lua_tostring(L, -1));
    lua_remove(L, -2);
    return status;
}

int TextOnlyLoadFile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    if (LoadFileChunk(L, path) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int TextOnlyDoFile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (LoadFileChunk(L, path) != 0)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// Stands for a function a sandboxed script may not use; its upvalue is the function's name.
int NotAvailable(lua_State* L) {
    return luaL_error(L, "%s is not available to scripts from packed files or plug-in folders",
                      lua_tostring(L, lua_upvalueindex(1)));
}

// __index of the stand-in io table: every field is a function that is not available.
int NotAvailableField(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    return luaL_error(L, "io.%s is not available to scripts from packed files or plug-in folders",
                      key ? key : "?");
}

void SetStandIn(lua_State* L, int table, const char* field, const char* shownName) {
    lua_pushstring(L, field);
    lua_pushstring(L, shownName);
    lua_pushcclosure(L, &NotAvailable, 1);
    lua_rawset(L, table);
}

void SetGlobalFunction(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushstring(L, name);
    lua_pushcfunction(L, function);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

} // namespace

void KWLua5InstallTextOnlyLoaders(lua_State* L) {
    SetGlobalFunction(L, "loadstring", &TextOnlyLoadString);
    SetGlobalFunction(L, "load", &TextOnlyLoad);
    SetGlobalFunction(L, "loadfile", &TextOnlyLoadFile);
    SetGlobalFunction(L, "dofile", &TextOnlyDoFile);
}

void KWLua5ApplySandbox(lua_State* L) {
    // io: an empty table whose every field fails with the field's name.
    lua_pushstring(L, "io");
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "__index");
    lua_pushcfunction(L, &NotAvailableField);
    lua_rawset(L, -3);
    lua_pushstring(L, "__newindex");
    lua_pushcfunction(L, &NotAvailableField);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);

    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        const int os = lua_gettop(L);
        for (const char* name : {"execute", "exit", "remove", "rename", "tmpname"}) {
            cJNString shown;
            shown.Sprintf("os.%s", name);
            SetStandIn(L, os, name, shown.ToChar());
        }
    }
    lua_pop(L, 1);

    // Globals: file loading, the Lua-4 forms of the process and file functions, and library loading.
    static constexpr const char* kGlobals[] = {
        "dofile",   "loadfile", "loadlib",  "execute", "exit",     "remove",   "rename",
        "tmpname",  "openfile", "closefile", "readfrom", "writeto", "appendto", "read",
        "write",    "flush",    "seek",     "tmpfile",
    };
    for (const char* name : kGlobals)
        SetStandIn(L, LUA_GLOBALSINDEX, name, name);
    for (const char* name : {"_STDIN", "_STDOUT", "_STDERR", "_INPUT", "_OUTPUT"}) {
        lua_pushstring(L, name);
        lua_pushnil(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    // debug keeps its read-only queries. The rest (setupvalue, setlocal, sethook, setmetatable,
    // getregistry, setfenv …) would let a script swap the upvalues of the game's native closures
    // or reach their private tables.
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        const int debug = lua_gettop(L);
        lua_newtable(L);
        const int reduced = lua_gettop(L);
        for (const char* name : {"traceback", "getinfo", "getlocal"}) {
            lua_getfield(L, debug, name);
            lua_setfield(L, reduced, name);
        }
        for (const char* name : {"sethook", "gethook", "setlocal", "setupvalue", "getupvalue", "setmetatable",
                                 "getmetatable", "getregistry", "setfenv", "getfenv", "debug"}) {
            cJNString shown;
            shown.Sprintf("debug.%s", name);
            SetStandIn(L, reduced, name, shown.ToChar());
        }
        lua_setglobal(L, "debug");
    }
    lua_pop(L, 1);
    SetStandIn(L, LUA_GLOBALSINDEX, "setlocal", "setlocal");

    // Nothing may load native code.
    lua_pushstring(L, "package");
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "require");
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
}
