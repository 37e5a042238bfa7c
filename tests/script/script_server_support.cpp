#include "script_server_support.h"

#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "script/lua/lua5_support.h"
#include "script/vx9_register_script_classes.h"

namespace luatest {

bool MessageRecorder::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWUnknownIID && iid != kIKWMessageTarget2IID)
        return false;
    *out = static_cast<cIKWMessageTarget2*>(this);
    AddRef();
    return true;
}

bool MessageRecorder::DoMessage(cIKWMessage2* message) {
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    seen.push_back({message->GetType(), standard->GetData1(), standard->GetData2()});
    return true;
}

ScriptServerTest::ScriptServerTest() {
    JNGetCOMDllDirector()->AddDirector(GetVXLuaCOMDirector());
    JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
    EXPECT_TRUE(VX9RegisterScriptClasses());
    for (uint32 type : {kMsgLuaScriptStarted, kMsgLuaScriptEnded, kMsgLuaScriptPauseChanged,
                        kMsgLuaScriptBreakpointsChanged})
        ms2->AddNotification(&recorder, type);
    scripts = new cKWLuaScriptServer;
    scripts->AddRef();
    EXPECT_TRUE(scripts->Init());
}

ScriptServerTest::~ScriptServerTest() {
    scripts->Shutdown();
    scripts->Release();
    for (uint32 type : {kMsgLuaScriptStarted, kMsgLuaScriptEnded, kMsgLuaScriptPauseChanged,
                        kMsgLuaScriptBreakpointsChanged})
        ms2->RemoveNotification(&recorder, type);
}

void ScriptServerTest::Tick() {
    scripts->OnTick(0);
    ms2->OnTick(0);
}

int32 ScriptServerTest::Start(const char* text, const char* name, const char* arguments) {
    return scripts->RunScriptString(text, name, arguments);
}

std::string ScriptServerTest::Global(const char* name) {
    lua_State* L = scripts->GetLua()->AsIKWLua5Thread()->GetContext();
    lua_getglobal(L, "tostring");
    lua_getglobal(L, name);
    std::string value = lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1) ? lua_tostring(L, -1) : "<error>";
    lua_pop(L, 1);
    return value;
}

} // namespace luatest
