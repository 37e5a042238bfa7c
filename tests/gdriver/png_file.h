// Reading and writing the drawing tests' pictures: 8-bit RGBA PNG files, rows top first; and the
// opaque pictures of the font and control tests, 0xAARRGGBB words in 8-bit RGB files.
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"

struct RGBAImage {
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint8> pixels; // four bytes a pixel: red, green, blue, alpha

    const uint8* At(uint32 x, uint32 y) const { return pixels.data() + (size_t(y) * width + x) * 4; }
};

// False when the file cannot be read or is no PNG; any PNG is turned into 8-bit RGBA.
bool ReadPNG(const std::string& path, RGBAImage& image);
bool WritePNG(const std::string& path, const RGBAImage& image);

// A PNG file's bytes as 0xAARRGGBB words, rows top first: any PNG, its palette, grey or 16-bit
// channels expanded, opaque where it has no alpha. False when the bytes are no PNG or cut short.
bool DecodePNGWords(const std::vector<uint8>& bytes, uint32& width, uint32& height,
                    std::vector<uint32>& pixels);

// Opaque pictures: 0xAARRGGBB words, rows top first. The file is 8-bit RGB (the alpha is dropped);
// any PNG reads back with every pixel opaque.
bool ReadOpaquePNG(const std::string& path, uint32& width, uint32& height, std::vector<uint32>& pixels);
bool WriteOpaquePNG(const std::string& path, uint32 width, uint32 height, const std::vector<uint32>& pixels);

// The largest difference of any channel between the two, and how many pixels differ by more than
// `tolerance`. Pictures of different sizes differ everywhere.
struct ImageDifference {
    uint32 largest = 0;
    uint32 pixelsOver = 0;
};
ImageDifference CompareImages(const RGBAImage& a, const RGBAImage& b, uint32 tolerance);

// Compares `actual` with the expected picture tests/data/<name>.png. On a difference (or without the
// expected file) the actual picture is written to the test's scratch folder as <name>.actual.png
// and the message names both files. Empty when they match.
std::string MatchExpectedPicture(const std::string& name, const RGBAImage& actual, uint32 tolerance);
