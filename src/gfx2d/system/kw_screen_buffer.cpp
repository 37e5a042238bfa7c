#include "gfx2d/system/kw_screen_buffer.h"

#include <algorithm>

#include "framework/core/kw_framework_interface.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "gfx2d/hardware/draw_context_render_to_korgl.h"
#include "gfx2d/hardware/graphics_services.h"
#include "gfx2d/system/kw_graphic_system_interface.h"

cKWScreenBuffer::~cKWScreenBuffer() {
    ReleaseHeld();
}

void cKWScreenBuffer::ReleaseHeld() {
    if (mpActiveDrawBuffer) {
        cIKWBuffer* active = mpActiveDrawBuffer;
        mpActiveDrawBuffer = nullptr;
        active->Release();
    }
    if (mpBackground) {
        mpBackground->Shutdown();
        mpBackground->Release();
        mpBackground = nullptr;
    }
    if (mpGraphicSystem2) {
        mpGraphicSystem2->Release();
        mpGraphicSystem2 = nullptr;
    }
    if (mpGraphicSystem) {
        mpGraphicSystem->Release();
        mpGraphicSystem = nullptr;
    }
}

bool cKWScreenBuffer::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWScreenBufferIID && out) {
        *out = static_cast<cIKWScreenBuffer*>(this);
        AddRef();
        return true;
    }
    return cKWBuffer::QueryInterface(iid, out);
}

void cKWScreenBuffer::SetGraphicSystem(cIKWGraphicSystem* graphicSystem) {
    if (graphicSystem == mpGraphicSystem)
        return;
    if (mpGraphicSystem2) {
        mpGraphicSystem2->Release();
        mpGraphicSystem2 = nullptr;
    }
    if (mpGraphicSystem)
        mpGraphicSystem->Release();
    mpGraphicSystem = graphicSystem;
    if (mpGraphicSystem) {
        mpGraphicSystem->AddRef();
        void* out = nullptr;
        if (mpGraphicSystem->QueryInterface(kIKWGraphicSystem2IID, &out))
            mpGraphicSystem2 = static_cast<cIKWGraphicSystem2*>(out);
    }
}

bool cKWScreenBuffer::InitializeSurfaces() {
    DeterminePixelFormat();
    const uint32 bytes = mColorType.bitsPerPixel / 8;
    if (bytes < 1 || bytes > 4)
        return false;
    mBytesPerPixel = uint8(bytes);
    mStride = 0;
    ++mChangeCounter;
    return true;
}

// A buffer made ready again after `Uninitialize` (the graphic system leaving full screen and
// bringing the canvas back) takes the size and colour type it is given now, and keeps its
// background and draw buffer.
bool cKWScreenBuffer::Init(uint32 width, uint32 height, bool, cKWBufferColorType colorType) {
    if (mScreenInitialised && mInitialised)
        return true;
    if (mInitialised || width == 0 || height == 0)
        return false;
    if (mpGraphicSystem == nullptr) {
        cIKWFrameWork* fw = JNGetFramework();
        void* out = nullptr;
        if (fw && fw->GetSystemService(kKWGraphicSystemServiceID, kIKWGraphicSystemIID, &out)) {
            auto* gs = static_cast<cIKWGraphicSystem*>(out);
            SetGraphicSystem(gs);
            gs->Release();
        }
    }
    if (!cKWBuffer::Init(width, height, colorType))
        return false;
    mAppWindow = cJNRect(0, 0, int32(width), int32(height));
    if (mpActiveDrawBuffer != nullptr)
        ModifyAppWindow(mAppWindow); // the draw buffer follows the size given now

    if (mpBackground == nullptr) {
        auto* background = new cKWBuffer;
        background->AddRef();
        if (background->Init(4, 4, mColorType) && background->Lock(kLockWrite | kLockFill)) {
            background->Fill(mBackgroundColor, nullptr);
            background->Unlock(kLockWrite | kLockFill);
            mpBackground = background;
        } else {
            background->Release();
        }
    }
    mScreenInitialised = true;

    if (auto drawSystem = gfx2d::FindDrawSystem()) {
        if (!mFactoryAdded) {
            auto* factory = new cKWDrawContextRenderToKorGLFactory;
            factory->AddRef();
            drawSystem->AddEngine(factory);
            factory->Release();
            mFactoryAdded = true;
        }
        if (mpActiveDrawBuffer == nullptr) {
            auto* asBuffer = new cKWDrawContextAsBuffer;
            asBuffer->AddRef();
            auto* context = new cKWDrawContext;
            context->AddRef();
            asBuffer->Init(context, this);
            context->SetAlphaBlend(1);
            context->SetBltModulate(true);
            mpActiveDrawBuffer = asBuffer->AsIKWBuffer();
            mpActiveDrawBuffer->AddRef();
            context->Release();
            asBuffer->Release();
        }
    }
    return true;
}

bool cKWScreenBuffer::Shutdown() {
    ReleaseHeld();
    cKWBuffer::Shutdown();
    mScreenInitialised = false;
    return true;
}

bool cKWScreenBuffer::Uninitialize() {
    if (!mScreenInitialised)
        return false;
    mInitialised = false;
    return true;
}

bool cKWScreenBuffer::Lock(uint32 flags) {
    if ((flags & 0xFE0) != 0 || mLockCount == 0xFFFF)
        return false;
    if (flags & kLockWrite)
        ++mChangeCounter;
    mLockFlags |= flags;
    ++mLockCount;
    return true;
}

bool cKWScreenBuffer::Unlock(uint32 flags) {
    if ((flags & 0xFE0) != 0)
        return false;
    return cKWBuffer::Unlock(flags);
}

cIKWBuffer* cKWScreenBuffer::ActiveDrawBuffer() {
    return mpActiveDrawBuffer ? mpActiveDrawBuffer : static_cast<cIKWBuffer*>(this);
}

bool cKWScreenBuffer::ModifyAppWindow(const cJNRect& rect) {
    mAppWindow = rect;
    mArea = cJNRect(mArea.left, mArea.top, rect.Width(), rect.Height());
    if (mpActiveDrawBuffer) {
        void* out = nullptr;
        if (mpActiveDrawBuffer->QueryInterface(kIKWDrawContextAsBufferIID, &out)) {
            auto* asBuffer = static_cast<cIKWDrawContextAsBuffer*>(out);
            asBuffer->ResetSize();
            asBuffer->Release();
        }
    }
    return true;
}

void cKWScreenBuffer::AdjustClientRect(cJNRect& rect) {
    rect = cJNRect(rect.left + mAppWindow.left, rect.top + mAppWindow.top, rect.right + mAppWindow.left,
                   rect.bottom + mAppWindow.top);
}

void cKWScreenBuffer::AdjustClientPoint(cJNPoint& point) {
    point.x += mAppWindow.left;
    point.y += mAppWindow.top;
}

bool cKWScreenBuffer::Swap() {
    if (!IsReady())
        return false;
    if (mpGraphicSystem2)
        mpGraphicSystem2->LazyFlush();
    return true;
}

bool cKWScreenBuffer::Blt(cIKWBuffer* source, const cJNRect& sourceRect, const cJNRect& destRect,
                          const cJNRect* clip) {
    if (source == nullptr || sourceRect.left >= sourceRect.right || sourceRect.top >= sourceRect.bottom)
        return true;
    cJNRect src = sourceRect;
    // The rectangles may span the whole 32-bit range: the far edges are held to it.
    cJNRect dst(destRect.left, destRect.top,
                gfx2d::Saturate32(int64(destRect.left) + (int64(sourceRect.right) - sourceRect.left)),
                gfx2d::Saturate32(int64(destRect.top) + (int64(sourceRect.bottom) - sourceRect.top)));
    if (!GenericBufferClip(src, dst, clip, source))
        return true;
    if (mpGraphicSystem2) {
        mpGraphicSystem2->RenderBufferToScreen(source, src, dst);
        mpGraphicSystem2->LazyFlush();
    }
    return true;
}

bool cKWScreenBuffer::Fill(uint32 color, const cJNRect& rect, const cJNRect* clip) {
    cJNRect src(0, 0, gfx2d::Saturate32(int64(rect.right) - rect.left), gfx2d::Saturate32(int64(rect.bottom) - rect.top));
    cJNRect dst = rect;
    if (!GenericBufferClip(src, dst, clip, nullptr))
        return false;
    cIKWGDriver* driver = mpGraphicSystem2 ? mpGraphicSystem2->GetGDriver() : nullptr;
    if (driver == nullptr)
        return false;
    // Only the clipped rectangle is cleared.
    const sGDRect saved = driver->GetViewport();
    driver->SetViewport(uint32(dst.left), uint32(std::max(0, mArea.bottom - dst.bottom)), uint32(dst.Width()),
                        uint32(dst.Height()));
    uint8 r = 0, g = 0, b = 0;
    ConvertNativeValueToRGB(color, r, g, b);
    driver->ClearColor(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
    driver->Clear(kGDClearColor);
    driver->SetViewport(uint32(std::max(saved.left, 0)), uint32(std::max(saved.top, 0)),
                        uint32(std::max(saved.Width(), 0)), uint32(std::max(saved.Height(), 0)));
    if (mpGraphicSystem2)
        mpGraphicSystem2->LazyFlush();
    return true;
}

bool cKWScreenBuffer::Fill(uint32 color, int32 left, int32 top, int32 right, int32 bottom,
                           const cJNRect* clip) {
    return Fill(color, cJNRect(left, top, right, bottom), clip);
}

bool cKWScreenBuffer::Fill(uint32 color, const cJNRect* clip) {
    return Fill(color, mArea, clip);
}
