// The renderer's view state: zoom and rotation (forwarded to the camera control) and what must be
// rebuilt when they change, screen shakes, clip rectangles for partial redraws, the background
// picture, the fog and lighting switches, and snapshots of the frame.
#include "render/renderer/vx9_3d_render.h"

#include <algorithm>
#include <cmath>

#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/textures/y3d_texture_from_buffer.h"
#include "props/rules/vx9_render_properties.h"
#include "render/camera/vx9_camera_control.h"
#include "render/properties/vx9_render_property_ids.h"
#include "util/system/random/jn_random.h"

namespace {

constexpr int kShakeTableSize = 64;
// The image library's best quality, for snapshots saved to files.
constexpr uint32 kSnapshotQuality = 100;
constexpr uint32 kLockForUpload = 0x8040;

// A driver texture holding the buffer's pixels, filtered and repeated; 0 when the buffer cannot be
// read or its colour type has no driver format.
uint32 TextureFromBuffer(cIKWGDriver& driver, cIKWBuffer* buffer) {
    uint32 format = 0, type = 0;
    if (!nY3D::TranslateBufferToDriverFormat(buffer->GetColorType().type, &format, &type) || buffer->Width() == 0 ||
        buffer->Height() == 0 || !buffer->Lock(kLockForUpload))
        return 0;
    const uint8* bits = buffer->GetColorSurfaceBits();
    const int32 stride = buffer->GetColorSurfaceStride();
    const uint32 bytes = buffer->GetBytesPerPixel();
    uint32 texture = 0;
    if (bits != nullptr && stride > 0 && bytes != 0) {
        driver.GenTextures(1, &texture);
        driver.BindTexture(kGDTexture2D, texture);
        driver.PixelStore(kGDUnpackRowLength, stride / int32(bytes));
        driver.TexImage2D(kGDTexture2D, 0, kGDInternalRGBA8, int32(buffer->Width()), int32(buffer->Height()), 0,
                          eGDTextureFormat(format), eGDType(type), bits);
        driver.PixelStore(kGDUnpackRowLength, 0);
        driver.TexParameter(kGDTexture2D, kGDTexParamMinFilter, kGDTexLinear);
        driver.TexParameter(kGDTexture2D, kGDTexParamMagFilter, kGDTexLinear);
        driver.TexParameter(kGDTexture2D, kGDTexParamWrapS, kGDTexRepeat);
        driver.TexParameter(kGDTexture2D, kGDTexParamWrapT, kGDTexRepeat);
    }
    buffer->Unlock(kLockForUpload);
    return texture;
}

struct cShakeTables {
    std::vector<cY3DVector2> random;
    std::vector<cY3DVector2> sineY;
};

cShakeTables& ShakeTables() {
    static cShakeTables tables = [] {
        cShakeTables t;
        cJNRandom random(88);
        for (int i = 0; i < kShakeTableSize; ++i) {
            const float x = float(random.RandomDoubleRangeUniform(-10.0, 10.0));
            const float y = float(random.RandomDoubleRangeUniform(-10.0, 10.0));
            t.random.push_back({x, y});
            t.sineY.push_back({0.0f, 10.0f * std::sin(float(i) * 0.09817477f)});
        }
        return t;
    }();
    return tables;
}

// The value of a piecewise-linear curve at u in [0, 1].
float CurveValue(const std::vector<float>& c, float u) {
    if (c.empty())
        return 0.0f;
    if (c.size() == 1)
        return c[0];
    const float p = std::clamp(u, 0.0f, 1.0f) * float(c.size() - 1);
    const size_t k = std::min(static_cast<size_t>(std::floor(p)), c.size() - 1);
    const float r = p - float(k);
    return r > 0.0f && k + 1 < c.size() ? c[k] + r * (c[k + 1] - c[k]) : c[k];
}

cY3DVector2 TableValue(const std::vector<cY3DVector2>& t, float w) {
    const float p = std::clamp(w, 0.0f, 1.0f) * float(t.size() - 1);
    const size_t k = std::min(static_cast<size_t>(std::floor(p)), t.size() - 1);
    const float r = p - float(k);
    if (r > 0.0f && k + 1 < t.size())
        return {t[k].x + r * (t[k + 1].x - t[k].x), t[k].y + r * (t[k + 1].y - t[k].y)};
    return t[k];
}

} // namespace

bool cVX93DRender::SetZoom(int32 zoom) {
    return mCameraControl != nullptr && mCameraControl->SetZoom(float(zoom));
}
bool cVX93DRender::ZoomIn() {
    return mCameraControl != nullptr && mCameraControl->ZoomIn();
}
bool cVX93DRender::ZoomOut() {
    return mCameraControl != nullptr && mCameraControl->ZoomOut();
}
bool cVX93DRender::SetRotation(int32 rotation) {
    return mCameraControl != nullptr && mCameraControl->SetRotation(rotation);
}
bool cVX93DRender::RotateLeft() {
    return mCameraControl != nullptr && mCameraControl->RotateLeft();
}
bool cVX93DRender::RotateRight() {
    return mCameraControl != nullptr && mCameraControl->RotateRight();
}
bool cVX93DRender::SetZoomAndRotation(int32 zoom, int32 rotation) {
    return mCameraControl != nullptr && mCameraControl->SetZoomAndRotation(zoom, rotation);
}

void cVX93DRender::DoViewZoomChange3(int32 oldZoom, int32 oldRotation, int32 newZoom, int32 newRotation) {
    if (oldZoom == newZoom)
        return;
    if (!mChangeQueue.empty())
        ProcessModelChangeQueue();
    FollowBackingStoreZoomLimit(newZoom);
    mFullUpdatePending = true;
    mBackingStoreValid = false;
    mDrawContext->zoomReal = float(newZoom);
    mDrawContext->zoom = newZoom;
    mDrawContext->rotation = newRotation;
    RebuildQuadGrid(oldZoom, oldRotation, newZoom, newRotation);
    BuildWholeDrawFrustum();
    ReevaluateBackingStoreObjectFlags();
    MarkFrustumRectsStale();
    ++mViewChanges;
    mDirtyQueue.Clear();
}

void cVX93DRender::DoViewRotationChange2(int32 oldZoom, int32 oldRotation, int32 newZoom, int32 newRotation) {
    if (oldRotation == newRotation)
        return;
    if (!mChangeQueue.empty())
        ProcessModelChangeQueue();
    mFullUpdatePending = true;
    mBackingStoreValid = false;
    mDrawContext->zoomReal = float(newZoom);
    mDrawContext->zoom = newZoom;
    mDrawContext->rotation = newRotation;
    RebuildQuadGrid(oldZoom, oldRotation, newZoom, newRotation);
    BuildWholeDrawFrustum();
    MarkFrustumRectsStale();
    ++mViewChanges;
    mDirtyQueue.Clear();
}

void cVX93DRender::DoViewRotationChange3(int32, int32, int32, int32) {
    if (!mChangeQueue.empty())
        ProcessModelChangeQueue();
}

uint32 cVX93DRender::StartScreenShake(float amplitude, float duration) {
    cVX9ShakeDescription d;
    d.duration = duration;
    d.tailTime = 0.0f;
    d.amplitude = {0.0f, amplitude, 0.0f};
    d.frequency = {0.0f, 60.0f, 0.0f};
    d.axisScale = 1.0f;
    d.tableType = 0;
    return StartScreenShake(d, nullptr);
}

uint32 cVX93DRender::StartScreenShake(const cVX9ShakeDescription& description, const cY3DVector2* position) {
    if (mShakes.empty()) {
        mShakeTimer.Restart();
        mPreviousShakeTime = 0.0f;
    }
    cShake s;
    s.duration = description.duration;
    s.tailTime = description.tailTime;
    s.amplitude = description.amplitude;
    s.frequency = description.frequency;
    s.axisScale = description.axisScale != 0.0f ? description.axisScale : 1.0f;
    s.tableType = description.tableType;
    s.hasPosition = position != nullptr;
    if (position != nullptr) {
        s.x = position->x;
        s.z = position->y;
    }
    float now = 0.0f;
    mShakeTimer.GetElapsedTime(now);
    s.startTime = now;
    s.id = mNextShakeId++;
    mShakes.push_back(std::move(s));
    return mShakes.back().id;
}

void cVX93DRender::StopScreenShake(uint32 id) {
    for (auto it = mShakes.begin(); it != mShakes.end(); ++it) {
        if (it->id != id)
            continue;
        if (it->tailTime == 0.0f) {
            mShakes.erase(it);
        } else {
            float now = 0.0f;
            mShakeTimer.GetElapsedTime(now);
            it->startTime = std::min(it->startTime, now + it->tailTime - it->duration);
        }
        return;
    }
}

void cVX93DRender::SetShakeOffsets() {
    const cShakeTables& tables = ShakeTables();
    mShakeX = mShakeY = 0;
    if (mShakes.empty())
        return;
    const cY3DVector3 listener = mViewUtilities->visibleCentre;
    float scale = 1.0f;
    if (mCameraControl != nullptr)
        scale = mCameraControl->GetUnitsPerPixel();
    const float reach = 640.0f * scale;
    const float falloff = reach > 0.0f ? 1.0f / (reach * reach) : 0.0f;
    float now = 0.0f;
    mShakeTimer.GetElapsedTime(now);
    const float dt = now - mPreviousShakeTime;
    mPreviousShakeTime = now;
    cY3DVector2 sum;
    for (auto it = mShakes.begin(); it != mShakes.end();) {
        cShake& s = *it;
        const float age = now - s.startTime;
        // (A duration that is not a number is over at once; so is a shake stopped with an endless
        // negative tail, whose start moved to minus infinity: its age is no number to read the
        // curves at.)
        if (!(age <= s.duration) || !std::isfinite(age)) {
            it = mShakes.erase(it);
            continue;
        }
        ++it;
        float a = 1.0f;
        if (s.hasPosition) {
            a = 1.0f -
                falloff * ((s.x - listener.x) * (s.x - listener.x) + (s.z - listener.z) * (s.z - listener.z));
            if (a < 0.0f)
                continue;
        }
        const float u = s.duration > 0.0f ? age / s.duration : 0.0f;
        const float amplitude = a * CurveValue(s.amplitude, u);
        const float frequency = CurveValue(s.frequency, u);
        const float ax = amplitude / s.axisScale, ay = amplitude * s.axisScale;
        s.phase += frequency * std::min(age, dt);
        const float q = s.phase / float(kShakeTableSize);
        const float w = q - std::floor(q);
        if (s.tableType != 0 && s.tableType != 1)
            continue;
        // Curves or a phase that left the numbers (data from outside) move nothing.
        if (!std::isfinite(w) || !std::isfinite(ax) || !std::isfinite(ay))
            continue;
        const cY3DVector2 point = TableValue(s.tableType == 0 ? tables.random : tables.sineY, w);
        sum.x += point.x * ax;
        sum.y += point.y * ay;
    }
    const int32 zoom = mDrawContext->zoom;
    const float g = zoom < 4 ? std::pow(0.6f, float(4 - zoom)) : 1.0f;
    const float x = std::isfinite(sum.x) ? std::nearbyint(sum.x * g) : 0.0f;
    const float y = std::isfinite(sum.y) ? std::nearbyint(sum.y * g) : 0.0f;
    mShakeX = static_cast<int32>(std::clamp(x, -4096.0f, 4096.0f));
    mShakeY = static_cast<int32>(std::clamp(y, -4096.0f, 4096.0f));
}

void cVX93DRender::SetClipRect(const cJNRect& rect) {
    if (!BoolProperty(kRPUseUpdateRectClipping, true) || sDriver == nullptr)
        return;
    const int32 H = mViewportHeight;
    sDriver->SetViewport(uint32(std::max(rect.left, 0)), uint32(std::max(H - rect.bottom, 0)),
                         uint32(std::max(rect.Width(), 0)), uint32(std::max(rect.Height(), 0)));
    // The cameras take the subview as the driver takes the viewport, its origin at the bottom: the
    // projection maps the rectangle's own rows, wherever it lies in the view.
    const float x = float(rect.left), y = float(H - rect.bottom), w = float(rect.Width()),
                h = float(rect.Height());
    if (mCamera != nullptr)
        mCamera->SetSubview(x, y, w, h);
    if (mCamera2D != nullptr)
        mCamera2D->SetSubview(x, y, w, h);
    mClipActive = true;
    mClipRect = rect;
    mCameraView = kCameraNone;
}

void cVX93DRender::UnsetClipRect() {
    if (sDriver != nullptr)
        sDriver->SetViewport();
    if (mCamera != nullptr)
        mCamera->ClearSubview();
    if (mCamera2D != nullptr)
        mCamera2D->ClearSubview();
    mClipActive = false;
    mCameraView = kCameraNone;
}

bool cVX93DRender::SetBackgroundPicture(cIKWBuffer* buffer, bool groundPlane) {
    mFrameWanted = true;
    mGroundPlane = groundPlane;
    if (buffer != nullptr && buffer == mBackgroundBuffer)
        return true;
    if (mBackgroundBuffer != nullptr)
        mBackgroundBuffer->Release();
    mBackgroundBuffer = nullptr;
    if (mBackgroundTexture != 0 && sDriver != nullptr)
        sDriver->DeleteTextures(1, &mBackgroundTexture);
    mBackgroundTexture = 0;
    mBackgroundWidth = mBackgroundHeight = 0;
    if (buffer == nullptr)
        return true;
    if (sDriver == nullptr)
        return false;
    const uint32 texture = TextureFromBuffer(*sDriver, buffer);
    if (texture == 0)
        return false;
    buffer->AddRef();
    mBackgroundBuffer = buffer;
    mBackgroundTexture = texture;
    mBackgroundWidth = int32(buffer->Width());
    mBackgroundHeight = int32(buffer->Height());
    return true;
}

bool cVX93DRender::SetBackgroundPicture(uint32 texture, int32 width, int32 height, bool groundPlane) {
    mFrameWanted = true;
    mGroundPlane = groundPlane;
    if (texture == mBackgroundTexture)
        return true;
    if (mBackgroundBuffer != nullptr)
        mBackgroundBuffer->Release();
    mBackgroundBuffer = nullptr;
    if (mBackgroundTexture != 0 && sDriver != nullptr)
        sDriver->DeleteTextures(1, &mBackgroundTexture);
    mBackgroundTexture = texture;
    mBackgroundWidth = std::max(width, 0);
    mBackgroundHeight = std::max(height, 0);
    return true;
}

void cVX93DRender::SetViewFogEnabled(bool on) {
    if (on == mFogEnabled)
        return;
    mFogEnabled = on;
    ForceFullRedraw();
}

void cVX93DRender::SetLightingEnabled(bool on) {
    if (on == mLightingEnabled)
        return;
    mLightingEnabled = on;
    ForceFullRedraw();
}

void cVX93DRender::TurnOnFog(bool on) {
    if (!on || !mFogEnabled)
        mDrawContext->SetFog(false, nullptr, 3.4028235e38f, 3.4028235e38f);
    else
        mDrawContext->SetFog(true, mFogColor, mFogStart, mFogEnd);
}

void cVX93DRender::TurnOnLighting(bool on) {
    mDrawContext->SetLighting(on && mLightingEnabled);
}

bool cVX93DRender::TakeSnapshot(const cIKWString& path, bool unused) {
    cIKWBuffer* snapshot = nullptr;
    if (!TakeSnapshot(&snapshot, unused))
        return false;
    cJNAutoRefCount<cIKWUnknown> made(CreateDravoFactory());
    cIKWDravoFactory* factory = nullptr;
    bool saved = false;
    if (made && made->QueryInterface(kIKWDravoFactoryIID, reinterpret_cast<void**>(&factory))) {
        saved = factory->SaveToFile(path, snapshot, kSnapshotQuality);
        factory->Release();
    }
    snapshot->Release();
    return saved;
}

bool cVX93DRender::TakeSnapshot(cIKWBuffer** out, bool) {
    if (out == nullptr || sSnapshots == nullptr)
        return false;
    *out = sSnapshots->CopyColorBuffer(0, 0, mViewportWidth, mViewportHeight, nullptr);
    return *out != nullptr;
}
