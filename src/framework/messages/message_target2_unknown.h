// A message server 2 target counted by the framework's unknown base, for the small objects that only
// receive messages (the relays that forward to an owner while it is attached): the target's face
// beside the base's, and the base's count for both.
#pragma once

#include "framework/messages/kw_message2.h"
#include "ground/kw_unknown.h"

class cJNMessageTarget2Unknown : public cJNUnknown, public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWMessageTarget2IID) {
            *out = static_cast<cIKWMessageTarget2*>(this);
            AddRef();
            return true;
        }
        return cJNUnknown::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
};
