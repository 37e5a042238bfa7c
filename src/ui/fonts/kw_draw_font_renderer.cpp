#include "ui/fonts/kw_draw_font_renderer.h"

#include <algorithm>

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "ui/fonts/kw_buffer_font_renderer.h"
#include "ui/fonts/screen_colors.h"
#include "util/base/int32_range.h"

namespace {

// An object of a class made through the object model under an interface, or, when the class is
// not registered, the given fallback; one reference for the caller either way.
template <typename T, typename tMake> T* MakeObject(uint32 clsid, uint32 iid, tMake fallback) {
    void* out = nullptr;
    if (cIKWCOM* com = KWCOM(); com && com->GetClassObject(clsid, iid, &out) && out)
        return static_cast<T*>(out);
    T* made = fallback();
    made->AddRef();
    return made;
}

} // namespace

cKWDrawFontRenderer::cKWDrawFontRenderer() {
    mpBufferRenderer = MakeObject<cIKWFontRenderer>(kBufferFontRendererCLSID, kIKWFontRendererIID, [] {
        return static_cast<cIKWFontRenderer*>(new cKWBufferFontRenderer);
    });
}

cKWDrawFontRenderer::~cKWDrawFontRenderer() {
    ReleaseContext();
    if (mpBufferRenderer)
        mpBufferRenderer->Release();
    if (mpPage)
        mpPage->Release();
    mGlyphCache.clear();
}

cIKWUnknown* KWCOM_CreatecKWDrawFontRenderer() {
    return static_cast<cIKWFontRenderer*>(new cKWDrawFontRenderer);
}

bool cKWDrawFontRenderer::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWFontRendererIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWFontRenderer*>(this);
    AddRef();
    return true;
}

uint32 cKWDrawFontRenderer::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cKWDrawFontRenderer::ReleaseContext() {
    if (mpTarget) {
        mpTarget->UnlockContext();
        mpTarget->Release();
        mpTarget = nullptr;
    }
    if (mpContext) {
        mpContext->Release();
        mpContext = nullptr;
    }
}

bool cKWDrawFontRenderer::Shutdown(cIKWFont* font) {
    const auto found = mGlyphCache.find(font);
    if (found != mGlyphCache.end()) {
        if (mpCurrentFont == &found->second)
            mpCurrentFont = nullptr;
        mGlyphCache.erase(found);
    }
    return true;
}

uint32 cKWDrawFontRenderer::CachedGlyphCount(cIKWFont* font) const {
    const auto found = mGlyphCache.find(font);
    return found == mGlyphCache.end() ? 0 : uint32(found->second.size());
}

bool cKWDrawFontRenderer::FindCachedGlyph(cIKWFont* font, uint32 code, eRenderingMode mode,
                                          cCachedGlyphImgInfo& where) const {
    const auto found = mGlyphCache.find(font);
    if (found == mGlyphCache.end())
        return false;
    const auto glyph = found->second.find(KeyOf(code, mode));
    if (glyph == found->second.end())
        return false;
    where = glyph->second;
    return true;
}

bool cKWDrawFontRenderer::SetGlyphCacheDimensionsHint(uint32 width, uint32 height) {
    mPageWidth = width;
    mPageHeight = height;
    return CreateTexturePages();
}

bool cKWDrawFontRenderer::CreateTexturePages() {
    if (mpPage) {
        mpPage->Release();
        mpPage = nullptr;
    }
    cIKWBuffer* page = MakeObject<cIKWBuffer>(kKWBufferCLSID, kIKWBufferIID,
                                              [] { return static_cast<cIKWBuffer*>(new cKWBuffer); });
    if (!page->Init(mPageWidth, mPageHeight, MakeColorType(cKWBufferColorType::kColorTypeARGB4444))) {
        page->Release();
        FlushTexturePages();
        return false;
    }
    mpPage = page;
    // Coverage becomes white with the coverage in the page's alpha bits.
    const uint32 type = mpPage->GetColorType().type;
    for (uint32 c = 0; c < 256; ++c) {
        switch (type) {
        case cKWBufferColorType::kColorTypeARGB4444:
            mCoverage[c] = (c >> 4) << 12 | 0x0FFF;
            break;
        case cKWBufferColorType::kColorTypeRGB565:
            mCoverage[c] = 0xFFFF;
            break;
        case cKWBufferColorType::kColorTypeRGB555:
            mCoverage[c] = 0x7FFF;
            break;
        case cKWBufferColorType::kColorTypeARGB1555:
            mCoverage[c] = (c >= 128 ? 0x8000u : 0u) | 0x7FFF;
            break;
        default:
            mCoverage[c] = c << 24 | 0x00FFFFFF;
            break;
        }
    }
    FlushTexturePages();
    return true;
}

void cKWDrawFontRenderer::FlushTexturePages() {
    mCursorX = mCursorY = mRowHeight = 0;
    for (auto& [font, glyphs] : mGlyphCache)
        glyphs.clear();
}

bool cKWDrawFontRenderer::CreateCachedGlyphImg(const sGlyphInfo& glyph, eRenderingMode mode, bool force,
                                               cCachedGlyphImgInfo& at) {
    if (mpPage == nullptr || mpCurrentFont == nullptr)
        return false;
    const uint32 w = glyph.width;
    const uint32 h = glyph.height;
    if (w > mPageWidth || h > mPageHeight)
        return false;
    uint32 x = mCursorX, y = mCursorY, rowHeight = mRowHeight;
    if (uint64(x) + w > mPageWidth || uint64(y) + h > mPageHeight) {
        // A new row; when it does not fit below the last one, only a forced placing empties the
        // page for it.
        x = 0;
        y += rowHeight;
        if (uint64(y) + h > mPageHeight) {
            if (!force)
                return false;
            FlushTexturePages();
            y = 0;
        }
        rowHeight = h;
    } else {
        rowHeight = std::max(rowHeight, h);
    }
    at.x = x;
    at.y = y;
    (*mpCurrentFont)[KeyOf(glyph.code, mode)] = at;
    constexpr uint32 kPageLock = cIKWBuffer::kLockWrite | cIKWBuffer::kLockEngine;
    if (mpPage->Lock(kPageLock)) {
        uint8* bits = mpPage->GetColorSurfaceBits();
        const int64 stride = mpPage->GetColorSurfaceStride();
        const uint32 bytes = mpPage->GetBytesPerPixel();
        if (bits && glyph.source) {
            for (uint32 r = 0; r < h; ++r) {
                const uint8* from = glyph.source + size_t(r) * glyph.stride;
                uint8* to = bits + (int64(y) + r) * stride + int64(x) * bytes;
                for (uint32 i = 0; i < w; ++i) {
                    const uint32 value = mCoverage[from[i]];
                    for (uint32 b = 0; b < bytes; ++b)
                        to[i * bytes + b] = uint8(value >> (8 * b));
                }
            }
        }
        mpPage->Unlock(kPageLock);
    }
    mCursorX = x + w;
    mCursorY = y;
    mRowHeight = rowHeight;
    return true;
}

bool cKWDrawFontRenderer::DrawBegin(cIKWFont* font, void* surface, eRenderingMode mode) {
    mPassOn = true;
    mOrigin = cJNPoint(0, 0);
    mHasContextClip = false;
    ReleaseContext();
    if (surface == nullptr)
        return false;
    cIKWDrawContextAsBuffer* target = nullptr;
    if (static_cast<cIKWBuffer*>(surface)->QueryInterface(kIKWDrawContextAsBufferIID,
                                                          reinterpret_cast<void**>(&target))) {
        cIKWDrawContext* context = target->LockContext();
        cKWBufferSurfaceDesc pixels;
        if (context && !context->Lock(pixels, true)) {
            // No pixel access (an engine that draws through the 3D driver): draw from the page.
            context->Unlock();
            context->AddRef();
            mpContext = context;
            mpTarget = target; // stays locked until DrawEnd
            mPassOn = false;
        } else {
            if (context) {
                mOrigin = context->GetOrigin();
                mContextClip = context->GetClipRect();
                mHasContextClip = true;
                context->Unlock();
            }
            target->UnlockContext();
            target->Release();
        }
    }
    if (!mPassOn) {
        if (mpPage == nullptr)
            CreateTexturePages();
        mpCurrentFont = &mGlyphCache[font];
        return true;
    }
    return mpBufferRenderer && mpBufferRenderer->DrawBegin(font, surface, mode);
}

bool cKWDrawFontRenderer::DrawEnd(cIKWFont* font, void* surface, eRenderingMode mode) {
    if (!mPassOn) {
        mpCurrentFont = nullptr;
        if (mpTarget) {
            mpTarget->UnlockContext();
            mpTarget->Release();
            mpTarget = nullptr;
        }
        // The context stays held until the next DrawBegin.
        return true;
    }
    return mpBufferRenderer && mpBufferRenderer->DrawEnd(font, surface, mode);
}

bool cKWDrawFontRenderer::DrawChars(cIKWFont* font, void* surface, const sGlyphInfo* glyphs, uint32 count,
                                    eRenderingMode mode, const uint32* colours, const cJNRect* clip) {
    if (glyphs == nullptr || colours == nullptr)
        return false;
    if (mPassOn) {
        // The buffer renderer draws in the target's pixels: move copies of the glyphs (and the
        // clip) by the context's origin.
        // Held to the 32-bit range: a clip meaning "everything" reaches its ends.
        const auto moved = [this](const cJNRect& r) {
            return cJNRect(JNSaturateToInt32(int64(r.left) + mOrigin.x), JNSaturateToInt32(int64(r.top) + mOrigin.y),
                           JNSaturateToInt32(int64(r.right) + mOrigin.x),
                           JNSaturateToInt32(int64(r.bottom) + mOrigin.y));
        };
        mMoved.assign(glyphs, glyphs + count);
        for (sGlyphInfo& g : mMoved)
            g.dest = moved(g.dest);
        cJNRect movedClip;
        if (clip)
            movedClip = moved(*clip);
        if (mHasContextClip) {
            if (clip)
                movedClip = cJNRect(std::max(movedClip.left, mContextClip.left), std::max(movedClip.top, mContextClip.top),
                                    std::min(movedClip.right, mContextClip.right),
                                    std::min(movedClip.bottom, mContextClip.bottom));
            else
                movedClip = mContextClip;
            if (movedClip.right <= movedClip.left || movedClip.bottom <= movedClip.top)
                return mpBufferRenderer != nullptr; // wholly clipped away: nothing to draw
        }
        return mpBufferRenderer && mpBufferRenderer->DrawChars(font, surface, mMoved.data(), count, mode, colours,
                                                               clip || mHasContextClip ? &movedClip : nullptr);
    }
    if (mpContext == nullptr || mpCurrentFont == nullptr)
        return true;
    // The text colour; in palette mode the palette's top level.
    const uint32 native = colours[mode == kRenderPalette ? 127 : 0];
    uint8 r = 255, g = 255, b = 255;
    nKWFontColors::NativeToRGB(native, r, g, b);
    mpContext->PushTransform();
    if (clip)
        mpContext->Clip(*clip);
    mpContext->PushState();
    mpContext->SetColor(0xFF000000u | uint32(r) << 16 | uint32(g) << 8 | b);
    mpContext->SetAlphaBlend(2);
    mpContext->SetBltModulate(true);
    mWork.resize(count);
    for (uint32 i = 0; i < count; ++i)
        mWork[i] = i;
    bool place = false, force = false;
    while (!mWork.empty() && mpPage) {
        mBatch.clear();
        mLeft.clear();
        for (uint32 index : mWork) {
            const sGlyphInfo& glyph = glyphs[index];
            if (glyph.width > mPageWidth || glyph.height > mPageHeight || glyph.width == 0 ||
                glyph.height == 0)
                continue; // can never be placed: not drawn
            if (mBatch.size() == kBatchSize) {
                mLeft.push_back(index);
                continue;
            }
            cCachedGlyphImgInfo at;
            const auto found = mpCurrentFont->find(KeyOf(glyph.code, mode));
            if (found != mpCurrentFont->end()) {
                mBatch.emplace_back(index, found->second);
                force = false;
            } else if (place && CreateCachedGlyphImg(glyph, mode, force, at)) {
                mBatch.emplace_back(index, at);
                force = false;
            } else {
                mLeft.push_back(index);
            }
        }
        mWork.swap(mLeft);
        if (mBatch.empty()) {
            if (!place)
                place = true;
            else if (!force)
                force = true;
            else
                mWork.erase(mWork.begin()); // cannot happen for a glyph that fits an empty page
            continue;
        }
        for (const auto& [index, at] : mBatch) {
            const sGlyphInfo& glyph = glyphs[index];
            mpContext->Blt(
                mpPage,
                cJNRect(int32(at.x), int32(at.y), int32(at.x + glyph.width), int32(at.y + glyph.height)),
                glyph.dest);
        }
        place = false;
        force = false;
    }
    mpContext->SetAlphaBlend(0);
    mpContext->SetBltModulate(false);
    mpContext->PopState();
    mpContext->PopTransform();
    return true;
}
