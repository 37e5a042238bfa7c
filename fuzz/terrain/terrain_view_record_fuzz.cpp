// The terrain view's record from a saved city. A record that reads must write back to the bytes it
// was read from; any other input is refused without touching the view's grid switch.
#include <cstdint>
#include <cstdlib>

#include "ground/auto_ref_count.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "util/io/jn_mem_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cLNDTerrainView3D> view(new cLNDTerrainView3D);
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (!view->Read(in)) {
        if (view->GetDisplayGridFlag())
            std::abort();
        return 0;
    }
    const uint32 consumed = static_cast<uint32>(size) - in.GetAvailable();
    cJNMemOStream out;
    if (!view->Write(out) || out.GetSize() != consumed)
        std::abort();
    for (uint32 i = 0; i < consumed; ++i) {
        // The grid byte is written back as 0 or 1.
        const uint8 expected = i == 2 ? uint8(data[i] != 0) : data[i];
        if (out.GetData()[i] != expected)
            std::abort();
    }
    return 0;
}
