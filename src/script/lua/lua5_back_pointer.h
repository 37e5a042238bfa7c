// Every lua_State the wrapper makes (a state's main thread and each script thread) is tied to its
// wrapper, so that a native function that Lua calls with a bare lua_State* finds the wrapper.
// Lua keeps no spare room in its states here, so the tie is a lookup table keyed by the state.
// Main thread only, like everything of the interpreter.
#pragma once

struct lua_State;
class cIKWLua5Thread;

// The wrapper tied to `L`; null when there is none.
cIKWLua5Thread* KWLua5ThreadOf(lua_State* L);
// Ties `L` to `wrapper`; a null wrapper unties it.
void KWLua5SetThreadOf(lua_State* L, cIKWLua5Thread* wrapper);
