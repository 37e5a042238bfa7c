// The stored forms of the model library's math types as saved cities hold them: transforms (the
// flagged form and the older full form), vectors, boxes and matrices, read one after another from
// the bytes. A read that fails leaves its target as it was; a transform that reads writes a form
// that reads back to the very same parts.
#include <cstdint>
#include <cstdlib>

#include "model3d/math/y3d_math_streams.h"
#include "util/io/jn_mem_stream.h"

namespace {

bool SameParts(const cY3DTransform& a, const cY3DTransform& b) {
    // Bit patterns, so that NaNs compare as stored.
    const auto bits = [](float f) { return std::bit_cast<uint32>(f); };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (bits(a.GetRotation()[r][c]) != bits(b.GetRotation()[r][c]))
                return false;
    for (int i = 0; i < 3; ++i)
        if (bits(a.GetTranslation()[i]) != bits(b.GetTranslation()[i]))
            return false;
    return a.GetFlags() == b.GetFlags() && bits(a.GetScale()) == bits(b.GetScale());
}

void CheckTransform(cIKWIStream& in, bool legacy) {
    cY3DTransform t;
    t.SetTranslation({7, 7, 7});
    const cY3DTransform before = t;
    if (!(legacy ? Y3DTransformLegacyLoad(in, t) : Y3DRead(in, t))) {
        if (!SameParts(t, before))
            std::abort();
        return;
    }
    cJNMemOStream out;
    if (!Y3DWrite(out, t))
        std::abort();
    cJNMemIStream back(out.GetData(), out.GetSize());
    cY3DTransform again;
    if (!Y3DRead(back, again) || !SameParts(again, t) || back.GetAvailable() != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNMemIStream in(data, static_cast<uint32>(size));
    uint8 picks = 0;
    if (!in.GetUint8(picks))
        return 0;
    for (int k = 0; k < 4 && !in.GetError(); ++k) {
        switch ((picks >> (2 * k)) & 3) {
        case 0:
            CheckTransform(in, false);
            break;
        case 1:
            CheckTransform(in, true);
            break;
        case 2: {
            cY3DBoundingBox box(1, 2, 3, 4, 5, 6);
            if (!Y3DRead(in, box) && !(box == cY3DBoundingBox(1, 2, 3, 4, 5, 6)))
                std::abort();
            break;
        }
        default: {
            cY3DMatrix4 m = cY3DMatrix4::Identity();
            if (!Y3DRead(in, m) && !(m == cY3DMatrix4::Identity()))
                std::abort();
            break;
        }
        }
    }
    return 0;
}
