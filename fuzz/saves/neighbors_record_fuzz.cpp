// Arbitrary bytes as the neighbours simulator's record in a saved city and as a regional city's
// body: each is read whole or refused (the object then keeps what it held), and what was read writes
// back as the same bytes.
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
        if (!sim->Write(out) || Bytes(out) != std::vector<uint8>(data, data + used))
            std::abort();
    } else {
        tVX9ConnectionList none;
        sim->GetAllConnections(none);
        if (!none.empty())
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
