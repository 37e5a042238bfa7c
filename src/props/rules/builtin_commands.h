// The commands every parser of the resource command language knows: "end", "version", "list",
// "trace", "set" and its typed forms, "eval", the macro commands and "namespace".
#pragma once

namespace nVXRes {

class cCommandParser;

// Registers the built-in commands with the parser, in their fixed order.
void RegisterBuiltInCommands(cCommandParser& parser);

} // namespace nVXRes
