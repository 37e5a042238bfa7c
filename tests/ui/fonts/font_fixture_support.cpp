#include "ui/fonts/font_fixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gdriver/png_file.h"
#include "gfx2d/buffer/screen_format_seam.h"
#include "gfx2d/test_picture_folders.h"

namespace fonttest {

std::string DejaVu(const std::string& name) {
    return "/usr/share/fonts/truetype/dejavu/" + name;
}

cJNAutoRefCount<cKWFont> MakeFont(const std::string& path, uint32 size, int32 antialiasing, int32 style) {
    cJNAutoRefCount<cKWFont> font(new cKWFont);
    font->SetFilePath(cJNString(path.c_str()));
    font->SetSize(size);
    font->SetStyle(style, true);
    font->SetCodePage(8);
    font->SetAntialiasing(antialiasing);
    font->Init();
    return font;
}

ReferenceFace::ReferenceFace(const std::string& path, uint32 size) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), 0, &face) == 0)
        FT_Set_Pixel_Sizes(face, size, size);
    mLibrary = library;
    mFace = face;
}

ReferenceFace::~ReferenceFace() {
    if (mFace)
        FT_Done_Face(static_cast<FT_Face>(mFace));
    if (mLibrary)
        FT_Done_FreeType(static_cast<FT_Library>(mLibrary));
}

int32 ReferenceFace::Advance(uint32 code) {
    auto face = static_cast<FT_Face>(mFace);
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0)
        index = FT_Get_Char_Index(face, ' ');
    if (face == nullptr || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
        return -1;
    return int32(face->glyph->advance.x >> 6);
}

int32 ReferenceFace::Width(const std::u16string& text) {
    int32 width = 0;
    for (char16_t c : text)
        width += Advance(c);
    return width;
}

namespace {

cKWBufferColorType::eColorType gScreenType = cKWBufferColorType::kColorTypeRGB565;

bool TestScreenType(cKWBufferColorType& type) {
    type = MakeColorType(gScreenType);
    return true;
}

} // namespace

ScreenType::ScreenType(cKWBufferColorType::eColorType type) {
    gScreenType = type;
    gfx2d::tScreenFormatSource source;
    source.screenColorType = &TestScreenType;
    gfx2d::SetScreenFormatSource(source);
}

ScreenType::~ScreenType() {
    gfx2d::SetScreenFormatSource({});
}

cJNAutoRefCount<cKWBuffer> MakeBuffer(uint32 type, uint32 w, uint32 h, uint32 fill) {
    cJNAutoRefCount<cKWBuffer> buffer(new cKWBuffer);
    buffer->Init(w, h, MakeColorType(type));
    buffer->Fill(fill, nullptr);
    return buffer;
}

Picture PictureOf(cIKWBuffer* buffer) {
    Picture p;
    p.width = buffer->Width();
    p.height = buffer->Height();
    p.pixels.resize(size_t(p.width) * p.height);
    for (uint32 y = 0; y < p.height; ++y)
        for (uint32 x = 0; x < p.width; ++x) {
            uint8 r = 0, g = 0, b = 0;
            buffer->ConvertNativeValueToRGB(buffer->GetPixel(int32(x), int32(y)), r, g, b);
            p.pixels[size_t(y) * p.width + x] = 0xFF000000u | uint32(r) << 16 | uint32(g) << 8 | b;
        }
    return p;
}

bool WritePng(const std::string& path, const Picture& picture) {
    return WriteOpaquePNG(path, picture.width, picture.height, picture.pixels);
}

bool ReadPng(const std::string& path, Picture& picture) {
    return ReadOpaquePNG(path, picture.width, picture.height, picture.pixels);
}

std::string DataPath(const std::string& name) {
    return ExpectedPicturePath("ui/fonts", name);
}

std::string OutputPath(const std::string& name) {
    return ActualPicturePath("ui_fonts", name);
}

std::string CompareWithExpected(const Picture& actual, const std::string& name) {
    Picture expected;
    const bool read = ReadPng(DataPath(name), expected);
    if (read && expected == actual)
        return "";
    const std::string written = OutputPath(name);
    WritePng(written, actual);
    return (read ? "picture differs from " : "no expected picture ") + DataPath(name) +
           "; actual written to " + written;
}

} // namespace fonttest
