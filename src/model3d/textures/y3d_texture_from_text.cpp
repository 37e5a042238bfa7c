#include "model3d/textures/y3d_texture_from_text.h"

#include <cstring>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "model3d/math/y3d_bounding_box.h"
#include "model3d/textures/y3d_texture_from_buffer.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/data/jn_geometry.h"

namespace nY3D {

namespace {

constexpr uint32 kLockToClear = 0x8001;
constexpr uint32 kLockToDrawLines = 0x8004;
constexpr uint32 kOpaqueWhite = 0xFFFFFFFFu;

} // namespace

cY3DTextPlacement PlaceTextInTexture(int32 w, int32 h) {
    cY3DTextPlacement p;
    p.width = CeilPow2(w + 2);
    p.height = CeilPow2(h + 2);
    p.x = (int32(p.width) - w) / 2 + 1;
    p.y = (int32(p.height) - h) / 2 - 1;
    return p;
}

bool CreateTextureFromText(const char* text, cY3DTextureBinding** out, cIKWFont* font, cJNPoint* textureSize,
                           cY3DRect2D* textRect, bool compressed) {
    if (!out)
        return false;
    *out = nullptr;
    if (!text)
        return false;
    if (!font) {
        cIKWWinCtrlMgr* manager = JN::WCM();
        font = manager ? manager->SystemFont(kTextTextureSystemFont) : nullptr;
    }
    cIKWGraphicSystem* graphics = JN::GS();
    if (!font || !graphics)
        return false;
    cJNAutoRefCount<cIKWFont> held(font);
    const uint32 length = uint32(std::strlen(text));
    const int32 antialiasing = font->GetAntialiasing();
    font->SetAntialiasing(cIKWFont::kAntialiasBlend);
    const int32 w = font->GetStringWidth(text, length);
    const int32 h = int32(font->CharHeight(text, length));
    const cY3DTextPlacement at = PlaceTextInTexture(w < 0 ? 0 : w, h);

    bool bound = false;
    cJNAutoRefCount<cIKWBuffer> buffer;
    if (graphics->CreateBuffer(buffer.AsPPTypeParam()) && buffer &&
        buffer->Init(at.width, at.height, MakeColorType(cKWBufferColorType::kColorTypeARGB8888))) {
        if (buffer->Lock(kLockToClear)) {
            buffer->Fill(0, nullptr);
            buffer->Unlock(kLockToClear);
        }
        font->DrawTextLine(buffer.get(), at.x, at.y, text, length, kOpaqueWhite, cIKWFont::kNoBackground, nullptr,
                           nullptr);
        // A clear texel all round, so that filtering never pulls the text into the edge.
        if (buffer->Lock(kLockToDrawLines)) {
            const int32 r = int32(at.width) - 1, b = int32(at.height) - 1;
            buffer->DrawLine(0, 0, r, 0, 0, 1);
            buffer->DrawLine(r, 0, r, b, 0, 1);
            buffer->DrawLine(0, b, r, b, 0, 1);
            buffer->DrawLine(0, 0, 0, b, 0, 1);
            buffer->Unlock(kLockToDrawLines);
        }
        bound = compressed ? CreateCompressedTextureFromTextBuffer(buffer.get(), out)
                           : CreateTextureFromBuffer(buffer.get(), out);
    }
    font->SetAntialiasing(antialiasing);
    if (textureSize)
        *textureSize = cJNPoint(int32(at.width), int32(at.height));
    if (textRect) {
        textRect->first = cY3DVector2(float(at.x + w), float(at.y + h));
        textRect->second = cY3DVector2(float(at.x), float(at.y));
    }
    return bound;
}

} // namespace nY3D
