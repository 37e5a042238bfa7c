// A framework, a fake monotonic clock and a message server whose posted messages a test can collect,
// for the city's scheduler, clock and history tests; and agents that write what they receive.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/framework_fixture.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "os/fake_clock.h"

namespace citytest {

struct Received {
    uint32 type;
    uint32 data1;
    uint32 data2;
    uint32 data3;
};

// A message target that records what it receives and answers as told.
class Recorder final : public cJNUnknown, public cIKWMessageTarget2 {
public:
    explicit Recorder(std::string name = {}, std::vector<std::string>* journal = nullptr)
        : name(std::move(name)), journal(journal) {}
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
    bool DoMessage(cIKWMessage2* message) override {
        cJNAutoRefCount<cIKWMessage2Standard> standard;
        Received r{message->GetType(), 0, 0, 0};
        if (message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam())) {
            r.data1 = standard->GetData1();
            r.data2 = standard->GetData2();
            r.data3 = standard->GetData3();
        }
        received.push_back(r);
        if (journal)
            journal->push_back(name);
        if (onMessage)
            return onMessage(r);
        return answer;
    }
    uint32 Count(uint32 type) const {
        uint32 n = 0;
        for (const Received& r : received)
            n += r.type == type ? 1 : 0;
        return n;
    }

    std::string name;
    std::vector<std::string>* journal;
    std::vector<Received> received;
    bool answer = true;
    std::function<bool(const Received&)> onMessage;
};

// A new message server 2 (no reference held yet), and the delivery of what was posted to it.
// They live in the support file: the server's header and the class-id catalogue cannot share a
// translation unit.
cIKWMessageServer2* NewMessageServer();
void DeliverPosted(cIKWMessageServer2* server);

class CityClockTest : public fwtest::FrameworkTest {
protected:
    CityClockTest() : posted(new Recorder) {
        server = NewMessageServer();
        server->AddNotification(posted, 0);
    }
    ~CityClockTest() override { server->RemoveNotification(posted, 0); }

    // Delivers what was posted so far to `posted`.
    void Deliver() { DeliverPosted(server); }

    FakeMonotonicClock clock;
    cJNAutoRefCount<cIKWMessageServer2> server;
    cJNAutoRefCount<Recorder> posted;
};

} // namespace citytest
