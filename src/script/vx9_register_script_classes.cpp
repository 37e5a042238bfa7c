#include "script/vx9_register_script_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "script/commands/kw_lua5_command_generator.h"
#include "script/lua/kw_lua5_thread.h"
#include "script/server/kw_lua_script_server.h"
#include "script/vx_lua.h"

namespace {

template <typename tFace, typename tClass> cIKWUnknown* Make() {
    return static_cast<tFace*>(new tClass);
}

} // namespace

bool VX9RegisterScriptClasses() {
    cJNCOMDllDirector* lua = GetVXLuaCOMDirector();
    lua->AddCls(kKWLua5CommandGeneratorCLSID, &Make<cIKWLua5CommandGenerator, cKWLua5CommandGenerator>);
    lua->AddCls(kKWLua5ThreadCLSID, &Make<cIKWLua5Thread, cKWLua5Thread>);
    lua->AddCls(kVXLuaCLSID, &Make<cIKWLua5, cVXLua>);
    lua->AddCls(kVXLuaAltCLSID, &Make<cIKWLua5, cVXLua>);
    cJNCOMDllDirector* game = VX9GetCOMDirector();
    bool all = game->HasCls(kKWLuaScriptServerCLSID)
                   ? game->ReplaceCls(kKWLuaScriptServerCLSID, &KWCOM_CreatecKWLuaScriptServer)
                   : (game->AddCls(kKWLuaScriptServerCLSID, &KWCOM_CreatecKWLuaScriptServer), true);
    return all && lua->HasCls(kKWLua5CommandGeneratorCLSID) && lua->HasCls(kKWLua5ThreadCLSID) &&
           lua->HasCls(kVXLuaCLSID) && lua->HasCls(kVXLuaAltCLSID);
}
