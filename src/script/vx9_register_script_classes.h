// Makes the classes of the scripting subsystem creatable through the object model: the Lua
// director gets the command generator (0x2BD13FB4), the script-thread wrapper (0x2B2810F7) and
// the script object (0x4B2811AA and 0xEA10C4A2); the game's director takes the script server
// (0xCBD101A9) over from its placeholder. Safe to call more than once; true when every class is
// registered.
#pragma once

bool VX9RegisterScriptClasses();
