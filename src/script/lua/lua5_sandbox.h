// What a state's scripts may reach. Every state loads text only: the base library's loadstring,
// load, loadfile and dofile refuse compiled chunks. A sandboxed state (scripts from packed files
// and plug-in folders) also has no io library, no file loading, only the read-only queries of the
// debug library (traceback, getinfo, getlocal), and none of os.execute, os.exit, os.remove,
// os.rename and os.tmpname, nor the Lua-4 globals that stand for them; each of those
// names raises a Lua error that says the function is not available, so a script that tries one
// fails with a clear message and the game goes on.
#pragma once

struct lua_State;

// Replaces the loaders of the base library with text-only ones.
void KWLua5InstallTextOnlyLoaders(lua_State* L);
// Takes away everything that reaches outside the game.
void KWLua5ApplySandbox(lua_State* L);
