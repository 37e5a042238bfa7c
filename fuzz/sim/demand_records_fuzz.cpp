// Arbitrary bytes as the stored record of a demand channel or of the demand simulator (the first
// byte picks which). Nothing may crash, hang or allocate from an unchecked count; a record that
// reads must write again and read back to the same bytes.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes seeds into that folder.
#include <cstdint>
#include <cstdlib>

#include "props/vx_property_holder.h"
#include "sim/demand/vx9_demand.h"
#include "sim/demand/vx9_demand_simulator.h"
#include "sim/sim_fuzz_records.h"

namespace {

template <typename T> void RoundTrip(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cVX9Demand> a(new cVX9Demand), b(new cVX9Demand);
    const std::vector<cIKWSerializable*> refs{a.get(), b.get()};
    const std::vector<const void*> out{static_cast<cIVX9Demand*>(a.get()), static_cast<cIVX9Demand*>(b.get())};
    cJNAutoRefCount<T> object(new T);
    if (!simfuzz::ReadBytes(*object, data, size, refs))
        return;
    const std::vector<uint8> first = simfuzz::Written(*object, out);
    cJNAutoRefCount<T> again(new T);
    if (!simfuzz::ReadBytes(*again, first.data(), first.size(), refs) || simfuzz::Written(*again, out) != first)
        __builtin_trap();
}

void WriteSeeds(const std::string& folder) {
    cJNAutoRefCount<cVX9DemandSimulator> sim(new cVX9DemandSimulator);
    cJNAutoRefCount<cVXPropertyHolder> exemplar(new cVXPropertyHolder);
    cVXPropertyHelp::SetPropertyValue(exemplar.get(), 0x47BB3F11, int32(500));
    sim->CreateDemandFromExemplar(0x1010, exemplar.get());
    sim->CreateDemandFromExemplar(0x21010, exemplar.get());
    cIVX9Demand* first = sim->GetDemand(0x1010, 0);
    first->SetSupplyValue(12);
    first->SetDemandCap(0.25f);
    const std::vector<const void*> refs{first, sim->GetDemand(0x21010, 0)};
    simfuzz::WriteSeed(folder + "/simulator", 1, simfuzz::Written(*sim, refs));
    simfuzz::WriteSeed(folder + "/channel", 0, simfuzz::Written(*dynamic_cast<cVX9Demand*>(first), {}));
    auto old = simfuzz::Written(*dynamic_cast<cVX9Demand*>(first), {});
    old[0] = 1;
    old.resize(old.size() - 4);
    old.push_back(40);
    simfuzz::WriteSeed(folder + "/channel_v1", 0, old);
    sim->Shutdown();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        RoundTrip<cVX9Demand>(data + 1, size - 1);
    else
        RoundTrip<cVX9DemandSimulator>(data + 1, size - 1);
    return 0;
}
