#include "imagelib/shapes/shape_twiddle.h"

#include <cstring>

namespace {

int32 Log2(int64 v) {
    int32 n = 0;
    while ((int64(1) << n) < v)
        ++n;
    return n;
}

uint8 Nibble(const uint8* data, int64 index, bool lowFirst) {
    const uint8 b = data[index >> 1];
    const bool low = ((index & 1) == 0) == lowFirst;
    return low ? uint8(b & 0xF) : uint8(b >> 4);
}

void PutNibble(uint8* data, int64 index, uint8 v, bool lowFirst) {
    uint8& b = data[index >> 1];
    const bool low = ((index & 1) == 0) == lowFirst;
    b = low ? uint8((b & 0xF0) | (v & 0xF)) : uint8((b & 0x0F) | (v << 4));
}

bool Reorder(const uint8* from, uint8* to, int64 rowBytes, int64 width, int64 height, int32 bpp, bool lowFirst,
             bool untwiddle) {
    if (bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    const std::vector<uint32> order = ShapeTwiddleOrder(width, height);
    if (order.empty())
        return false;
    const int64 count = width * height;
    if (bpp == 4) {
        for (int64 k = 0; k < count; ++k) {
            const int64 x = order[size_t(k)] % width, y = order[size_t(k)] / width;
            if (untwiddle)
                PutNibble(to + y * rowBytes, x, Nibble(from, k, lowFirst), lowFirst);
            else
                PutNibble(to, k, Nibble(from + y * rowBytes, x, lowFirst), lowFirst);
        }
        return true;
    }
    const int64 bytes = bpp / 8;
    for (int64 k = 0; k < count; ++k) {
        const int64 x = order[size_t(k)] % width, y = order[size_t(k)] / width;
        if (untwiddle)
            std::memcpy(to + y * rowBytes + x * bytes, from + k * bytes, size_t(bytes));
        else
            std::memcpy(to + k * bytes, from + y * rowBytes + x * bytes, size_t(bytes));
    }
    return true;
}

} // namespace

bool ShapeCanTwiddle(int64 width, int64 height) {
    return width >= 1 && height >= 1 && (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
}

std::vector<uint32> ShapeTwiddleOrder(int64 width, int64 height) {
    std::vector<uint32> order;
    if (!ShapeCanTwiddle(width, height))
        return order;
    const int32 xBits = Log2(width), yBits = Log2(height);
    order.resize(size_t(width * height));
    for (int64 k = 0; k < width * height; ++k) {
        int64 x = 0, y = 0;
        int32 xi = 0, yi = 0, bit = 0;
        bool toX = true;
        while (xi < xBits || yi < yBits) {
            if ((toX && xi < xBits) || yi >= yBits)
                x |= ((k >> bit) & 1) << xi++;
            else
                y |= ((k >> bit) & 1) << yi++;
            ++bit;
            toX = !toX;
        }
        order[size_t(k)] = uint32(y * width + x);
    }
    return order;
}

bool ShapeUntwiddle(const uint8* twiddled, uint8* image, int64 rowBytes, int64 width, int64 height, int32 bpp,
                    bool lowNibbleFirst) {
    return Reorder(twiddled, image, rowBytes, width, height, bpp, lowNibbleFirst, true);
}

bool ShapeTwiddle(const uint8* image, int64 rowBytes, uint8* twiddled, int64 width, int64 height, int32 bpp,
                  bool lowNibbleFirst) {
    return Reorder(image, twiddled, rowBytes, width, height, bpp, lowNibbleFirst, false);
}
