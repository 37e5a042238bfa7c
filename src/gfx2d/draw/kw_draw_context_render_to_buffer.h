// The software draw engine: draws a draw context's operations into an in-memory buffer as
// horizontal spans through the span renderer of the target's colour type (solid, blended,
// gradient and image spans: plain, stretched or tiled), and draws antialiased triangles, quads
// and polygons itself with 8 x 8 supersampling. It keeps the target locked while it is active.
//
// Image fills never read outside their image: spans of a plain or stretched image are cut to the
// rectangle the image covers, and a tile is cut to the image.
#pragma once

#include <memory>
#include <vector>

#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "softrender/span_render.h"

class cKWDrawContextRenderToBuffer : public cIKWDrawContextEngine, public cJNRefCount {
public:
    cKWDrawContextRenderToBuffer() = default;
    ~cKWDrawContextRenderToBuffer() override;
    cKWDrawContextRenderToBuffer(const cKWDrawContextRenderToBuffer&) = delete;
    cKWDrawContextRenderToBuffer& operator=(const cKWDrawContextRenderToBuffer&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    bool Init(cIKWUnknown* target) override;
    void Shutdown() override;
    void GetCanvasArea(cJNRect& area) override;
    void SetClipRect(const cJNRect& clip) override { mClip = clip; }
    void SetColorTable(int32 first, int32 count, const uint32* colors) override;
    void SetAlphaBlend(int32 alpha) override { mAlphaBlend = alpha > 0; }
    void SetBltModulate(bool modulate) override { mModulate = modulate; }
    void SetAntialiasing(bool antialias) override { mAntialias = antialias; }
    void SetLineThickness(float) override {}
    void SetGradientTransform(const float m[3][4], float x, float y) override;
    bool SetBltSource(cIKWUnknown* source, float x, float y, float scaleX, float scaleY,
                      cJNRect& placed) override;
    void ClearBltTiling() override { mTiling = false; }
    void SetBltTiling(const cJNRect& tile) override {
        mTile = tile;
        mTiling = true;
    }
    void Flush() override {}
    void Suspend() override;
    void Resume() override;
    bool LockTarget(cKWBufferSurfaceDesc& surface, bool noWrite) override;
    void UnlockTarget() override {}
    int32 Draw(cIKWDrawContext::eDrawingOp op, const float* points, int32 count) override;
    void DrawPreclippedSpanList(const uint32* spans, int32 count) override;

    // Exposed for tests: the gradient as the span renderers get it.
    const nKWDrawSoftRender::cGradientInfo& GetGradient() const { return mGradient; }
    bool HasGradient() const { return mGradientOn; }

private:
    // The target still has the pixels the engine was set up for: a buffer freed, or made again in
    // another size or colour type, since Init is not drawn into until the context attaches again.
    bool TargetUnchanged() const;
    void FillAntialiasedPolygon(const float* points, int32 n);
    // One strip of columns [left, right) of the polygon, its x coordinates (in sub-pixels) counted
    // from the strip's left edge.
    void FillAntialiasedStrip(const std::vector<float>& scaled, int32 n, int32 left, int32 right, int32 top,
                              int32 bottom, int32 height, const int32 C[3]);
    void DrawImageSpans(const uint32* spans, int32 count);
    void ReleaseSource();

    cIKWBuffer* mpTarget = nullptr;
    cJNRect mClip;
    cIKWBuffer* mpSource = nullptr;
    int32 mSourceX = 0, mSourceY = 0; // whole pixels, or 16.16 source units when stretched
    int32 mScaleX = 0x10000, mScaleY = 0x10000;
    int32 mInverseX = 0x10000, mInverseY = 0x10000;
    cJNRect mPlaced;
    bool mStretched = false;
    bool mAlphaBlend = false;
    bool mModulate = false;
    bool mAntialias = false;
    nKWDrawSoftRender::cGradientInfo mGradient;
    bool mGradientOn = false;
    bool mLocked = false;
    cKWBufferSurfaceDesc mSurface;
    cJNRect mTile;
    bool mTiling = false;
    std::unique_ptr<nKWDrawSoftRender::cISpanRender> mpRenderer;
    uint32 mColors[4] = {};
    uint32 mNativeColors[4] = {};
    std::vector<uint32> mCut; // image spans cut to the placed image
    std::vector<uint8> mSelfCopy; // the pixels of an image drawn onto its own buffer
    std::vector<uint8> mCoverage;
};

class cKWDrawContextRenderToBufferFactory : public cIKWDrawContextEngineFactory, public cJNRefCount {
public:
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool CreateEngine(cIKWUnknown* target, cIKWDrawContextEngine** engine) override;
};
