// The draw-context engine that draws through a 3D device instead of into locked pixels: filled
// rectangles and triangles become plain or textured vertex lists in target pixels, the image source
// is kept as textures cut into fragments, and the clip becomes a viewport plus an orthographic
// projection. Every other operation is answered "break it up", so the context tessellates it into
// triangles and sends them back.
//
// The device work is left to ten operations whose names begin with HW; the engine over the 3D driver
// (gfx2d/hardware/draw_context_render_to_korgl.h) carries them out. Device state and the projection
// are sent lazily: once before the first drawing after a change or a suspension. The vertex, texture
// and fragment lists live in the engine and only grow.
#pragma once

#include <vector>

#include "gfx2d/draw/kw_draw_context_interface.h"

class cKWDrawContextRenderToHardware : public cIKWDrawContextEngine {
public:
    // The vertex handed to the device: position (z is always 0.5), colour as four bytes red,
    // green, blue, alpha in memory order, one texture pair. 24 bytes.
    struct cVertex {
        float x = 0, y = 0, z = 0.5f;
        uint32 color = 0;
        float u = 0, v = 0;
    };
    // One texture of the current image and the number of its fragments.
    struct cImageTexture {
        uint32 handle = 0;
        uint32 fragmentCount = 0;
        int32 width = 0;
        int32 height = 0;
    };
    // A rectangle of the image (image pixels) and where it lies in its texture (texels).
    struct cImageFragment {
        cJNRect image;
        cJNRect texture;
    };

    // Vertex colour form of a packed 0xAARRGGBB colour: its bytes in the memory order red, green,
    // blue, alpha.
    static uint32 ToVertexColor(uint32 argb);

    cKWDrawContextRenderToHardware();
    virtual ~cKWDrawContextRenderToHardware();
    cKWDrawContextRenderToHardware(const cKWDrawContextRenderToHardware&) = delete;
    cKWDrawContextRenderToHardware& operator=(const cKWDrawContextRenderToHardware&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init(cIKWUnknown* target) override;
    void Shutdown() override { HWShutdown(); }
    void GetCanvasArea(cJNRect& area) override;
    void SetClipRect(const cJNRect& clip) override;
    void SetColorTable(int32 first, int32 count, const uint32* colors) override;
    void SetAlphaBlend(int32 alpha) override;
    void SetBltModulate(bool modulate) override;
    void SetAntialiasing(bool antialias) override { mAntialias = antialias; }
    void SetLineThickness(float) override {}
    void SetGradientTransform(const float m[3][4], float x, float y) override;
    bool SetBltSource(cIKWUnknown* source, float x, float y, float scaleX, float scaleY,
                      cJNRect& placed) override;
    void ClearBltTiling() override { mTiled = false; }
    void SetBltTiling(const cJNRect& tile) override;
    void Flush() override {}
    void Suspend() override;
    void Resume() override {}
    bool LockTarget(cKWBufferSurfaceDesc&, bool) override { return false; }
    void UnlockTarget() override {}
    int32 Draw(cIKWDrawContext::eDrawingOp op, const float* points, int32 count) override;
    void DrawPreclippedSpanList(const uint32*, int32) override {}

    // The projection that sends every vertex to one point, so that nothing is drawn.
    static const float kNullOrtho[16];

    // Read by tests and the device implementation.
    const cJNRect& GetClip() const { return mClip; }
    bool HasImage() const { return mpImage != nullptr; }
    bool IsBlending() const { return mBlend; }
    bool IsForcedBlending() const { return mForcedBlend; }
    bool IsModulating() const { return mModulate; }
    bool IsStretched() const { return mStretched; }
    bool IsStateDirty() const { return mStateDirty; }
    cIKWBuffer* GetImage() const { return mpImage; }
    int32 GetTargetHeight() const { return mTargetHeight; }
    // The colour of a gradient at a point given in 1/256 target pixel, in vertex colour form.
    uint32 ComputeGradientColor(int32 x, int32 y) const;

protected:
    virtual bool HWInit() = 0;
    virtual void HWShutdown() = 0;
    virtual void HWUpdateState() = 0;
    virtual void HWSetViewport(const cJNRect& rect) = 0;
    virtual void HWSetTransform(const float* m) = 0;
    virtual bool HWSetImage(cIKWBuffer* image) = 0;
    virtual void HWGetImageFragments(std::vector<cImageTexture>& textures,
                                     std::vector<cImageFragment>& fragments) = 0;
    virtual void HWSetTexture(uint32 handle, bool stretched, bool tiled) = 0;
    virtual void HWDrawTriangleList(cVertex* vertices, int32 count) = 0;
    virtual void HWDrawQuadList(cVertex* vertices, int32 count) = 0;

    void UpdateTransform();

    cIKWBuffer* mpTarget = nullptr;
    int32 mTargetWidth = 0;
    int32 mTargetHeight = 0;
    bool mStateDirty = false;
    bool mTransformDirty = false;

private:
    void DrawRects(const float* points, int32 count);
    void DrawTriangles(const float* points, int32 count);
    void DrawTriangleBlt(float ox, float oy, const cJNRect& source, const cJNRect& limit, bool onlySource);
    void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                 uint32 color);

    uint32 mRefCount = 0;
    cJNRect mClip;
    cIKWBuffer* mpImage = nullptr;
    float mImageX = 0, mImageY = 0;
    float mScaleX = 1, mScaleY = 1;
    bool mStretched = false;
    bool mModulate = false;
    bool mBlend = false;
    bool mForcedBlend = false;
    bool mAntialias = false;
    cJNRect mTiling;
    bool mTiled = false;
    // Per channel (blue, green, red, alpha): the value at the origin in 8.24 fixed point (with one
    // half added for rounding) and the change per target pixel in 16.16.
    int64 mGradientBase[4] = {};
    int64 mGradientStepX[4] = {};
    int64 mGradientStepY[4] = {};
    bool mGradient = false;
    std::vector<cVertex> mVertices;
    std::vector<cImageTexture> mTextures;
    std::vector<cImageFragment> mFragments;
    uint32 mColorTable[4] = {};
};
static_assert(sizeof(cKWDrawContextRenderToHardware::cVertex) == 24);
