#include "control_pictures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <png.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "persist/packed/dbpf_store.h"
#include "ui/base/controls/kw_win_ctrl_mgr_interface.h"
#include "ui/fonts/kw_draw_font_renderer.h"
#include "ui/fonts/kw_font.h"
#include "util/text/jn_string.h"

namespace ctltest {

const std::vector<SkinEntry>& SkinEntries() {
    static const std::vector<SkinEntry> entries = {
        {"scroll_bar", 0x46A006A6, 0xE8963EC7},
        {"frame_tile", 0xE2B14588, 0xE2B14588},
        {"title_buttons", 0x62B19CE9, 0xE2B14589},
        {"list_popup", 0xC2B66DAA, 0xE8963EE5},
        {"spinner", 0x82B99D9D, 0x68963ED6},
        {"push_button", 0xE8963EF1, 0xE8963EF1},
        {"check_box", 0xA8963EF3, 0xA8963EF3},
        {"radio_button", 0xC8963EF6, 0xC8963EF6},
        {"knob", 0x5A2C1B01, 0x5A2C1B01},
        {"slider_horizontal", 0x88963EC1, 0x88963EC1},
        {"slider_vertical", 0xA8963EC4, 0xA8963EC4},
        {"scroll2_arrows_v", 0x0BD7935F, 0x0BD7935F},
        {"scroll2_arrows_h", 0x4BD79360, 0x4BD79360},
        {"scroll2_track_v", 0xCBD79361, 0xCBD79361},
        {"scroll2_track_h", 0x8BD79361, 0x8BD79361},
        {"scroll2_thumb_v", 0x4BD79362, 0x4BD79362},
        {"scroll2_thumb_h", 0x0BD79363, 0x0BD79363},
        {"combo_arrow", 0x68963ED8, 0x68963ED8},
        {"folder_tab", 0xE8963EDF, 0xE8963EDF},
    };
    return entries;
}

namespace {

struct PngSource {
    const std::vector<uint8>* bytes;
    size_t at;
};

bool DecodePng(const std::vector<uint8>& bytes, uint32& width, uint32& height, std::vector<uint32>& pixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    PngSource source{&bytes, 0};
    bool ok = png != nullptr && info != nullptr && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
            auto* s = static_cast<PngSource*>(png_get_io_ptr(p));
            if (s->at + n > s->bytes->size())
                png_error(p, "cut short");
            std::memcpy(out, s->bytes->data() + s->at, n);
            s->at += n;
        });
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        width = png_get_image_width(png, info);
        height = png_get_image_height(png, info);
        std::vector<uint8> row(png_get_rowbytes(png, info));
        pixels.assign(size_t(width) * height, 0);
        for (uint32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            for (uint32 x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] = uint32(row[4 * x + 3]) << 24 | uint32(row[4 * x]) << 16 |
                                                uint32(row[4 * x + 1]) << 8 | row[4 * x + 2];
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

std::filesystem::path DataFolder() {
#ifdef VELDRANE_DATA_FOLDER
    return VELDRANE_DATA_FOLDER;
#else
    return "Veldrane 4 Data";
#endif
}

std::filesystem::path TestData() {
#ifdef VELDRANE_TEST_DATA
    return std::filesystem::path(VELDRANE_TEST_DATA) / "ui/controls";
#else
    return "tests/data/ui/controls";
#endif
}

bool ReadPngFile(const std::string& path, Picture& picture) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<uint8> bytes;
    uint8 chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    if (!DecodePng(bytes, picture.width, picture.height, picture.pixels))
        return false;
    for (uint32& p : picture.pixels)
        p |= 0xff000000u;
    return true;
}

} // namespace

cJNAutoRefCount<cIKWBuffer> LoadSkinBitmap(uint32 instance) {
    cKWDBPFStore store;
    const std::string path = (DataFolder() / "Skin.dat").string();
    if (!store.SetPath(cJNString(path.c_str())) || !store.Open(false))
        return {};
    std::vector<uint8> bytes;
    const bool read = store.ReadRecord(cKWDBPFKeyTGI{0x856DDBAC, 0x46A006B0, instance}, bytes);
    store.Close();
    uint32 w = 0, h = 0;
    std::vector<uint32> pixels;
    if (!read || !DecodePng(bytes, w, h, pixels))
        return {};
    cJNAutoRefCount<cKWBuffer> buffer(new cKWBuffer);
    buffer->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    for (uint32 y = 0; y < h; ++y)
        for (uint32 x = 0; x < w; ++x)
            buffer->SetPixel(int32(x), int32(y), pixels[size_t(y) * w + x]);
    return cJNAutoRefCount<cIKWBuffer>(buffer.get());
}

size_t InstallSkin(cIKWWinCtrlMgr* controls) {
    size_t loaded = 0;
    for (const SkinEntry& e : SkinEntries()) {
        cJNAutoRefCount<cIKWBuffer> bitmap = LoadSkinBitmap(e.instance);
        if (!bitmap)
            continue;
        controls->SetSystemBMP(e.id, bitmap);
        ++loaded;
    }
    return loaded;
}

cJNAutoRefCount<cIKWFont> SansFont(uint32 size, uint32 colour) {
    cJNAutoRefCount<cKWFont> font(new cKWFont);
    font->SetFilePath(cJNString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    font->SetSize(size);
    font->SetCodePage(8);
    font->SetAntialiasing(cIKWFont::kAntialiasBlend);
    font->Init();
    font->SetFontColor(colour, cIKWFont::kNoBackground);
    cJNAutoRefCount<cKWDrawFontRenderer> renderer(new cKWDrawFontRenderer);
    font->SetRenderer(renderer);
    return cJNAutoRefCount<cIKWFont>(font.get());
}

Picture PictureOf(cIKWBuffer* buffer) {
    Picture p;
    p.width = buffer->Width();
    p.height = buffer->Height();
    p.pixels.resize(size_t(p.width) * p.height);
    for (uint32 y = 0; y < p.height; ++y)
        for (uint32 x = 0; x < p.width; ++x)
            p.pixels[size_t(y) * p.width + x] = 0xff000000u | buffer->GetPixel(int32(x), int32(y));
    return p;
}

bool WritePng(const std::string& path, const Picture& picture) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr && !setjmp(png_jmpbuf(png));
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

std::string CompareWithExpected(const Picture& actual, const std::string& name) {
    const std::string expectedPath = (TestData() / (name + ".png")).string();
    Picture expected;
    const bool read = ReadPngFile(expectedPath, expected);
    if (read && expected == actual)
        return "";
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::filesystem::path folder = std::filesystem::path(tmp != nullptr ? tmp : ".") / "ui_controls";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string written = (folder / (name + ".actual.png")).string();
    WritePng(written, actual);
    return (read ? "the picture differs from " : "no expected picture ") + expectedPath +
           "; actual written to " + written;
}

} // namespace ctltest
