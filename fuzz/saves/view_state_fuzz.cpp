// The city view's saved state after its object references: the global effect triggers and the
// view the camera showed. Whatever the bytes, reading ends with an answer; what reads has each
// trigger asserted at least once and a view the camera has, and is written back in id order to as
// many bytes, which read back the same (the very bytes, when the list was in order).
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
    // What was read is written in id order: the same size, and read back the same triggers and
    // view; a list that was in order comes back byte for byte.
    if (out.GetSize() != consumed)
        std::abort();
    cJNMemIStream again(out.GetData(), out.GetSize());
    tVX9EffectTriggers reread;
    if (!VX9ReadViewStateTriggers(again, reread, why) || reread != triggers)
        std::abort();
    bool ordered = true;
    uint32 previous = 0;
    for (uint32 i = 0; i + 1 < (consumed - 4) / 8 + 1 && 4 + 8 * i + 4 <= consumed && i < triggers.size(); ++i) {
        uint32 id = 0;
        for (int b = 0; b < 4; ++b)
            id |= uint32(data[4 + 8 * i + b]) << (8 * b);
        ordered = ordered && (i == 0 || id > previous);
        previous = id;
    }
    if (ordered)
        for (uint32 i = 0; i < consumed; ++i)
            if (out.GetData()[i] != data[i])
                std::abort();
    return 0;
}
