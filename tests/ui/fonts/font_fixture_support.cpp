#include "ui/fonts/font_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <png.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gfx2d/buffer/screen_format_seam.h"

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
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8> row(size_t(picture.width) * 3);
        for (uint32 y = 0; y < picture.height; ++y) {
            for (uint32 x = 0; x < picture.width; ++x) {
                const uint32 p = picture.pixels[size_t(y) * picture.width + x];
                row[3 * x] = uint8(p >> 16);
                row[3 * x + 1] = uint8(p >> 8);
                row[3 * x + 2] = uint8(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

bool ReadPng(const std::string& path, Picture& picture) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_strip_alpha(png);
        png_read_update_info(png, info);
        picture.width = png_get_image_width(png, info);
        picture.height = png_get_image_height(png, info);
        std::vector<uint8> row(png_get_rowbytes(png, info));
        picture.pixels.assign(size_t(picture.width) * picture.height, 0);
        for (uint32 y = 0; y < picture.height; ++y) {
            png_read_row(png, row.data(), nullptr);
            for (uint32 x = 0; x < picture.width; ++x)
                picture.pixels[size_t(y) * picture.width + x] =
                    0xFF000000u | uint32(row[3 * x]) << 16 | uint32(row[3 * x + 1]) << 8 | row[3 * x + 2];
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

std::string DataPath(const std::string& name) {
    static const std::filesystem::path folder = [] {
        std::error_code ignored;
        for (std::filesystem::path start : {std::filesystem::read_symlink("/proc/self/exe", ignored),
                                            std::filesystem::absolute(__FILE__, ignored)})
            for (std::filesystem::path at = start; !at.empty() && at != at.parent_path();
                 at = at.parent_path())
                if (std::filesystem::is_directory(at / "tests/data/ui/fonts", ignored))
                    return at / "tests/data/ui/fonts";
        return std::filesystem::path("tests/data/ui/fonts");
    }();
    return (folder / name).string();
}

std::string OutputPath(const std::string& name) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    std::filesystem::path folder = std::filesystem::path(tmp ? tmp : ".") / "ui_fonts";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / name).string();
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
