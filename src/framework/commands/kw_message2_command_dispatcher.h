// The message-to-command dispatcher: carries out every execution by id by sending a command
// message on message server 2, where the command sets subscribe to their command ids, and returns
// the status the handler left in the output set.
//
// Every execution has a message and stand-in parameter sets of its own, so a handler may execute
// further commands without touching the outer command's sets. A command that no target takes up
// fails with status 2; one that was handled but set no status is done (0). Executions nest at most
// kMaxNestingDepth deep; deeper ones fail with status 2. A command that cannot be sent (no message
// server, too deep) returns 2 and writes nothing into the caller's output set.
#pragma once

#include "framework/commands/kw_command_server.h"
#include "ground/auto_ref_count.h"

class cIKWMessageServer2;

inline constexpr uint32 kKWMessage2CommandDispatcherIID = 0x0B903CC3;
inline constexpr uint32 kKWMessage2CommandDispatcherIID2 = 0x0B903CC4;

class cKWMessage2CommandDispatcher : public cIKWCommandDispatcher {
public:
    static constexpr uint32 kMaxNestingDepth = 64;

    cKWMessage2CommandDispatcher();
    virtual ~cKWMessage2CommandDispatcher();
    cKWMessage2CommandDispatcher(const cKWMessage2CommandDispatcher&) = delete;
    cKWMessage2CommandDispatcher& operator=(const cKWMessage2CommandDispatcher&) = delete;

    // Answers kKWMessage2CommandDispatcherIID, kKWMessage2CommandDispatcherIID2 and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // Fetches message server 2 from the framework unless one is held. An execution that finds no
    // server asks the framework again, so the order in which the services start does not matter.
    bool Init() override;
    bool Shutdown() override;
    int32 ExecuteCommand(uint32 id, cIKWCommandParameterSet* input, cIKWCommandParameterSet* output) override;

    // Uses `server` instead of the framework's.
    void SetMessageServer(cIKWMessageServer2* server);

private:
    uint32 mRefCount = 0;
    cJNAutoRefCount<cIKWMessageServer2> mMessageServer;
    uint32 mDepth = 0;
};
