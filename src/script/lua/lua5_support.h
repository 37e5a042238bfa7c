// Helpers of the Lua wrapper's own code that need lua.h; kept out of the wrapper's interfaces so
// that game code never includes the interpreter's headers.
#pragma once

#include <cstddef>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "ground/types.h"
#include "util/base/int32_range.h"

// Maps an interpreter status to the wrapper's numbering (0 success, 1 run-time, 2 file, 3 syntax,
// 4 memory, 5 error handler). A yield counts as success.
int32 KWLua5MapStatus(int luaStatus);

// A script's number as a 32-bit integer (a thread id, a tag, an element count): truncated toward
// zero and held at the ends of the range; not-a-number gives 0.
inline int32 KWLua5ToSint32(double value) {
    return JNClampToInt32(value);
}

// True when a native function, a metamethod or an iterator call sits between `L`'s running
// function at `fromLevel` and the start of the thread: a yield from there would cross a C call.
// The interpreter's debug information cannot tell a metamethod from an unnamed function value a
// script calls, nor see past a tail call; with `unnamedCalls` all of these count as native, which
// suits a caller that only skips a yield it could do without (a stepping stop), not one whose
// answer decides whether a thread goes on.
bool KWLua5InNativeCall(lua_State* L, int fromLevel, bool unnamedCalls = false);

// Compiled chunks start with ESC "Lua"; they are never loaded from any source.
inline bool KWLua5IsPrecompiled(const char* bytes, size_t length) {
    return length > 0 && bytes[0] == '\033';
}

// The message of a refused compiled chunk.
inline constexpr const char* kKWLua5PrecompiledRefused = "precompiled chunks are not accepted";
// What a report says of an error whose value is no text (error(), error({...})).
inline constexpr const char* kKWLua5UnknownDescription = "<unknown description>";

// Loads text as a chunk, refusing compiled chunks; the interpreter's status as lua_load gives it.
// On failure the message is on the stack.
int KWLua5LoadText(lua_State* L, const char* bytes, size_t length, const char* chunkName);

// Reads a whole script file of at most `maximum` bytes. False, with `error` set, when the file
// cannot be read or is longer. A first line that starts with '#' is left out (its line end stays).
class cJNString;
bool KWLua5ReadScriptFile(const char* path, size_t maximum, cJNString& text, cJNString& error);
// Loads a script file of at most kKWLua5MaxFileBytes as a chunk named "@path", refusing compiled
// chunks; the interpreter's status (LUA_ERRFILE when the file cannot be read), the chunk or the
// message on top. An allocation that fails leaves through the interpreter's error, past every
// object alive: the file's text is held only while the pushes run as a protected call.
int KWLua5LoadScriptFile(lua_State* L, const char* path);

// Lua-registry slots of the two helper functions through which the wrapper indexes tables in
// protected mode (far above the numbers luaL_ref hands out).
inline constexpr int kKWLua5GetTableThunkKey = 1262289878;
inline constexpr int kKWLua5SetTableThunkKey = 1262289879;
// And those through which it compares, joins and walks tables in protected mode.
inline constexpr int kKWLua5EqualThunkKey = 1262289883;
inline constexpr int kKWLua5LessThanThunkKey = 1262289884;
inline constexpr int kKWLua5ConcatThunkKey = 1262289885;
inline constexpr int kKWLua5NextThunkKey = 1262289886;
// Lua-registry slot of the error function of protected calls, which calls the global "_TRACEBACK".
// Every protected call fetches it, and every global lookup the string of its name (slots 2 to 17,
// lua5_name_cache.h), so these are the first slots of the registry's array part, where a fetch is
// an index (a key far out is a hash lookup). They are filled as the state opens, in order, before
// anything takes a number from luaL_ref, which then hands out the numbers above them.
inline constexpr int kKWLua5TracebackProxyKey = 1;
void KWLua5InstallIndexThunks(lua_State* L);
// Installs the comparison, join and walk helpers, after the slots above are filled: installed
// before them, they change how the new registry's parts grow, and protected calls measured slower.
void KWLua5InstallCompareThunks(lua_State* L);
// Lua-registry slots of a sandboxed state's environment of the player's scripts and of its
// sandboxed globals.
inline constexpr int kKWLua5PlayerEnvironmentKey = 1262289880;
inline constexpr int kKWLua5SandboxGlobalsKey = 1262289881;
// And of its shared globals, of the tables the read-only stand-ins for them stand for (and the
// stand-ins by table), and of the
// debug library's traceback, which protected calls use where the globals hold no "_TRACEBACK"
// (lua5_shared_globals.h).
inline constexpr int kKWLua5SharedGlobalsKey = 1262289887;
inline constexpr int kKWLua5SharedViewsKey = 1262289888;
inline constexpr int kKWLua5TracebackKey = 1262289889;
inline constexpr int kKWLua5SharedViewCacheKey = 1262289890;

// The longest file the wrapper's file loads accept.
inline constexpr size_t kKWLua5MaxFileBytes = 16u * 1024u * 1024u;
