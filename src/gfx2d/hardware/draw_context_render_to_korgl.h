// The hardware draw engine carried out on the 3D driver, and the factory that makes it for the
// screen buffer: rectangles and triangles go out as interleaved vertex arrays (position, colour,
// one texture pair), images come from each buffer's texture cache, and the clip is the driver's
// viewport with an orthographic projection.
//
// The engine shares the driver with the graphic system and the city renderer. Whenever it hands
// the driver back (Suspend, Shutdown) it asks the graphic system to restore its 2D device state if
// it changed any, and to present the frame if it drew.
#pragma once

#include "gfx2d/hardware/draw_context_render_to_hardware.h"

class cIKWBufferHardwareCache;
class cIKWBufferKorGLCache;
class cIKWGDriver;

class cKWDrawContextRenderToKorGL : public cKWDrawContextRenderToHardware {
public:
    // Vertices per draw call: 682 triangles, 512 quadrilaterals.
    static constexpr int32 kTriangleBatch = 2046;
    static constexpr int32 kQuadBatch = 2048;

    cKWDrawContextRenderToKorGL() = default;
    ~cKWDrawContextRenderToKorGL() override;

    void Suspend() override;
    void Resume() override;
    int32 Draw(cIKWDrawContext::eDrawingOp op, const float* points, int32 count) override;

    // Read by tests.
    bool IsUIModeChanged() const { return mUIMode; }
    bool IsFlushPending() const { return mFlush; }

protected:
    bool HWInit() override;
    void HWShutdown() override;
    void HWUpdateState() override;
    void HWSetViewport(const cJNRect& rect) override;
    void HWSetTransform(const float* m) override;
    bool HWSetImage(cIKWBuffer* image) override;
    void HWGetImageFragments(std::vector<cImageTexture>& textures,
                             std::vector<cImageFragment>& fragments) override;
    void HWSetTexture(uint32 handle, bool stretched, bool tiled) override;
    void HWDrawTriangleList(cVertex* vertices, int32 count) override;
    void HWDrawQuadList(cVertex* vertices, int32 count) override;

private:
    // Takes the graphic system's driver when it is no longer the one the engine holds.
    void FollowCurrentDriver();
    void ResetDevice(bool alphaTest);
    void HandOver();
    void ReleaseCaches();

    cIKWBufferHardwareCache* mpHardwareCache = nullptr;
    cIKWBufferKorGLCache* mpKorGLCache = nullptr;
    cIKWGDriver* mpDriver = nullptr;
    float mAlphaThreshold = 0.5f;
    bool mFirstState = false;
    // Attached (HWInit until HWShutdown): the driver in use is followed, none included.
    bool mStarted = false;
    bool mUIMode = false;
    bool mTranslucency = true;
    bool mFlush = false;
};

// Makes engines for targets that are the screen buffer; refuses every other target.
class cKWDrawContextRenderToKorGLFactory final : public cIKWDrawContextEngineFactory {
public:
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;
    bool CreateEngine(cIKWUnknown* target, cIKWDrawContextEngine** engine) override;

private:
    uint32 mRefCount = 0;
};
