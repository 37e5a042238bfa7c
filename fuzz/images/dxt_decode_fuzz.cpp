// Feeds arbitrary bytes to the DXT stream decoder: the whole stream into blocks, and the blocks
// after the header into rows of a picture whose size the first two bytes give (plain and tiled).
#include <cstdint>
#include <vector>

#include "imagelib/codecs/dravo_dxt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int64 room = int64(1) << 18;
    std::vector<ARGB> out(size_t(room / 4));
    DXT_decode(out.data(), room, data, int64(size));
    if (size >= 10 && DXT_is(data)) {
        const int32 w = 1 + data[size - 1] % 64, h = 1 + data[size - 2] % 64;
        std::vector<ARGB> rows(size_t(w) * h);
        const uint32 kind = uint32(data[0]) << 8 | data[1];
        DXT_decoderows(kind, data[5], data + 8, int64(size) - 8, w, h, DXT_isbigendian(data) != 0, rows.data(), w * 4);
    }
    return 0;
}
