// Message server 2: the cost of sending and of posting-then-ticking a message to N registered
// targets, against calling the same N targets directly through a virtual call.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"

namespace {

struct CountingTarget final : cIKWMessageTarget2 {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool DoMessage(cIKWMessage2* message) override {
        sum += message->GetType();
        return true;
    }
    uint32 refs = 0;
    uint64 sum = 0;
};

constexpr uint32 kType = 0x1234;

struct Setup {
    explicit Setup(int n) : targets(static_cast<std::size_t>(n)), server(new cKWMessageServer2) {
        server->SetAlwaysClearQueueOnTick(false);
        for (CountingTarget& t : targets)
            server->AddNotification(&t, kType);
        message = new cJNMessage2Standard;
        message->SetType(kType);
    }
    ~Setup() {
        for (CountingTarget& t : targets)
            server->RemoveNotification(&t, kType);
    }
    std::vector<CountingTarget> targets;
    cJNAutoRefCount<cKWMessageServer2> server;
    cJNAutoRefCount<cIKWMessage2Standard> message;
};

void BM_DirectVirtualCalls(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    std::vector<cIKWMessageTarget2*> direct;
    for (CountingTarget& t : s.targets)
        direct.push_back(&t);
    for (auto _ : state) {
        for (cIKWMessageTarget2* t : direct)
            t->DoMessage(s.message);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectVirtualCalls)->Arg(1)->Arg(10)->Arg(100);

void BM_MessageSend(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        s.server->MessageSend(s.message);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageSend)->Arg(1)->Arg(10)->Arg(100);

// Posting a batch of fresh messages and delivering them with one tick, per message: includes
// making and freeing the message.
void BM_MessagePostAndTick(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    constexpr int kBatch = 64;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            cJNAutoRefCount<cIKWMessage2Standard> m(new cJNMessage2Standard);
            m->SetType(kType);
            s.server->MessagePost(m, false);
        }
        s.server->OnTick(0);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MessagePostAndTick)->Arg(1)->Arg(10)->Arg(100);

// Making and freeing one standard message alone (the shared allocation lock included).
void BM_MessageCreateRelease(benchmark::State& state) {
    for (auto _ : state) {
        cJNAutoRefCount<cIKWMessage2Standard> m(new cJNMessage2Standard);
        benchmark::DoNotOptimize(m.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageCreateRelease);

} // namespace
