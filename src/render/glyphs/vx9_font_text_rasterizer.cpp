#include "render/glyphs/vx9_font_text_rasterizer.h"

#include <cstring>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

constexpr uint32 kLockToClear = 0x8001;
constexpr uint32 kLockToRead = 0x8040;

} // namespace

cIKWFont* cVX9FontTextRasterizer::Font(uint32 fontId) const {
    if (mResolver)
        return mResolver(fontId);
    cIKWWinCtrlMgr* manager = JN::WCM();
    return manager ? manager->SystemFont(fontId) : nullptr;
}

bool cVX9FontTextRasterizer::MeasureText(uint32 fontId, const char* text, uint32 length, int32& width,
                                         int32& height) {
    cIKWFont* font = Font(fontId);
    if (!font || !text)
        return false;
    width = font->GetStringWidth(text, length);
    height = int32(font->CharHeight(text, length));
    if (width < 0)
        width = 0;
    return true;
}

bool cVX9FontTextRasterizer::DrawText(uint32 fontId, const char* text, uint32 length, uint32* pixels, int32 width,
                                      int32 height, int32 x, int32 y) {
    cIKWFont* font = Font(fontId);
    cIKWGraphicSystem* graphics = JN::GS();
    if (!font || !text || !pixels || !graphics || width <= 0 || height <= 0)
        return false;
    cJNAutoRefCount<cIKWBuffer> buffer;
    if (!graphics->CreateBuffer(buffer.AsPPTypeParam()) || !buffer ||
        !buffer->Init(uint32(width), uint32(height), MakeColorType(cKWBufferColorType::kColorTypeARGB8888)))
        return false;
    if (buffer->Lock(kLockToClear)) {
        buffer->Fill(0, nullptr);
        buffer->Unlock(kLockToClear);
    }
    cJNAutoRefCount<cIKWFont> held(font);
    const int32 antialiasing = font->GetAntialiasing();
    font->SetAntialiasing(cIKWFont::kAntialiasBlend);
    font->DrawTextLine(buffer.get(), x, y, text, length, 0xFFFFFFFFu, cIKWFont::kNoBackground, nullptr, nullptr);
    font->SetAntialiasing(antialiasing);
    if (!buffer->Lock(kLockToRead))
        return false;
    const uint8* bits = buffer->GetColorSurfaceBits();
    const int32 stride = buffer->GetColorSurfaceStride();
    const bool read = bits && stride >= width * 4;
    if (read)
        for (int32 row = 0; row < height; ++row)
            std::memcpy(pixels + size_t(row) * size_t(width), bits + size_t(row) * size_t(stride), size_t(width) * 4);
    buffer->Unlock(kLockToRead);
    return read;
}
