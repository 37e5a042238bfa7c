// The draw context: drawing state with transform and state stacks, the convenience calls that
// become drawing operations, and the routing of each operation to the engine the draw system made
// for the target. What an engine does not draw itself the context breaks into simpler operations
// (tessellation) or turns into clipped pixel spans (rasterising); both live in their own files.
//
// A context without an engine (no target, or no factory that could draw into it, or an engine that
// failed to start) draws nothing; colour indices above 3 are ignored.
#pragma once

#include <vector>

#include "gfx2d/draw/kw_draw_context_interface.h"

class cKWDrawContext : public cIKWDrawContext {
public:
    static constexpr uint32 kColorCount = 4;

    struct cState {
        bool antialiasing = false;
        bool bltModulate = false;
        int32 alphaBlend = 0;
        float lineThickness = 1.0f;
        int32 lineWidth = 1;
    };
    struct cTransform {
        float originX;
        float originY;
        cJNRect clip;
    };

    cKWDrawContext() = default;
    cKWDrawContext(const cKWDrawContext&) = delete;
    cKWDrawContext& operator=(const cKWDrawContext&) = delete;
    virtual ~cKWDrawContext();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    void PushTransform() override;
    void ClipReset() override;
    void Clip(const cJNRect& rect) override;
    void ClipAbsolute(const cJNRect& rect) override;
    void Offset(const cJNPoint& by) override;
    void OffsetAbsolute(const cJNPoint& origin) override;
    void PopTransform() override;
    void PushState() override { mStates.push_back(mState); }
    void PopState() override;
    cJNRect GetCanvasArea() override { return mCanvasArea; }
    cJNRect GetClipRect() override { return mClip; }
    cJNPoint GetOrigin() override;
    uint32 GetTransformStackDepth() override { return uint32(mTransforms.size()); }
    bool IsTargetAttached() override { return mpTarget != nullptr; }
    void SetTarget(cIKWBuffer* target) override;
    cIKWDrawContextEngine* GetEngine() override { return mpEngine; }
    void ResetToDefaultState() override;
    void SetColor(uint32 color) override { SetColor(0, color); }
    void SetColor(uint32 index, uint32 color) override;
    void SetAlphaBlend(int32 alpha) override;
    void SetBltModulate(bool modulate) override;
    void SetAntialiasing(bool antialias) override;
    void SetLineThickness(float thickness) override;
    void ClearGradient() override;
    void SetGradientTransform(const float m[3][4], float x, float y) override;
    void ClearBlt() override;
    void SetBlt(cIKWUnknown* source, float x, float y, float scaleX, float scaleY) override;
    void ClearBltTiling() override;
    void SetBltTiling(const cJNRect& tile) override;
    void Clear() override;
    void Point(int32 x, int32 y) override;
    void Line(int32 x1, int32 y1, int32 x2, int32 y2) override;
    void Fill(const cJNRect& rect) override;
    void Ellipse(int32 left, int32 top, int32 right, int32 bottom) override;
    void FillEllipse(int32 left, int32 top, int32 right, int32 bottom) override;
    void Blt(cIKWBuffer* image, const cJNRect& source, const cJNRect& destination) override;
    void BltTiled(cIKWBuffer* image, const cJNRect& tile, const cJNRect& destination, int32 offsetX,
                  int32 offsetY) override;
    void Flush() override;
    bool IsSuspended() override { return mSuspendCount > 0; }
    void Suspend() override;
    void Resume() override;
    void Draw(eDrawingOp op, const float* points, int32 count) override;
    void DrawNoTransform(eDrawingOp op, const float* points, int32 count) override;
    bool Lock(cKWBufferSurfaceDesc& surface, bool noWrite) override;
    void Unlock() override;

    const cState& GetState() const { return mState; }
    float GetOriginX() const { return mOriginX; }
    float GetOriginY() const { return mOriginY; }
    const cJNRect& GetBltRect() const { return mBltRect; }
    bool HasBltSource() const { return mBltSource; }
    bool IsTiling() const { return mTiling; }

    // Rectangle intersection: touching or disjoint rectangles give (0, 0, 0, 0).
    static cJNRect Intersect(const cJNRect& a, const cJNRect& b);

private:
    void RecomputeClipRect();
    // Asks the engine about one operation and acts on its answer.
    void Direct(eDrawingOp op, const float* points, int32 count);

    // Tessellators (kw_draw_context_tessellate.cpp): each writes the current output buffer and
    // hands it back through DrawNoTransform.
    void TesselateDrawPoint(const float* points, int32 count);
    void TesselateLine(const float* points, int32 count);
    void TesselateLineAdd(float x1, float y1, float x2, float y2);
    void TesselateCubicBezier(const float* points, int32 count);
    void TesselateEllipse(const float* points, int32 count);
    void TesselateFillRect(const float* points, int32 count);
    void TesselateFillEllipse(const float* points, int32 count);
    void TesselateFillQuad(const float* points, int32 count);
    void TesselateFillPolygon(const float* points, int32 count);

    // Rasterisers (kw_draw_context_rasterize.cpp): each fills the span list and hands it to the
    // engine once, when it is not empty.
    void RasterizeDrawPoint(const float* points, int32 count);
    void RasterizeEllipse(const float* points, int32 count);
    void RasterizeFillRect(const float* points, int32 count);
    void RasterizeFillEllipse(const float* points, int32 count);
    void RasterizeConvex(const float* points, int32 count, int32 perShape);
    void RasterizeLine(const float* points, int32 count);
    void RasterizeCubicBezier(const float* points, int32 count);
    void RasterizeLineFixedPt(int32 x1, int32 y1, int32 x2, int32 y2);
    void AddSpan(int32 y, int32 xBegin, int32 xEnd);
    void FlushSpans();

    std::vector<float>& Output() { return mTessellation[mCurrent]; }

    uint32 mRefCount = 0;
    uint32 mColors[kColorCount] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
    uint32 mNativeColors[kColorCount] = {};
    cIKWBuffer* mpTarget = nullptr;
    cIKWDrawContextEngine* mpEngine = nullptr;
    float mOriginX = 0.0f;
    float mOriginY = 0.0f;
    cJNRect mClip;
    // The clip the engine was given: the clip rectangle, narrowed to the placed image while an
    // image is drawn once. The rasterisers clip to it too, so an image fill never reaches past
    // the image it reads.
    cJNRect mEngineClip;
    cState mState;
    cJNRect mCanvasArea;
    cJNRect mBltRect;
    bool mBltSource = false;
    // The image is the target's own pixels: its spans go to the engine in one list, which the
    // engine reads as the target was before the draw (a list cut into batches would let a later
    // batch read rows an earlier one had written).
    bool mBltFromTarget = false;
    bool mTiling = false;
    int32 mSuspendCount = 0;
    std::vector<cTransform> mTransforms;
    std::vector<cState> mStates;
    std::vector<float> mTranslated;
    std::vector<float> mTessellation[2];
    uint32 mCurrent = 0;
    std::vector<uint32> mSpans;
};

cIKWUnknown* KWCOM_CreatecKWDrawContext();
