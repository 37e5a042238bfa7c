#include "gfx2d/draw/kw_draw_context.h"

#include <algorithm>
#include <cmath>

#include "framework/core/kw_framework_interface.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"

cKWDrawContext::~cKWDrawContext() {
    if (mpEngine) {
        mpEngine->Shutdown();
        mpEngine->Release();
        mpEngine = nullptr;
    }
    if (mpTarget) {
        mpTarget->Release();
        mpTarget = nullptr;
    }
}

bool cKWDrawContext::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWDrawContextIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWDrawContext*>(this);
    AddRef();
    return true;
}

uint32 cKWDrawContext::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cJNRect cKWDrawContext::Intersect(const cJNRect& a, const cJNRect& b) {
    if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
        return cJNRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom));
    return cJNRect(0, 0, 0, 0);
}

void cKWDrawContext::RecomputeClipRect() {
    mEngineClip = (mBltSource && !mTiling) ? Intersect(mClip, mBltRect) : mClip;
    if (mpEngine)
        mpEngine->SetClipRect(mEngineClip);
}

void cKWDrawContext::PushTransform() {
    mTransforms.push_back({mOriginX, mOriginY, mClip});
}

void cKWDrawContext::ClipReset() {
    mClip = mCanvasArea;
    RecomputeClipRect();
}

void cKWDrawContext::Clip(const cJNRect& rect) {
    const int64 ox = gfx2d::TruncToInt(mOriginX), oy = gfx2d::TruncToInt(mOriginY);
    const auto move = [](int32 v, int64 by) {
        return int32(std::clamp<int64>(v + by, INT32_MIN, INT32_MAX));
    };
    const cJNRect moved(move(rect.left, ox), move(rect.top, oy), move(rect.right, ox), move(rect.bottom, oy));
    mClip = Intersect(moved, mClip);
    RecomputeClipRect();
}

void cKWDrawContext::ClipAbsolute(const cJNRect& rect) {
    mClip = Intersect(mClip, rect);
    RecomputeClipRect();
}

void cKWDrawContext::Offset(const cJNPoint& by) {
    mOriginX += float(by.x);
    mOriginY += float(by.y);
}

void cKWDrawContext::OffsetAbsolute(const cJNPoint& origin) {
    mOriginX = float(origin.x);
    mOriginY = float(origin.y);
}

void cKWDrawContext::PopTransform() {
    if (mTransforms.empty())
        return;
    const cTransform& top = mTransforms.back();
    mOriginX = top.originX;
    mOriginY = top.originY;
    mClip = top.clip;
    mTransforms.pop_back();
    // The transform may have been pushed while another, larger target was attached: a clip the
    // target now attached does not hold would let the engine and the span fills past its pixels.
    const bool inside = mClip.left >= mCanvasArea.left && mClip.top >= mCanvasArea.top &&
                        mClip.right <= mCanvasArea.right && mClip.bottom <= mCanvasArea.bottom;
    if (mpTarget && !inside)
        mClip = Intersect(mClip, mCanvasArea);
    RecomputeClipRect();
}

void cKWDrawContext::PopState() {
    if (mStates.empty())
        return;
    const cState top = mStates.back();
    SetAntialiasing(top.antialiasing);
    SetBltModulate(top.bltModulate);
    SetAlphaBlend(top.alphaBlend);
    SetLineThickness(top.lineThickness);
    mStates.pop_back();
}

cJNPoint cKWDrawContext::GetOrigin() {
    return cJNPoint(gfx2d::TruncToInt(mOriginX), gfx2d::TruncToInt(mOriginY));
}

void cKWDrawContext::SetTarget(cIKWBuffer* target) {
    if (target == mpTarget)
        return;
    if (mpEngine) {
        mpEngine->Shutdown();
        mpEngine->Release();
        mpEngine = nullptr;
    }
    if (target)
        target->AddRef();
    if (mpTarget)
        mpTarget->Release();
    mpTarget = target;
    if (target == nullptr)
        return;

    target->GetBufferArea(mClip);
    mOriginX = mOriginY = 0.0f;
    mCanvasArea = mClip;
    mBltSource = mBltFromTarget = mTiling = false;
    mSuspendCount = 0;
    // The native colours follow the new target's colour type.
    for (uint32 i = 0; i < kColorCount; ++i)
        mNativeColors[i] = target->ConvertRGBValueToNative(uint8(mColors[i] >> 16), uint8(mColors[i] >> 8),
                                                           uint8(mColors[i]));
    cIKWFrameWork* fw = JNGetFramework();
    void* out = nullptr;
    if (fw == nullptr || !fw->GetSystemService(kKWDrawSystemServiceID, kIKWDrawSystemIID, &out))
        return; // no draw system: no engine, nothing is drawn
    // Held, so that an engine out of memory lets go of the draw system too.
    const cJNAutoRefCount<cIKWDrawSystem> drawSystem(static_cast<cIKWDrawSystem*>(out));
    drawSystem->Release();
    cIKWDrawContextEngine* engine = nullptr;
    const bool made = drawSystem->CreateEngine(target, &engine);
    if (!made || engine == nullptr)
        return;
    if (!engine->Init(target)) {
        // An engine that could not take the target must not draw: drop it.
        engine->Release();
        return;
    }
    mpEngine = engine;
    mEngineClip = mClip;
    mpEngine->SetClipRect(mClip);
    mpEngine->SetColorTable(0, kColorCount, mColors);
    mpEngine->SetAlphaBlend(mState.alphaBlend);
    mpEngine->SetBltModulate(mState.bltModulate);
    mpEngine->SetAntialiasing(mState.antialiasing);
    mpEngine->SetLineThickness(mState.lineThickness);
    cJNRect placed;
    mpEngine->SetBltSource(nullptr, 0, 0, 0, 0, placed);
    mpEngine->SetGradientTransform(nullptr, 0, 0);
    mpEngine->GetCanvasArea(mCanvasArea);
}

void cKWDrawContext::ResetToDefaultState() {
    SetAlphaBlend(0);
    SetBltModulate(false);
    SetAntialiasing(false);
    SetLineThickness(1.0f);
    ClearBlt();
    ClearBltTiling();
    ClearGradient();
}

void cKWDrawContext::SetColor(uint32 index, uint32 color) {
    if (index >= kColorCount)
        return;
    mColors[index] = color;
    if (mpTarget)
        mNativeColors[index] =
            mpTarget->ConvertRGBValueToNative(uint8(color >> 16), uint8(color >> 8), uint8(color));
    if (mpEngine)
        mpEngine->SetColorTable(0, kColorCount, mColors);
}

void cKWDrawContext::SetAlphaBlend(int32 alpha) {
    if (alpha == mState.alphaBlend)
        return;
    mState.alphaBlend = alpha;
    if (mpEngine)
        mpEngine->SetAlphaBlend(alpha);
}

void cKWDrawContext::SetBltModulate(bool modulate) {
    if (modulate == mState.bltModulate)
        return;
    mState.bltModulate = modulate;
    if (mpEngine)
        mpEngine->SetBltModulate(modulate);
}

void cKWDrawContext::SetAntialiasing(bool antialias) {
    if (antialias == mState.antialiasing)
        return;
    mState.antialiasing = antialias;
    if (mpEngine)
        mpEngine->SetAntialiasing(antialias);
}

void cKWDrawContext::SetLineThickness(float thickness) {
    if (thickness == mState.lineThickness)
        return;
    mState.lineThickness = std::max(0.0f, thickness);
    mState.lineWidth = std::max(1, gfx2d::TruncToInt(double(mState.lineThickness) + 0.5));
    if (mpEngine)
        mpEngine->SetLineThickness(mState.lineThickness);
}

void cKWDrawContext::ClearGradient() {
    if (mpEngine)
        mpEngine->SetGradientTransform(nullptr, 0, 0);
}

void cKWDrawContext::SetGradientTransform(const float m[3][4], float x, float y) {
    if (mpEngine)
        mpEngine->SetGradientTransform(m, x, y);
}

void cKWDrawContext::ClearBlt() {
    SetBlt(nullptr, 0, 0, 1, 1);
    mBltSource = false;
    RecomputeClipRect();
}

void cKWDrawContext::SetBlt(cIKWUnknown* source, float x, float y, float scaleX, float scaleY) {
    mBltSource = mpEngine
                     ? mpEngine->SetBltSource(source, x + mOriginX, y + mOriginY, scaleX, scaleY, mBltRect)
                     : false;
    mBltFromTarget = false;
    void* out = nullptr;
    if (mBltSource && source != nullptr && mpTarget != nullptr && source->QueryInterface(kIKWBufferIID, &out) &&
        out != nullptr) {
        auto* image = static_cast<cIKWBuffer*>(out);
        const uint8* bits = image->GetColorSurfaceBits();
        mBltFromTarget = bits != nullptr && bits == mpTarget->GetColorSurfaceBits();
        image->Release();
    }
    RecomputeClipRect();
}

void cKWDrawContext::ClearBltTiling() {
    mTiling = false;
    if (mpEngine)
        mpEngine->ClearBltTiling();
    RecomputeClipRect();
}

void cKWDrawContext::SetBltTiling(const cJNRect& tile) {
    mTiling = true;
    if (mpEngine)
        mpEngine->SetBltTiling(tile);
    RecomputeClipRect();
}

void cKWDrawContext::Clear() {
    const float points[4] = {float(mClip.left), float(mClip.top), float(mClip.right), float(mClip.bottom)};
    DrawNoTransform(kFillRect, points, 2);
}

void cKWDrawContext::Point(int32 x, int32 y) {
    const float points[2] = {float(x) + 0.5f, float(y) + 0.5f};
    Draw(kDrawPoint, points, 1);
}

void cKWDrawContext::Line(int32 x1, int32 y1, int32 x2, int32 y2) {
    const float points[4] = {float(x1) + 0.5f, float(y1) + 0.5f, float(x2) + 0.5f, float(y2) + 0.5f};
    Draw(kDrawLine, points, 2);
}

void cKWDrawContext::Fill(const cJNRect& rect) {
    const float points[4] = {float(rect.left), float(rect.top), float(rect.right), float(rect.bottom)};
    Draw(kFillRect, points, 2);
}

void cKWDrawContext::Ellipse(int32 left, int32 top, int32 right, int32 bottom) {
    FillEllipse(left, top, right, bottom);
}

void cKWDrawContext::FillEllipse(int32 left, int32 top, int32 right, int32 bottom) {
    const float points[4] = {float(left), float(top), float(right), float(bottom)};
    Draw(kFillEllipse, points, 2);
}

void cKWDrawContext::Blt(cIKWBuffer* image, const cJNRect& source, const cJNRect& destination) {
    if (source.left >= source.right || source.top >= source.bottom || destination.left >= destination.right ||
        destination.top >= destination.bottom)
        return;
    const float scaleX =
        float(int64(destination.right) - destination.left) / float(int64(source.right) - source.left);
    const float scaleY =
        float(int64(destination.bottom) - destination.top) / float(int64(source.bottom) - source.top);
    SetBlt(image, float(destination.left) - float(source.left) * scaleX,
           float(destination.top) - float(source.top) * scaleY, scaleX, scaleY);
    ClearBltTiling();
    Fill(destination);
    ClearBlt();
}

void cKWDrawContext::BltTiled(cIKWBuffer* image, const cJNRect& tile, const cJNRect& destination,
                              int32 offsetX, int32 offsetY) {
    if (tile.left >= tile.right || tile.top >= tile.bottom || destination.left >= destination.right ||
        destination.top >= destination.bottom)
        return;
    SetBlt(image, float(destination.left) + float(offsetX), float(destination.top) + float(offsetY), 1.0f,
           1.0f);
    SetBltTiling(tile);
    Fill(destination);
    ClearBltTiling();
    ClearBlt();
}

void cKWDrawContext::Flush() {
    if (mpEngine)
        mpEngine->Flush();
}

void cKWDrawContext::Suspend() {
    ++mSuspendCount;
    if (mpEngine) {
        mpEngine->Flush();
        mpEngine->Suspend();
    }
}

void cKWDrawContext::Resume() {
    if (mSuspendCount <= 0)
        return;
    if (--mSuspendCount == 0 && mpEngine)
        mpEngine->Resume();
}

void cKWDrawContext::Draw(eDrawingOp op, const float* points, int32 count) {
    if (count <= 0)
        return;
    mTranslated.resize(size_t(count) * 2);
    for (int32 i = 0; i < count; ++i) {
        mTranslated[size_t(2 * i)] = points[2 * i] + mOriginX;
        mTranslated[size_t(2 * i + 1)] = points[2 * i + 1] + mOriginY;
    }
    DrawNoTransform(op, mTranslated.data(), count);
}

void cKWDrawContext::DrawNoTransform(eDrawingOp op, const float* points, int32 count) {
    mCurrent ^= 1;
    if (op <= kFillPolygon && count > 0)
        Direct(op, points, count);
}

void cKWDrawContext::Direct(eDrawingOp op, const float* points, int32 count) {
    if (mpEngine == nullptr)
        return;
    int32 answer = mpEngine->Draw(op, points, count);
    // A line or curve wider than one pixel cannot be drawn as one-pixel spans: it goes as quads,
    // so that it has the same width whatever the engine.
    if (answer == cIKWDrawContextEngine::kRasterize && mState.lineWidth > 1 && !mState.antialiasing &&
        (op == kDrawLine || op == kDrawCubicBezier))
        answer = cIKWDrawContextEngine::kTessellate;
    if (answer == cIKWDrawContextEngine::kTessellate) {
        switch (op) {
        case kDrawPoint:
            TesselateDrawPoint(points, count);
            break;
        case kDrawLine:
            TesselateLine(points, count);
            break;
        case kDrawCubicBezier:
            TesselateCubicBezier(points, count);
            break;
        case kFillRect:
            TesselateFillRect(points, count);
            break;
        case kDrawEllipse:
            TesselateEllipse(points, count);
            break;
        case kFillEllipse:
            TesselateFillEllipse(points, count);
            break;
        case kFillTri:
            break; // nothing simpler than a triangle
        case kFillQuad:
            TesselateFillQuad(points, count);
            break;
        case kFillPolygon:
            TesselateFillPolygon(points, count);
            break;
        }
    } else if (answer == cIKWDrawContextEngine::kRasterize) {
        switch (op) {
        case kDrawPoint:
            RasterizeDrawPoint(points, count);
            break;
        case kDrawLine:
            RasterizeLine(points, count);
            break;
        case kDrawCubicBezier:
            RasterizeCubicBezier(points, count);
            break;
        case kFillRect:
            RasterizeFillRect(points, count);
            break;
        case kDrawEllipse:
            RasterizeEllipse(points, count);
            break;
        case kFillEllipse:
            RasterizeFillEllipse(points, count);
            break;
        case kFillTri:
            RasterizeConvex(points, count, 3);
            break;
        case kFillQuad:
            RasterizeConvex(points, count, 4);
            break;
        case kFillPolygon:
            RasterizeConvex(points, count, count);
            break;
        }
    }
}

bool cKWDrawContext::Lock(cKWBufferSurfaceDesc& surface, bool noWrite) {
    return mpEngine != nullptr && mpEngine->LockTarget(surface, noWrite);
}

void cKWDrawContext::Unlock() {
    if (mpEngine)
        mpEngine->UnlockTarget();
}

cIKWUnknown* KWCOM_CreatecKWDrawContext() {
    return static_cast<cIKWDrawContext*>(new cKWDrawContext);
}
