// The pattern functions of the string library (find, match, gmatch, gfind, gsub) for sandboxed
// states, with the interpreter's own matching rules but held to the state's limits.
//
// The interpreter's matcher runs in C: a pattern such as ("a*"):rep(12) .. "b" against forty
// letters backtracks for hours without running one instruction, so the instruction budget never
// sees it, and a pattern of thousands of optional items recurses until the C stack overflows.
// These versions count the matcher's steps and charge them to the budget as they go (the budget's
// error ends the search at once on a budgeted thread), and refuse a pattern nested deeper than
// kKWLua5PatternDepth with "pattern too complex". Plain searches charge their worst case before
// they start. Everything else (classes, captures, anchors, %b, %f, replacement strings, tables
// and functions, the results) is as the interpreter's string library does it.
#pragma once

struct lua_State;

// How deep the matcher may recurse.
inline constexpr int kKWLua5PatternDepth = 200;

// Replaces the pattern functions of the string table on top of the stack (and the Lua-4 aliases
// strfind and gsub that still name the originals).
void KWLua5InstallBoundedPatterns(lua_State* L);
