// One frame of the city view: the six stages over the saved static picture, the choice and order of
// the models each model pass draws, the viewport clears and the three camera views.
#include "render/renderer/vx9_3d_render.h"

#include <algorithm>
#include <cmath>

#include "model3d/camera/y3d_camera.h"
#include "props/rules/vx9_render_properties.h"
#include "render/camera/vx9_camera_control.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "render/properties/vx9_render_property_ids.h"

namespace {

constexpr int32 kMaxRedrawRounds = 12;
constexpr float kViewportRectangleDepth = -32500.0f;
constexpr int32 kModelDrawAgain = 2;
constexpr size_t kPrefetchAhead = 4;
constexpr size_t kDrawPrefetchAhead = 32;
constexpr float kTextureSizeTable[7] = {1024.0f, 512.0f, 256.0f, 128.0f, 64.0f, 32.0f, 16.0f};

struct cColorVertex {
    float x, y, z;
    uint8 rgba[4];
};
struct cTexturedVertex {
    float x, y, z;
    float u, v;
};

// A colour component in [0, 1] as a byte: v - (v >> 8) with v = round(c x 256), so 1.0 gives 255.
uint8 ComponentByte(float c) {
    const float clamped = std::clamp(c, 0.0f, 1.0f);
    const int32 v = static_cast<int32>(std::nearbyint(clamped * 256.0f));
    return static_cast<uint8>(v - (v >> 8));
}

// Draws a model once; kModelDrawAgain when it asked (through the context) for another round.
int32 DrawModel(cIY3DModelInstance* model, VX9DrawContext* context, bool highlight) {
    context->drawAgain = false;
    const bool drawn = model->Draw(context, highlight);
    const bool again = context->drawAgain;
    context->drawAgain = false;
    return again ? kModelDrawAgain : (drawn ? 1 : 0);
}

} // namespace

void cVX93DRender::SetViewportClearColor(const float* colour) {
    mFrameWanted = mFrameWanted || !std::equal(colour, colour + 4, mClearColor);
    std::copy(colour, colour + 4, mClearColor);
}

void cVX93DRender::BuildWholeDrawFrustum() {
    mViewUtilities->BuildDrawFrustumForWholeViewport();
}

// ---- Camera views ----

void cVX93DRender::Set3DCameraView() {
    if (mCameraView == kCamera3D)
        return;
    mDrawContext->SetCamera(mCamera);
    mCameraView = kCamera3D;
    if (mCamera != nullptr)
        mViewStamp = mCamera->GetViewState();
}

void cVX93DRender::Set2DCameraView() {
    if (mCameraView == kCamera2D)
        return;
    mDrawContext->SetCamera(mCamera2D);
    mCameraView = kCamera2D;
}

void cVX93DRender::SetUICameraView() {
    if (mCameraView == kCameraUI || sDriver == nullptr)
        return;
    sDriver->MatrixMode(kGDMatrixProjection);
    sDriver->LoadMatrix(mUIProjection);
    sDriver->MatrixMode(kGDMatrixModelView);
    sDriver->LoadIdentity();
    mDrawContext->SetModelViewTransformChanged();
    mCameraView = kCameraUI;
}

// ---- The frame ----

bool cVX93DRender::Draw() {
    // Refused inside a frame before anything else: a scroll made meanwhile waits for the next frame
    // (the copy of the kept picture cannot be made inside one, and taking it here would lose it).
    if (mInDraw)
        return false;
    if (mPendingTranslationX != 0 || mPendingTranslationY != 0) {
        const int32 dx = mPendingTranslationX, dy = mPendingTranslationY;
        mPendingTranslationX = mPendingTranslationY = 0;
        if (AttemptTranslatedViewUpdate(dx, dy))
            return true;
    }
    if (!mInitialized || sDriver == nullptr || mCamera == nullptr || mBorrowed)
        return true;
    // A view attached after the city was set up changes what the view sees: those who load by the
    // visible ground (the model maker, the animations) hear of it as of a view moved in place.
    if (mTerrain != nullptr && mTerrainView == nullptr && AttachTerrainView() && mCameraControl != nullptr)
        mCameraControl->UpdateCameraPosition(cVX9CameraControl::kReasonTarget);
    mInDraw = true;
    NoteFrameStarted();
    if (mCameraControl != nullptr)
        mCameraControl->SetCameraPositionTweakAdd(-float(mShakeX) + mBiasX, float(mShakeY) + mBiasY);
    ++mFrameCount;
    if (!mChangeQueue.empty())
        ProcessModelChangeQueue();
    mDrawContext->SetDefaultRenderStateUnilaterally();
    TurnOnLighting(false);

    bool staticDone = false;
    if (mBackingStoreEnabled && mBackingStoreValid) {
        staticDone = RestoreBackingStore();
    } else {
        BuildWholeDrawFrustum();
        MarkFrustumRectsStale();
    }
    // The driver's clear colour is not the renderer's alone: the graphic system clears every next
    // frame to black, and other screens clear with their own colours between frames. So the sky's
    // colour is sent before each redraw of the static picture, not once.
    if (!staticDone) {
        sDriver->ClearColor(mClearColor[0], mClearColor[1], mClearColor[2], mClearColor[3]);
        sDriver->ClearDepth(mClearDepth);
    }
    const bool groundPlanePicture = mBackgroundEnabled && mBackgroundTexture != 0 && mGroundPlane;
    if (!staticDone && !groundPlanePicture)
        ClearViewport(mBackingStoreEnabled && !mBackingStoreValid);
    Set3DCameraView();
    TurnOnFog(true);
    TurnOnLighting(true);
    if (!staticDone && groundPlanePicture)
        ClearViewport(mBackingStoreEnabled && !mBackingStoreValid);
    if (mBackingStoreEnabled && !mBackingStoreValid) {
        if (BoolProperty(kRPRenderStaticView, true))
            DrawStaticStages();
        staticDone = true;
        mBackingStoreValid = SaveBackingStore();
        // The whole static picture was just drawn: what the queue would correct is in it already.
        mDirtyQueue.Clear();
        // The first frame at a new size may have been read back at the old one: once more.
        if (mRetakeKeptPicture) {
            mRetakeKeptPicture = false;
            mBackingStoreValid = false;
        }
    }
    if (staticDone) {
        if (mCleanupPending && BoolProperty(kRPUseViewCleanup, true))
            DoViewCleanup();
        const int32 first = mDirtyQueue.FirstDirtyFrame();
        const int32 frame = static_cast<int32>(mFrameCount);
        if (!mDirtyQueue.Empty() &&
            (frame > int64(first) + IntProperty(kRPDirtyRectMergeFrames, 4) || frame < first))
            ProcessDirtyRectangleQueue();
    } else {
        mDirtyQueue.Clear();
    }
    mFullUpdatePending = false;
    Set3DCameraView();
    if (!staticDone && BoolProperty(kRPRenderStaticView, true))
        DrawStaticStages();
    if (BoolProperty(kRPRenderDynamicView, true))
        DrawDynamicStages();
    TurnOnLighting(false);
    TurnOnFog(false);
    SetUICameraView();
    if (BoolProperty(kRPUseScreenShake, true)) {
        SetShakeOffsets();
        mShakeX = WithViewOffset(mShakeX, kRPViewOffsetX, mViewportWidth);
        mShakeY = WithViewOffset(mShakeY, kRPViewOffsetY, mViewportHeight);
    } else {
        mShakeX = mShakeY = 0;
    }
    if (mCameraControl != nullptr)
        mCameraControl->SetCameraPositionTweakAdd(-float(mShakeX) + mBiasX, float(mShakeY) + mBiasY);
    mDrawContext->updateReason = 0;
    NoteFrameDrawn();
    mInDraw = false;
    return true;
}

int32 cVX93DRender::WithViewOffset(int32 shake, uint32 property, int32 extent) const {
    // The offsets are render properties anyone can set: past the view's own size nothing of the
    // picture is in view, and the sums stay there.
    return int32(std::clamp<int64>(int64(shake) + IntProperty(property, 0), -int64(extent), extent));
}

// ---- Whether a frame can differ from the last ----

void cVX93DRender::NoteFrameStarted() {
    // A change told from here on (a model's draw may make one) is for the next frame.
    mFrameWanted = false;
    mDynamicModelsDrawn = false;
}

void cVX93DRender::NoteFrameDrawn() {
    mDrawnCamera = mCamera;
    mDrawnViewState = mCamera != nullptr ? mCamera->GetViewState() : 0;
    mDrawnProjectionState = mCamera != nullptr ? mCamera->GetProjectionState() : 0;
    mDrawnWidth = mViewportWidth;
    mDrawnHeight = mViewportHeight;
    for (int list = 2; list < 4; ++list)
        for (ViewObjectInfo& info : mViewObjects[list])
            info.stampKnown = info.object->GetPictureStamp(info.stamp);
}

bool cVX93DRender::IsFrameNeeded() {
    if (!mInitialized || sDriver == nullptr || mCamera == nullptr || mBorrowed || mInDraw)
        return false;
    if (mFrameWanted || mFullUpdatePending || !mBackingStoreEnabled || !mBackingStoreValid ||
        mPendingTranslationX != 0 || mPendingTranslationY != 0 || !mChangeQueue.empty() ||
        !mDirtyQueue.Empty())
        return true;
    // The terrain's view is looked for at each frame until it is there.
    if (mTerrain != nullptr && mTerrainView == nullptr)
        return true;
    if (IsViewCleanupDue() && BoolProperty(kRPUseViewCleanup, true))
        return true;
    // A shake moves the picture each frame; once over, the next frame puts it back in place.
    if (!mShakes.empty())
        return true;
    const bool offsets = BoolProperty(kRPUseScreenShake, true);
    const int32 stillX = offsets ? WithViewOffset(0, kRPViewOffsetX, mViewportWidth) : 0;
    const int32 stillY = offsets ? WithViewOffset(0, kRPViewOffsetY, mViewportHeight) : 0;
    if (mShakeX != stillX || mShakeY != stillY)
        return true;
    if (mDynamicModelsDrawn)
        return true;
    if (mCamera != mDrawnCamera || mCamera->GetViewState() != mDrawnViewState ||
        mCamera->GetProjectionState() != mDrawnProjectionState || mViewportWidth != mDrawnWidth ||
        mViewportHeight != mDrawnHeight)
        return true;
    for (int list = 2; list < 4; ++list)
        for (const ViewObjectInfo& info : mViewObjects[list]) {
            uint32 stamp = 0;
            if (!info.stampKnown || !info.object->GetPictureStamp(stamp) || stamp != info.stamp)
                return true;
        }
    return false;
}

void cVX93DRender::DrawStaticStages() {
    DrawViewObjects(0);
    DrawStaticView();
    DrawViewObjects(2);
}

void cVX93DRender::DrawDynamicStages() {
    DrawViewObjects(3);
    DrawDynamicView();
    DrawViewObjects(5);
}

void cVX93DRender::DrawViewObjects(int32 stage) {
    mDrawContext->pass = stage;
    const int list = stage == 0 ? 0 : stage == 2 ? 1 : stage == 3 ? 2 : 3;
    // An object may remove itself (or others) while drawing: walk a copy that holds each one.
    std::vector<ViewObjectInfo> objects = mViewObjects[list];
    for (ViewObjectInfo& info : objects)
        info.object->AddRef();
    for (ViewObjectInfo& info : objects) {
        if (FindViewObject(info.object))
            info.object->Update(mDrawContext);
        info.object->Release();
    }
}

VX9ViewportZProjection cVX93DRender::ComputeViewportZProjection() const {
    const float o[3] = {0, 0, 0}, ux[3] = {1, 0, 0}, uy[3] = {0, 1, 0}, uz[3] = {0, 0, 1};
    const float z0 = mViewUtilities->ProjectPointToViewportZ(o);
    VX9ViewportZProjection z;
    z.a = mViewUtilities->ProjectPointToViewportZ(ux) - z0;
    z.b = mViewUtilities->ProjectPointToViewportZ(uy) - z0;
    z.c = mViewUtilities->ProjectPointToViewportZ(uz) - z0;
    z.d = 1.0f + z0;
    return z;
}

bool cVX93DRender::IsSelected(const VX9GridElement* element, int32 x, int32 y, int32 x0, int32 y0) const {
    return x == std::max(element->gridRect.left, x0) && y == std::max(element->gridRect.top, y0);
}

bool cVX93DRender::WasLetGoInPass(const cIY3DModelInstance* model) const {
    for (const ModelLetGoInPass& gone : mLetGoInPass)
        if (gone.model == model)
            return true;
    return false;
}

void cVX93DRender::EndModelDrawing() {
    mDrawingModels = false;
    std::vector<ModelLetGoInPass> gone;
    gone.swap(mLetGoInPass);
    for (ModelLetGoInPass& g : gone) {
        g.element->Release();
        g.model->Release();
    }
}

void cVX93DRender::DrawStaticView() {
    mDrawContext->pass = 1;
    mGroupA.clear();
    mGroupB.clear();
    if (mQuadGrid == nullptr)
        return;
    VX9Rect<float> visible;
    GetVisibleContainerRect(visible, kFrustumDraw);
    int32 x0, y0, x1, y1;
    mQuadGrid->GetQuadrantsOfScreenRect(visible, x0, y0, x1, y1);
    const VX9ViewportZProjection z = ComputeViewportZProjection();
    for (int32 x = x0; x <= x1; ++x)
        for (int32 y = y0; y <= y1; ++y)
            for (VX9GridElement* e : mQuadGrid->Quadrant(x, y).elements) {
                auto* element = static_cast<VX93DGridElement*>(e);
                if ((element->flags & kVX9ElementStatic) == 0 || element->model == nullptr ||
                    !IsSelected(element, x, y, x0, y0))
                    continue;
                uint32 sortValue = 0;
                element->model->GetSortValue(sortValue);
                const uint32 key = VX9DepthKey(z, &element->bounds.min.x, &element->bounds.max.x);
                mGroupA.push_back({element->model, VX9TextureDepthKey(key, sortValue)});
            }
    VX9SortModelsFrontToBack(mGroupA, mSortScratch);
    mDrawContext->redrawRound = 0;
    std::vector<cVX9ModelSortElement>* current = &mGroupA;
    std::vector<cVX9ModelSortElement>* other = &mGroupB;
    mDrawingModels = true;
    while (!current->empty() && mDrawContext->redrawRound < kMaxRedrawRounds) {
        for (const cVX9ModelSortElement& item : *current)
            if ((mLetGoInPass.empty() || !WasLetGoInPass(item.model)) &&
                DrawModel(item.model, mDrawContext, false) == kModelDrawAgain)
                other->push_back(item);
        current->clear();
        ++mDrawContext->redrawRound;
        std::swap(current, other);
    }
    EndModelDrawing();
    mGroupA.clear();
    mGroupB.clear();
}

void cVX93DRender::DrawDynamicView() {
    mDrawContext->pass = 4;
    if (mQuadGrid == nullptr)
        return;
    GatherDynamicView();
    const DynamicLists& lists = mDynamicLists;
    // Dynamic models move and animate without telling the renderer: while any is drawn, so is the
    // next frame.
    mDynamicModelsDrawn = mDynamicModelsDrawn || !lists.groups[0].empty() || !lists.groups[1].empty() ||
                          !lists.groups[2].empty() || !lists.highlighted.empty();
    mDrawContext->redrawRound = 0;
    mDrawingModels = true;
    for (const std::vector<cVX9ModelSortElement>& group : lists.groups) {
        DrawGatheredGroup(group);
        if (mDrawContext->redrawRound >= kMaxRedrawRounds)
            break;
    }
    if (!lists.highlighted.empty()) {
        mDrawContext->redrawRound = 0;
        mDrawContext->SetDepthOffset(4);
        // A highlighted model's draw may remove models too: an element removed in the pass is held
        // until it ends, and has no model left.
        for (VX93DGridElement* element : lists.highlighted)
            if (element->model != nullptr)
                element->model->Draw(mDrawContext, true);
        mDrawContext->SetDepthOffset(0);
    }
    EndModelDrawing();
}

void cVX93DRender::GatherDynamicView() {
    VX9Rect<float> visible;
    GetVisibleContainerRect(visible, kFrustumView);
    int32 x0, y0, x1, y1;
    mQuadGrid->GetQuadrantsOfScreenRect(visible, x0, y0, x1, y1);
    const VX9ViewportZProjection z = ComputeViewportZProjection();
    DynamicLists& lists = mDynamicLists;
    bool same = lists.valid && lists.grid == mQuadGrid && lists.gridChanges == mQuadGrid->Changes() &&
                lists.elementChanges == mElementChanges && lists.visible == visible && lists.x0 == x0 &&
                lists.y0 == y0 && lists.x1 == x1 && lists.y1 == y1 && lists.z.a == z.a && lists.z.b == z.b &&
                lists.z.c == z.c && lists.z.d == z.d;
    // The opaque group is ordered by the models' sort values too, which they may change unasked.
    for (size_t i = 0; same && i < lists.groups[0].size(); ++i) {
        uint32 sortValue = 0;
        lists.groups[0][i].model->GetSortValue(sortValue);
        same = sortValue == lists.sortValues[i];
    }
    if (same)
        return;

    std::vector<cVX9ModelSortElement>& opaque = lists.groups[0];
    std::vector<cVX9ModelSortElement>& dynamic = lists.groups[1];
    std::vector<cVX9ModelSortElement>& last = lists.groups[2];
    for (std::vector<cVX9ModelSortElement>& group : lists.groups)
        group.clear();
    lists.highlighted.clear();
    for (int32 x = x0; x <= x1; ++x)
        for (int32 y = y0; y <= y1; ++y) {
            VX9QuadGridQuadrant& quadrant = mQuadGrid->Quadrant(x, y);
            if (quadrant.elements.empty() || (quadrant.flags & 1) == 0)
                continue;
            bool keep = false;
            VX9GridElement* const* elements = quadrant.elements.data();
            const size_t count = quadrant.elements.size();
            for (size_t i = 0; i < count; ++i) {
                // Elements live apart on the heap: ask for the flags a few elements ahead.
                if (i + kPrefetchAhead < count)
                    __builtin_prefetch(elements[i + kPrefetchAhead]);
                auto* element = static_cast<VX93DGridElement*>(elements[i]);
                const bool isStatic = (element->flags & kVX9ElementStatic) != 0;
                const bool lit = (element->flags & kVX9ElementHighlighted) != 0;
                if (isStatic && !lit)
                    continue;
                keep = true;
                if (element->model == nullptr || !IsSelected(element, x, y, x0, y0))
                    continue;
                if (!isStatic) {
                    const uint32 key = VX9DepthKey(z, &element->bounds.min.x, &element->bounds.max.x);
                    if ((element->flags & kVX9ElementLastDynamicGroup) != 0)
                        last.push_back({element->model, key});
                    else if ((element->flags & kVX9ElementDynamic) != 0)
                        dynamic.push_back({element->model, key});
                    else {
                        uint32 sortValue = 0;
                        element->model->GetSortValue(sortValue);
                        opaque.push_back({element->model, VX9TextureDepthKey(key, sortValue)});
                    }
                }
                if (lit)
                    lists.highlighted.push_back(element);
            }
            if (!keep)
                quadrant.flags = static_cast<uint16>(quadrant.flags & ~1u);
        }
    VX9SortModelsBackToFront(last, mSortScratch);
    VX9SortModelsBackToFront(dynamic, mSortScratch);
    VX9SortModelsFrontToBack(opaque, mSortScratch);
    lists.sortValues.clear();
    for (const cVX9ModelSortElement& item : opaque) {
        uint32 sortValue = 0;
        item.model->GetSortValue(sortValue);
        lists.sortValues.push_back(sortValue);
    }
    lists.valid = true;
    lists.grid = mQuadGrid;
    lists.gridChanges = mQuadGrid->Changes();
    lists.elementChanges = mElementChanges;
    lists.visible = visible;
    lists.x0 = x0;
    lists.y0 = y0;
    lists.x1 = x1;
    lists.y1 = y1;
    lists.z = z;
}

void cVX93DRender::DrawGatheredGroup(const std::vector<cVX9ModelSortElement>& gathered) {
    // The first round reads the gathered list as it is; the models that ask for another round go to
    // `again`, which the later rounds then work through in place.
    std::vector<cVX9ModelSortElement>& again = mGroupA;
    again.clear();
    const cVX9ModelSortElement* items = gathered.data();
    size_t count = gathered.size();
    bool first = true;
    VX9DrawContext* const context = mDrawContext;
    while (count != 0 && context->redrawRound < kMaxRedrawRounds) {
        size_t kept = 0;
        // As DrawModel does, with the flag cleared once before the round and after each model that
        // set it.
        context->drawAgain = false;
        for (size_t i = 0; i < count; ++i) {
            // Sorted by depth, the models are visited in no order of memory: ask for the first
            // lines of each one well ahead, as a model that only counts its draw takes a few
            // nanoseconds.
            if (i + kDrawPrefetchAhead < count) {
                const char* ahead = reinterpret_cast<const char*>(items[i + kDrawPrefetchAhead].model);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
                __builtin_prefetch(ahead + 128);
            }
            const cVX9ModelSortElement item = items[i];
            if (!mLetGoInPass.empty() && WasLetGoInPass(item.model))
                continue;
            item.model->Draw(context, false);
            if (context->drawAgain) {
                context->drawAgain = false;
                if (first)
                    again.push_back(item);
                else
                    again[kept] = item;
                ++kept;
            }
        }
        again.resize(kept);
        items = again.data();
        count = kept;
        first = false;
        ++context->redrawRound;
    }
    again.clear();
}

void cVX93DRender::DoSingleModelStaticDrawAddition(cIY3DModelInstance* model, const cJNRect& rect) {
    if (rect.right <= rect.left || rect.bottom <= rect.top || model == nullptr)
        return;
    mDrawContext->updateReason = kReasonModelAddition;
    Set3DCameraView();
    mDrawContext->redrawRound = 0;
    while (mDrawContext->redrawRound < kMaxRedrawRounds) {
        const int32 result = DrawModel(model, mDrawContext, false);
        ++mDrawContext->redrawRound;
        if (result != kModelDrawAgain)
            break;
    }
    if (mBackingStoreValid)
        mBackingStoreValid = SaveBackingStore(rect.left, rect.top, rect.Width(), rect.Height());
    mDrawContext->updateReason = 0;
}

// ---- Viewport clears ----

void cVX93DRender::ClearViewport(bool forBackingStore) {
    if (sDriver == nullptr)
        return;
    const bool picture = mBackgroundEnabled && mBackgroundTexture != 0 && mViewUtilities->IsReady();
    if (!picture) {
        float g[4][2];
        mViewUtilities->GetViewportLimitsGroundPlanePositions(g[0], g[1], g[2], g[3]);
        bool inside = true;
        for (auto& p : g)
            inside = inside && p[0] >= 0.0f && p[0] <= mCityExtentX && p[1] >= 0.0f && p[1] <= mCityExtentZ;
        const bool colourNeeded = forBackingStore || !inside;
        if (mClipActive) {
            DrawViewportRectangle(mClipRect, mClearColor, true, colourNeeded);
        } else if (colourNeeded && !mTransparentBackground) {
            mDrawContext->EnableColorMaskFlag(true);
            mDrawContext->EnableDepthMaskFlag(true);
            sDriver->Clear(kGDClearColor | kGDClearDepth);
        } else {
            mDrawContext->EnableDepthMaskFlag(true);
            sDriver->Clear(kGDClearDepth);
        }
        return;
    }
    // Screen mode: the picture repeated over the viewport, behind everything.
    const bool lighting = mDrawContext->GetLighting();
    if (BoolProperty(kRPRenderSnapshot, false))
        mDrawContext->SetLighting(false);
    mDrawContext->SetDepthOffset(0);
    if (!mGroundPlane && !mClipActive && mBackgroundWidth > 0 && mBackgroundHeight > 0) {
        const float columns = std::ceil(float(mViewportWidth) / float(mBackgroundWidth));
        const float rows = std::ceil(float(mViewportHeight) / float(mBackgroundHeight));
        const float w = columns * float(mBackgroundWidth), h = rows * float(mBackgroundHeight);
        const cTexturedVertex quad[4] = {{0, 0, kViewportRectangleDepth, 0, 0},
                                         {0, h, kViewportRectangleDepth, 0, rows},
                                         {w, 0, kViewportRectangleDepth, columns, 0},
                                         {w, h, kViewportRectangleDepth, columns, rows}};
        mDrawContext->EnableColorMaskFlag(true);
        mDrawContext->EnableDepthMaskFlag(true);
        mDrawContext->EnableDepthTestFlag(true);
        mDrawContext->SetDepthFunc(kGDTestAlways);
        mDrawContext->EnableTextureStateFlag(true, 0);
        mDrawContext->SetTexture(mBackgroundTexture, 0);
        mDrawContext->EnableBlendStateFlag(false);
        mDrawContext->EnableAlphaTestFlag(false);
        mDrawContext->SetTexEnvMode(1, 0);
        mDrawContext->SetTexFiltering(1, 1, 0);
        mDrawContext->SetTexWrapModes(3, 3, 0);
        Set2DCameraView();
        mDrawContext->DrawPrims(kGDPrimTriangleStrip, kGDVertexFormatV3F_T2F, 4, quad);
    } else if (mGroundPlane) {
        DrawGroundPlanePicture(forBackingStore);
    }
    mDrawContext->SetLighting(lighting);
}

// The picture tiled over the ground plane around the city, one tile per kTextureSizeTable[zoom]
// world units. Where the terrain covers the view (a view wholly inside the city) no tile is drawn,
// unless the frame goes into the backing store.
void cVX93DRender::DrawGroundPlanePicture(bool forBackingStore) {
    const float tile = kTextureSizeTable[std::clamp(mDrawContext->zoom, 0, 6)];
    mDrawContext->EnableAlphaTestFlag(false);
    if (mClipActive) {
        DrawViewportRectangle(mClipRect, mClearColor, true, false);
        mDrawContext->EnableColorMaskFlag(true);
        mDrawContext->EnableDepthTestFlag(true);
        mDrawContext->SetDepthFunc(3);
    } else {
        mDrawContext->EnableDepthMaskFlag(true);
        sDriver->Clear(kGDClearDepth);
        mDrawContext->EnableColorMaskFlag(true);
        mDrawContext->EnableDepthTestFlag(false);
    }
    Set3DCameraView();
    float g[4][2];
    mViewUtilities->GetDrawFrustumGroundPlanePositions(g[0], g[1], g[2], g[3]);
    bool inside = true;
    for (auto& p : g)
        inside = inside && p[0] >= 0.0f && p[0] <= mCityExtentX && p[1] >= 0.0f && p[1] <= mCityExtentZ;
    if (!forBackingStore && inside)
        return;
    mDrawContext->EnableDepthMaskFlag(false);
    mDrawContext->EnableTextureStateFlag(true, 0);
    mDrawContext->SetTexture(mBackgroundTexture, 0);
    mDrawContext->EnableBlendStateFlag(false);
    mDrawContext->SetTexEnvMode(1, 0);
    mDrawContext->SetTexFiltering(1, 1, 0);
    mDrawContext->SetTexWrapModes(3, 3, 0);
    mDrawContext->ResetModelViewTransform();
    float outerMin[3], outerMax[3];
    mViewUtilities->GetGroundPlaneVisibleAreaRectangle(nullptr, nullptr, outerMin, outerMax);
    const float x0 = std::floor(outerMin[0] / tile) * tile, z0 = std::floor(outerMin[2] / tile) * tile;
    const float x1 = std::ceil(outerMax[0] / tile) * tile, z1 = std::ceil(outerMax[2] / tile) * tile;
    // A view that reaches absurdly far (a broken camera) draws nothing rather than millions of tiles.
    if (!((x1 - x0) / tile * ((z1 - z0) / tile) < 65536.0f))
        return;
    for (float x = x0; x < x1; x += tile)
        for (float z = z0; z < z1; z += tile) {
            if (!forBackingStore && x >= -4.0f && x < mCityExtentX - 4.0f && z >= -4.0f &&
                z < mCityExtentZ - 4.0f)
                continue; // the terrain covers it
            const cTexturedVertex strip[4] = {{x, 0, z, 0, 0},
                                              {x, 0, z + tile, 0, 1},
                                              {x + tile, 0, z, 1, 0},
                                              {x + tile, 0, z + tile, 1, 1}};
            mDrawContext->DrawPrims(kGDPrimTriangleStrip, kGDVertexFormatV3F_T2F, 4, strip);
        }
    mDrawContext->EnableDepthMaskFlag(true);
    mDrawContext->EnableDepthTestFlag(true);
}

void cVX93DRender::ClearViewportWithSolidColor(const float* colour, bool clearDepth, bool) {
    if (sDriver == nullptr || colour == nullptr)
        return;
    sDriver->ClearColor(colour[0], colour[1], colour[2], colour[3]);
    mDrawContext->EnableColorMaskFlag(true);
    if (clearDepth) {
        mDrawContext->EnableDepthMaskFlag(true);
        sDriver->ClearDepth(mClearDepth);
        sDriver->Clear(kGDClearColor | kGDClearDepth);
    } else {
        sDriver->Clear(kGDClearColor);
    }
    sDriver->ClearColor(mClearColor[0], mClearColor[1], mClearColor[2], mClearColor[3]);
}

void cVX93DRender::DrawViewportRectangle(const cJNRect& rect, const float* colour, bool writeDepth,
                                         bool writeColour) {
    uint8 rgba[4] = {0, 0, 0, 255};
    if (writeColour && colour != nullptr)
        for (int i = 0; i < 4; ++i)
            rgba[i] = ComponentByte(colour[i]);
    const float l = float(rect.left), t = float(rect.top), r = float(rect.right), b = float(rect.bottom);
    const cColorVertex quad[4] = {{l, t, kViewportRectangleDepth, {rgba[0], rgba[1], rgba[2], rgba[3]}},
                                  {l, b, kViewportRectangleDepth, {rgba[0], rgba[1], rgba[2], rgba[3]}},
                                  {r, t, kViewportRectangleDepth, {rgba[0], rgba[1], rgba[2], rgba[3]}},
                                  {r, b, kViewportRectangleDepth, {rgba[0], rgba[1], rgba[2], rgba[3]}}};
    mDrawContext->EnableTextureStateFlag(false, 0);
    mDrawContext->EnableDepthTestFlag(true);
    mDrawContext->SetDepthFunc(kGDTestAlways);
    mDrawContext->EnableDepthMaskFlag(writeDepth);
    mDrawContext->EnableColorMaskFlag(writeColour);
    Set2DCameraView();
    // The colour is the clear colour a whole clear gives, not one lit by the hour's light: a part of
    // the sky redrawn at dusk would otherwise stand out from the rest as a darker rectangle.
    const bool lighting = mDrawContext->GetLighting();
    mDrawContext->SetLighting(false);
    mDrawContext->DrawPrims(kGDPrimTriangleStrip, kGDVertexFormatV3F_C4UB, 4, quad);
    mDrawContext->SetLighting(lighting);
}

void cVX93DRender::DrawTexturedViewportRectangle(const cJNRect& rect, uint32 texture, float depth,
                                                 bool writeDepth, bool writeColour) {
    const float l = float(rect.left), t = float(rect.top), r = float(rect.right), b = float(rect.bottom);
    const cTexturedVertex quad[4] = {
        {l, t, -depth, 0, 0}, {l, b, -depth, 0, 1}, {r, t, -depth, 1, 0}, {r, b, -depth, 1, 1}};
    mDrawContext->EnableTextureStateFlag(writeColour, 0);
    mDrawContext->EnableColorMaskFlag(writeColour);
    mDrawContext->EnableDepthTestFlag(true);
    mDrawContext->SetDepthFunc(3);
    mDrawContext->EnableDepthMaskFlag(writeDepth);
    mDrawContext->SetTexture(texture, 0);
    Set2DCameraView();
    mDrawContext->DrawPrims(kGDPrimTriangleStrip, kGDVertexFormatV3F_T2F, 4, quad);
}
