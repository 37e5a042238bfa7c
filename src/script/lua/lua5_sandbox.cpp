#include "script/lua/lua5_sandbox.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "os/alerts.h"
#include "script/lua/lua5_compat_lua4.h"
#include "script/lua/lua5_limits.h"
#include "script/lua/lua5_patterns.h"
#include "script/lua/lua5_shared_globals.h"
#include "script/lua/lua5_support.h"
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

constexpr const char* kNotAvailable = "is not available to scripts from packed files or plug-in folders";

// The longest string string.rep makes at once.
constexpr size_t kMostRepeated = size_t(1) << 30;

// True when the value at `index` is the player's environment.
bool IsPlayerEnvironment(lua_State* L, int index) {
    if (!lua_istable(L, index))
        return false;
    const int value = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + 1 + index;
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5PlayerEnvironmentKey);
    const bool same = lua_rawequal(L, -1, value) != 0;
    lua_pop(L, 1);
    return same;
}

// Pushes the environment a chunk loaded for the function calling this native one gets: that
// function's own when it is a Lua function; otherwise, in a sandboxed state, the sandboxed
// globals; in any other state, the thread's globals.
void PushCallersEnvironment(lua_State* L) {
    lua_Debug ar;
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "f", &ar)) {
        if (!lua_iscfunction(L, -1)) {
            lua_getfenv(L, -1);
            lua_remove(L, -2);
            return;
        }
        lua_pop(L, 1);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5SandboxGlobalsKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
}

// In a sandboxed state, gives the chunk on top the caller's environment (see
// PushCallersEnvironment); in any other state a chunk keeps the thread's globals.
void BindChunk(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5PlayerEnvironmentKey);
    const bool sandboxed = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!sandboxed)
        return;
    PushCallersEnvironment(L);
    lua_setfenv(L, -2);
}

// True when the value at `index` is a Lua function of a command-line script's.
bool IsPlayersFunction(lua_State* L, int index) {
    if (!lua_isfunction(L, index) || lua_iscfunction(L, index))
        return false;
    lua_getfenv(L, index);
    const bool player = IsPlayerEnvironment(L, -1);
    lua_pop(L, 1);
    return player;
}

// True when the function running at `level` of `thread` is one of a command-line script's.
bool FrameIsPlayers(lua_State* thread, int level) {
    lua_Debug ar;
    if (level < 0 || !lua_checkstack(thread, 2) || !lua_getstack(thread, level, &ar) ||
        !lua_getinfo(thread, "f", &ar))
        return false;
    const bool player = IsPlayersFunction(thread, -1);
    lua_pop(thread, 1);
    return player;
}

// True when the function calling the native one running now is a command-line script's.
bool CallerIsPlayer(lua_State* L) {
    return FrameIsPlayers(L, 1);
}

// loadstring(text [, name]) that refuses compiled chunks.
int TextOnlyLoadString(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    // The whole text is read, though spaces or a comment make nothing the allocator would charge.
    cKWLua5Guard::Charge(L, length / kKWLua5BytesPerInstruction);
    if (KWLua5LoadText(L, text, length, name) == 0) {
        BindChunk(L);
        return 1;
    }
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
    cKWLua5Guard::Charge(L, length / kKWLua5BytesPerInstruction);
    if (KWLua5LoadText(L, text, length, name) == 0) {
        BindChunk(L);
        return 1;
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// unpack(t [, i [, j]]) that counts the elements without overflowing: the interpreter's own
// takes j - i + 1 in an int, so the widest range passes its stack check and it writes past the
// stack.
int SafeUnpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int64 first = lua_isnoneornil(L, 2) ? 1 : KWLua5ToSint32(luaL_checknumber(L, 2));
    const int64 last =
        lua_isnoneornil(L, 3) ? static_cast<int64>(lua_objlen(L, 1)) : KWLua5ToSint32(luaL_checknumber(L, 3));
    if (first > last)
        return 0;
    const int64 count = last - first + 1;
    if (count >= INT_MAX || !lua_checkstack(L, static_cast<int>(count)))
        return luaL_error(L, "too many results to unpack");
    for (int64 i = first; i <= last; ++i)
        lua_rawgeti(L, 1, static_cast<int>(i));
    return static_cast<int>(count);
}

// debug.getinfo that refuses the option ">": the interpreter would take whatever lies on top of the
// stack for the function to describe. Levels count from the caller, as the original's do (those
// of the running thread named as the thread too).
int SafeGetinfo(lua_State* L) {
    const int arg = lua_type(L, 1) == LUA_TTHREAD ? 1 : 0;
    if (lua_type(L, arg + 2) == LUA_TSTRING && lua_tostring(L, arg + 2)[0] == '>')
        return luaL_argerror(L, arg + 2, "invalid option");
    if ((arg == 0 || lua_tothread(L, 1) == L) && lua_isnumber(L, arg + 1) && lua_tonumber(L, arg + 1) >= 0) {
        lua_pushnumber(L, lua_tonumber(L, arg + 1) + 1);
        lua_replace(L, arg + 1);
    }
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

// Leaves the chunk or the message of the failure on top; the status.
int LoadFileChunk(lua_State* L, const char* path) {
    const int status = KWLua5LoadScriptFile(L, path);
    if (status == 0)
        BindChunk(L);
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

// dostring(text) of Lua 4 for the scripts from packed files and plug-in folders, as the library's:
// the chunk runs protected, its error printed, and the result is its first value (true for none).
// The library's is written in Lua, and the chunks it loaded had its environment, the shared
// globals: here a chunk gets its caller's environment, as loadstring gives it.
int SandboxedDostring(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    cKWLua5Guard::Charge(L, length / kKWLua5BytesPerInstruction);
    lua_settop(L, 1);
    const auto print = [](lua_State* S) {
        lua_getglobal(S, "print");
        lua_insert(S, -2);
        lua_call(S, 1, 0);
    };
    if (KWLua5LoadText(L, text, length, text) != 0) {
        print(L);
        return 0;
    }
    PushCallersEnvironment(L);
    lua_setfenv(L, -2);
    if (lua_pcall(L, 0, 1, 0) != 0) {
        print(L);
        lua_pushnil(L);
        return 1;
    }
    if (lua_isnil(L, -1))
        lua_pushboolean(L, 1);
    return 1;
}

// Stands for a function a sandboxed script may not use; its upvalue is the function's name.
int NotAvailable(lua_State* L) {
    return luaL_error(L, "%s %s", lua_tostring(L, lua_upvalueindex(1)), kNotAvailable);
}

// __index of the stand-in io table: every field is a function that is not available.
int NotAvailableField(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    return luaL_error(L, "io.%s %s", key ? key : "?", kNotAvailable);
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

// Calls the original function (upvalue 1) with every argument; all its results.
int CallOriginal(lua_State* L) {
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

// Runs the original (upvalue 1) in this function's own call, when it is a C function without
// upvalues of its own (the libraries' functions): its errors then name the function and count
// its arguments as the script called it, a method call too, and give the script's line, as when
// the script calls it itself. Anything else is called.
int CallOriginalInPlace(lua_State* L) {
    if (const lua_CFunction original = lua_tocfunction(L, lua_upvalueindex(1)); original != nullptr) {
        if (lua_getupvalue(L, lua_upvalueindex(1), 1) == nullptr)
            return original(L);
        lua_pop(L, 1);
    }
    return CallOriginal(L);
}

// getfenv and setfenv count levels from the function that calls them; called from here, the
// original counts this function too.
void ShiftLevelArgument(lua_State* L) {
    if (lua_gettop(L) == 0) {
        lua_pushnumber(L, 2);
    } else if (lua_type(L, 1) == LUA_TNUMBER && lua_tonumber(L, 1) > 0) {
        lua_pushnumber(L, lua_tonumber(L, 1) + 1);
        lua_replace(L, 1);
    }
}

// True when the value at `index` is the shared globals (lua5_shared_globals.h).
bool IsSharedGlobals(lua_State* L, int index) {
    if (!lua_istable(L, index))
        return false;
    const int value = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + 1 + index;
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5SharedGlobalsKey);
    const bool same = lua_rawequal(L, -1, value) != 0;
    lua_pop(L, 1);
    return same;
}

// The environment of a native function, and of the Lua-4 functions written in Lua, is the shared
// globals: a script that is not the player's gets its own globals instead, as a function of its
// own would give them.
int GuardedGetfenv(lua_State* L) {
    ShiftLevelArgument(L);
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    if (CallerIsPlayer(L))
        return 1;
    if (IsPlayerEnvironment(L, -1))
        return luaL_error(L, "getfenv of a command-line script's function %s", kNotAvailable);
    if (IsSharedGlobals(L, -1)) {
        lua_pop(L, 1);
        KWLua5PushCallersGlobals(L);
    }
    return 1;
}

int GuardedSetfenv(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    // A thread's globals are where the game and the next scripts of the set read and load.
    if (lua_type(L, 1) == LUA_TNUMBER && lua_tonumber(L, 1) == 0 && !CallerIsPlayer(L))
        return luaL_error(L, "setfenv of a thread's globals %s", kNotAvailable);
    ShiftLevelArgument(L);
    lua_settop(L, 2);
    if (!CallerIsPlayer(L)) {
        // The environment it has now (upvalue 2 is the original getfenv).
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        if (IsPlayerEnvironment(L, -1) || IsPlayerEnvironment(L, 2))
            return luaL_error(L, "setfenv of a command-line script's function %s", kNotAvailable);
        if (IsSharedGlobals(L, -1))
            return luaL_error(L, "setfenv of a function every script shares %s", kNotAvailable);
        lua_pop(L, 1);
    }
    return CallOriginal(L);
}

// Only a script's own tables show their metatables: those of userdata and of tags are the game's.
int GuardedGetmetatable(lua_State* L) {
    luaL_checkany(L, 1);
    lua_settop(L, 1);
    if (!lua_istable(L, 1) || !lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_rawgeti(L, -1, nsKWLua5CompatWithLua4::kTagNumberKey);
    const bool tagged = !lua_isnil(L, -1);
    lua_settop(L, 1);
    if (tagged) {
        lua_pushnil(L);
        return 1;
    }
    return CallOriginal(L);
}

// True when the argument at `index` names a tag the game made for its own objects (the wrapper's
// NewTag), and the function calling is not a player's script.
bool GameTagOfAScript(lua_State* L, int index) {
    return lua_isnumber(L, index) &&
           nsKWLua5CompatWithLua4::IsGameTag(L, KWLua5ToSint32(lua_tonumber(L, index))) && !CallerIsPlayer(L);
}

// The methods of the game's tags are the game's: a script may not give its own values that tag
// (whose methods would then take them for the game's objects), nor change the methods, read them
// out to call them itself, or copy them to or from a tag of its own.
constexpr const char* kGameTagMethods =
    "the tag methods of the game's objects are not available to scripts from packed files or plug-in folders";

int GuardedSettag(lua_State* L) {
    if (lua_type(L, 1) == LUA_TUSERDATA)
        return luaL_error(L, "settag of a userdata %s", kNotAvailable);
    if (GameTagOfAScript(L, 2))
        return luaL_error(L, "settag with a tag of the game's objects %s", kNotAvailable);
    KWLua5CheckSharedChange(L, 1, 0, "settag");
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5SandboxGlobalsKey);
    const bool globals = lua_rawequal(L, -1, 1) != 0;
    lua_pop(L, 1);
    if (globals && !CallerIsPlayer(L))
        return luaL_error(L, "settag of the globals %s", kNotAvailable);
    return CallOriginal(L);
}

int GuardedSettagmethod(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "gc") == 0)
        return luaL_error(L, "the \"gc\" tag method %s", kNotAvailable);
    if (GameTagOfAScript(L, 1))
        return luaL_error(L, "%s", kGameTagMethods);
    return CallOriginal(L);
}

// Nor is a finaliser handed out: called on a live object of the game, it would free it while the
// object is still in use, and again when the object is collected.
int GuardedGettagmethod(lua_State* L) {
    return GuardedSettagmethod(L);
}

// Pushes the "__gc" method of tag `tag`'s metatable; nil when it has none.
void PushTagFinaliser(lua_State* L, int32 tag) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, nsKWLua5CompatWithLua4::kTagMapKey);
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, tag);
        lua_remove(L, -2);
    }
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "__gc");
        lua_rawget(L, -2);
        lua_remove(L, -2);
    } else {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// copytagmethods copies every method but "gc": each tag keeps its own finaliser, so the objects of
// one of the game's tags are never handed the finaliser of another kind of object.
int GuardedCopytagmethods(lua_State* L) {
    lua_settop(L, 2);
    if (GameTagOfAScript(L, 1) || GameTagOfAScript(L, 2))
        return luaL_error(L, "%s", kGameTagMethods);
    const int32 to = lua_isnumber(L, 1) ? KWLua5ToSint32(lua_tonumber(L, 1)) : 0;
    PushTagFinaliser(L, to); // 3
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1); // 4
    lua_rawgeti(L, LUA_REGISTRYINDEX, nsKWLua5CompatWithLua4::kTagMapKey);
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, to);
        if (lua_istable(L, -1)) {
            lua_pushliteral(L, "__gc");
            lua_pushvalue(L, 3);
            lua_rawset(L, -3);
        }
    }
    lua_settop(L, 4);
    return 1;
}

// xpcall(f, handler) with the handler behind the guard's (see cKWLua5Guard::GuardedHandler).
int GuardedXpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, &cKWLua5Guard::GuardedHandler, 1);
    lua_replace(L, 2);
    return CallOriginal(L);
}

// A collection visits everything the state holds, and a step of n kilobytes up to twice that, all
// in C; they are charged as allocating that much would be.
int GuardedCollectgarbage(lua_State* L) {
    const char* option = luaL_optstring(L, 1, "collect");
    const bool collect = std::strcmp(option, "collect") == 0;
    const bool step = std::strcmp(option, "step") == 0;
    if (!collect && !step && std::strcmp(option, "count") != 0)
        return luaL_error(L, "collectgarbage(\"%s\") %s", option, kNotAvailable);
    if (const cKWLua5Guard* guard = cKWLua5Guard::Of(L); guard != nullptr && (collect || step)) {
        uint64 work = guard->Used();
        if (step) {
            const lua_Number kilobytes = luaL_optnumber(L, 2, 0);
            const lua_Number asked = kilobytes > 0 ? (kilobytes + 1) * 2048 : 2048;
            if (asked < static_cast<lua_Number>(work))
                work = static_cast<uint64>(asked);
        }
        cKWLua5Guard::Charge(L, work / kKWLua5BytesPerInstruction);
    }
    return CallOriginalInPlace(L);
}

// tonumber reads the whole of a text, whatever its length.
int ChargedTonumber(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING)
        cKWLua5Guard::Charge(L, lua_objlen(L, 1) / kKWLua5BytesPerInstruction);
    return CallOriginalInPlace(L);
}

// The text functions build their results in C, piece by piece. A piece whose text the state holds
// already is found, not made, so results of a text the state holds (a long string kept from an
// earlier call, reversed or formatted again and again) cost their copying and nothing the allocator
// would charge. The results are charged as allocating them would be.
int ChargedTextResults(lua_State* L) {
    const int results = CallOriginalInPlace(L);
    uint64 bytes = 0;
    for (int i = lua_gettop(L) - results + 1; i <= lua_gettop(L); ++i)
        if (lua_type(L, i) == LUA_TSTRING)
            bytes += lua_objlen(L, i);
    cKWLua5Guard::Charge(L, bytes / kKWLua5BytesPerInstruction);
    return results;
}

// table.concat(t [, sep [, i [, j]]]) visits every element from i to j in C: the elements of a
// table of empty strings make no text the result would be charged for, and a loop of joins over
// millions of them ran for minutes within a few instructions. The elements the join will visit
// (up to the first that is not text or a number, where it fails) are counted and charged first;
// then the interpreter's join runs, and its result is charged as well.
int ChargedConcat(lua_State* L) {
    const auto bound = [L](int arg, int64 fallback, int64& out) {
        if (lua_isnoneornil(L, arg)) {
            out = fallback;
            return true;
        }
        if (!lua_isnumber(L, arg))
            return false;
        out = KWLua5ToSint32(lua_tonumber(L, arg));
        return true;
    };
    int64 first = 0;
    int64 last = 0;
    if (lua_type(L, 1) == LUA_TTABLE && bound(3, 1, first) &&
        bound(4, static_cast<int64>(lua_objlen(L, 1) < size_t(INT_MAX) ? lua_objlen(L, 1) : INT_MAX), last)) {
        constexpr uint64 kElementsPerCharge = 64;
        uint64 visits = 0;
        for (int64 i = first; i <= last; ++i) {
            if (++visits % kElementsPerCharge == 0)
                cKWLua5Guard::Charge(L, kElementsPerCharge);
            lua_rawgeti(L, 1, static_cast<int>(i));
            const bool joined = lua_isstring(L, -1) != 0;
            lua_pop(L, 1);
            if (!joined)
                break;
        }
    }
    return ChargedTextResults(L);
}

// print writes out every argument it is given: a loop printing a long text the script holds wrote
// gigabytes to the game's output in one call. The texts are charged as making them would be, and a
// script that carries the budget writes at most kKWLua5MostPrintedPerRun bytes in one run (and all
// of them together as much in one frame of the script server's), each argument through the global
// tostring as the interpreter's print does (a text that tostring makes, through a __tostring of the
// script's, counts as well); the rest of the run's (or the frame's) printing is cut, with one line
// saying so. The player's own scripts print as the interpreter does. Each call's output is flushed
// as it returns: on a file or a pipe stdout is buffered whole, and a line then came out in pieces
// between the console's lines (on stderr), the cut's line not before the game ended. Every argument is
// paid for, however short: one unit for asking its text and writing its separator, and its bytes
// rounded up, so that thousands of one-byte or empty texts in one call cost what writing them does.
uint64 PrintCharge(size_t length) {
    return 1 + (uint64(length) + kKWLua5BytesPerInstruction - 1) / kKWLua5BytesPerInstruction;
}

void PrintBounded(cKWLua5Guard& guard, const char* text, size_t length) {
    // Written as the interpreter writes it, up to a NUL byte, but with its control bytes as their
    // text: a plug-in's output reaches the player's terminal, which would take them as commands.
    // The share of the run's output is taken by the bytes written, so text that grows as its
    // control bytes are spelled out still writes no more than the share; a cut never splits the
    // four bytes that spell one out, nor a UTF-8 character.
    const void* nul = std::memchr(text, '\0', length);
    const size_t upTo = nul ? size_t(static_cast<const char*>(nul) - text) : length;
    const std::string shown = platform::ConsoleSafeText(std::string_view(text, upTo));
    cKWLua5Guard::tCut cut = cKWLua5Guard::tCut::kNone;
    size_t granted = size_t(guard.TakeOutput(shown.size(), cut));
    const bool firstCut = cut != cKWLua5Guard::tCut::kNone;
    if (firstCut) {
        granted = UTF8CutLength(shown.data(), shown.size(), granted);
        for (size_t back = 1; back <= 3 && back <= granted; ++back) {
            const size_t at = granted - back;
            if (shown.compare(at, 2, "\\x") == 0 && at + 4 <= shown.size() && at + 4 > granted) {
                granted = at;
                break;
            }
        }
    }
    std::fwrite(shown.data(), 1, granted, stdout);
    if (cut == cKWLua5Guard::tCut::kRun)
        std::fprintf(stdout, "\n[print: the script's output in this run is cut after %llu bytes]\n",
                     static_cast<unsigned long long>(kKWLua5MostPrintedPerRun));
    else if (cut == cKWLua5Guard::tCut::kFrame)
        std::fprintf(stdout, "\n[print: the scripts' output in this frame is cut after %llu bytes]\n",
                     static_cast<unsigned long long>(kKWLua5MostPrintedPerRun));
}

int ChargedPrint(lua_State* L) {
    cKWLua5Guard* guard = cKWLua5Guard::Of(L);
    if (guard == nullptr || !cKWLua5Guard::IsBudgeted(L)) {
        uint64 units = 0;
        for (int i = 1; i <= lua_gettop(L); ++i)
            units += PrintCharge(lua_type(L, i) == LUA_TSTRING ? lua_objlen(L, i) : 0);
        cKWLua5Guard::Charge(L, units);
        const int results = CallOriginalInPlace(L);
        std::fflush(stdout);
        return results;
    }
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (text == nullptr)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        cKWLua5Guard::Charge(L, PrintCharge(length));
        if (i > 1)
            PrintBounded(*guard, "\t", 1);
        PrintBounded(*guard, text, length);
        lua_pop(L, 1);
    }
    PrintBounded(*guard, "\n", 1);
    std::fflush(stdout);
    return 0;
}

// table.maxn as the interpreter's, visiting every key of the table, with the visits charged.
int ChargedMaxn(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    constexpr uint64 kKeysPerCharge = 64;
    lua_Number most = 0;
    uint64 keys = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            const lua_Number key = lua_tonumber(L, -1);
            if (key > most)
                most = key;
        }
        if (++keys % kKeysPerCharge == 0)
            cKWLua5Guard::Charge(L, kKeysPerCharge);
    }
    lua_pushnumber(L, most);
    return 1;
}

int SafeRep(lua_State* L) {
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Number count = luaL_checknumber(L, 2);
    if (length == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (count > static_cast<lua_Number>(kMostRepeated / length))
        return luaL_error(L, "string.rep would make a string longer than %d bytes",
                          static_cast<int>(kMostRepeated));
    // One call per copy, then the buffer's pieces joined.
    cKWLua5Guard::Charge(L, static_cast<uint64>(count) * (1 + length / kKWLua5BytesPerInstruction));
    return CallOriginalInPlace(L);
}

// table.insert and table.remove with a position move the elements after it one by one.
int ChargedShift(lua_State* L) {
    KWLua5CheckSharedChange(L, 1, 0, "table.insert or table.remove");
    if (lua_type(L, 1) == LUA_TTABLE)
        cKWLua5Guard::Charge(L, lua_objlen(L, 1));
    return CallOriginalInPlace(L);
}

// table.insert(t, pos, v) moves every element from pos to the end one place up, and a position below
// 1 moves the places from there up to 1 as well: table.insert({}, -2147483647, v) made two billion
// moves in one call. A position no int holds (the interpreter would take what its conversion
// happens to give) is refused.
int ChargedInsert(lua_State* L) {
    KWLua5CheckSharedChange(L, 1, 0, "table.insert");
    if (lua_type(L, 1) != LUA_TTABLE || lua_gettop(L) != 3 || !lua_isnumber(L, 2))
        return ChargedShift(L);
    const lua_Number position = lua_tonumber(L, 2);
    if (!(position > static_cast<lua_Number>(INT_MIN) - 1 && position < static_cast<lua_Number>(INT_MAX) + 1))
        return luaL_argerror(L, 2, "position out of range");
    const int64 at = static_cast<int64>(position);
    cKWLua5Guard::Charge(L, lua_objlen(L, 1) + static_cast<uint64>(at < 1 ? 1 - at : 0));
    return CallOriginalInPlace(L);
}

// What table.foreach and foreachi charge: each visit as the instructions of a loop in a script that
// makes the same call, every kVisitsPerCharge visits. A native function called for each element
// (math.randomseed, say) runs no instruction, and a loop of table.foreach over a big table with one
// ran for minutes within a budget of a few instructions.
constexpr uint64 kInstructionsPerVisit = 4;
constexpr uint64 kVisitsPerCharge = 64;

// Counts one visit of table.foreach or foreachi and charges every kVisitsPerCharge of them.
void ChargeVisit(lua_State* L, uint64& visits) {
    if (++visits % kVisitsPerCharge == 0)
        cKWLua5Guard::Charge(L, kVisitsPerCharge * kInstructionsPerVisit);
}

// table.foreach(t, f) as the interpreter's: f(key, value) for every pair until f gives a value that
// is not nil, which it returns.
int ChargedForeach(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    uint64 visits = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        ChargeVisit(L, visits);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 2);
    }
    return 0;
}

// table.foreachi(t, f) as the interpreter's: f(i, t[i]) for i from 1 to the table's length until f
// gives a value that is not nil, which it returns.
int ChargedForeachi(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const size_t n = lua_objlen(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    // The interpreter's indices are ints; counted wider, so that the last one ends the loop.
    const int64 last = n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int64>(n);
    uint64 visits = 0;
    for (int64 i = 1; i <= last; ++i) {
        ChargeVisit(L, visits);
        lua_pushvalue(L, 2);
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_rawgeti(L, 1, static_cast<int>(i));
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
    }
    return 0;
}

// table.sort compares about n log n times; with no comparator of its own, or a native one, no
// instruction runs for a comparison.
int ChargedSort(lua_State* L) {
    KWLua5CheckSharedChange(L, 1, 0, "table.sort");
    if (lua_type(L, 1) == LUA_TTABLE && (lua_isnoneornil(L, 2) || lua_iscfunction(L, 2))) {
        const uint64 n = lua_objlen(L, 1);
        uint64 depth = 1;
        while ((uint64(1) << depth) <= n && depth < 63)
            ++depth;
        cKWLua5Guard::Charge(L, n * depth);
    }
    return CallOriginalInPlace(L);
}

// Replaces field `name` of the table at `table` with `wrapper` over its present value (upvalue
// 1), and every global that held the same function (the Lua-4 aliases) with the same closure.
void Wrap(lua_State* L, int table, const char* name, lua_CFunction wrapper,
          const char* const* aliases = nullptr) {
    lua_getfield(L, table, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int original = lua_gettop(L);
    lua_pushvalue(L, original);
    lua_pushcclosure(L, wrapper, 1);
    const int wrapped = lua_gettop(L);
    lua_pushvalue(L, wrapped);
    lua_setfield(L, table, name);
    for (const char* const* alias = aliases; alias && *alias; ++alias) {
        lua_pushstring(L, *alias);
        lua_rawget(L, LUA_GLOBALSINDEX);
        const bool same = lua_rawequal(L, -1, original) != 0;
        lua_pop(L, 1);
        if (same) {
            lua_pushstring(L, *alias);
            lua_pushvalue(L, wrapped);
            lua_rawset(L, LUA_GLOBALSINDEX);
        }
    }
    lua_settop(L, original - 1);
}

void WrapGlobal(lua_State* L, const char* name, lua_CFunction wrapper) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// Everything of the globals that the player's environment holds itself.
constexpr const char* kPlayerOnly[] = {
    "io",      "os",           "debug",          "dofile",  "loadfile",   "loadlib",
    "package", "require",      "newproxy",       "getfenv", "setfenv",    "getmetatable",
    "settag",  "settagmethod", "collectgarbage", "_ALERT",  "_TRACEBACK",
};

// The environment of the player's scripts: the libraries as they are now, the Lua-4 functions that
// reach outside bound to it, every other name read from the globals.
void MakePlayerEnvironment(lua_State* L) {
    lua_newtable(L);
    const int env = lua_gettop(L);
    for (const char* name : kPlayerOnly) {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_setfield(L, env, name);
    }
    lua_pushvalue(L, env);
    lua_setfield(L, env, "_G");
    // Only when the Lua-4 globals are there (a state opened without them has none to bind).
    lua_getglobal(L, "readfrom");
    const bool compat = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (compat)
        nsKWLua5CompatWithLua4::RunOutsideFunctions(L, env);
    lua_newtable(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, env);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5PlayerEnvironmentKey);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5SandboxGlobalsKey);
}

} // namespace

void KWLua5InstallTextOnlyLoaders(lua_State* L) {
    SetGlobalFunction(L, "loadstring", &TextOnlyLoadString);
    SetGlobalFunction(L, "load", &TextOnlyLoad);
    SetGlobalFunction(L, "loadfile", &TextOnlyLoadFile);
    SetGlobalFunction(L, "dofile", &TextOnlyDoFile);
}

void KWLua5PushCallersGlobals(lua_State* L) {
    if (IsPlayerEnvironment(L, LUA_GLOBALSINDEX) && !CallerIsPlayer(L)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5SandboxGlobalsKey);
        return;
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX);
}

void KWLua5InstallSafeLibraryFunctions(lua_State* L) {
    SetGlobalFunction(L, "unpack", &SafeUnpack);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "getinfo");
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, &SafeGetinfo, 1);
            lua_setfield(L, -2, "getinfo");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

bool KWLua5PushPlayerEnvironment(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5PlayerEnvironmentKey);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

void KWLua5ApplySandbox(lua_State* L) {
    MakePlayerEnvironment(L);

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

    // os: a copy whose process, file, environment and locale functions are stand-ins (the
    // player's environment keeps the original table).
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        const int original = lua_gettop(L);
        lua_newtable(L);
        const int os = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, original) != 0) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, os);
        }
        // The shown names are made on the stack: the pushes can fail for want of memory and leave
        // through the interpreter's error, past any object that would free its text.
        for (const char* name : {"execute", "exit", "remove", "rename", "tmpname", "getenv", "setlocale"}) {
            char shown[32];
            std::snprintf(shown, sizeof shown, "os.%s", name);
            SetStandIn(L, os, name, shown);
        }
        lua_setglobal(L, "os");
    }
    lua_pop(L, 1);

    // Globals: file loading, the Lua-4 forms of the process and file functions, and library loading.
    static constexpr const char* kGlobals[] = {
        "dofile", "loadfile",  "loadlib",  "execute",   "exit",     "remove",   "rename",   "tmpname",
        "getenv", "setlocale", "openfile", "closefile", "readfrom", "writeto",  "appendto", "read",
        "write",  "flush",     "seek",     "tmpfile",   "newproxy",
    };
    for (const char* name : kGlobals)
        SetStandIn(L, LUA_GLOBALSINDEX, name, name);
    for (const char* name : {"_STDIN", "_STDOUT", "_STDERR", "_INPUT", "_OUTPUT", "package", "require", "setlocal"}) {
        lua_pushstring(L, name);
        lua_pushnil(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    // Nothing of the debug library: its queries hand out the functions and locals of other code, and
    // its setters (setupvalue, setlocal, sethook, setmetatable, getregistry …) would let a script
    // swap the upvalues of the game's native closures or reach their private tables. Protected calls
    // keep the traceback they report with (the registry's).
    for (const char* name : {"debug", "_TRACEBACK", "getinfo", "getlocal", "setcallhook", "setlinehook"}) {
        lua_pushstring(L, name);
        lua_pushnil(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }

    SetGlobalFunction(L, "dostring", &SandboxedDostring);

    // The guarded base and tag functions.
    lua_pushstring(L, "getfenv");
    lua_rawget(L, LUA_GLOBALSINDEX);
    const int getfenv = lua_gettop(L);
    WrapGlobal(L, "getfenv", &GuardedGetfenv);
    lua_pushstring(L, "setfenv");
    lua_pushstring(L, "setfenv");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, getfenv);
        lua_pushcclosure(L, &GuardedSetfenv, 2);
        lua_rawset(L, LUA_GLOBALSINDEX);
    } else {
        lua_pop(L, 2);
    }
    lua_settop(L, getfenv - 1);
    WrapGlobal(L, "getmetatable", &GuardedGetmetatable);
    WrapGlobal(L, "settag", &GuardedSettag);
    WrapGlobal(L, "settagmethod", &GuardedSettagmethod);
    WrapGlobal(L, "gettagmethod", &GuardedGettagmethod);
    WrapGlobal(L, "copytagmethods", &GuardedCopytagmethods);
    WrapGlobal(L, "collectgarbage", &GuardedCollectgarbage);
    WrapGlobal(L, "tonumber", &ChargedTonumber);
    WrapGlobal(L, "xpcall", &GuardedXpcall);
    WrapGlobal(L, "print", &ChargedPrint);

    // Library functions whose work the budget would not see.
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) {
        const int string = lua_gettop(L);
        static constexpr const char* kRep[] = {"strrep", nullptr};
        Wrap(L, string, "rep", &SafeRep, kRep);
        static constexpr const char* kSub[] = {"strsub", nullptr};
        static constexpr const char* kUpper[] = {"strupper", nullptr};
        static constexpr const char* kLower[] = {"strlower", nullptr};
        static constexpr const char* kFormat[] = {"format", nullptr};
        Wrap(L, string, "sub", &ChargedTextResults, kSub);
        Wrap(L, string, "upper", &ChargedTextResults, kUpper);
        Wrap(L, string, "lower", &ChargedTextResults, kLower);
        Wrap(L, string, "reverse", &ChargedTextResults);
        Wrap(L, string, "dump", &ChargedTextResults);
        Wrap(L, string, "format", &ChargedTextResults, kFormat);
        KWLua5InstallBoundedPatterns(L);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "table");
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        static constexpr const char* kInsert[] = {"tinsert", nullptr};
        static constexpr const char* kRemove[] = {"tremove", nullptr};
        Wrap(L, table, "insert", &ChargedInsert, kInsert);
        Wrap(L, table, "remove", &ChargedShift, kRemove);
        static constexpr const char* kSort[] = {"sort", nullptr};
        Wrap(L, table, "sort", &ChargedSort, kSort);
        Wrap(L, table, "maxn", &ChargedMaxn);
        static constexpr const char* kForeach[] = {"foreach", nullptr};
        static constexpr const char* kForeachi[] = {"foreachi", nullptr};
        Wrap(L, table, "foreach", &ChargedForeach, kForeach);
        Wrap(L, table, "foreachi", &ChargedForeachi, kForeachi);
        Wrap(L, table, "concat", &ChargedConcat);
    }
    lua_pop(L, 1);
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        static constexpr const char* kDate[] = {"date", nullptr};
        Wrap(L, lua_gettop(L), "date", &ChargedTextResults, kDate);
    }
    lua_pop(L, 1);

    // Last, over the globals as the scripts from packed files and plug-in folders are to see them.
    KWLua5ShareGlobals(L);
}
