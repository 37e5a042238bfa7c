// Lua 4's surface on Lua 5: numbered tags emulated with one metatable per tag, tag-method event
// names mapped to metamethod names, and a start-up script that defines Lua 4's global functions
// (tinsert, strfind, readfrom, sin in degrees …) over the Lua 5 libraries.
//
// Tag numbers come from one process-wide counter, 1, 2, 3 …, never reused across states.
// getn honours a table's "n" field as Lua 5.0 did.
#pragma once

#include "ground/types.h"

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);
class cIKWLua5;

namespace nsKWLua5CompatWithLua4 {

// Registry key of the map from tag number to metatable, and the metatable key of its tag number.
inline constexpr int32 kTagMapKey = 1262289877;
inline constexpr int32 kTagNumberKey = 187693250;
// The metatable key that marks a tag the game made for its own objects.
inline constexpr int32 kGameTagKey = 187693251;
// Registry key of the script's own getn, which the game's table counts call: a script may replace
// the global.
inline constexpr int32 kGetnKey = 1262289882;

// Runs the compatibility script on the state's main thread; only when it runs without error are
// "tag", "settag", "settagmethod", "gettagmethod", "newtag", "copytagmethods", "globals",
// "getglobal" and "setglobal" registered. A script error goes to "_ALERT". `outOfMemory`, when given, tells whether the failure
// was for want of memory (the script's own errors, such as a library it needs that is not open,
// leave the state usable without those functions).
bool OpenLib(cIKWLua5* state, bool* outOfMemory = nullptr);

// Runs the part of the compatibility script that reaches outside the game (dofile, dostring,
// readfrom, writeto, execute, getenv …) with the table at `environment` as its globals, so that
// those functions live there; false when it fails.
bool RunOutsideFunctions(lua_State* L, int environment);
// The same; 0 when it ran, else the interpreter's status (LUA_ERRMEM: it ran out of memory).
int OutsideFunctionsStatus(lua_State* L, int environment);

// Calls "settag" (protected) on the value on top of the stack, which stays there; the call's
// status in the wrapper's numbering.
int32 lua_SetTag(lua_State* L, int32 tag);
// The tag of the value at `index`, read from its metatable as "tag" reads it (-1 without one),
// whatever a script has done to the global "tag"; the stack is unchanged.
int32 lua_GetTag(lua_State* L, int32 index);
// Pushes a full userdata holding `pointer` (pointer-sized) and tags it.
void lua_PushUserTag(lua_State* L, void* pointer, int32 tag);

// The library's own "gettagmethod", "settagmethod", "newtag" or "copytagmethods", whatever a
// script has since put in the global of that name; null for any other name. The game's tag
// operations call these: a script must not hand the game a tag that is already another's, nor
// keep the game's own methods from its tags.
lua_CFunction TagFunction(const char* name);

// Marks the tag as one the game made for its own objects (the wrapper's NewTag): the tag functions
// of a sandboxed state keep its methods from the scripts. False when the state has no memory for
// the mark (it is made by a protected call) or the tag is none.
bool MarkAsGameTag(lua_State* L, int32 tag);
// True when the tag is marked so.
bool IsGameTag(lua_State* L, int32 tag);

// The last tag handed out in this process (0 before the first).
int32 LastTag();
// Sets the counter; tests put it near its end and back.
void SetLastTagForTest(int32 tag);

} // namespace nsKWLua5CompatWithLua4
