// Arbitrary bytes as the city renderer's stored record (viewport, rectangle, the camera control's
// record, stamps and camera view). A record that reads must write again, and what was written must
// read back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/renderer/vx9_3d_render.h"
#include "util/io/jn_mem_stream.h"

namespace {

cVX93DRender* Make() {
    auto* renderer = new cVX93DRender();
    renderer->AddRef();
    return renderer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cVX93DRender* first = Make();
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (first->Read(in)) {
        cJNMemOStream out;
        if (!first->Write(out))
            std::abort();
        cVX93DRender* second = Make();
        cJNMemIStream again(out.GetData(), out.GetSize());
        if (!second->Read(again))
            std::abort();
        second->Release();
    }
    first->Release();
    return 0;
}
