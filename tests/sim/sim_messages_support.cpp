#include "sim/sim_messages.h"

#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"

namespace simtest {

namespace {

class Log final : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWMessageTarget2IID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage2* message) override {
        auto* m = static_cast<cIKWMessage2Standard*>(message);
        seen.push_back({m->GetType(), m->GetIKWUnknown(), m->GetVoid1(), m->GetData1(), m->GetData2(), m->GetData3()});
        return true;
    }
    std::vector<Delivered> seen;
};

cKWFramework* sFramework = nullptr;
cKWMessageServer2* sServer = nullptr;
Log* sLog = nullptr;

} // namespace

MessageWorld::MessageWorld() {
    sFramework = new cKWFramework;
    cKWFramework::sSetFrameWork(sFramework);
    sServer = new cKWMessageServer2;
    sFramework->AddSystemService(sServer);
    QP::spMS2 = sServer;
    sLog = new Log;
    sServer->AddNotification(sLog, 0);
}

MessageWorld::~MessageWorld() {
    sServer->RemoveNotification(sLog, 0);
    delete sLog;
    sLog = nullptr;
    QP::spMS2 = nullptr;
    sFramework->RemoveSystemService(sServer);
    cKWFramework::sSetFrameWork(nullptr);
    delete sFramework;
    sFramework = nullptr;
    sServer = nullptr;
}

std::vector<Delivered> MessageWorld::Deliver() {
    sServer->OnTick(0);
    std::vector<Delivered> out;
    out.swap(sLog->seen);
    return out;
}

} // namespace simtest
