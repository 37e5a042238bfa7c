// The occupant tests' world: the properties' in-memory resource world with message server 2 reachable
// through QP::spMS2, and a log of every message the server delivers.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message2.h"
#include "occupants/vx9_occupant_interface.h"
#include "props/props_world.h"

namespace occtest {

struct Seen {
    uint32 type;
    void* occupant;
    uint32 visible, occupantType, extra;
    bool operator==(const Seen&) const = default;
};

class OccupantLog : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWMessageTarget2IID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage2* message) override {
        auto* m = static_cast<cIKWMessage2Standard*>(message);
        seen.push_back({m->GetType(), m->GetVoid1(), m->GetData2(), m->GetData3(), m->GetData4()});
        return true;
    }
    std::vector<uint32> Types() const {
        std::vector<uint32> types;
        for (const Seen& s : seen)
            types.push_back(s.type);
        return types;
    }
    std::vector<Seen> seen;
};

class OccupantWorld : public propstest::PropsWorld {
protected:
    OccupantWorld() {
        QP::spMS2 = server;
        server->AddNotification(&messages, 0);
    }
    ~OccupantWorld() override {
        server->RemoveNotification(&messages, 0);
        QP::spMS2 = nullptr;
    }
    // Delivers what was posted and hands back the types seen since the last call.
    std::vector<uint32> Delivered() {
        Deliver();
        std::vector<uint32> types = messages.Types();
        messages.seen.clear();
        return types;
    }

    OccupantLog messages;
};

} // namespace occtest
