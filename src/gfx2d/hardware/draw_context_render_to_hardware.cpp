#include "gfx2d/hardware/draw_context_render_to_hardware.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx2d/buffer/saturate.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"

namespace {

cJNRect IntersectRects(const cJNRect& a, const cJNRect& b) {
    if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
        return cJNRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom));
    return cJNRect(0, 0, 0, 0);
}

bool IsEmpty(const cJNRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// An image scale the engine can draw with: a finite, not vanishing number.
bool UsableScale(float s) {
    return std::isfinite(s) && std::fabs(s) >= 1e-6f;
}

// Tiles of a tiled fill are walked one by one; a fill that would need more is not drawn (a scale so
// small that the tile covers no pixel).
constexpr double kMaxTilePasses = 1 << 20;

} // namespace

const float cKWDrawContextRenderToHardware::kNullOrtho[16] = {0, 0, 0, 0, 0, 0, 0,    0,
                                                              0, 0, 0, 0, 0, 0, 0.5f, 1.0f};

uint32 cKWDrawContextRenderToHardware::ToVertexColor(uint32 argb) {
    const uint8 bytes[4] = {uint8(argb >> 16), uint8(argb >> 8), uint8(argb), uint8(argb >> 24)};
    uint32 out;
    std::memcpy(&out, bytes, 4);
    return out;
}

cKWDrawContextRenderToHardware::cKWDrawContextRenderToHardware() = default;

cKWDrawContextRenderToHardware::~cKWDrawContextRenderToHardware() {
    if (mpImage)
        mpImage->Release();
    if (mpTarget)
        mpTarget->Release();
}

bool cKWDrawContextRenderToHardware::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWDrawContextEngineIID && iid != kIKWUnknownIID))
        return false;
    *out = static_cast<cIKWDrawContextEngine*>(this);
    AddRef();
    return true;
}

uint32 cKWDrawContextRenderToHardware::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWDrawContextRenderToHardware::Init(cIKWUnknown* target) {
    if (mpTarget) {
        mpTarget->Release();
        mpTarget = nullptr;
    }
    void* out = nullptr;
    if (target == nullptr || !target->QueryInterface(kIKWBufferIID, &out) || out == nullptr)
        return false;
    mpTarget = static_cast<cIKWBuffer*>(out);
    mTargetWidth = int32(mpTarget->Width());
    mTargetHeight = int32(mpTarget->Height());
    mClip = cJNRect(0, 0, mTargetWidth, mTargetHeight);
    if (!HWInit()) {
        mpTarget->Release();
        mpTarget = nullptr;
        return false;
    }
    mStateDirty = true;
    mTransformDirty = true;
    return true;
}

void cKWDrawContextRenderToHardware::GetCanvasArea(cJNRect& area) {
    if (mpTarget)
        mpTarget->GetBufferArea(area);
    else
        area = cJNRect();
}

void cKWDrawContextRenderToHardware::SetClipRect(const cJNRect& clip) {
    cJNRect area(0, 0, mTargetWidth, mTargetHeight);
    if (mpTarget)
        mpTarget->GetBufferArea(area);
    mClip = IntersectRects(clip, area);
    mTransformDirty = true;
}

void cKWDrawContextRenderToHardware::SetColorTable(int32 first, int32 count, const uint32* colors) {
    if (colors == nullptr)
        return;
    for (int32 i = 0; i < count; ++i) {
        const int64 at = int64(first) + i;
        if (at >= 0 && at < 4)
            mColorTable[at] = ToVertexColor(colors[i]);
    }
}

void cKWDrawContextRenderToHardware::SetAlphaBlend(int32 alpha) {
    mBlend = alpha > 0;
    mForcedBlend = alpha > 1;
    mStateDirty = true;
}

void cKWDrawContextRenderToHardware::SetBltModulate(bool modulate) {
    mModulate = modulate;
    mStateDirty = true;
}

void cKWDrawContextRenderToHardware::SetBltTiling(const cJNRect& tile) {
    mTiling = tile;
    mTiled = true;
}

void cKWDrawContextRenderToHardware::Suspend() {
    mStateDirty = true;
    mTransformDirty = true;
}

void cKWDrawContextRenderToHardware::SetGradientTransform(const float m[3][4], float x, float y) {
    if (m == nullptr) {
        mGradient = false;
        return;
    }
    constexpr float kScale = 16711680.0f; // 255 x 65536
    for (int c = 0; c < 4; ++c) {
        const int64 stepX = gfx2d::ClampToInt32(std::floor(0.5 + double(kScale * m[1][c])));
        const int64 stepY = gfx2d::ClampToInt32(std::floor(0.5 + double(kScale * m[2][c])));
        const float start = kScale * m[0][c] - (x * float(stepX) + y * float(stepY));
        mGradientStepX[c] = stepX;
        mGradientStepY[c] = stepY;
        mGradientBase[c] = int64(gfx2d::ClampToInt32(std::floor(0.5 + double(start)))) * 256 + 0x800000;
    }
    mGradient = true;
}

uint32 cKWDrawContextRenderToHardware::ComputeGradientColor(int32 x, int32 y) const {
    uint32 channels[4];
    for (int c = 0; c < 4; ++c) {
        const int64 value = mGradientBase[c] + mGradientStepX[c] * x + mGradientStepY[c] * y;
        // A value outside 0-255 stays at the end it passed, so colours do not wrap into bands.
        channels[c] = uint32(std::clamp<int64>(value >> 24, 0, 255));
    }
    return ToVertexColor(channels[3] << 24 | channels[2] << 16 | channels[1] << 8 | channels[0]);
}

bool cKWDrawContextRenderToHardware::SetBltSource(cIKWUnknown* source, float x, float y, float scaleX,
                                                  float scaleY, cJNRect& placed) {
    mStateDirty = true;
    if (source != nullptr) {
        if (mpImage) {
            mpImage->Release();
            mpImage = nullptr;
        }
        void* out = nullptr;
        if (source->QueryInterface(kIKWBufferIID, &out) && out != nullptr) {
            mpImage = static_cast<cIKWBuffer*>(out);
            if (HWSetImage(mpImage)) {
                mImageX = x;
                mImageY = y;
                mScaleX = scaleX;
                mScaleY = scaleY;
                mStretched = std::fabs(scaleY - 1.0f) + std::fabs(scaleX - 1.0f) > 0.00001f;
                cJNRect r;
                mpImage->GetBufferArea(r);
                placed = r;
                if (mStretched) {
                    placed.left = gfx2d::CeilToInt(double(float(r.left) * scaleX - 0.5f));
                    placed.top = gfx2d::CeilToInt(double(float(r.top) * scaleY - 0.5f));
                    placed.right = gfx2d::CeilToInt(double(float(r.right) * scaleX - 0.5f));
                    placed.bottom = gfx2d::CeilToInt(double(float(r.bottom) * scaleY - 0.5f));
                }
                const int64 ox = gfx2d::TruncToInt(x), oy = gfx2d::TruncToInt(y);
                const auto move = [](int32 v, int64 by) {
                    return int32(std::clamp<int64>(v + by, INT32_MIN, INT32_MAX));
                };
                placed = cJNRect(move(placed.left, ox), move(placed.top, oy), move(placed.right, ox),
                                 move(placed.bottom, oy));
                return true;
            }
        }
    }
    HWSetImage(nullptr);
    if (mpImage) {
        mpImage->Release();
        mpImage = nullptr;
    }
    return false;
}

void cKWDrawContextRenderToHardware::UpdateTransform() {
    mTransformDirty = false;
    if (IsEmpty(mClip)) {
        HWSetTransform(kNullOrtho);
        return;
    }
    HWSetViewport(mClip);
    float m[16] = {};
    m[0] = 2.0f / float(mClip.right - mClip.left);
    m[5] = -2.0f / float(mClip.bottom - mClip.top);
    m[12] = -1.0f - float(mClip.left) * m[0];
    m[13] = 1.0f - float(mClip.top) * m[5];
    m[14] = 0.5f;
    m[15] = 1.0f;
    HWSetTransform(m);
}

int32 cKWDrawContextRenderToHardware::Draw(cIKWDrawContext::eDrawingOp op, const float* points, int32 count) {
    if (op != cIKWDrawContext::kFillTri && op != cIKWDrawContext::kFillRect)
        return kTessellate;
    if (mStateDirty) {
        HWUpdateState();
        mStateDirty = false;
    }
    if (mTransformDirty)
        UpdateTransform();
    if (points != nullptr && count > 0) {
        if (op == cIKWDrawContext::kFillTri)
            DrawTriangles(points, count - count % 3);
        else
            DrawRects(points, count - count % 2);
    }
    return kDrawn;
}

void cKWDrawContextRenderToHardware::AddQuad(float x0, float y0, float x1, float y1, float u0, float v0,
                                             float u1, float v1, uint32 color) {
    mVertices.push_back({x0, y0, 0.5f, color, u0, v0});
    mVertices.push_back({x0, y1, 0.5f, color, u0, v1});
    mVertices.push_back({x1, y1, 0.5f, color, u1, v1});
    mVertices.push_back({x1, y0, 0.5f, color, u1, v0});
}

void cKWDrawContextRenderToHardware::DrawRects(const float* points, int32 count) {
    const int32 rects = count / 2;
    const uint32 color = mColorTable[0];
    // A rectangle whose right edge lies left of its left edge, or its bottom above its top, is
    // empty, as it is to the software rasteriser; as a quad it would fill the mirrored rectangle.
    const auto empty = [](const float* p) { return !(p[0] < p[2] && p[1] < p[3]); };
    mVertices.clear();
    if (mpImage == nullptr) {
        for (int32 i = 0; i < rects; ++i) {
            const float* p = points + 4 * i;
            if (!empty(p))
                AddQuad(p[0], p[1], p[2], p[3], 0, 0, 0, 0, color);
        }
        HWDrawQuadList(mVertices.data(), int32(mVertices.size()));
        return;
    }
    if (!UsableScale(mScaleX) || !UsableScale(mScaleY))
        return;

    // The rectangles in image pixels, each cut to the clip first: only that part can show, and a
    // tiled fill then makes quads for the repetitions on view alone, however far the rectangle
    // reaches (a window far taller than the screen, a fill meaning "everything").
    const float kX = 1.0f / mScaleX, kY = 1.0f / mScaleY;
    struct tRectF {
        float left, top, right, bottom;
    };
    std::vector<tRectF> image;
    image.reserve(static_cast<size_t>(rects));
    for (int32 i = 0; i < rects; ++i) {
        const float* p = points + 4 * i;
        if (empty(p))
            continue;
        const float cut[4] = {std::max(p[0], float(mClip.left)), std::max(p[1], float(mClip.top)),
                              std::min(p[2], float(mClip.right)), std::min(p[3], float(mClip.bottom))};
        if (!empty(cut))
            image.push_back({(cut[0] - mImageX) * kX, (cut[1] - mImageY) * kY, (cut[2] - mImageX) * kX,
                             (cut[3] - mImageY) * kY});
    }

    mTextures.clear();
    mFragments.clear();
    HWGetImageFragments(mTextures, mFragments);
    size_t next = 0;
    for (const cImageTexture& texture : mTextures) {
        HWSetTexture(texture.handle, mStretched, false);
        mVertices.clear();
        const float kU = texture.width > 0 ? 1.0f / float(texture.width) : 0.0f;
        const float kV = texture.height > 0 ? 1.0f / float(texture.height) : 0.0f;
        const size_t end = std::min(next + texture.fragmentCount, mFragments.size());
        for (; next < end; ++next) {
            const cImageFragment& f = mFragments[next];
            const float fl = float(f.image.left), ft = float(f.image.top), fr = float(f.image.right),
                        fb = float(f.image.bottom);
            const auto uOf = [&](float ix) { return kU * (float(f.texture.left) + (ix - fl)); };
            const auto vOf = [&](float iy) { return kV * (float(f.texture.top) + (iy - ft)); };
            if (!mTiled) {
                for (const tRectF& r : image) {
                    const float l = std::max(r.left, fl), t = std::max(r.top, ft);
                    const float rr = std::min(r.right, fr), b = std::min(r.bottom, fb);
                    if (l < rr && t < b)
                        AddQuad(l * mScaleX + mImageX, t * mScaleY + mImageY, rr * mScaleX + mImageX,
                                b * mScaleY + mImageY, uOf(l), vOf(t), uOf(rr), vOf(b), color);
                }
                continue;
            }
            const cJNRect& tile = mTiling;
            // In 64 bits: a tiling rectangle may span more than the 32-bit range.
            const int64 tileW = int64(tile.right) - tile.left, tileH = int64(tile.bottom) - tile.top;
            if (tileW <= 0 || tileH <= 0)
                continue;
            // The tile is this whole texture: the device repeats it by itself.
            if (f.image == tile && f.texture.left == 0 && f.texture.top == 0 &&
                f.image.Width() == texture.width && f.image.Height() == texture.height) {
                HWSetTexture(texture.handle, mStretched, true);
                for (const tRectF& r : image) {
                    const float p0 = kU * (r.left - float(tile.left)), q0 = kV * (r.top - float(tile.top));
                    const float p1 = kU * (r.right - float(tile.left)),
                                q1 = kV * (r.bottom - float(tile.top));
                    AddQuad(r.left * mScaleX + mImageX, r.top * mScaleY + mImageY,
                            r.right * mScaleX + mImageX, r.bottom * mScaleY + mImageY, p0, q0, p1, q1, color);
                }
                continue;
            }
            if (!(f.image.left < tile.right && tile.left < f.image.right && f.image.top < tile.bottom &&
                  tile.top < f.image.bottom))
                continue;
            for (const tRectF& r : image) {
                const int64 j0 = gfx2d::FloorToInt64(double(r.top) / tileH);
                const int64 j1 = gfx2d::FloorToInt64(std::ceil(double(r.bottom) / tileH));
                const int64 i0 = gfx2d::FloorToInt64(double(r.left) / tileW);
                const int64 i1 = gfx2d::FloorToInt64(std::ceil(double(r.right) / tileW));
                if (j1 <= j0 || i1 <= i0 || double(j1 - j0) * double(i1 - i0) > kMaxTilePasses)
                    continue;
                for (int64 j = j0; j < j1; ++j) {
                    for (int64 i = i0; i < i1; ++i) {
                        const float dx = float(tile.left) - float(i) * float(tileW);
                        const float dy = float(tile.top) - float(j) * float(tileH);
                        // Moved into the tile, clipped to the tile and then to the fragment.
                        float l = std::max({r.left + dx, float(tile.left), fl});
                        float t = std::max({r.top + dy, float(tile.top), ft});
                        float rr = std::min({r.right + dx, float(tile.right), fr});
                        float b = std::min({r.bottom + dy, float(tile.bottom), fb});
                        if (!(l < rr && t < b))
                            continue;
                        const float baseX = float(i) * float(tileW) * mScaleX + mImageX;
                        const float baseY = float(j) * float(tileH) * mScaleY + mImageY;
                        AddQuad(
                            baseX + mScaleX * (l - float(tile.left)), baseY + mScaleY * (t - float(tile.top)),
                            baseX + mScaleX * (rr - float(tile.left)),
                            baseY + mScaleY * (b - float(tile.top)), uOf(l), vOf(t), uOf(rr), vOf(b), color);
                    }
                }
            }
        }
        HWDrawQuadList(mVertices.data(), int32(mVertices.size()));
    }
}

void cKWDrawContextRenderToHardware::DrawTriangles(const float* points, int32 count) {
    mVertices.resize(size_t(count));
    const uint32 plain = mpImage ? 0xFFFFFFFFu : mColorTable[0];
    for (int32 i = 0; i < count; ++i) {
        cVertex& v = mVertices[size_t(i)];
        v = {points[2 * i], points[2 * i + 1], 0.5f, plain, 0.0f, 0.0f};
        if (mGradient)
            v.color = ComputeGradientColor(gfx2d::FloorToInt(double(v.x) * 256.0 + 0.5),
                                           gfx2d::FloorToInt(double(v.y) * 256.0 + 0.5));
    }
    if (count == 0)
        return;
    if (mpImage == nullptr) {
        HWDrawTriangleList(mVertices.data(), count);
        return;
    }
    if (!UsableScale(mScaleX) || !UsableScale(mScaleY))
        return;

    const cJNRect saved = mClip;
    float minX = mVertices[0].x, maxX = minX, minY = mVertices[0].y, maxY = minY;
    for (const cVertex& v : mVertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    const cJNRect box =
        IntersectRects(cJNRect(gfx2d::CeilToInt(double(minX) - 0.5), gfx2d::CeilToInt(double(minY) - 0.5),
                               gfx2d::CeilToInt(double(maxX) - 0.5), gfx2d::CeilToInt(double(maxY) - 0.5)),
                       saved);
    const cJNRect source(gfx2d::ClampToInt32((double(box.left) - mImageX) / mScaleX),
                         gfx2d::ClampToInt32((double(box.top) - mImageY) / mScaleY),
                         gfx2d::ClampToInt32((double(box.right) - mImageX) / mScaleX),
                         gfx2d::ClampToInt32((double(box.bottom) - mImageY) / mScaleY));
    if (!mTiled) {
        DrawTriangleBlt(mImageX, mImageY, source, saved, false);
    } else {
        const cJNRect& tile = mTiling;
        const int64 tileW = int64(tile.right) - tile.left, tileH = int64(tile.bottom) - tile.top;
        if (tileW > 0 && tileH > 0) {
            const int64 j0 = gfx2d::FloorToInt64(double(source.top) / tileH);
            const int64 j1 = gfx2d::FloorToInt64(std::ceil(double(source.bottom) / tileH));
            const int64 i0 = gfx2d::FloorToInt64(double(source.left) / tileW);
            const int64 i1 = gfx2d::FloorToInt64(std::ceil(double(source.right) / tileW));
            // Repetition (i, j) puts the tile's top left pixel at (i x tileW, j x tileH) from the
            // image origin, as a tiled rectangle has it; image pixel (0, 0) lies the tile's own
            // offset before that.
            if (j1 > j0 && i1 > i0 && double(j1 - j0) * double(i1 - i0) <= kMaxTilePasses)
                for (int64 j = j0; j < j1; ++j)
                    for (int64 i = i0; i < i1; ++i)
                        DrawTriangleBlt(float(double(i * tileW - tile.left) * mScaleX + mImageX),
                                        float(double(j * tileH - tile.top) * mScaleY + mImageY), tile, saved,
                                        true);
        }
    }
    SetClipRect(saved);
}

void cKWDrawContextRenderToHardware::DrawTriangleBlt(float ox, float oy, const cJNRect& source,
                                                     const cJNRect& limit, bool onlySource) {
    mTextures.clear();
    mFragments.clear();
    HWGetImageFragments(mTextures, mFragments);
    size_t next = 0;
    for (const cImageTexture& texture : mTextures) {
        HWSetTexture(texture.handle, mStretched, false);
        const float tw = float(texture.width), th = float(texture.height);
        const size_t end = std::min(next + texture.fragmentCount, mFragments.size());
        for (; next < end; ++next) {
            const cImageFragment& f = mFragments[next];
            if (!(f.image.left < source.right && source.left < f.image.right && f.image.top < source.bottom &&
                  source.top < f.image.bottom))
                continue;
            for (cVertex& v : mVertices) {
                v.u = (float(f.texture.left) + (v.x - ox) / mScaleX - float(f.image.left)) / tw;
                v.v = (float(f.texture.top) + (v.y - oy) / mScaleY - float(f.image.top)) / th;
            }
            // The pass covers only this fragment's pixels on the target, within the clip in force.
            const auto at = [](int32 v, float scale, float origin) {
                return gfx2d::ClampToInt32(double(gfx2d::ClampToInt32(double(v) * scale)) +
                                           gfx2d::TruncToInt(origin));
            };
            // A tile's pass keeps to the tile: the rest of a fragment that reaches past it belongs to
            // no repetition.
            const cJNRect piece = onlySource ? IntersectRects(f.image, source) : f.image;
            const cJNRect placed(at(piece.left, mScaleX, ox), at(piece.top, mScaleY, oy),
                                 at(piece.right, mScaleX, ox), at(piece.bottom, mScaleY, oy));
            const cJNRect pass = IntersectRects(placed, limit);
            if (IsEmpty(pass))
                continue;
            SetClipRect(pass);
            UpdateTransform();
            HWDrawTriangleList(mVertices.data(), int32(mVertices.size()));
        }
    }
}
