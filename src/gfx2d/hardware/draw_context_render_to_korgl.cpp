#include "gfx2d/hardware/draw_context_render_to_korgl.h"

#include <algorithm>

#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "gfx2d/hardware/buffer_korgl_cache.h"
#include "gfx2d/hardware/graphics_services.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "gfx2d/system/kw_screen_buffer_interface.h"

cKWDrawContextRenderToKorGL::~cKWDrawContextRenderToKorGL() {
    ReleaseCaches();
    if (mpDriver) {
        mpDriver->Release();
        mpDriver = nullptr;
    }
}

void cKWDrawContextRenderToKorGL::ReleaseCaches() {
    if (mpKorGLCache) {
        mpKorGLCache->Release();
        mpKorGLCache = nullptr;
    }
    if (mpHardwareCache) {
        mpHardwareCache->Release();
        mpHardwareCache = nullptr;
    }
}

bool cKWDrawContextRenderToKorGL::HWInit() {
    auto gs2 = gfx2d::FindGraphicSystem2();
    cIKWGDriver* driver = gs2 ? gs2->GetGDriver() : nullptr;
    if (driver == nullptr)
        return false;
    if (driver != mpDriver) {
        driver->AddRef();
        if (mpDriver)
            mpDriver->Release();
        mpDriver = driver;
    }
    mFirstState = true;
    mStarted = true;
    return true;
}

void cKWDrawContextRenderToKorGL::FollowCurrentDriver() {
    // An engine that followed the graphic system to no driver takes the next one it is given.
    if (!mStarted)
        return;
    auto gs2 = gfx2d::FindGraphicSystem2();
    cIKWGDriver* current = gs2 ? gs2->GetGDriver() : nullptr;
    if (current == mpDriver)
        return;
    // The graphic system went over to another driver (or to none) while the engine stayed
    // attached: the old one may be shut down, and the textures of images are now made by the new
    // one, so device state and the projection are sent to it afresh.
    if (current)
        current->AddRef();
    if (mpDriver)
        mpDriver->Release();
    mpDriver = current;
    mFirstState = true;
    mStateDirty = true;
    mTransformDirty = true;
}

int32 cKWDrawContextRenderToKorGL::Draw(cIKWDrawContext::eDrawingOp op, const float* points, int32 count) {
    if (op == cIKWDrawContext::kFillTri || op == cIKWDrawContext::kFillRect)
        FollowCurrentDriver();
    return cKWDrawContextRenderToHardware::Draw(op, points, count);
}

void cKWDrawContextRenderToKorGL::HandOver() {
    if (!mUIMode && !mFlush)
        return;
    auto gs2 = gfx2d::FindGraphicSystem2();
    if (!gs2)
        return;
    if (mUIMode) {
        gs2->SetUIRenderingMode();
        mUIMode = false;
    }
    if (mFlush) {
        gs2->LazyFlush();
        mFlush = false;
    }
}

void cKWDrawContextRenderToKorGL::HWShutdown() {
    mStarted = false;
    if (mpDriver == nullptr)
        return;
    mpDriver->Release();
    mpDriver = nullptr;
    HandOver();
}

void cKWDrawContextRenderToKorGL::Suspend() {
    cKWDrawContextRenderToHardware::Suspend();
    HandOver();
}

void cKWDrawContextRenderToKorGL::ResetDevice(bool alphaTest) {
    if (mpDriver == nullptr)
        return;
    mpDriver->Disable(kGDStateBlending);
    if (alphaTest)
        mpDriver->Enable(kGDStateAlphaTest);
    mpDriver->AlphaFunc(kGDTestGreater, 0.5f);
    mpDriver->Disable(kGDStateTexturing);
    mpDriver->Disable(kGDStateDepthTest);
    mpDriver->BlendFunc(kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha);
    mpDriver->MatrixMode(kGDMatrixModelView);
    mpDriver->LoadIdentity();
}

void cKWDrawContextRenderToKorGL::Resume() {
    mTranslucency = true;
    if (auto gs2 = gfx2d::FindGraphicSystem2()) {
        gs2->SetUIRenderingMode();
        mTranslucency = gs2->IsTranslucencyEnabled();
        if (!mTranslucency)
            mAlphaThreshold = gs2->GetTranslucencyThreshold();
    }
    ResetDevice(true);
}

void cKWDrawContextRenderToKorGL::HWUpdateState() {
    if (mpDriver == nullptr)
        return;
    mUIMode = true;
    if (mFirstState) {
        mFirstState = false;
        if (auto gs2 = gfx2d::FindGraphicSystem2())
            gs2->SetUIRenderingMode();
        ResetDevice(false);
    }
    if (HasImage())
        mpDriver->Enable(kGDStateTexturing);
    else
        mpDriver->Disable(kGDStateTexturing);
    if (IsBlending()) {
        if (mTranslucency || IsForcedBlending()) {
            mpDriver->Enable(kGDStateBlending);
            mpDriver->AlphaFunc(kGDTestGreater, 0.0f);
        } else {
            mpDriver->Disable(kGDStateBlending);
            mpDriver->AlphaFunc(kGDTestGreater, mAlphaThreshold);
        }
        mpDriver->Enable(kGDStateAlphaTest);
    } else {
        mpDriver->Disable(kGDStateBlending);
        mpDriver->AlphaFunc(kGDTestGreater, 0.5f);
        // Texels whose colour key became alpha 0 are dropped.
        if (HasImage() && GetImage()->GetTransparency())
            mpDriver->Enable(kGDStateAlphaTest);
        else
            mpDriver->Disable(kGDStateAlphaTest);
    }
    mpDriver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, IsModulating() ? kGDTexEnvModulate : kGDTexEnvReplace);
}

void cKWDrawContextRenderToKorGL::HWSetViewport(const cJNRect& r) {
    mUIMode = true;
    if (mpDriver)
        mpDriver->SetViewport(uint32(std::max(r.left, 0)), uint32(std::max(GetTargetHeight() - r.bottom, 0)),
                              uint32(std::max(r.right - r.left, 0)), uint32(std::max(r.bottom - r.top, 0)));
}

void cKWDrawContextRenderToKorGL::HWSetTransform(const float* m) {
    mUIMode = true;
    if (mpDriver) {
        mpDriver->MatrixMode(kGDMatrixProjection);
        mpDriver->LoadMatrix(m);
    }
}

bool cKWDrawContextRenderToKorGL::HWSetImage(cIKWBuffer* image) {
    ReleaseCaches();
    if (image == nullptr)
        return false;
    mpHardwareCache = image->GetHardwareCache();
    if (mpHardwareCache) {
        mpHardwareCache->AddRef();
    } else {
        auto* made = new cKWBufferKorGLCache;
        made->AddRef();
        if (image->SetHardwareCache(made)) {
            mpHardwareCache = made;
            mpHardwareCache->AddRef();
        }
        made->Release();
    }
    void* out = nullptr;
    if (mpHardwareCache && mpHardwareCache->QueryInterface(kIKWBufferKorGLCacheIID, &out) && out) {
        mpKorGLCache = static_cast<cIKWBufferKorGLCache*>(out);
        return true;
    }
    ReleaseCaches(); // no cache, or one made by another engine
    return false;
}

void cKWDrawContextRenderToKorGL::HWGetImageFragments(std::vector<cImageTexture>& textures,
                                                      std::vector<cImageFragment>& fragments) {
    if (mpKorGLCache == nullptr)
        return;
    uint32 clock = 0;
    if (auto drawSystem = gfx2d::FindDrawSystem())
        clock = drawSystem->GetBufferCacheClock();
    if (!mpKorGLCache->Refresh(clock))
        return;
    const uint32 tiles = mpKorGLCache->GetTileCount();
    for (uint32 i = 0; i < tiles; ++i) {
        uint32 handle = 0, count = 0;
        cJNSize size;
        const cJNSubTile* pieces = nullptr;
        if (!mpKorGLCache->GetTile(i, handle, size, pieces, count))
            continue;
        textures.push_back({handle, count, size.width, size.height});
        for (uint32 k = 0; k < count; ++k) {
            const cJNSubTile& s = pieces[k];
            fragments.push_back(
                {cJNRect(s.imageX, s.imageY, s.imageX + s.width, s.imageY + s.height),
                 cJNRect(s.textureX, s.textureY, s.textureX + s.width, s.textureY + s.height)});
        }
    }
}

void cKWDrawContextRenderToKorGL::HWSetTexture(uint32 handle, bool stretched, bool tiled) {
    if (mpDriver == nullptr)
        return;
    mpDriver->SetTexture(handle, 0);
    const eGDTextureParam filter = stretched ? kGDTexLinear : kGDTexNearest;
    mpDriver->TexParameter(kGDTexture2D, kGDTexParamMinFilter, filter);
    mpDriver->TexParameter(kGDTexture2D, kGDTexParamMagFilter, filter);
    const eGDTextureParam wrap = tiled ? kGDTexRepeat : kGDTexClamp;
    mpDriver->TexParameter(kGDTexture2D, kGDTexParamWrapS, wrap);
    mpDriver->TexParameter(kGDTexture2D, kGDTexParamWrapT, wrap);
}

void cKWDrawContextRenderToKorGL::HWDrawTriangleList(cVertex* vertices, int32 count) {
    if (mpDriver == nullptr || vertices == nullptr)
        return;
    for (int32 start = 0; start < count; start += kTriangleBatch) {
        const int32 n = std::min(kTriangleBatch, count - start);
        mpDriver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, sizeof(cVertex), vertices + start);
        mpDriver->DrawArrays(kGDPrimTriangleList, 0, n);
        mFlush = true;
    }
}

void cKWDrawContextRenderToKorGL::HWDrawQuadList(cVertex* vertices, int32 count) {
    if (mpDriver == nullptr || vertices == nullptr)
        return;
    for (int32 start = 0; start < count; start += kQuadBatch) {
        const int32 n = std::min(kQuadBatch, count - start);
        mpDriver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, sizeof(cVertex), vertices + start);
        mpDriver->DrawArrays(kGDPrimQuads, 0, n);
        mFlush = true;
    }
}

// ---- Factory ----

bool cKWDrawContextRenderToKorGLFactory::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWDrawContextEngineFactoryIID && iid != kIKWUnknownIID))
        return false;
    *out = static_cast<cIKWDrawContextEngineFactory*>(this);
    AddRef();
    return true;
}

uint32 cKWDrawContextRenderToKorGLFactory::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWDrawContextRenderToKorGLFactory::CreateEngine(cIKWUnknown* target, cIKWDrawContextEngine** engine) {
    if (target == nullptr || engine == nullptr)
        return false;
    void* out = nullptr;
    if (!target->QueryInterface(kIKWScreenBufferIID, &out) || out == nullptr)
        return false;
    static_cast<cIKWUnknown*>(out)->Release();
    auto* made = new cKWDrawContextRenderToKorGL;
    made->AddRef();
    *engine = made;
    return true;
}
