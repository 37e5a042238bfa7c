// A message server 2 target whose lifetime the test owns (a member or a local of the test): it
// answers its own interface, and AddRef and Release never destroy it.
#pragma once

#include "framework/messages/kw_message2.h"

class UnownedTarget2 : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != 1 && iid != kIKWMessageTarget2IID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        return true;
    }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
};
