// What a state's scripts may reach. Every state loads text only: the base library's loadstring,
// load, loadfile and dofile refuse compiled chunks.
//
// A sandboxed state (the default: scripts from packed files and plug-in folders) keeps nothing
// in its globals that reaches outside the game, and every such name raises a Lua error that says
// the function is not available, so a script that tries one fails with a clear message and the
// game goes on. Taken away:
// - io (every field), and the Lua-4 file globals openfile, closefile, readfrom, writeto,
//   appendto, read, write, flush, seek, tmpfile and the _STDIN … _OUTPUT handles;
// - os.execute, os.exit, os.remove, os.rename, os.tmpname, os.getenv (the environment may hold
//   secrets) and os.setlocale (the whole program's number text depends on the C locale), and
//   their Lua-4 globals; the clock and date functions stay;
// - dofile and loadfile (files anywhere), loadlib, package and require (native code);
// - the whole debug library and its Lua-4 names (getinfo, getlocal, setlocal, setcallhook,
//   setlinehook, _TRACEBACK): its queries hand out the functions and locals of other code, its
//   setters the game's native closures and private tables;
// - newproxy, and every way to give a userdata a "__gc" method (settag of a userdata, the "gc"
//   tag method, the metatables of userdata and of tags through getmetatable, and copytagmethods,
//   which copies every method but "gc"): the interpreter runs "__gc" methods with hooks off, where
//   no budget could stop them, and a game object handed another kind's finaliser would be freed as
//   that kind; nor does gettagmethod give out a "gc" method, which called on a live object would
//   free it;
// - every method of the tags the game made for its own objects (the wrapper's NewTag): such a
//   tag's methods cannot be read, called, set or copied to or from another tag, nor the tag given
//   to a script's own table;
// - collectgarbage's "stop", "restart", "setpause" and "setstepmul", which would change the
//   collector for every script of the state;
// - getfenv and setfenv of the player's environment (below), setfenv of a function every script
//   shares and of a thread's globals; getfenv of a native function gives the caller's own globals;
// - any change to the globals and libraries every script shares (lua5_shared_globals.h): the
//   scripts read them through read-only stand-ins and keep their own names in the data
//   environment, where a shared name cannot be assigned;
// - an xpcall handler that would run after the budget is spent (the interpreter runs a handler of
//   an error raised by a hook with every hook off).
// string.rep refuses results past 1 GiB at once and is quick for an empty string; the pattern
// functions count their steps against the instruction budget (lua5_patterns.h); table.insert and
// table.remove charge the elements they are about to move (table.insert refuses a position no int
// holds), and table.sort without a comparator of a script's own the comparisons it is about to
// make (lua5_limits.h); table.maxn charges the keys it visits, table.foreach and foreachi the calls
// they make, table.concat the elements it joins, tonumber, loadstring and load the text they read,
// print the text it writes, string.sub, format, upper, lower, reverse, dump, table.concat and
// os.date the text they make (its pieces may be strings the state holds already, which the
// allocator does not see), and collectgarbage the collection or step it runs.
//
// The player's own scripts (those started from the command line) run in the same state, in an
// environment that holds the full libraries, the Lua-4 file and process functions bound to it, and
// reads every other name from the shared globals, which no sandboxed script can change, never from
// the data environment. Their own globals stay in that environment.
// loadstring and load give a chunk the environment of the function that called them, so code of a
// sandboxed script that runs on a player's thread (a metamethod, a callback) loads sandboxed
// chunks.
#pragma once

struct lua_State;

// Replaces the library functions through which a script could make the interpreter write or read
// outside its stack (unpack of the widest range, debug.getinfo with the option ">"), in every
// state. Runs after the libraries are opened and before anything copies them.
void KWLua5InstallSafeLibraryFunctions(lua_State* L);
// Replaces the loaders of the base library with text-only ones.
void KWLua5InstallTextOnlyLoaders(lua_State* L);
// Keeps the full libraries in the player's environment, then takes from the globals everything
// that reaches outside the game. Runs inside a protected call.
void KWLua5ApplySandbox(lua_State* L);
// Pushes the globals of the thread that calls the native function running now, except that code
// of a sandboxed script on a player's thread gets the sandboxed globals, not the player's
// environment.
void KWLua5PushCallersGlobals(lua_State* L);
// Pushes the environment of the player's scripts; false, with nothing pushed, in a state that is
// not sandboxed.
bool KWLua5PushPlayerEnvironment(lua_State* L);
