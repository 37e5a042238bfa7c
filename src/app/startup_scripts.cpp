#include "app/startup_scripts.h"

#include <string>

#include "app/vx9_app.h"
#include "framework/core/kw_framework_interface.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "platform/desktop/display.h"
#include "script/server/kw_lua_script_server.h"
#include "util/text/jn_cmd_line.h"

bool SplitStartupScriptValue(const cJNString& value, cJNString& name, cJNString& arguments) {
    std::string text = value.str();
    for (char& c : text) {
        if (c == '\'')
            c = '"';
    }
    std::string scriptName;
    std::string rest;
    bool found = false;
    if (text.size() > 1 && text.front() == '"') {
        const size_t close = text.find('"', 1);
        if (close != std::string::npos) {
            scriptName = text.substr(1, close - 1);
            rest = text.substr(close + 1);
            found = true;
        }
    }
    if (!found) {
        const size_t blank = text.find(' ');
        scriptName = text.substr(0, blank);
        rest = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    }
    name = cJNString(scriptName);
    arguments = cJNString(rest);
    arguments.Trim();
    return !name.empty();
}

void cVX9App::RunStartupScripts() {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    if (cmd == nullptr)
        return;
    cJNAutoRefCount<cIKWLuaScriptServer> scripts;
    fw->GetSystemService(kKWLuaScriptServerServiceID, kIKWLuaScriptServerIID, scripts.AsPPVoidParam());
    // A player's script has no budget: one that never yields would hold the frame loop, and with it
    // the window's close box and SIGTERM, for good. It ends when the game is asked to quit.
    cKWLuaScriptServer::SetQuitRequestCheck(&platform::QuitRequestPending);
    // Every argument that names the switch "LuaScript" with a value, in command-line order.
    for (int32 i = 0; i < cmd->argc(); ++i) {
        cJNCmdLine single;
        single.InsertArgument(cJNString(cmd->argv(i)), 0);
        cJNString value;
        if (!single.IsSwitchPresent(cJNString("LuaScript"), value, false) || value.empty())
            continue;
        cJNString name;
        cJNString arguments;
        if (!SplitStartupScriptValue(value, name, arguments))
            continue;
        cJNString path = name;
        if (!FindTestScript(path)) {
            MacDebug::MessageToConsole(
                "The start-up script \"%s\" was not found in the user data folder or the "
                "test scripts.",
                platform::ConsoleName(name.ToChar()).c_str());
            continue;
        }
        // The player named the script: it runs with the libraries that reach outside the game.
        if (!scripts)
            MacDebug::MessageToConsole("The start-up script \"%s\" was not run: there is no script server.",
                                       platform::ConsoleName(path.ToChar()).c_str());
        else if (scripts->RunPlayerScriptFile(path.ToChar(), arguments.ToChar()) < 0)
            MacDebug::MessageToConsole("The start-up script \"%s\" could not be started.",
                                       platform::ConsoleName(path.ToChar()).c_str());
    }
}
