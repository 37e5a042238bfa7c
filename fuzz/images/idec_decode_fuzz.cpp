// Feeds arbitrary bytes to the YUV intra-frame decoder: the picture's size in macroblocks comes
// from the stream's own header (kept small), the output covers exactly the padded picture, so any
// write outside it is caught.
#include <cstdint>
#include <vector>

#include "imagelib/codecs/dravo_idec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || !IDEC_is(data))
        return 0;
    // The header's own size when it is small, else a small one (which the decoder then refuses).
    const int32 w = 16 * (data[2] % 9 == 0 ? 1 : data[2] % 9), h = 16 * (data[3] % 9 == 0 ? 1 : data[3] % 9);
    std::vector<ARGB> out(size_t(w) * h);
    IDEC_decode(out.data(), int64(w) * 4, data, w, h, 0, int64(size));
    IDEC_decode(out.data(), int64(w) * 4, data, w - 5, h - 3, 0, int64(size));
    return 0;
}
