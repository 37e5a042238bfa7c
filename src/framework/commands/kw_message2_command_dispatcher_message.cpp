#include "framework/commands/kw_message2_command_dispatcher_message.h"

cKWMessage2CommandDispatcherMessage::~cKWMessage2CommandDispatcherMessage() {
    mOutput = nullptr;
    mInput = nullptr;
}

bool cKWMessage2CommandDispatcherMessage::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWCommandDispatcherObjectIID || iid == kKWMessage2CommandDispatcherMessageIID) {
        *out = static_cast<cIKWCommandDispatcherObject*>(this);
        AddRef();
        mHandled = true;
        return true;
    }
    return cJNMessage2Standard::QueryInterface(iid, out);
}

void* cKWMessage2CommandDispatcherMessage::GetVoid1() const {
    mHandled = true;
    return cJNMessage2Standard::GetVoid1();
}

void* cKWMessage2CommandDispatcherMessage::GetVoid2() const {
    mHandled = true;
    return cJNMessage2Standard::GetVoid2();
}

void cKWMessage2CommandDispatcherMessage::SetCommand(uint32 id, cIKWCommandParameterSet* input,
                                                      cIKWCommandParameterSet* output) {
    mInput = input;
    mOutput = output;
    SetType(id);
    SetVoid1(input);
    SetVoid2(output);
    mHandled = false;
}
