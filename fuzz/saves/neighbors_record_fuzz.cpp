// Arbitrary bytes as the neighbours simulator's record in a saved city and as a regional city's
// body: each is read whole or refused (the object then keeps what it held), and what was read writes
// back as the same bytes (an earlier version of the neighbours record as the current one, which
// reads back to the same). The deals read answer their queries and sum their money without fault.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ground/auto_ref_count.h"
#include "region/model/vx9_regional_city.h"
#include "region/neighbors/vx9_neighbors_simulator.h"
#include "util/io/jn_mem_stream.h"

namespace {

std::vector<uint8> Bytes(const cJNMemOStream& out) {
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    cJNAutoRefCount<cVX9NeighborsSimulator> sim(new cVX9NeighborsSimulator);
    cJNMemIStream in(data, uint32(size));
    if (sim->Read(in)) {
        const size_t used = size - in.GetAvailable();
        cJNMemOStream out;
        if (!sim->Write(out))
            std::abort();
        const bool current = size >= 2 && (data[0] | (data[1] << 8)) == kVX9NeighborsRecordVersion;
        if (current && Bytes(out) != std::vector<uint8>(data, data + used))
            std::abort();
        cJNAutoRefCount<cVX9NeighborsSimulator> again(new cVX9NeighborsSimulator);
        cJNMemIStream back(out.GetData(), out.GetSize());
        cJNMemOStream twice;
        if (!again->Read(back) || !again->Write(twice) || Bytes(twice) != Bytes(out))
            std::abort();
        const int64 income = sim->GetTotalMonthlyNeighborDealIncome(), expense = sim->GetTotalMonthlyNeighborDealExpense();
        if (income < 0 || expense < 0)
            std::abort(); // costs are never negative, and their sums stop at the largest amount
        for (uint32 type = kVX9DealBuyPower; type <= kVX9DealImportGarbage; ++type) {
            tVX9DealList deals;
            sim->FindDeals(type, deals);
            for (const auto& d : deals)
                if (d->GetType() != type || d->GetAmountUsed() > d->GetAmount())
                    std::abort();
        }
    } else {
        tVX9ConnectionList none;
        sim->GetAllConnections(none);
        tVX9DealList noDeals;
        sim->FindDeals(kVX9DealBuyPower, noDeals);
        if (!none.empty() || !noDeals.empty())
            std::abort(); // a refused record keeps nothing of itself
    }

    sVX9RegionalCityBody body;
    body.name = "kept";
    cJNMemIStream bodyIn(data, uint32(size));
    if (VX9ReadRegionalCityBody(bodyIn, body)) {
        cJNMemOStream out;
        if (!VX9WriteRegionalCityBody(out, body))
            std::abort(); // what was read is always writable
        sVX9RegionalCityBody again;
        cJNMemIStream back(out.GetData(), out.GetSize());
        if (!VX9ReadRegionalCityBody(back, again) || !(again == body))
            std::abort();
    } else if (body.name != "kept") {
        std::abort();
    }
    return 0;
}
