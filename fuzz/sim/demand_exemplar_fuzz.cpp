// Arbitrary bytes as demand exemplars: each exemplar is a byte of instance, then lists of ids and
// percents for the link properties, limits and start values, cut from the input. Whatever links
// they make (cycles, links to nothing, odd lists), making the channels and spreading supply and
// demand along the links must end, within the pass limit, without a crash.
#include <cstdint>
#include <cstring>
#include <vector>

#include "props/vx_property_holder.h"
#include "sim/demand/vx9_demand_simulator.h"

namespace {

constexpr uint32 kProperties[] = {kVX9DemandLinkSupplyFeed,       kVX9DemandLinkDemandFromSupply,
                                  kVX9DemandLinkDemandFromDemand, kVX9DemandLinkCap,
                                  kVX9DemandLinkSum,              0x47BB3F20,
                                  0x47BB3F21,                     0x47BB3F10,
                                  0x47BB3F11,                     0x47BB3F60};

// Channel ids drawn from a small set, so that links find one another.
uint32 IdOf(uint8 b) { return 0x1000 + (b % 8) * 0x10; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cVX9DemandSimulator> sim(new cVX9DemandSimulator);
    size_t at = 0;
    int exemplars = 0;
    while (at + 2 <= size && exemplars++ < 16) {
        const uint32 instance = IdOf(data[at]);
        const uint8 count = data[at + 1] % 6;
        at += 2;
        cJNAutoRefCount<cVXPropertyHolder> exemplar(new cVXPropertyHolder);
        for (uint8 p = 0; p < count && at + 2 <= size; ++p) {
            const uint32 property = kProperties[data[at] % std::size(kProperties)];
            const uint8 n = data[at + 1] % 8;
            at += 2;
            std::vector<uint32> values;
            for (uint8 k = 0; k < n && at < size; ++k, ++at)
                values.push_back(k % 2 == 0 && property >= kVX9DemandLinkDemandFromSupply ? IdOf(data[at])
                                                                                          : uint32(data[at]) * 2);
            if (property == 0x47BB3F60)
                cVXPropertyHelp::SetPropertyValue(exemplar.get(), property, uint8(values.empty() ? 0 : values[0]));
            else if (property < kVX9DemandLinkDemandFromSupply)
                cVXPropertyHelp::SetPropertyValue(exemplar.get(), property,
                                                  int32(values.empty() ? 0 : int32(values[0]) - 200));
            else
                cVXPropertyHelp::SetPropertyValue(exemplar.get(), property, values);
        }
        sim->CreateDemandFromExemplar(instance, exemplar.get());
    }
    for (uint32 i = 0; i < 8; ++i)
        if (cIVX9Demand* channel = sim->GetDemand(IdOf(uint8(i)), 0)) {
            channel->AddToSupplyValue(float(i) * 10);
            channel->AddToDemandValue(float(i) * 3);
        }
    if (sim->DoDemandIndexLinks() > kVX9DemandMaxPasses)
        __builtin_trap();
    sim->Shutdown();
    return 0;
}
