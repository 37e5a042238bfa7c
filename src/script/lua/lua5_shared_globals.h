// The globals every script of a sandboxed state shares, and the read-only view of them that the
// scripts from packed files and plug-in folders get.
//
// A sandboxed state keeps three tables of globals apart:
// - the shared globals: the libraries, the base functions and what the game publishes to every
//   script ("vx9app", "vx9game", "arg"). Only native code writes them; the environment of the
//   player's own scripts reads every name it does not hold itself from them, and from nothing else;
// - the data environment: the main thread's globals, where the scripts from packed files and
//   plug-in folders, and the game's SetGlobal, put their own names (a script set's tables, the
//   game's values for it). It reads every other name from the shared globals through the view
//   below;
// - the environment of the player's scripts (lua5_sandbox.h).
// Through the view a table of the shared globals (a library, the command table) is a stand-in that
// reads as the table, walks as it with next, pairs and ipairs, and refuses every change: an
// assignment, rawset, setmetatable, settag, and the table library's writers. A name of the shared
// globals cannot be assigned in the data environment either, so that no script replaces "pcall" or
// "type" for the others. Natives that are handed a stand-in and read the table raw take the table
// behind it first (KWLua5PushUnshared).
#pragma once

struct lua_State;

// Makes the globals of the main thread the shared globals and gives the main thread a new data
// environment over them. Runs inside a protected call, once the shared globals are sandboxed.
void KWLua5ShareGlobals(lua_State* L);
// Pushes the shared globals; in a state that is not sandboxed, the thread's globals.
void KWLua5PushSharedGlobals(lua_State* L);
// Replaces a table of the shared globals on top of the stack with its read-only stand-in when the
// function it goes to is a script from a packed file or plug-in folder (a native's result).
void KWLua5ShareWithCaller(lua_State* L);
// True when the value at `index` is a read-only stand-in for a table of the shared globals.
bool KWLua5IsSharedView(lua_State* L, int index);
// Pushes the table a stand-in stands for, or the value at `index` itself when it is none.
void KWLua5PushUnshared(lua_State* L, int index);
// Raises the error of a change a script may not make to the table at `index` (a stand-in or the
// data environment's shared names), naming the function that tried it; returns when the change is
// allowed. `key` is the index of the key that would change, 0 when the whole table would.
void KWLua5CheckSharedChange(lua_State* L, int index, int key, const char* function);
