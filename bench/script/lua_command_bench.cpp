// A script calling a command of the command server through "vx9app", against a script calling a
// bare C function through the interpreter alone, and against lua_pcall of a bare C function from
// the host. One iteration is one call; each script loop makes 1,000,000 calls.
#include <benchmark/benchmark.h>

#include "framework/commands/kw_command_server_service.h"
#include "framework/core/kw_app.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "framework/messages/kw_message_server2.h"
#include "script/commands/kw_lua5_command_generator.h"
#include "script/lua/kw_lua5_state.h"
#include "script/lua/lua5_support.h"

namespace {

constexpr uint32 kCommand = 0x7C000001;
constexpr int kCalls = 1000000;

// Answers the command with one output value.
struct Handler final : cIKWMessageTarget2 {
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID && iid != kIKWMessageTarget2IID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        return true;
    }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage2* message) override {
        auto* out = static_cast<cIKWCommandParameterSet*>(static_cast<cIKWMessage2Standard*>(message)->GetVoid2());
        out->SetStatusParameterValue(0);
        ++calls;
        return true;
    }
    uint64 calls = 0;
};

struct App final : cKWApp {
    App() : cKWApp("bench") {}
};

int BareFunction(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) + 1);
    return 1;
}

void BM_ScriptCallsRegisteredCommand(benchmark::State& st) {
    App app;
    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    cKWFramework::sSetApplication(&app);
    auto* ms2 = new cKWMessageServer2;
    fw->AddSystemService(ms2);
    auto* server = new cKWCommandServer;
    fw->AddSystemService(server);
    server->Init();
    Handler handler;
    server->RegisterCommand(kCommand, "Bench", nullptr);
    ms2->AddNotification(&handler, kCommand);
    {
        auto* lua = new cKWLua5;
        lua->AddRef();
        lua->Open(kLua5LibAll);
        auto* generator = new cKWLua5CommandGenerator;
        generator->AddRef();
        generator->Init(server, lua, "vx9app");
        cIKWLua5Thread* main = lua->AsIKWLua5Thread();
        main->LoadStringA("local f = vx9app.Bench for i = 1, 1000000 do f(i) end");
        const int32 ref = main->Ref();
        for (auto _ : st) {
            main->GetRef(ref);
            main->CallProtected(0, 0, 0, true);
        }
        st.SetItemsProcessed(st.iterations() * kCalls);
        generator->AsIKWCommandGenerator()->Shutdown();
        generator->Release();
        lua->Close();
        lua->Release();
    }
    ms2->RemoveNotification(&handler, kCommand);
    server->Shutdown();
    fw->RemoveSystemService(server);
    fw->RemoveSystemService(ms2);
    cKWFramework::sSetApplication(nullptr);
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
}
BENCHMARK(BM_ScriptCallsRegisteredCommand)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScriptCallsBareCFunction(benchmark::State& st) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "bare", &BareFunction);
    luaL_loadstring(L, "local f = bare for i = 1, 1000000 do f(i) end");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pcall(L, 0, 0, 0);
    }
    st.SetItemsProcessed(st.iterations() * kCalls);
    lua_close(L);
}
BENCHMARK(BM_ScriptCallsBareCFunction)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HostPcallsBareCFunction(benchmark::State& st) {
    lua_State* L = luaL_newstate();
    for (auto _ : st) {
        for (int i = 0; i < kCalls; ++i) {
            lua_pushcfunction(L, &BareFunction);
            lua_pushnumber(L, i);
            lua_pcall(L, 1, 1, 0);
            lua_pop(L, 1);
        }
    }
    st.SetItemsProcessed(st.iterations() * kCalls);
    lua_close(L);
}
BENCHMARK(BM_HostPcallsBareCFunction)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
