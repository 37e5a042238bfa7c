// Arbitrary bytes as the animation tick manager's stored record. References are read as indices
// into a small table of targets (as the city's serializer resolves them to live objects), and the
// same bytes go through the manager's own reader on a plain stream, which carries no references.
// A record that reads must write again, read back, write the same bytes, and tick.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "render/animation/vx9_animation_tick_manager.h"
#include "util/io/jn_mem_stream.h"

namespace {

class Target final : public cJNUnknown, public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWMessageTarget2IID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool DoMessage(cIKWMessage2*) override { return true; }
};

constexpr uint32 kTargets = 4;

std::vector<uint8> Written(const cVX9AnimationTickManager& manager, cIKWMessageTarget2* const* table) {
    cJNMemOStream out;
    const bool ok = manager.WriteRecord(out, [table](cIKWOStream& s, cIKWMessageTarget2* t) {
        uint32 id = 0;
        for (uint32 i = 0; i < kTargets; ++i)
            if (table[i] == t)
                id = i + 1;
        return s.SetUint32(id);
    });
    if (!ok)
        std::abort();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNAutoRefCount<Target> held[kTargets] = {new Target, new Target, new Target, new Target};
    cIKWMessageTarget2* table[kTargets];
    for (uint32 i = 0; i < kTargets; ++i)
        table[i] = held[i];
    auto reader = [&table](cIKWIStream& s, cIKWMessageTarget2** out) {
        uint32 id = 0;
        if (!s.GetUint32(id) || id > kTargets)
            return false;
        *out = id ? table[id - 1] : nullptr;
        if (*out)
            (*out)->AddRef();
        return true;
    };

    {
        cJNAutoRefCount<cVX9AnimationTickManager> plain(new cVX9AnimationTickManager);
        cJNMemIStream in(data, static_cast<uint32>(size));
        plain->Read(in);
        plain->Shutdown();
    }

    cJNAutoRefCount<cVX9AnimationTickManager> first(new cVX9AnimationTickManager);
    uint64 now = 0;
    first->SetClock([&now] { return now; });
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (first->ReadRecord(in, reader)) {
        const std::vector<uint8> record = Written(*first, table);
        cJNAutoRefCount<cVX9AnimationTickManager> second(new cVX9AnimationTickManager);
        cJNMemIStream back(record.data(), static_cast<uint32>(record.size()));
        if (!second->ReadRecord(back, reader) || Written(*second, table) != record)
            std::abort();
        second->Shutdown();
        first->Init();
        for (int i = 0; i < 8; ++i) {
            now += 16'000;
            if (first->DoAnimationTick() == 0)
                std::abort();
        }
    }
    first->Shutdown();
    return 0;
}
