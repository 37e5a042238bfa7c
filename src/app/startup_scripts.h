// The start-up scripts named on the command line with "LuaScript": the value is a script name,
// optionally quoted (apostrophes count as double quotes), followed by the script's arguments. They
// run through the script server as the player's own scripts: with the libraries that reach outside
// the game and without an instruction budget.
#pragma once

class cJNString;

// Splits a "LuaScript" value into the script name and its argument text; false when no name is
// left.
bool SplitStartupScriptValue(const cJNString& value, cJNString& name, cJNString& arguments);
