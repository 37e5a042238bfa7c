#include "control_pictures.h"

#include <filesystem>

#include "gdriver/png_file.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/test_picture_folders.h"
#include "persist/packed/dbpf_store.h"
#include "ui/fonts/kw_draw_font_renderer.h"
#include "ui/fonts/kw_font.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/text/jn_string.h"

namespace ctltest {

const std::vector<SkinEntry>& SkinEntries() {
    static const std::vector<SkinEntry> entries = {
        {"scroll_bar", 0x46A006A6, 0xE8963EC7},
        {"frame_tile", 0xE2B14588, 0xE2B14588},
        {"title_buttons", 0x62B19CE9, 0xE2B14589},
        {"list_popup", 0xC2B66DAA, 0xE8963EE5},
        {"spinner", 0x82B99D9D, 0x68963ED6},
        {"push_button", 0x46A006A2, 0xE8963EF1},
        {"check_box", 0x144161EA, 0xA8963EF3},
        {"radio_button", 0x0000000A, 0xC8963EF6},
        {"knob", 0x5A2C1B01, 0x5A2C1B01},
        {"slider_horizontal", 0x46A006A7, 0x88963EC1},
        {"slider_vertical", 0x46A006A8, 0xA8963EC4},
        {"scroll2_arrows_v", 0x0BD7935F, 0x0BD7935F},
        {"scroll2_arrows_h", 0x4BD79360, 0x4BD79360},
        {"scroll2_track_v", 0xCBD79361, 0xCBD79361},
        {"scroll2_track_h", 0x8BD79361, 0x8BD79361},
        {"scroll2_thumb_v", 0x4BD79362, 0x4BD79362},
        {"scroll2_thumb_h", 0x0BD79363, 0x0BD79363},
        {"combo_arrow", 0x62B99D31, 0x68963ED8},
        {"folder_tab", 0xE78FFC90, 0xE8963EDF},
    };
    return entries;
}

namespace {

std::filesystem::path DataFolder() {
#ifdef VELDRANE_DATA_FOLDER
    return VELDRANE_DATA_FOLDER;
#else
    return "Veldrane 4 Data";
#endif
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
    if (!read || !DecodePNGWords(bytes, w, h, pixels))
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
    return WriteOpaquePNG(path, picture.width, picture.height, picture.pixels);
}

std::string CompareWithExpected(const Picture& actual, const std::string& name) {
    const std::string expectedPath = ExpectedPicturePath("ui/controls", name + ".png");
    Picture expected;
    const bool read = ReadOpaquePNG(expectedPath, expected.width, expected.height, expected.pixels);
    if (read && expected == actual)
        return "";
    const std::string written = ActualPicturePath("ui_controls", name + ".actual.png");
    WritePng(written, actual);
    return (read ? "the picture differs from " : "no expected picture ") + expectedPath +
           "; actual written to " + written;
}

} // namespace ctltest
