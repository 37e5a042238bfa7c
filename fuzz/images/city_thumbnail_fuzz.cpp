// Arbitrary bytes as a saved city's region-view thumbnail: the first four bytes give the length of
// the picture's stored form, the rest the alpha's. A thumbnail is taken only whole, with its alpha of
// its picture's size, and then makes its two buffers; anything else is refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "region/thumbnails/vx9_city_thumbnails.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 22))
        return 0;
    const uint32 split =
        uint32(data[0]) | (uint32(data[1]) << 8) | (uint32(data[2]) << 16) | (uint32(data[3]) << 24);
    if (split > size - 4)
        return 0;
    const std::vector<uint8> picture(data + 4, data + 4 + split), alpha(data + 4 + split, data + size);
    sVX9Thumbnail t;
    std::string error;
    if (!VX9ParseThumbnail(picture, alpha, t, error)) {
        if (t.Valid() || error.empty())
            std::abort();
        return 0;
    }
    if (!t.Valid() || t.width > kVX9MaxThumbnailSide || t.height > kVX9MaxThumbnailSide)
        std::abort();
    cIKWBuffer* colour = nullptr;
    cIKWBuffer* mask = nullptr;
    if (!VX9ThumbnailBuffers(t, &colour, &mask) || colour == nullptr || mask == nullptr ||
        colour->Width() != t.width || mask->Height() != t.height)
        std::abort();
    colour->Release();
    mask->Release();
    return 0;
}
