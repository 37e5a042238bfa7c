// cVXLua: the game's script object, an interpreter state (cKWLua5) made through the object model
// as class 0x4B2811AA or 0xEA10C4A2.
#pragma once

#include "script/lua/kw_lua5_state.h"

inline constexpr uint32 kVXLuaCLSID = 0x4B2811AA;
inline constexpr uint32 kVXLuaAltCLSID = 0xEA10C4A2;

class cVXLua : public cKWLua5 {
public:
    cVXLua() = default;
    ~cVXLua() override = default;
};
