// The city view's saved state after its object references: the global effect triggers and the
// view the camera showed. Whatever the bytes, reading ends with an answer; a part that reads must
// write back to the bytes it was read from, its triggers each asserted at least once and in id
// order, its view one the camera has.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/io/jn_mem_stream.h"
#include "view/vx9_view_state_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNMemIStream in(data, static_cast<uint32>(size));
    tVX9EffectTriggers triggers;
    std::string why;
    if (!VX9ReadViewStateTriggers(in, triggers, why)) {
        if (why.empty() || !triggers.empty())
            std::abort();
        return 0;
    }
    for (const auto& [id, count] : triggers)
        if (count == 0)
            std::abort();
    uint32 consumed = static_cast<uint32>(size) - in.GetAvailable();
    cJNMemOStream out;
    if (!VX9WriteViewStateTriggers(out, triggers))
        std::abort();
    sVX9SavedView view;
    if (in.GetAvailable() > 0 && VX9ReadSavedView(in, view, why)) {
        if (view.zoom < 0 || view.zoom > 4 || view.rotation < 0 || view.rotation > 3)
            std::abort();
        for (float v : view.target)
            if (!std::isfinite(v))
                std::abort();
        if (!VX9WriteSavedView(out, view))
            std::abort();
        consumed = static_cast<uint32>(size) - in.GetAvailable();
    }
    if (out.GetSize() != consumed)
        std::abort();
    for (uint32 i = 0; i < consumed; ++i)
        if (out.GetData()[i] != data[i])
            std::abort();
    return 0;
}
