// The message that carries one command execution: type = command id, pointer 1 = the input
// parameter set, pointer 2 = the output set. The message holds a reference to each set.
//
// The message notes whether a handler took it up (asked for the command interface or read one of
// the sets), so that the dispatcher can tell a command that nobody handles from one that set no
// status.
#pragma once

#include "framework/commands/kw_command_server.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"

inline constexpr uint32 kKWMessage2CommandDispatcherMessageIID = 0x0B903CC5;

class cKWMessage2CommandDispatcherMessage : public cIKWCommandDispatcherObject, public cJNMessage2Standard {
public:
    cKWMessage2CommandDispatcherMessage() = default;
    ~cKWMessage2CommandDispatcherMessage() override;

    // Answers kIKWCommandDispatcherObjectIID and kKWMessage2CommandDispatcherMessageIID with the
    // command face; every other id as the standard message.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNMessage2Standard::AddRef(); }
    uint32 Release() override { return cJNMessage2Standard::Release(); }

    void* GetVoid1() const override;
    void* GetVoid2() const override;

    // Sets the type and both sets (taking a reference to each, letting go of earlier ones).
    void SetCommand(uint32 id, cIKWCommandParameterSet* input, cIKWCommandParameterSet* output);
    bool WasHandled() const { return mHandled; }

private:
    cJNAutoRefCount<cIKWCommandParameterSet> mInput;
    cJNAutoRefCount<cIKWCommandParameterSet> mOutput;
    mutable bool mHandled = false;
};
