#include "tools/data_packer/cursor_files.h"

namespace {

void Put16(std::vector<uint8>& out, uint32 v) {
    out.push_back(uint8(v));
    out.push_back(uint8(v >> 8));
}

void Put32(std::vector<uint8>& out, uint32 v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

bool VXEncodeCursorFile(const tVXSkinBitmap& bitmap, std::vector<uint8>& out) {
    out.clear();
    if (bitmap.width != kVXCursorSide || bitmap.height != kVXCursorSide ||
        bitmap.pixels.size() != size_t(kVXCursorSide) * kVXCursorSide)
        return false;
    constexpr uint32 kDirectory = 6 + 16, kInfo = 40;
    constexpr uint32 kColourBytes = kVXCursorSide * kVXCursorSide * 4, kMaskBytes = kVXCursorSide * 4;
    // The directory: one cursor image with its click point.
    Put16(out, 0);
    Put16(out, 2);
    Put16(out, 1);
    out.push_back(uint8(kVXCursorSide));
    out.push_back(uint8(kVXCursorSide));
    out.push_back(0); // no palette
    out.push_back(0);
    Put16(out, uint32(bitmap.hotX));
    Put16(out, uint32(bitmap.hotY));
    Put32(out, kInfo + kColourBytes + kMaskBytes);
    Put32(out, kDirectory);
    // The image's header: its height counts the mask's rows too.
    Put32(out, kInfo);
    Put32(out, kVXCursorSide);
    Put32(out, 2 * kVXCursorSide);
    Put16(out, 1);
    Put16(out, 32);
    for (int i = 0; i < 6; ++i)
        Put32(out, i == 1 ? kColourBytes + kMaskBytes : 0);
    // Rows bottom first, as 0xAARRGGBB words; then the mask, a set bit a transparent pixel.
    for (uint32 row = 0; row < kVXCursorSide; ++row) {
        const uint32 y = kVXCursorSide - 1 - row;
        for (uint32 x = 0; x < kVXCursorSide; ++x) {
            const uint32 p = bitmap.pixels[size_t(y) * kVXCursorSide + x];
            Put32(out, (p >> 24) < 128 ? 0u : (p | 0xFF000000u));
        }
    }
    for (uint32 row = 0; row < kVXCursorSide; ++row) {
        const uint32 y = kVXCursorSide - 1 - row;
        for (uint32 byte = 0; byte < kVXCursorSide / 8; ++byte) {
            uint8 bits = 0;
            for (uint32 bit = 0; bit < 8; ++bit)
                if ((bitmap.pixels[size_t(y) * kVXCursorSide + byte * 8 + bit] >> 24) < 128)
                    bits = uint8(bits | (0x80 >> bit));
            out.push_back(bits);
        }
    }
    return true;
}
