#include "gfx2d/draw/kw_draw_context_as_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx2d/buffer/native_color.h"
#include "softrender/native_pixel.h"

cKWDrawContextAsBuffer::~cKWDrawContextAsBuffer() {
    if (mpContext)
        mpContext->Release();
    if (mpBuffer)
        mpBuffer->Release();
    if (mShareOf)
        mShareOf->fetch_sub(mShare);
}

void cKWDrawContextAsBuffer::HoldShare(std::shared_ptr<std::atomic<uint64>> total, uint64 bytes) {
    if (mShareOf)
        mShareOf->fetch_sub(mShare);
    mShareOf = std::move(total);
    mShare = mShareOf ? bytes : 0;
    if (mShareOf)
        mShareOf->fetch_add(mShare);
}

bool cKWDrawContextAsBuffer::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIKWBufferIID) {
        *out = static_cast<cIKWBuffer*>(this);
    } else if (iid == kIKWDrawContextAsBufferIID) {
        *out = static_cast<cIKWDrawContextAsBuffer*>(this);
    } else {
        return mpBuffer != nullptr && mpBuffer->QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

void cKWDrawContextAsBuffer::Init(cIKWDrawContext* context, cIKWBuffer* buffer) {
    if (context)
        context->AddRef();
    if (buffer)
        buffer->AddRef();
    if (mpContext)
        mpContext->Release();
    if (mpBuffer)
        mpBuffer->Release();
    mpContext = context;
    mpBuffer = buffer;
    if (mpBuffer) {
        mpBuffer->GetBufferArea(mArea);
        mColorType = mpBuffer->GetColorType().type;
        mSurface.bytesPerPixel = mpBuffer->GetBytesPerPixel();
    }
    mSurface.width = uint32(mArea.Width());
    mSurface.height = uint32(mArea.Height());
    mSurface.colorType = mColorType;
    if (mpContext)
        mpContext->SetTarget(nullptr);
}

void cKWDrawContextAsBuffer::ResetSize() {
    if (mpBuffer == nullptr || mpContext == nullptr)
        return;
    mpBuffer->GetBufferArea(mArea);
    mSurface.width = uint32(mArea.Width());
    mSurface.height = uint32(mArea.Height());
    mpContext->SetTarget(nullptr);
    mpContext->SetTarget(mpBuffer);
    mpContext->Suspend();
}

cIKWDrawContext* cKWDrawContextAsBuffer::GetContext() {
    if (mpContext && !mpContext->IsTargetAttached()) {
        mpContext->SetTarget(mpBuffer);
        mpContext->Suspend();
    }
    return mpContext;
}

cIKWDrawContext* cKWDrawContextAsBuffer::Attached() {
    return GetContext();
}

cIKWDrawContext* cKWDrawContextAsBuffer::LockContext() {
    Lock(kLockWrite | kLockConvert);
    return mpContext;
}

void cKWDrawContextAsBuffer::UnlockContext() {
    Unlock(kLockWrite | kLockConvert);
}

bool cKWDrawContextAsBuffer::Lock(uint32 flags) {
    if (mpContext == nullptr)
        return false;
    const bool first = mLockCount == 0;
    if (first) {
        mResume = !mpContext->IsTargetAttached() || mpContext->IsSuspended();
        mpContext->SetTarget(mpBuffer);
        if (mpContext->IsSuspended())
            mpContext->Resume();
    }
    // No pixels to hand out (an engine that draws through the 3D driver): the lock fails rather
    // than giving callers a null pixel pointer.
    if (!mpContext->Lock(mSurface, (flags & kLockWrite) == 0)) {
        if (first && mResume)
            mpContext->Suspend();
        return false;
    }
    ++mLockCount;
    return true;
}

bool cKWDrawContextAsBuffer::Unlock(uint32) {
    if (mLockCount == 0)
        return false;
    if (--mLockCount == 0 && mResume && mpContext)
        mpContext->Suspend();
    return true;
}

uint32 cKWDrawContextAsBuffer::NativeToARGB32(uint32 value) const {
    return gfx2d::NativeToARGB32(mColorType, value);
}

bool cKWDrawContextAsBuffer::Fill(uint32 color, const cJNRect& rect, const cJNRect* clip) {
    cIKWDrawContext* c = Attached();
    if (c == nullptr)
        return false;
    c->PushTransform();
    if (clip)
        c->Clip(*clip);
    c->SetColor(0, NativeToARGB32(color));
    c->Fill(rect);
    c->PopTransform();
    c->Flush();
    return true;
}

bool cKWDrawContextAsBuffer::Fill(uint32 color, int32 left, int32 top, int32 right, int32 bottom,
                                  const cJNRect* clip) {
    return Fill(color, cJNRect(left, top, right, bottom), clip);
}

bool cKWDrawContextAsBuffer::Fill(uint32 color, const cJNRect* clip) {
    cIKWDrawContext* c = Attached();
    if (c == nullptr)
        return false;
    c->PushTransform();
    if (clip)
        c->Clip(*clip);
    c->SetColor(0, NativeToARGB32(color));
    c->Clear();
    c->PopTransform();
    c->Flush();
    return true;
}

uint32 cKWDrawContextAsBuffer::GetPixel(int32 x, int32 y) {
    cIKWDrawContext* c = Attached();
    if (c == nullptr || !c->Lock(mSurface, true) || mSurface.colorSurfaceBits == nullptr)
        return 0;
    if (x < 0 || y < 0 || uint32(x) >= mSurface.width || uint32(y) >= mSurface.height)
        return 0;
    const uint32 bytes = mSurface.bytesPerPixel;
    const uint8* p = mSurface.colorSurfaceBits + int64(y) * mSurface.colorSurfaceStride + size_t(x) * bytes;
    return bytes >= 1 && bytes <= 4 ? LoadNativePixel(p, bytes) : 0;
}

void cKWDrawContextAsBuffer::SetPixel(int32 x, int32 y, uint32 value) {
    cIKWDrawContext* c = Attached();
    if (c == nullptr)
        return;
    c->SetColor(0, NativeToARGB32(value));
    c->Point(x, y);
    c->Flush();
}

bool cKWDrawContextAsBuffer::SetTransparency(uint32 color) {
    mTransparent = true;
    return mpBuffer != nullptr && mpBuffer->SetTransparency(color);
}

bool cKWDrawContextAsBuffer::RemoveTransparency() {
    mTransparent = false;
    return mpBuffer != nullptr && mpBuffer->RemoveTransparency();
}

bool cKWDrawContextAsBuffer::GetTransparentColor(uint32& color) {
    return mpBuffer != nullptr && mpBuffer->GetTransparentColor(color);
}

bool cKWDrawContextAsBuffer::IsPixelTransparent(int32 x, int32 y) {
    cIKWDrawContext* c = Attached();
    uint32 key = 0;
    if (c == nullptr || !GetTransparentColor(key))
        return false;
    const cJNPoint origin = c->GetOrigin();
    const int64 mx = int64(x) + origin.x, my = int64(y) + origin.y;
    if (mx < 0 || my < 0 || uint64(mx) >= mSurface.width || uint64(my) >= mSurface.height)
        return false;
    return ((GetPixel(int32(mx), int32(my)) ^ key) & GetColorMaskForBufferType(mColorType)) == 0;
}

bool cKWDrawContextAsBuffer::DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, int32 color, uint32 thickness) {
    cIKWDrawContext* c = Attached();
    if (c == nullptr)
        return false;
    c->PushTransform();
    c->SetColor(0, NativeToARGB32(uint32(color)));
    c->SetLineThickness(float(thickness));
    if (thickness < 2) {
        c->Line(x1, y1, x2, y2);
    } else {
        // A thick line keeps to the right of or below the given one, as the plain buffer's does:
        // through the pixel centres, moved across by half the extra thickness.
        const float h = (float(thickness) - 1.0f) * 0.5f;
        float points[4] = {float(x1) + 0.5f, float(y1) + 0.5f, float(x2) + 0.5f, float(y2) + 0.5f};
        if (std::abs(int64(y2) - y1) > std::abs(int64(x2) - x1)) {
            points[0] += h;
            points[2] += h;
        } else {
            points[1] += h;
            points[3] += h;
        }
        c->Draw(cIKWDrawContext::kDrawLine, points, 2);
    }
    c->PopTransform();
    c->Flush();
    return true;
}

bool cKWDrawContextAsBuffer::Blt(cIKWBuffer* image, const cJNRect& sourceRect, const cJNRect& destRect,
                                 const cJNRect* clip) {
    cIKWDrawContext* c = Attached();
    if (c == nullptr || image == nullptr)
        return false;
    c->PushTransform();
    if (clip)
        c->Clip(*clip);
    SetBltShader(image);
    const auto far = [](int32 from, int32 a, int32 b) {
        return int32(std::clamp<int64>(int64(from) + (int64(b) - a), INT32_MIN, INT32_MAX));
    };
    const cJNRect source(sourceRect.left, sourceRect.top, far(sourceRect.left, destRect.left, destRect.right),
                         far(sourceRect.top, destRect.top, destRect.bottom));
    c->Blt(image, source, destRect);
    c->PopTransform();
    c->Flush();
    return true;
}

void cKWDrawContextAsBuffer::SetBltShader(cIKWBuffer* image) {
    uint32 color = 0xFFFFFFFF;
    void* out = nullptr;
    if (image && image->QueryInterface(kIKWBufferShaderIID, &out)) {
        auto* shader = static_cast<cIKWBufferShader*>(out);
        uint8 r, g, b, a;
        if (shader->GetShadeColor(r, g, b, a))
            color = (uint32(a) << 24) | (uint32(r) << 16) | (uint32(g) << 8) | b;
        shader->Release();
    }
    if (cIKWDrawContext* c = Attached())
        c->SetColor(0, color);
}

uint32 cKWDrawContextAsBuffer::ConvertRGBValueToNative(uint8 r, uint8 g, uint8 b) {
    return gfx2d::RGBToNative(mColorType, r, g, b);
}

bool cKWDrawContextAsBuffer::ConvertNativeValueToRGB(uint32 value, uint8& r, uint8& g, uint8& b) {
    const uint32 argb = NativeToARGB32(value);
    r = uint8(argb >> 16);
    g = uint8(argb >> 8);
    b = uint8(argb);
    return true;
}

uint32 cKWDrawContextAsBuffer::GetChangeCounter() {
    return mpBuffer ? mpBuffer->GetChangeCounter() : 0;
}

cIKWBufferHardwareCache* cKWDrawContextAsBuffer::GetHardwareCache() {
    return mpBuffer ? mpBuffer->GetHardwareCache() : nullptr;
}

bool cKWDrawContextAsBuffer::SetHardwareCache(cIKWBufferHardwareCache* cache) {
    return mpBuffer != nullptr && mpBuffer->SetHardwareCache(cache);
}

cIKWUnknown* KWCOM_CreatecKWDrawContextAsBuffer() {
    return static_cast<cIKWBuffer*>(new cKWDrawContextAsBuffer);
}
