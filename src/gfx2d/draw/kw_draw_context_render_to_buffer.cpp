#include "gfx2d/draw/kw_draw_context_render_to_buffer.h"

#include <new>

#include <algorithm>
#include <cmath>

#include "gfx2d/buffer/saturate.h"
#include "gfx2d/buffer/span_list.h"
#include "gfx2d/draw/software_engine_factory.h"
#include "softrender/blt_info.h"

namespace {

constexpr uint32 kEngineLock = cIKWBuffer::kLockWrite | cIKWBuffer::kLockEngine;

// The size of a pixel of the type as the span renderers and image blitters step: one byte for
// palette indices. A buffer whose bit count disagrees with its type (kept as given) has rows of
// another length, which they would run past.
uint32 SoftEnginePixelBytes(const cKWBufferColorType& type) {
    return type.type == cKWBufferColorType::kColorType8Bit ? 1 : GetBPPFixed(type);
}

cIKWBuffer* AsBuffer(cIKWUnknown* object) {
    void* out = nullptr;
    if (object == nullptr || !object->QueryInterface(kIKWBufferIID, &out))
        return nullptr;
    return static_cast<cIKWBuffer*>(out); // with one reference
}

int32 Round16(double v) {
    return int32(std::clamp<int64>(gfx2d::FloorToInt64(v + 0.5), INT32_MIN, INT32_MAX));
}

} // namespace

cKWDrawContextRenderToBuffer::~cKWDrawContextRenderToBuffer() {
    Shutdown();
}

bool cKWDrawContextRenderToBuffer::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWDrawContextEngineIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWDrawContextEngine*>(this);
    AddRef();
    return true;
}

bool cKWDrawContextRenderToBuffer::Init(cIKWUnknown* target) {
    Shutdown();
    cIKWBuffer* buffer = AsBuffer(target);
    if (buffer == nullptr)
        return false;
    if (!buffer->Lock(kEngineLock)) {
        buffer->Release();
        return false;
    }
    const cKWBufferColorType type = buffer->GetColorType();
    // Out of memory for the renderer, the engine does not start, as for a colour type it cannot draw
    // (its caller holds it by a plain pointer while it starts).
    try {
        mpRenderer.reset(nKWDrawSoftRender::NewSpanRenderForColorType(type.type));
    } catch (const std::bad_alloc&) {
        mpRenderer.reset();
    }
    if (mpRenderer && buffer->GetBytesPerPixel() != SoftEnginePixelBytes(type))
        mpRenderer.reset();
    if (!mpRenderer) {
        buffer->Unlock(kEngineLock);
        buffer->Release();
        return false;
    }
    mpTarget = buffer;
    mSurface = cKWBufferSurfaceDesc{buffer->GetColorSurfaceBits(),
                                    buffer->GetColorSurfaceStride(),
                                    buffer->Width(),
                                    buffer->Height(),
                                    type.type,
                                    buffer->GetBytesPerPixel()};
    mTiling = false;
    mLocked = true;
    return true;
}

void cKWDrawContextRenderToBuffer::Shutdown() {
    mpRenderer.reset();
    ReleaseSource();
    if (mpTarget) {
        if (mLocked)
            mpTarget->Unlock(kEngineLock);
        mLocked = false;
        mpTarget->Release();
        mpTarget = nullptr;
    }
}

void cKWDrawContextRenderToBuffer::ReleaseSource() {
    if (mpSource) {
        mpSource->Release();
        mpSource = nullptr;
    }
}

void cKWDrawContextRenderToBuffer::GetCanvasArea(cJNRect& area) {
    if (mpTarget)
        mpTarget->GetBufferArea(area);
    else
        area = cJNRect();
}

void cKWDrawContextRenderToBuffer::SetColorTable(int32 first, int32 count, const uint32* colors) {
    for (int32 i = 0; i < count; ++i) {
        const int32 at = first + i;
        if (at < 0 || at >= 4)
            continue;
        mColors[at] = colors[i];
        mNativeColors[at] = mpTarget ? mpTarget->ConvertRGBValueToNative(
                                           uint8(colors[i] >> 16), uint8(colors[i] >> 8), uint8(colors[i]))
                                     : 0;
    }
}

void cKWDrawContextRenderToBuffer::SetGradientTransform(const float m[3][4], float x, float y) {
    if (m == nullptr) {
        mGradientOn = false;
        return;
    }
    constexpr double kScale = 16711680.0; // 255 x 65536
    for (int i = 0; i < 4; ++i) {
        const int32 stepX = Round16(double(m[1][i]) * kScale);
        const int32 stepY = Round16(double(m[2][i]) * kScale);
        const double start =
            double(float(double(gfx2d::FloorToInt64(double(m[0][i]) * kScale + 0.5)) + 0x8000)) -
            (double(x) * stepX + double(y) * stepY);
        mGradient.start[i] = gfx2d::TruncToInt(start);
        mGradient.deltaX[i] = stepX;
        mGradient.deltaY[i] = stepY;
    }
    mGradientOn = true;
}

bool cKWDrawContextRenderToBuffer::SetBltSource(cIKWUnknown* source, float x, float y, float scaleX,
                                                float scaleY, cJNRect& placed) {
    ReleaseSource();
    if (source == nullptr)
        return false;
    // A scale that is not a positive number places nothing.
    if (!(scaleX > 0.0f) || !(scaleY > 0.0f) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
        return false;
    mpSource = AsBuffer(source);
    if (mpSource == nullptr)
        return true; // fills draw as if there were no image
    cJNRect area;
    mpSource->GetBufferArea(area);
    mScaleX = Round16(double(scaleX) * 65536.0);
    mScaleY = Round16(double(scaleY) * 65536.0);
    mInverseX = Round16(65536.0 / scaleX);
    mInverseY = Round16(65536.0 / scaleY);
    if (mScaleX == 0x10000 && mScaleY == 0x10000) {
        mSourceX = gfx2d::FloorToInt(double(x) + 0.5);
        mSourceY = gfx2d::FloorToInt(double(y) + 0.5);
        mStretched = false;
        // Held to the 32-bit range: an image placed at the range's far end covers nothing.
        placed = cJNRect(gfx2d::Saturate32(int64(area.left) + mSourceX),
                         gfx2d::Saturate32(int64(area.top) + mSourceY),
                         gfx2d::Saturate32(int64(area.right) + mSourceX),
                         gfx2d::Saturate32(int64(area.bottom) + mSourceY));
    } else {
        mSourceX = gfx2d::FloorToInt(double(mInverseX) * x + 0.5);
        mSourceY = gfx2d::FloorToInt(double(mInverseY) * y + 0.5);
        mStretched = true;
        placed = cJNRect(gfx2d::CeilToInt(double(x) - 0.5), gfx2d::CeilToInt(double(y) - 0.5),
                         gfx2d::CeilToInt(double(x) + double(scaleX) * area.Width() - 0.5),
                         gfx2d::CeilToInt(double(y) + double(scaleY) * area.Height() - 0.5));
    }
    mPlaced = placed;
    return true;
}

void cKWDrawContextRenderToBuffer::Suspend() {
    if (mLocked && mpTarget) {
        mpTarget->Unlock(kEngineLock);
        mLocked = false;
    }
}

void cKWDrawContextRenderToBuffer::Resume() {
    if (!mLocked && mpTarget)
        mLocked = mpTarget->Lock(kEngineLock);
}

bool cKWDrawContextRenderToBuffer::TargetUnchanged() const {
    return mpTarget != nullptr && mpTarget->GetColorSurfaceBits() == mSurface.colorSurfaceBits &&
           mpTarget->GetColorSurfaceStride() == mSurface.colorSurfaceStride &&
           mpTarget->Width() == mSurface.width && mpTarget->Height() == mSurface.height &&
           mpTarget->GetColorType().type == mSurface.colorType &&
           mpTarget->GetBytesPerPixel() == mSurface.bytesPerPixel;
}

bool cKWDrawContextRenderToBuffer::LockTarget(cKWBufferSurfaceDesc& surface, bool) {
    if (!TargetUnchanged())
        return false;
    surface = mSurface;
    return true;
}

int32 cKWDrawContextRenderToBuffer::Draw(cIKWDrawContext::eDrawingOp op, const float* points, int32 count) {
    if (!mAntialias)
        return kRasterize;
    switch (op) {
    case cIKWDrawContext::kFillTri:
        for (int32 i = 0; i + 3 <= count; i += 3)
            FillAntialiasedPolygon(points + 2 * i, 3);
        return kDrawn;
    case cIKWDrawContext::kFillQuad:
        for (int32 i = 0; i + 4 <= count; i += 4)
            FillAntialiasedPolygon(points + 2 * i, 4);
        return kDrawn;
    case cIKWDrawContext::kFillPolygon:
        FillAntialiasedPolygon(points, count);
        return kDrawn;
    default:
        return kTessellate;
    }
}

void cKWDrawContextRenderToBuffer::DrawPreclippedSpanList(const uint32* spans, int32 count) {
    if (count <= 0 || !mpRenderer || mSurface.colorSurfaceBits == nullptr || !TargetUnchanged())
        return;
    if (mpSource) {
        DrawImageSpans(spans, count);
        return;
    }
    if (mGradientOn) {
        if (mAlphaBlend)
            mpRenderer->RenderAlphaGradient(spans, uint32(count), mSurface, mGradient);
        else
            mpRenderer->RenderGradient(spans, uint32(count), mSurface, mGradient);
    } else if (mAlphaBlend) {
        mpRenderer->RenderAlpha(spans, uint32(count), mSurface, mNativeColors[0], mColors[0]);
    } else {
        mpRenderer->RenderSolid(spans, uint32(count), mSurface, mNativeColors[0]);
    }
}

void cKWDrawContextRenderToBuffer::DrawImageSpans(const uint32* spans, int32 count) {
    using namespace nKWDrawSoftRender;
    const cKWBufferColorType type = mpSource->GetColorType();
    const uint32 kind = SourceFormatCodeForColorType(type.type);
    if (kind == kSourceFormatCount || mpSource->GetBytesPerPixel() != SoftEnginePixelBytes(type) ||
        !mpSource->Lock(cIKWBuffer::kLockRead))
        return;
    cKWBufferSurfaceDesc source{mpSource->GetColorSurfaceBits(),
                                mpSource->GetColorSurfaceStride(),
                                mpSource->Width(),
                                mpSource->Height(),
                                type.type,
                                mpSource->GetBytesPerPixel()};
    // An image drawn onto its own pixels is read as it was before the draw: the spans run from
    // the top down, so a copy moved downward would otherwise read rows it has just written.
    if (source.colorSurfaceBits != nullptr && source.colorSurfaceBits == mSurface.colorSurfaceBits &&
        source.colorSurfaceStride > 0) {
        const size_t bytes = size_t(source.colorSurfaceStride) * source.height;
        mSelfCopy.assign(source.colorSurfaceBits, source.colorSurfaceBits + bytes);
        source.colorSurfaceBits = mSelfCopy.data();
    }
    cBltInfo info;
    info.srcFormat = kind;
    info.color = mColors[0];
    uint32 key = 0;
    if (kind != kSourceFormatA8 && mpSource->GetTransparentColor(key)) {
        info.colorKey = key & ColorKeyMaskForSourceFormat(kind);
        info.hasColorKey = true;
    }
    uint32 mode = (mAlphaBlend ? kBltModeConstantAlpha : 0) + (mModulate ? kBltModeModulate : 0);
    // The spans a once-drawn image may cover: the rectangle it was placed on.
    cJNRect limit = mPlaced;
    if (mTiling) {
        // The tile, cut to the image; it repeats over every span.
        const cJNRect tile(std::max(mTile.left, 0), std::max(mTile.top, 0),
                           std::min(mTile.right, int32(source.width)),
                           std::min(mTile.bottom, int32(source.height)));
        if (source.colorSurfaceBits == nullptr || tile.left >= tile.right || tile.top >= tile.bottom) {
            mpSource->Unlock(cIKWBuffer::kLockRead);
            return;
        }
        const uint32 w = uint32(tile.Width()), h = uint32(tile.Height());
        source.colorSurfaceBits +=
            int64(tile.top) * source.colorSurfaceStride + int64(tile.left) * source.bytesPerPixel;
        source.width = w;
        source.height = h;
        info.startX = ((0x7FFFFFFFu / w) * w - uint32(mSourceX)) % w;
        info.startY = ((0x7FFFFFFFu / h) * h - uint32(mSourceY)) % h;
        mode += kBltModeTiled;
        limit = cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    } else if (mStretched) {
        const int64 startX = int64(mInverseX >> 1) - mSourceX, startY = int64(mInverseY >> 1) - mSourceY;
        info.stepX = uint32(mInverseX);
        info.stepY = uint32(mInverseY);
        info.startX = uint32(startX);
        info.startY = uint32(startY);
        mode += kBltModeStretch;
        // The rounded steps may carry the first or last placed pixel a fraction past the image:
        // keep to the pixels that sample inside it.
        const auto within = [](int32& low, int32& high, int64 start, int64 step, uint32 size) {
            const int64 end = int64(size) << 16; // samples in [0, end)
            if (step <= 0) {
                if (start < 0 || start >= end)
                    high = low;
                return;
            }
            const auto floorDiv = [](int64 a, int64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
            const int64 first = -floorDiv(start, step); // smallest X with X * step + start >= 0
            const int64 last = floorDiv(end - 1 - start, step);
            low = int32(std::clamp<int64>(std::max<int64>(low, first), INT32_MIN, INT32_MAX));
            high = int32(std::clamp<int64>(std::min<int64>(high, last + 1), INT32_MIN, INT32_MAX));
        };
        within(limit.left, limit.right, startX, mInverseX, source.width);
        within(limit.top, limit.bottom, startY, mInverseY, source.height);
    } else if (source.colorSurfaceBits != nullptr) {
        // The image as it is now: one made again smaller since it was set holds fewer pixels.
        limit = cJNRect(std::max(limit.left, gfx2d::Saturate32(mSourceX)),
                        std::max(limit.top, gfx2d::Saturate32(mSourceY)),
                        std::min(limit.right, gfx2d::Saturate32(int64(mSourceX) + source.width)),
                        std::min(limit.bottom, gfx2d::Saturate32(int64(mSourceY) + source.height)));
        source.colorSurfaceBits -=
            int64(mSourceX) * source.bytesPerPixel + int64(mSourceY) * source.colorSurfaceStride;
    }
    if (source.colorSurfaceBits == nullptr) {
        mpSource->Unlock(cIKWBuffer::kLockRead);
        return;
    }
    // Cut the spans to the limit.
    mCut.clear();
    for (int32 i = 0; i < count; ++i) {
        const int32 y = int32(spans[2 * i] >> 16);
        const int32 xb = std::max(int32(spans[2 * i] & 0xFFFF), limit.left);
        const int32 xe = std::min(int32(spans[2 * i + 1] & 0xFFFF), limit.right);
        if (y < limit.top || y >= limit.bottom || xb >= xe)
            continue;
        mCut.push_back(PackSpanWord(uint32(xb), uint32(y)));
        mCut.push_back(PackSpanWord(uint32(xe), uint32(y)));
    }
    if (!mCut.empty())
        mpRenderer->RenderBlt(mCut.data(), uint32(mCut.size() / 2), mSurface, source, info, mode);
    mpSource->Unlock(cIKWBuffer::kLockRead);
}

void cKWDrawContextRenderToBuffer::FillAntialiasedPolygon(const float* points, int32 n) {
    if (n < 3 || !TargetUnchanged())
        return;
    std::vector<float> scaled(size_t(n) * 2);
    float minX = points[0] * 8, maxX = minX, minY = points[1] * 8, maxY = minY;
    for (int32 i = 0; i < n; ++i) {
        scaled[size_t(2 * i)] = points[2 * i] * 8.0f;
        scaled[size_t(2 * i + 1)] = points[2 * i + 1] * 8.0f;
        minX = std::min(minX, scaled[size_t(2 * i)]);
        maxX = std::max(maxX, scaled[size_t(2 * i)]);
        minY = std::min(minY, scaled[size_t(2 * i + 1)]);
        maxY = std::max(maxY, scaled[size_t(2 * i + 1)]);
    }
    // The box in sub-pixels, then in pixels, held inside the clip (and so inside +-2^27).
    const auto sub = [](float v) {
        return int32(std::clamp<int64>(gfx2d::CeilToInt(double(v) - 0.5), -(1 << 30), 1 << 30));
    };
    const int32 x0 = sub(minX), x1 = sub(maxX), y0 = sub(minY), y1 = sub(maxY);
    const int32 left = std::max(x0 >> 3, mClip.left), right = std::min((x1 + 7) >> 3, mClip.right);
    const int32 top = std::max(y0 >> 3, mClip.top), bottom = std::min((y1 + 7) >> 3, mClip.bottom);
    if (left >= right || top >= bottom)
        return;

    const int32 height = int32(mpTarget->Height());
    const uint32 colour = mColors[0];
    const int32 C[3] = {int32((colour >> 16) & 0xFF), int32((colour >> 8) & 0xFF), int32(colour & 0xFF)};
    // Span columns are 16-bit: the box is covered in strips of at most 4000 pixels (32000
    // sub-pixels), each with its columns counted from the strip's left edge.
    constexpr int32 kStrip = 4000;
    std::vector<float> shifted(scaled.size());
    for (int32 stripLeft = left; stripLeft < right; stripLeft += kStrip) {
        const int32 stripRight = std::min(right, stripLeft + kStrip);
        const float offset = float(stripLeft) * 8.0f;
        for (size_t i = 0; i < scaled.size(); i += 2) {
            shifted[i] = scaled[i] - offset;
            shifted[i + 1] = scaled[i + 1];
        }
        FillAntialiasedStrip(shifted, n, stripLeft, stripRight, top, bottom, height, C);
    }
}

void cKWDrawContextRenderToBuffer::FillAntialiasedStrip(const std::vector<float>& scaled, int32 n, int32 left,
                                                        int32 right, int32 top, int32 bottom, int32 height,
                                                        const int32 C[3]) {
    cJNSpanList list;
    list.SetRowWindow(top * 8, bottom * 8);
    list.SetPolygonSimple(scaled.data(), n);
    const int32 columns = right - left;
    mCoverage.assign(size_t(columns), 0);

    const auto writeRow = [&](int32 row) {
        if (row >= 0 && row < height) {
            for (int32 c = 0; c < columns; ++c) {
                const int32 alpha = (mCoverage[size_t(c)] * 255) >> 6;
                if (alpha == 0)
                    continue;
                const int32 x = left + c;
                if (alpha == 255) {
                    mpTarget->SetPixel(x, row, mNativeColors[0]);
                    continue;
                }
                uint8 rgb[3];
                if (!mpTarget->ConvertNativeValueToRGB(mpTarget->GetPixel(x, row), rgb[0], rgb[1], rgb[2]))
                    continue;
                for (int k = 0; k < 3; ++k)
                    rgb[k] = uint8(rgb[k] + ((alpha * (C[k] - rgb[k]) + 0x80) >> 8));
                mpTarget->SetPixel(x, row, mpTarget->ConvertRGBValueToNative(rgb[0], rgb[1], rgb[2]));
            }
        }
        std::fill(mCoverage.begin(), mCoverage.end(), uint8(0));
    };

    int32 row = INT32_MIN;
    for (const cJNSpanList::Span& span : list.Spans()) {
        const int32 spanRow = span.y >> 3;
        if (spanRow != row) {
            if (row != INT32_MIN)
                writeRow(row);
            row = spanRow;
        }
        if (span.y < top * 8 || span.y >= bottom * 8)
            continue;
        // Columns in the strip's sub-pixels.
        const int32 b = std::max<int32>(span.xBegin, 0), e = std::min<int32>(span.xEnd, columns * 8);
        if (b >= e)
            continue;
        const int32 first = b >> 3, last = (e - 1) >> 3;
        if (first == last) {
            mCoverage[size_t(first)] = uint8(mCoverage[size_t(first)] + (e - b));
            continue;
        }
        mCoverage[size_t(first)] = uint8(mCoverage[size_t(first)] + (8 - (b & 7)));
        for (int32 c = first + 1; c < last; ++c)
            mCoverage[size_t(c)] = uint8(mCoverage[size_t(c)] + 8);
        mCoverage[size_t(last)] = uint8(mCoverage[size_t(last)] + ((e & 7) == 0 ? 8 : (e & 7)));
    }
    if (row != INT32_MIN)
        writeRow(row);
}

bool cKWDrawContextRenderToBufferFactory::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWDrawContextEngineFactoryIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWDrawContextEngineFactory*>(this);
    AddRef();
    return true;
}

bool cKWDrawContextRenderToBufferFactory::CreateEngine(cIKWUnknown* target, cIKWDrawContextEngine** engine) {
    cIKWBuffer* buffer = AsBuffer(target);
    if (buffer == nullptr || engine == nullptr) {
        if (buffer)
            buffer->Release();
        return false;
    }
    buffer->Release();
    auto* made = new cKWDrawContextRenderToBuffer;
    made->AddRef();
    *engine = made;
    return true;
}

namespace gfx2d {

cIKWDrawContextEngineFactory* NewSoftwareEngineFactory() {
    return new cKWDrawContextRenderToBufferFactory;
}

} // namespace gfx2d
