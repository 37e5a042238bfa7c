#include "script/lua/lua5_shared_globals.h"

#include <cstring>

#include "script/lua/kw_lua5.h"
#include "script/lua/lua5_support.h"

namespace {

constexpr const char* kReadOnly =
    "the libraries and globals every script shares are read-only to scripts from packed files or plug-in folders";

// True when the value at `index` is the state's data environment.
bool IsDataEnvironment(lua_State* L, int index) {
    if (!lua_istable(L, index))
        return false;
    const int value = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + 1 + index;
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5SandboxGlobalsKey);
    const bool same = lua_rawequal(L, -1, value) != 0;
    lua_pop(L, 1);
    return same;
}

// True when the nearest Lua function on the stack, the one a change or a read comes from, is not
// one of the player's own scripts. Native code with no script beneath it (the game's SetGlobal and
// GetGlobal) reads and changes the tables themselves.
bool ComesFromADataScript(lua_State* L) {
    if (!lua_checkstack(L, 3))
        return true;
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "f", &ar))
            return true;
        if (lua_iscfunction(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_getfenv(L, -1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5PlayerEnvironmentKey);
        const bool player = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 3);
        return !player;
    }
    return false;
}

// Pushes the name of field `key` of the table named by the string at `prefix` ("" for the globals).
void PushFieldName(lua_State* L, int prefix, int key) {
    const char* field = lua_type(L, key) == LUA_TSTRING ? lua_tostring(L, key) : "?";
    if (lua_objlen(L, prefix) == 0)
        lua_pushstring(L, field);
    else
        lua_pushfstring(L, "%s.%s", lua_tostring(L, prefix), field);
}

int ViewIndex(lua_State* L);
int RefuseAssignment(lua_State* L);

// Replaces the table on top with its stand-in: the one made already (the registry's cache, weak,
// so that one no script holds goes), or a new one named after the string at `name` (0: a table of
// the game's, unnamed). A `direct` stand-in reads the table itself as its __index, without a
// native call: only for a table that holds no table, and never will (the libraries).
void ReplaceWithView(lua_State* L, int name, bool direct = false) {
    const int table = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5SharedViewCacheKey);
    const int cache = lua_gettop(L);
    if (!lua_istable(L, cache)) {
        lua_settop(L, table);
        return;
    }
    lua_pushvalue(L, table);
    lua_rawget(L, cache);
    if (lua_istable(L, -1)) {
        lua_replace(L, table);
        lua_settop(L, table);
        return;
    }
    lua_pop(L, 1);
    if (name == 0)
        lua_pushliteral(L, "a table of the game's");
    else
        lua_pushvalue(L, name);
    const int shownName = lua_gettop(L);
    lua_newtable(L);
    const int view = lua_gettop(L);
    lua_createtable(L, 0, 3);
    lua_pushvalue(L, table);
    if (!direct) {
        lua_pushvalue(L, shownName);
        lua_pushcclosure(L, &ViewIndex, 2);
    }
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, shownName);
    lua_pushcclosure(L, &RefuseAssignment, 1);
    lua_setfield(L, -2, "__newindex");
    // getmetatable gives false, and setmetatable refuses it.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, view);
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5SharedViewsKey);
    lua_pushvalue(L, view);
    lua_pushvalue(L, table);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    lua_pushvalue(L, table);
    lua_pushvalue(L, view);
    lua_rawset(L, cache);
    lua_replace(L, table);
    lua_settop(L, table);
}

// __index of a stand-in and of the data environment: the field of the table it stands for
// (upvalue 1), a table as its stand-in when a script reads it. Upvalue 2 is the name of the table
// ("" for the shared globals).
int ViewIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (lua_istable(L, 3) && ComesFromADataScript(L)) {
        PushFieldName(L, lua_upvalueindex(2), 2);
        lua_insert(L, 3);
        ReplaceWithView(L, 3);
    }
    return 1;
}

// __newindex of a stand-in: every change is refused. Upvalue 1 is the table's name.
int RefuseAssignment(lua_State* L) {
    PushFieldName(L, lua_upvalueindex(1), 2);
    return luaL_error(L, "%s cannot be changed: %s", lua_tostring(L, -1), kReadOnly);
}

// __newindex of the data environment: a script's own names go into it; a name of the shared
// globals (upvalue 1) is refused to a data script.
int GlobalAssign(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, 4) && ComesFromADataScript(L)) {
        const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?";
        return luaL_error(L, "%s cannot be replaced: %s", name, kReadOnly);
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// rawset(t, k, v) as the interpreter's, but not into a stand-in, nor over a shared name in the
// data environment.
int GuardedRawset(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    lua_settop(L, 3);
    KWLua5CheckSharedChange(L, 1, 2, "rawset");
    lua_rawset(L, 1);
    return 1;
}

// next(t [, k]) as the interpreter's; of a stand-in, the pairs of the table it stands for, a table
// as its stand-in.
int GuardedNext(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    if (!KWLua5IsSharedView(L, 1)) {
        if (lua_next(L, 1))
            return 2;
        lua_pushnil(L);
        return 1;
    }
    KWLua5PushUnshared(L, 1);
    lua_pushvalue(L, 2);
    if (!lua_next(L, 3)) {
        lua_pushnil(L);
        return 1;
    }
    if (lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_gettable(L, 1);
    }
    return 2;
}

// pairs(t): the guarded next (upvalue 1), t and nil.
int GuardedPairs(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// The step of ipairs: the next index and its value, read through a stand-in's __index.
int IpairsStep(lua_State* L) {
    const int i = static_cast<int>(luaL_checkinteger(L, 2)) + 1;
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushinteger(L, i);
    if (KWLua5IsSharedView(L, 1)) {
        lua_pushinteger(L, i);
        lua_gettable(L, 1);
    } else {
        lua_rawgeti(L, 1, i);
    }
    return lua_isnil(L, -1) ? 0 : 2;
}

// ipairs(t): the step (upvalue 1), t and 0.
int GuardedIpairs(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

// True when the table at `table` holds no table among its values.
bool HoldsNoTable(lua_State* L, int table) {
    lua_pushnil(L);
    while (lua_next(L, table)) {
        const bool nested = lua_istable(L, -1);
        lua_pop(L, 1);
        if (nested) {
            lua_pop(L, 1);
            return false;
        }
    }
    return true;
}

// Fills the table at `seen` with what the shared globals at `shared` hold now: every value as it
// is, a table as its stand-in. The data environment reads it without a native call; names the
// shared globals take later (the commands' table, the registry's mirror, "arg") are read through
// its own __index, as they are then.
void FillSeenGlobals(lua_State* L, int shared, int seen) {
    lua_pushnil(L);
    while (lua_next(L, shared)) {
        if (lua_type(L, -2) != LUA_TSTRING || std::strcmp(lua_tostring(L, -2), "_G") == 0) {
            lua_pop(L, 1);
            continue;
        }
        if (lua_istable(L, -1)) {
            const bool direct = HoldsNoTable(L, lua_gettop(L));
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            ReplaceWithView(L, lua_gettop(L) - 1, direct);
            lua_remove(L, -2);
        }
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, seen);
    }
}

void SetShared(lua_State* L, int shared, const char* name, lua_CFunction function, lua_CFunction upvalue = nullptr) {
    if (upvalue != nullptr) {
        lua_pushcfunction(L, upvalue);
        lua_pushcclosure(L, function, 1);
    } else {
        lua_pushcfunction(L, function);
    }
    lua_setfield(L, shared, name);
}

} // namespace

void KWLua5ShareGlobals(lua_State* L) {
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5SharedViewsKey);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5SharedViewCacheKey);

    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const int shared = lua_gettop(L);
    lua_pushvalue(L, shared);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5SharedGlobalsKey);
    SetShared(L, shared, "rawset", &GuardedRawset);
    lua_pushcfunction(L, &GuardedNext);
    lua_pushvalue(L, -1);
    lua_setfield(L, shared, "next");
    lua_pushcclosure(L, &GuardedPairs, 1);
    lua_setfield(L, shared, "pairs");
    SetShared(L, shared, "ipairs", &GuardedIpairs, &IpairsStep);

    lua_newtable(L);
    const int seen = lua_gettop(L);
    FillSeenGlobals(L, shared, seen);
    lua_createtable(L, 0, 1);
    lua_pushvalue(L, shared);
    lua_pushliteral(L, "");
    lua_pushcclosure(L, &ViewIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, seen);

    lua_newtable(L);
    const int data = lua_gettop(L);
    lua_pushvalue(L, data);
    lua_setfield(L, data, "_G");
    lua_createtable(L, 0, 3);
    lua_pushvalue(L, seen);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, shared);
    lua_pushcclosure(L, &GlobalAssign, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, data);
    lua_pushvalue(L, data);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5SandboxGlobalsKey);
    lua_replace(L, LUA_GLOBALSINDEX);
    lua_settop(L, shared - 1);
}

void KWLua5PushSharedGlobals(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5SharedGlobalsKey);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
}

void KWLua5ShareWithCaller(lua_State* L) {
    if (lua_istable(L, -1) && ComesFromADataScript(L))
        ReplaceWithView(L, 0);
}

bool KWLua5IsSharedView(lua_State* L, int index) {
    if (!lua_istable(L, index))
        return false;
    const int value = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + 1 + index;
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5SharedViewsKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, value);
    lua_rawget(L, -2);
    const bool view = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return view;
}

void KWLua5PushUnshared(lua_State* L, int index) {
    const int value = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + 1 + index;
    if (lua_istable(L, value)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5SharedViewsKey);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, value);
            lua_rawget(L, -2);
            lua_remove(L, -2);
            if (lua_istable(L, -1))
                return;
        }
        lua_pop(L, 1);
    }
    lua_pushvalue(L, value);
}

void KWLua5CheckSharedChange(lua_State* L, int index, int key, const char* function) {
    if (KWLua5IsSharedView(L, index))
        luaL_error(L, "%s cannot change a shared table: %s", function, kReadOnly);
    if (key == 0 || !IsDataEnvironment(L, index))
        return;
    const int keyAt = key > 0 || key <= LUA_REGISTRYINDEX ? key : lua_gettop(L) + 1 + key;
    KWLua5PushSharedGlobals(L);
    lua_pushvalue(L, keyAt);
    lua_rawget(L, -2);
    const bool shared = !lua_isnil(L, -1);
    lua_pop(L, 2);
    if (shared && ComesFromADataScript(L)) {
        const char* name = lua_type(L, keyAt) == LUA_TSTRING ? lua_tostring(L, keyAt) : "?";
        luaL_error(L, "%s cannot replace %s: %s", function, name, kReadOnly);
    }
}
