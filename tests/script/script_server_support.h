// A framework with message server 2, the command server and the scripting classes registered,
// and a recorder of the messages the script server posts.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/commands/command_test_support.h"
#include "framework/messages/kw_message2.h"
#include "script/server/kw_lua_script_server.h"

namespace luatest {

// Records (type, data 1, data 2) of the script server's messages.
class MessageRecorder : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool DoMessage(cIKWMessage2* message) override;

    struct Seen {
        uint32 type;
        uint32 data1;
        uint32 data2;
        bool operator==(const Seen&) const = default;
    };
    uint32 refs = 0;
    std::vector<Seen> seen;
};

class ScriptServerTest : public cmdtest::CommandServerTest {
protected:
    ScriptServerTest();
    ~ScriptServerTest() override;

    // One framework tick of the script server, then the posted messages are delivered.
    void Tick();
    // Runs text as a new script; its id.
    int32 Start(const char* text, const char* name = "test", const char* arguments = "");
    // The global `name` of the shared state as tostring gives it.
    std::string Global(const char* name);

    cKWLuaScriptServer* scripts = nullptr;
    MessageRecorder recorder;
};

} // namespace luatest
