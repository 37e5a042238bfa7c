// A framework with message server 2 and the command server, and a command handler whose
// behaviour each test supplies.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../core/framework_fixture.h"
#include "framework/commands/kw_command_parameter_set.h"
#include "framework/commands/kw_command_server_service.h"
#include "framework/messages/kw_message2.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"

namespace cmdtest {

// Handles the command ids it subscribes to by running `onCommand` with the id and both sets.
// Lives on the test's stack; counts references without deleting itself.
class Handler : public cIKWMessageTarget2 {
public:
    using tOnCommand = std::function<void(uint32, cIKWCommandParameterSet*, cIKWCommandParameterSet*)>;

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID && iid != kIKWMessageTarget2IID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool DoMessage(cIKWMessage2* message) override {
        ++seen;
        if (spectator)
            return true; // looks at the type only, as a target of every message may
        cJNAutoRefCount<cIKWUnknown> command;
        if (!message->QueryInterface(kIKWCommandDispatcherObjectIID, command.AsPPVoidParam()))
            return true;
        auto* standard = static_cast<cIKWMessage2Standard*>(message);
        const uint32 id = message->GetType();
        auto* input = static_cast<cIKWCommandParameterSet*>(standard->GetVoid1());
        auto* output = static_cast<cIKWCommandParameterSet*>(standard->GetVoid2());
        ++calls;
        if (onCommand)
            onCommand(id, input, output);
        return true;
    }

    uint32 refs = 0;
    int seen = 0;
    int calls = 0;
    bool spectator = false;
    tOnCommand onCommand;
};

class CommandServerTest : public fwtest::FrameworkTest {
protected:
    CommandServerTest() {
        ms2 = new cKWMessageServer2;
        fw->AddSystemService(ms2);
        server = new cKWCommandServer;
        fw->AddSystemService(server);
        server->Init();
    }
    ~CommandServerTest() override {
        for (uint32 id : subscribed)
            ms2->RemoveNotification(&handler, id);
        server->Shutdown();
        fw->RemoveSystemService(server);
        fw->RemoveSystemService(ms2);
    }

    // Registers the command and subscribes the handler to it.
    void AddCommand(uint32 id, const char* name) {
        ASSERT_TRUE(server->RegisterCommand(id, name, nullptr));
        ms2->AddNotification(&handler, id);
        subscribed.push_back(id);
    }

    cJNAutoRefCount<cIKWCommandParameterSet> NewSet() {
        cJNAutoRefCount<cIKWCommandParameterSet> set;
        server->CreateCommandParameterSet(set.AsPPTypeParam());
        return set;
    }

    cKWMessageServer2* ms2;
    cKWCommandServer* server;
    Handler handler;
    std::vector<uint32> subscribed;
};

} // namespace cmdtest
