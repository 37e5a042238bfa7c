// Arbitrary bytes as a script the player runs from a file of the user data folder (or the console)
// through the script server, with its arguments: the first byte chooses what the player does
// meanwhile (auto-yield on, a breakpoint with a condition, pauses, resumes and a kill between the
// ticks), the rest up to the first NUL byte is the script and the rest after it the argument text
// (and the breakpoint's condition after a second NUL). The server runs the script as a thread of
// its shared state for some ticks under the game's own limits (made small here), then kills what
// is left, and runs one more script in the state it left. Nothing may crash, hang or escape the
// state's limits; every script it lists is one that was started, and a killed one is gone.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/commands/kw_command_server_service.h"
#include "framework/core/kw_app.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "script/lua/lua5_limits.h"
#include "script/server/kw_lua_script_server.h"
#include "script/vx9_register_script_classes.h"

namespace {

struct FuzzApp final : cKWApp {
    FuzzApp() : cKWApp("fuzz") {}
};

cKWMessageServer2* Messages() {
    static cKWMessageServer2* messages = [] {
        static FuzzApp app;
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        cKWFramework::sSetApplication(&app);
        auto* ms2 = new cKWMessageServer2;
        fw->AddSystemService(ms2);
        auto* commands = new cKWCommandServer;
        fw->AddSystemService(commands);
        commands->Init();
        JNGetCOMDllDirector()->AddDirector(GetVXLuaCOMDirector());
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        if (!VX9RegisterScriptClasses())
            __builtin_trap();
        // The game's limits, small: a script that loops ends within a tick of the fuzzer's time.
        tKWLua5Limits limits;
        limits.instructions = 200000;
        limits.memoryBytes = uint64(32) << 20;
        limits.seconds = 2;
        KWLua5SetDefaultLimits(limits);
        return ms2;
    }();
    return messages;
}

std::string Part(const std::string& input, size_t& at) {
    if (at > input.size())
        return {};
    const size_t end = std::min(input.find('\0', at), input.size());
    std::string part = input.substr(at, end - at);
    at = end + 1;
    return part;
}

// The scripts' errors are many and expected; the console need not show them.
void Quiet(cIKWLua5Thread*, int32, const char*) {}

bool Listed(cKWLuaScriptServer& server, int32 id) {
    std::vector<int32> ids;
    server.EnumerateScriptIDs(ids);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192)
        return 0;
    cKWMessageServer2* ms2 = Messages();
    const uint8 play = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t at = 0;
    const std::string script = Part(input, at);
    const std::string arguments = Part(input, at);
    const std::string condition = Part(input, at);

    auto* server = new cKWLuaScriptServer;
    server->AddRef();
    if (!server->Init())
        __builtin_trap();
    server->GetLua()->SetErrorReporter(&Quiet, false);
    const int32 id = server->RunScriptText(script.data(), script.size(), "fuzz", arguments.c_str());
    if (id > 0) {
        if (!Listed(*server, id))
            __builtin_trap(); // a script that started is listed until it ends
        if (play & 1)
            server->SetScriptAutoYieldEnabled(id, true);
        if (play & 2) {
            server->SetBreakpointExists(id, "fuzz", 1 + (play >> 4), false);
            server->SetBreakpointCondition(id, "fuzz", 1 + (play >> 4), condition.c_str());
        }
    }
    for (int tick = 0; tick < 8; ++tick) {
        if (id > 0 && (play & 4) && tick == 2)
            server->PauseScript(id);
        if (id > 0 && (play & 8) && tick == 4)
            server->ResumeScript(id);
        server->OnTick(0);
        ms2->OnTick(0);
    }
    std::vector<int32> ids;
    server->EnumerateScriptIDs(ids);
    for (int32 listed : ids) {
        if (listed != id)
            __builtin_trap(); // only the script started here
        server->KillScript(listed);
        if (Listed(*server, listed))
            __builtin_trap();
    }
    // Another script after it all, in the state it left (the scripts share it: one may have
    // changed its globals so that the next cannot start).
    const char kAfter[] = "local after = 1";
    server->RunScriptText(kAfter, sizeof kAfter - 1, "after", "");
    server->OnTick(0);
    ms2->OnTick(0);
    server->Shutdown();
    server->Release();
    return 0;
}
