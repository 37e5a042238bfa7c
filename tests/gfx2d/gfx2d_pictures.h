// Pictures for the 2D tests: a buffer's pixels as an RGBA image, written to and read from small
// PNG files (stored, uncompressed blocks: no compression library needed, and the files stay
// readable by any viewer), the test data folder and the build folder that failing tests write
// their actual pictures into.
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"

class cIKWBuffer;

namespace gfx2dtest {

struct Picture {
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint32> pixels; // 0xAARRGGBB, rows top to bottom

    uint32 At(uint32 x, uint32 y) const { return pixels[size_t(y) * width + x]; }
    bool operator==(const Picture&) const = default;
};

// The buffer's pixels through its own ConvertNativeValueToRGBA, alpha forced opaque (so pictures
// of 565 and 32-bit buffers look alike).
Picture PictureOf(cIKWBuffer* buffer);

bool WritePng(const std::string& path, const Picture& picture);
bool ReadPng(const std::string& path, Picture& picture);

// tests/data/gfx2d/<name>
std::string DataPath(const std::string& name);
// <build>/tests/tmp/gfx2d/<name>; the folder is made when missing.
std::string OutputPath(const std::string& name);

// Compares with the expected picture in the data folder; on a difference (or a missing file)
// writes the actual picture to the output folder and returns a message naming both, else "".
std::string CompareWithExpected(const Picture& actual, const std::string& name);

} // namespace gfx2dtest
