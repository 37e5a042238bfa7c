// A message target that notes the type of each message it hears (the commands a key accelerator
// sends through the legacy message server) and may run a hook on one.
#pragma once

#include <functional>
#include <vector>

#include "framework/messages/kw_message.h"
#include "ground/kw_unknown.h"

namespace uitest {

class CommandEar : public cIKWMessageTarget, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cKWMessage& m) override {
        heard.push_back(m.type);
        if (onMessage)
            onMessage(m);
        return true;
    }
    std::vector<uint32> heard;
    std::function<void(cKWMessage&)> onMessage;
};

} // namespace uitest
