// Shared pieces of the font tests: the DejaVu fonts of the system (the starter fonts the data
// packer wraps), fonts made straight from a file, FreeType's own answers to compare with, a screen
// format that the tests choose, and pictures written to and read from PNG files.
#pragma once

#include <string>
#include <vector>

#include "framework/core/framework_fixture.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"
#include "ui/fonts/kw_font.h"

namespace fonttest {

// /usr/share/fonts/truetype/dejavu/<name>
std::string DejaVu(const std::string& name);
inline std::string Sans() {
    return DejaVu("DejaVuSans.ttf");
}
inline std::string Serif() {
    return DejaVu("DejaVuSerif.ttf");
}
inline std::string Mono() {
    return DejaVu("DejaVuSansMono.ttf");
}

// An initialised font of the file at a size, with an antialiasing mode.
cJNAutoRefCount<cKWFont> MakeFont(const std::string& path, uint32 size, int32 antialiasing = 1,
                                  int32 style = 0);

// FreeType's advance (whole pixels, hinted, as any program gets it) of each character.
class ReferenceFace {
public:
    ReferenceFace(const std::string& path, uint32 size);
    ~ReferenceFace();
    int32 Advance(uint32 code);
    int32 Width(const std::u16string& text);

private:
    void* mLibrary = nullptr;
    void* mFace = nullptr;
};

// The screen's format for one test: the font colours and palettes follow it.
class ScreenType {
public:
    explicit ScreenType(cKWBufferColorType::eColorType type);
    ~ScreenType();
};

// A buffer of a type and size, filled with one native value.
cJNAutoRefCount<cKWBuffer> MakeBuffer(uint32 type, uint32 w, uint32 h, uint32 fill = 0);

// Pictures: 0xAARRGGBB pixels, rows top first.
struct Picture {
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint32> pixels;
    bool operator==(const Picture&) const = default;
};
Picture PictureOf(cIKWBuffer* buffer);
bool WritePng(const std::string& path, const Picture& picture);
bool ReadPng(const std::string& path, Picture& picture);
// tests/data/ui/fonts/<name>
std::string DataPath(const std::string& name);
// <build>/tests/tmp/ui_fonts/<name>
std::string OutputPath(const std::string& name);
// "" when the picture is the expected one; else writes it to the output folder and says where.
std::string CompareWithExpected(const Picture& actual, const std::string& name);

// UTF-16 text of a literal.
inline std::u16string U16(const char16_t* s) {
    return std::u16string(s);
}

} // namespace fonttest
