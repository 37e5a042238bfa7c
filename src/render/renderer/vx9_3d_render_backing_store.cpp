// The static picture kept between frames: two driver buffer regions (colour and depth) the size of
// the viewport, the dirty rectangles that correct it, scrolling by copying the kept part, and the
// slow clean-up that redraws copied parts some time after a scroll.
#include "render/renderer/vx9_3d_render.h"

#include <algorithm>
#include <cmath>

#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "props/rules/vx9_render_properties.h"
#include "render/camera/vx9_camera_control.h"
#include "render/properties/vx9_render_property_ids.h"

namespace {
constexpr int32 kCleanupStripWidth = 64;
constexpr uint32 kCleanupDelayMs = 10000;
} // namespace

bool cVX93DRender::CreateBackingStore() {
    if (sBufferRegions == nullptr || sDriver == nullptr)
        return false;
    if (sColorBackingStore == 0)
        sColorBackingStore = sBufferRegions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    if (sDepthBackingStore == 0)
        sDepthBackingStore = sBufferRegions->NewBufferRegion(cIKWGBufferRegionExtension::kDepth);
    if ((sColorBackingStore == 0) != (sDepthBackingStore == 0)) {
        if (sColorBackingStore != 0)
            sBufferRegions->DeleteBufferRegion(sColorBackingStore);
        if (sDepthBackingStore != 0)
            sBufferRegions->DeleteBufferRegion(sDepthBackingStore);
        sColorBackingStore = sDepthBackingStore = 0;
    }
    if (sColorBackingStore != 0) {
        const sGDRect v = sDriver->GetViewport();
        const int32 w = int32(v.right) - int32(v.left), h = int32(v.bottom) - int32(v.top);
        const bool works = sBufferRegions->ReadBufferRegion(sColorBackingStore, 0, 0, w, h, 0, 0) &&
                           sBufferRegions->DrawBufferRegion(sColorBackingStore, 0, 0, w, h, 0, 0) &&
                           sBufferRegions->ReadBufferRegion(sDepthBackingStore, 0, 0, w, h, 0, 0) &&
                           sBufferRegions->DrawBufferRegion(sDepthBackingStore, 0, 0, w, h, 0, 0);
        if (!works) {
            sBufferRegions->DeleteBufferRegion(sColorBackingStore);
            sBufferRegions->DeleteBufferRegion(sDepthBackingStore);
            sColorBackingStore = sDepthBackingStore = 0;
        } else {
            sBackingStoreWidth = w;
            sBackingStoreHeight = h;
        }
    }
    return sColorBackingStore != 0;
}

bool cVX93DRender::DestroyBackingStore() {
    if (sBufferRegions == nullptr)
        return false;
    if (sColorBackingStore != 0)
        sBufferRegions->DeleteBufferRegion(sColorBackingStore);
    if (sDepthBackingStore != 0)
        sBufferRegions->DeleteBufferRegion(sDepthBackingStore);
    sColorBackingStore = sDepthBackingStore = 0;
    sBackingStoreWidth = sBackingStoreHeight = 0;
    return true;
}

void cVX93DRender::ForgetBackingStore() {
    sColorBackingStore = sDepthBackingStore = 0;
    sBackingStoreWidth = sBackingStoreHeight = 0;
}

void cVX93DRender::SetBackingStoreEnabled(bool enabled) {
    const bool was = mBackingStoreEnabled;
    mBackingStoreEnabled = enabled && sColorBackingStore != 0;
    // While it was off, changes made no dirty rectangles: the picture it holds is out of date.
    if (mBackingStoreEnabled && !was)
        mBackingStoreValid = false;
}

void cVX93DRender::FollowBackingStoreZoomLimit(int32 zoom) {
    SetBackingStoreEnabled(IntProperty(kRPBackingStoreMaxZoomAll, 5) > zoom);
}

bool cVX93DRender::SaveBackingStore() {
    return SaveBackingStore(0, 0, mViewportWidth, mViewportHeight);
}

bool cVX93DRender::SaveBackingStore(int32 x, int32 y, int32 w, int32 h) {
    // The store holds the picture without the shake: screen (sx, sy) belongs at (sx - shakeX,
    // sy - shakeY).
    int32 storeX = x - mShakeX, storeY = y - mShakeY;
    if (mShakeX != 0 || mShakeY != 0) {
        if (storeX < 0) {
            w += storeX;
            x -= storeX;
            storeX = 0;
        }
        if (storeX + w > mViewportWidth)
            w = mViewportWidth - storeX;
        if (storeY < 0) {
            h += storeY;
            y -= storeY;
            storeY = 0;
        }
        if (storeY + h > mViewportHeight)
            h = mViewportHeight - storeY;
        if (w <= 0 || h <= 0)
            return true;
    }
    if (w <= 0 || h <= 0 || sBufferRegions == nullptr || sColorBackingStore == 0 || sDepthBackingStore == 0)
        return false;
    if (!mPartialCopiesUsable && (w != mViewportWidth || h != mViewportHeight))
        return false;
    const bool colour = sBufferRegions->ReadBufferRegion(sColorBackingStore, storeX, storeY, w, h, x, y);
    const bool depth = sBufferRegions->ReadBufferRegion(sDepthBackingStore, storeX, storeY, w, h, x, y);
    // A copy the driver refused leaves the store stale: report it, so the next frame redraws.
    return colour && depth;
}

bool cVX93DRender::RestoreBackingStore() {
    if (mShakeX == 0 && mShakeY == 0)
        return RestoreBackingStore(0, 0, mViewportWidth, mViewportHeight, 0, 0);
    const int32 storeX = mShakeX < 0 ? -mShakeX : 0, screenX = mShakeX < 0 ? 0 : mShakeX;
    const int32 storeY = mShakeY < 0 ? -mShakeY : 0, screenY = mShakeY < 0 ? 0 : mShakeY;
    return RestoreBackingStore(storeX, storeY, mViewportWidth - std::abs(mShakeX),
                               mViewportHeight - std::abs(mShakeY), screenX, screenY);
}

bool cVX93DRender::RestoreBackingStore(int32 x, int32 y, int32 w, int32 h, int32 dx, int32 dy) {
    if (sBufferRegions == nullptr || sColorBackingStore == 0 || sDepthBackingStore == 0)
        return false;
    const bool colour = sBufferRegions->DrawBufferRegion(sColorBackingStore, x, y, w, h, dx, dy);
    const bool depth = sBufferRegions->DrawBufferRegion(sDepthBackingStore, x, y, w, h, dx, dy);
    return colour && depth;
}

void cVX93DRender::ReevaluateBackingStoreObjectFlags() {
    if (mQuadGrid == nullptr)
        return;
    std::vector<VX9GridElement*> all(static_cast<size_t>(mQuadGrid->ElementCount()));
    int32 count = static_cast<int32>(all.size());
    mQuadGrid->GetAllElements(all.data(), count);
    ElementsChanged();
    for (int32 i = 0; i < count; ++i) {
        auto* element = static_cast<VX93DGridElement*>(all[static_cast<size_t>(i)]);
        if (ModelShouldGoIntoBackingStore(element))
            element->flags |= kVX9ElementStatic;
        else
            element->flags = static_cast<uint16>(element->flags & ~kVX9ElementStatic);
    }
    mQuadGrid->SetAllQuadrantFlags(1);
}

void cVX93DRender::AddDirtyRectangle(int32 layer, const float* minimum, const float* maximum,
                                     cIY3DModelInstance* model, int32 urgency) {
    int32 topLeft[2] = {0, 0}, bottomRight[2] = {0, 0};
    mViewUtilities->ProjectBoundingBoxToViewportRectangle(minimum, maximum, topLeft, bottomRight);
    AddDirtyRectangle(layer, cJNRect(topLeft[0], topLeft[1], bottomRight[0], bottomRight[1]), model, urgency);
}

void cVX93DRender::AddDirtyRectangle(int32 layer, const cJNRect& rect, cIY3DModelInstance* model,
                                     int32 urgency) {
    if (mFullUpdatePending)
        return;
    if (!(rect.right > 0 && rect.left < mViewportWidth && rect.bottom > 0 && rect.top < mViewportHeight))
        return;
    const cJNRect clamped(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, mViewportWidth),
                          std::min(rect.bottom, mViewportHeight));
    if (mDirtyQueue.Add(layer, clamped, model, urgency, static_cast<int32>(mFrameCount)) ==
        VX9DirtyRectangleQueue::kOverflow)
        DoFullViewUpdate(kReasonOverflow);
}

void cVX93DRender::ProcessDirtyRectangleQueue() {
    std::vector<VX9DirtyRectangle> items = mDirtyQueue.Take();
    for (VX9DirtyRectangle& item : items) {
        const cJNRect& r = item.rect;
        if (r.right > 0 && r.left < mViewportWidth && r.bottom > 0 && r.top < mViewportHeight) {
            const cJNRect clipped(std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, mViewportWidth),
                                  std::min(r.bottom, mViewportHeight));
            if (item.layer == 0) {
                // Only a model still filed as static belongs in the picture: one removed, or made
                // dynamic, since its rectangle was queued is left out.
                const VX93DGridElement* element = item.model != nullptr ? ElementOf(item.model) : nullptr;
                if (element != nullptr && (element->flags & kVX9ElementStatic) != 0)
                    DoSingleModelStaticDrawAddition(item.model, clipped);
            } else {
                DoPartialViewUpdate(clipped, item.layer == 1 ? kReasonModelAddition : kReasonDirtyRegion);
            }
        }
        if (item.model != nullptr)
            item.model->Release();
    }
    if (!mBackingStoreValid)
        mBackingStoreValid = SaveBackingStore();
}

void cVX93DRender::DoFullViewUpdate(int32 reason) {
    mDrawContext->updateReason = reason;
    if (mFullUpdatePending)
        return;
    mFullUpdatePending = true;
    mBackingStoreValid = false;
    BuildWholeDrawFrustum();
    MarkFrustumRectsStale();
    mDirtyQueue.Clear();
}

void cVX93DRender::UpdateViewportRect(const cJNRect& rect) {
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const int32 tl[2] = {rect.left, rect.top};
    const int32 br[2] = {rect.right, rect.bottom};
    mViewUtilities->BuildDrawFrustumDataFromViewportRect(tl, br);
    MarkFrustumRectsStale();
    SetClipRect(rect);
    ClearViewport(false);
    Set3DCameraView();
    if (BoolProperty(kRPRenderStaticView, true))
        DrawStaticStages();
}

void cVX93DRender::DoPartialViewUpdate(const cJNRect& rect, int32 reason) {
    if (!mBackingStoreEnabled || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    mDrawContext->updateReason = reason;
    UpdateViewportRect(rect);
    UnsetClipRect();
    if (mBackingStoreValid)
        mBackingStoreValid = SaveBackingStore(rect.left, rect.top, rect.Width(), rect.Height());
    mDrawContext->updateReason = 0;
}

void cVX93DRender::DoViewTranslationChange3() {
    if (mCameraControl != nullptr) {
        const cY3DVector2& now = mCameraControl->GetPixelPosition();
        const cY3DVector2& before = mCameraControl->GetPreviousPixelPosition();
        mPendingTranslationX += static_cast<int32>(std::lround(now.x - before.x));
        mPendingTranslationY += static_cast<int32>(std::lround(now.y - before.y));
    }
    ++mViewChanges;
}

bool cVX93DRender::AttemptTranslatedViewUpdate(int32 dx, int32 dy) {
    if (std::abs(dx) < (mViewportWidth * 14) / 16 && std::abs(dy) < (mViewportHeight * 14) / 16 &&
        mPartialCopiesUsable && mBackingStoreEnabled && mBackingStoreValid && sColorBackingStore != 0) {
        mDirtyQueue.Translate(dx, dy);
        DoTranslatedViewUpdate(dx, dy);
        return true;
    }
    mDrawContext->updateReason = kReasonScroll;
    mFullUpdatePending = true;
    mBackingStoreValid = false;
    BuildWholeDrawFrustum();
    MarkFrustumRectsStale();
    mDirtyQueue.Clear();
    return false;
}

int32 cVX93DRender::GetScrollTypeFromVector(int32 dx, int32 dy) {
    return (dx > 0 ? 2 : dx < 0 ? 1 : 0) + (dy > 0 ? 4 : dy < 0 ? 8 : 0);
}

void cVX93DRender::DoTranslatedViewUpdate(int32 dx, int32 dy) {
    if (mInDraw || sDriver == nullptr)
        return;
    mInDraw = true;
    NoteFrameStarted();
    const int32 W = mViewportWidth, H = mViewportHeight;
    mDrawContext->updateReason = kReasonScroll;
    mShakeX = mShakeY = 0;
    if (mCameraControl != nullptr)
        mCameraControl->SetCameraPositionTweakAdd(mBiasX, mBiasY);
    mDrawContext->SetDefaultRenderStateUnilaterally();
    Set3DCameraView();
    TurnOnFog(true);
    TurnOnLighting(true);
    cJNRect a, b, kept(0, 0, W, H);
    auto copy = [&](int32 x, int32 y, int32 w, int32 h, int32 sx, int32 sy) {
        RestoreBackingStore(x, y, w, h, sx, sy);
    };
    switch (GetScrollTypeFromVector(dx, dy)) {
    case 1:
        copy(0, 0, W + dx, H, -dx, 0);
        a = {0, 0, -dx, H};
        kept.left = -dx;
        break;
    case 2:
        copy(dx, 0, W - dx, H, 0, 0);
        a = {W - dx, 0, W, H};
        kept.right = W - dx;
        break;
    case 4:
        copy(0, 0, W, H - dy, 0, dy);
        a = {0, 0, W, dy};
        kept.top = dy;
        break;
    case 8:
        copy(0, -dy, W, H + dy, 0, 0);
        a = {0, H + dy, W, H};
        kept.bottom = H + dy;
        break;
    case 5:
        copy(0, 0, W + dx, H - dy, -dx, dy);
        a = {0, 0, -dx, H};
        b = {-dx, 0, W, dy};
        kept.left = -dx;
        kept.top = dy;
        break;
    case 6:
        copy(dx, 0, W - dx, H - dy, 0, dy);
        a = {W - dx, 0, W, H};
        b = {0, 0, W - dx, dy};
        kept.right = W - dx;
        kept.top = dy;
        break;
    case 9:
        copy(0, -dy, W + dx, H + dy, -dx, 0);
        a = {0, 0, -dx, H};
        b = {-dx, H + dy, W, H};
        kept.left = -dx;
        kept.bottom = H + dy;
        break;
    case 10:
        copy(dx, -dy, W - dx, H + dy, 0, 0);
        a = {W - dx, 0, W, H};
        b = {0, H + dy, W - dx, H};
        kept.right = W - dx;
        kept.bottom = H + dy;
        break;
    default:
        break;
    }
    UpdateViewportRect(a);
    UpdateViewportRect(b);
    UnsetClipRect();
    SetViewCleanup(kept);
    mBackingStoreValid = SaveBackingStore();
    if (!BoolProperty(kRPShowUpdateRegions, false)) {
        BuildWholeDrawFrustum();
        MarkFrustumRectsStale();
    }
    Set3DCameraView();
    if (BoolProperty(kRPRenderDynamicView, true))
        DrawDynamicStages();
    TurnOnLighting(false);
    TurnOnFog(false);
    SetUICameraView();
    mDrawContext->updateReason = 0;
    NoteFrameDrawn();
    mInDraw = false;
}

void cVX93DRender::SetViewCleanup(const cJNRect& rect) {
    mCleanupPending = true;
    mCleanupRect = rect;
    mCleanupTimer.Reset();
    mCleanupTimerRunning = false;
}

void cVX93DRender::DoViewCleanup() {
    if (!mCleanupPending || !mCleanupAllowed)
        return;
    if (!mCleanupTimerRunning) {
        mCleanupTimer.Start();
        mCleanupTimerRunning = true;
        return;
    }
    if (mCleanupTimer.GetElapsedTime() <= kCleanupDelayMs)
        return;
    const int32 right = std::min(mCleanupRect.left + kCleanupStripWidth, mCleanupRect.right);
    DoPartialViewUpdate(cJNRect(mCleanupRect.left, mCleanupRect.top, right, mCleanupRect.bottom),
                        kReasonViewCleanup);
    mCleanupRect.left = right;
    if (mCleanupRect.left >= mCleanupRect.right) {
        mCleanupPending = false;
        mCleanupTimer.Reset();
        mCleanupTimerRunning = false;
    }
}

bool cVX93DRender::IsViewCleanupDue() const {
    // The clean-up's timer starts at the first frame after the scroll, and its strips are drawn
    // once the delay is over.
    return mCleanupPending && mCleanupAllowed &&
           (!mCleanupTimerRunning || mCleanupTimer.GetElapsedTime() > kCleanupDelayMs);
}
