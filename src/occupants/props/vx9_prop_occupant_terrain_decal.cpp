#include "occupants/props/vx9_prop_occupant_terrain_decal.h"

#include <cmath>
#include <cstring>

#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"

cJNFastAllocator<cVX9PropOccupantTerrainDecal> cVX9PropOccupantTerrainDecal::sAllocator;

namespace {

float FloatOf(uint32 bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

cVX9PropOccupantTerrainDecal::~cVX9PropOccupantTerrainDecal() {
    // A fade-ended message still queued must not reach a decal that is gone.
    if (mFadeEndPosted && QP::spMS2)
        QP::spMS2->CancelGeneralMessagePostsToTarget(static_cast<cIKWMessageTarget2*>(this));
    StopTicking();
    if (mOverlayManager) {
        if (mOverlayId != kLNDNoOverlay)
            mOverlayManager->RemoveOverlay(mOverlayId);
        mOverlayManager->Release();
    }
}

bool cVX9PropOccupantTerrainDecal::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9PropOccupantTerrainDecalIID || iid == kVX9PropOccupantTerrainDecalCLSID) {
        *out = static_cast<cIVX9PropOccupantTerrainDecal*>(this);
        AddRef();
        return true;
    }
    return cVX9PropOccupant::QueryInterface(iid, out);
}

void cVX9PropOccupantTerrainDecal::SetDecalTexture(const cKWPersistResourceKey& texture, float size) {
    mTexture = texture;
    mSize = size;
    const float half = size * 0.5f;
    const float min[3] = {-half, -0.1f, -half};
    const float max[3] = {half, 0.1f, half};
    SetBoundingBox(min, max);
}

void cVX9PropOccupantTerrainDecal::SetOpacity(float alpha) {
    mOpacity = alpha;
    if (mOverlayManager && mOverlayId != kLNDNoOverlay)
        mOverlayManager->SetOverlayAlpha(mOverlayId, alpha);
}

void cVX9PropOccupantTerrainDecal::SetOpacityFade(float duration, tCompletionAction action, float from, float to) {
    // The end of the fade before this one, still queued, is not this one's end. (The queued
    // message held the decal: it stays alive until this call ends. A decal nobody holds yet is
    // not held here, or letting go would end it.)
    cJNAutoRefCount<cVX9PropOccupantTerrainDecal> self(mFadeEndPosted ? this : nullptr);
    if (mFadeEndPosted && QP::spMS2) {
        QP::spMS2->CancelGeneralMessagePostsToTarget(static_cast<cIKWMessageTarget2*>(this));
        mFadeEndPosted = false;
    }
    mFadeValue = from;
    mFadeTarget = to;
    // A fade of no (or negative) duration ends within the first millisecond.
    mFadeRate = duration > 0.0f ? (to - from) / duration : (to == from ? 0.0f : (to - from) * 1000.0f);
    if (!std::isfinite(mFadeRate))
        mFadeRate = 0.0f;
    mAction = action;
    if (action == kCompletionRemoveProp && !mHoldsItself) {
        AddRef();
        mHoldsItself = true;
    }
    StartTicking();
    // A fade to the value it starts at (or of a rate that is no number) has nothing to do: it ends
    // at once, rather than ticking without end and never taking its completion action.
    if (mFadeRate == 0.0f)
        PostFadeEnd();
}

void cVX9PropOccupantTerrainDecal::SetDecalSize(float size) {
    mSize = size;
    UpdateOverlayPlacement();
}

void cVX9PropOccupantTerrainDecal::UpdateOverlayPlacement() {
    if (!mOverlayManager || mOverlayId == kLNDNoOverlay)
        return;
    cDecalInfo info;
    if (!mOverlayManager->DecalInfo(mOverlayId, &info))
        return;
    info.centre[0] = mCentre[0];
    info.centre[1] = mCentre[1];
    info.size = mSize;
    mOverlayManager->UpdateDecalInfo(mOverlayId, info);
}

void cVX9PropOccupantTerrainDecal::StartTicking() {
    if (mTicking)
        return;
    nJNSysServ::tAnimationTickManager ticks;
    if (ticks && ticks->AddTickableObject(static_cast<cIKWMessageTarget2*>(this), kVX9TerrainDecalTickPriority))
        mTicking = true;
}

void cVX9PropOccupantTerrainDecal::StopTicking() {
    if (!mTicking)
        return;
    mTicking = false;
    nJNSysServ::tAnimationTickManager ticks;
    if (ticks)
        ticks->RemoveTickableObject(static_cast<cIKWMessageTarget2*>(this), kVX9TerrainDecalTickPriority);
}

void cVX9PropOccupantTerrainDecal::DropOverlay() {
    if (mOverlayManager) {
        if (mOverlayId != kLNDNoOverlay)
            mOverlayManager->RemoveOverlay(mOverlayId);
        cILNDOverlayManager* old = mOverlayManager;
        mOverlayManager = nullptr;
        old->Release();
    }
    mOverlayId = kLNDNoOverlay;
}

bool cVX9PropOccupantTerrainDecal::Init() {
    if (IsInitialized())
        return true;
    if (!WasLoaded()) {
        const float min[3] = {-16.0f, -16.0f, -16.0f};
        const float max[3] = {16.0f, 16.0f, 16.0f};
        SetBoundingBox(min, max);
        mFadeRate = 0.0f;
    }
    cVX9PropOccupant::Init();
    if (mHoldAfterLoad) {
        mHoldAfterLoad = false;
        if (!mHoldsItself) {
            AddRef();
            mHoldsItself = true;
        }
    }
    if (mTickAfterLoad) {
        mTickAfterLoad = false;
        StartTicking();
    }
    return true;
}

// A decal that holds itself gives that reference back here, whether or not it was initialised, so
// the reference taken with a fade (or at the Init after loading one) is always balanced.
bool cVX9PropOccupantTerrainDecal::Shutdown() {
    cJNAutoRefCount<cVX9PropOccupantTerrainDecal> self(this);
    if (IsInitialized()) {
        DropOverlay();
        mTexture.mInstance = 0; // the overlay is not made again
        cVX9PropOccupant::Shutdown();
    }
    StopTicking();
    mHoldAfterLoad = false;
    if (mHoldsItself) {
        mHoldsItself = false;
        Release();
    }
    return true;
}

void cVX9PropOccupantTerrainDecal::SetPosition(const float in[3]) {
    mCentre[0] = in[0];
    mCentre[1] = in[2];
    cVX9PropOccupant::SetPosition(in);
    UpdateOverlayPlacement();
}

void cVX9PropOccupantTerrainDecal::SetAllFlags(uint32 flags) {
    const bool show = (flags & kVX9OccupantFlagModelsInRenderer) != 0;
    if (show != IsFlagSet(kVX9OccupantFlagModelsInRenderer)) {
        if (mOverlayManager) {
            mOverlayManager->SetOverlayEnabled(mOverlayId, show);
        } else if (show && mTexture.mInstance != 0 && mSize > 0.0f) {
            cILNDTerrainView* view = QP::TerrainView();
            cILNDOverlayManager* manager =
                view ? view->GetOverlayManager(std::fabs(mFadeRate) < 0.1f ? cILNDTerrainView::kStaticOverlay
                                                                           : cILNDTerrainView::kDynamicOverlay)
                     : nullptr;
            if (manager) {
                manager->AddRef();
                mOverlayManager = manager;
                mOverlayId = manager->AddDecal(mTexture, mCentre, mSize, 0.0f);
                manager->SetOverlayAlpha(mOverlayId, mOpacity);
            }
        }
    }
    cVX9PropOccupant::SetAllFlags(flags);
}

bool cVX9PropOccupantTerrainDecal::DoMessage(cIKWMessage2* message) {
    if (!message)
        return false;
    if (message->GetType() == kVX9MsgTerrainDecalFadeEnded) {
        mFadeEndPosted = false;
        OnFadeEnded();
        return true;
    }
    if (message->GetType() != kVX9MessageAnimationTick)
        return false;
    // Ticking with no rate is a fade that has ended (one read back from a city saved before its end
    // was heard included): its end is heard, not waited for.
    if (mFadeRate == 0.0f) {
        PostFadeEnd();
        return true;
    }
    // Without a texture or a size the decal is never laid on the ground, and neither is one the
    // overlay manager refused when it was shown (its texture is not there; nothing asks again),
    // so its fade has nothing to run on: it ends now, rather than waiting without end for an
    // overlay (a decal that was to take itself out of the city would stay in it for good, holding
    // itself).
    if (mOverlayManager ? mOverlayId == kLNDNoOverlay : (mTexture.mInstance == 0 || !(mSize > 0.0f))) {
        mFadeRate = 0.0f;
        PostFadeEnd();
        return true;
    }
    if (!mOverlayManager || mOverlayId == kLNDNoOverlay || !IsFlagSet(kVX9OccupantFlagModelsInRenderer))
        return true;
    const float dt = FloatOf(static_cast<cIKWMessage2Standard*>(message)->GetData3());
    if (!std::isfinite(dt))
        return true;
    mFadeValue += 0.001f * mFadeRate * dt;
    if (mFadeRate * (mFadeValue - mFadeTarget) < 0.0f) {
        mOpacity = mFadeValue;
        mOverlayManager->SetOverlayAlpha(mOverlayId, mOpacity);
        return true;
    }
    // The fade has ended: it stops here, and what follows happens once the tick walk is over.
    mFadeRate = 0.0f;
    mOverlayManager->SetOverlayAlpha(mOverlayId, mOpacity);
    PostFadeEnd();
    return true;
}

void cVX9PropOccupantTerrainDecal::PostFadeEnd() {
    if (mFadeEndPosted || !QP::spMS2)
        return;
    cJNAutoRefCount<cJNMessage2Standard> ended(new cJNMessage2Standard);
    ended->SetType(kVX9MsgTerrainDecalFadeEnded);
    mFadeEndPosted = QP::spMS2->GeneralMessagePostToTarget(ended, static_cast<cIKWMessageTarget2*>(this));
}

void cVX9PropOccupantTerrainDecal::OnFadeEnded() {
    cJNAutoRefCount<cVX9PropOccupantTerrainDecal> self(this);
    StopTicking();
    switch (mAction) {
    case kCompletionRemoveOverlay:
        DropOverlay();
        break;
    case kCompletionRemoveProp:
        if (IsInitialized()) {
            PlaceInOccupantManager(false);
            Shutdown();
        }
        break;
    default:
        break;
    }
}

bool cVX9PropOccupantTerrainDecal::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!cVX9PropOccupant::Write(stream))
        return false;
    stream.SetUint32(mOverlayId);
    stream.SetUint32(mTexture.mType);
    stream.SetUint32(mTexture.mGroup);
    stream.SetUint32(mTexture.mInstance);
    stream.SetFloat32(mSize);
    stream.SetFloat32(mCentre[0]);
    stream.SetFloat32(mCentre[1]);
    stream.SetFloat32(mOpacity);
    stream.SetFloat32(mFadeValue);
    stream.SetFloat32(mFadeTarget);
    stream.SetFloat32(mFadeRate);
    stream.SetSint8(mAction);
    stream.SetUint8(HoldsItself() ? 1 : 0);
    stream.SetUint8(mTicking || mTickAfterLoad ? 1 : 0); // read as ticking and not yet started counts
    return !stream.GetError();
}

bool cVX9PropOccupantTerrainDecal::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    if (!cVX9PropOccupant::Read(stream))
        return false;
    uint32 overlay = 0;
    cKWPersistResourceKey texture;
    float values[7] = {};
    int8 action = 0;
    uint8 holds = 0, ticking = 0;
    bool ok = stream.GetUint32(overlay) && stream.GetUint32(texture.mType) && stream.GetUint32(texture.mGroup) &&
              stream.GetUint32(texture.mInstance);
    for (float& v : values)
        ok = ok && stream.GetFloat32(v);
    ok = ok && stream.GetSint8(action) && stream.GetUint8(holds) && stream.GetUint8(ticking);
    if (!ok || stream.GetError())
        return false;
    // The stored overlay id names nothing any more: the overlay is made again when the decal is shown.
    mOverlayId = overlay;
    mTexture = texture;
    mSize = values[0];
    mCentre[0] = values[1];
    mCentre[1] = values[2];
    mOpacity = values[3];
    mFadeValue = values[4];
    mFadeTarget = values[5];
    mFadeRate = std::isfinite(values[6]) ? values[6] : 0.0f;
    mAction = action;
    mTickAfterLoad = ticking != 0;
    // The reference behind the holds-itself mark is taken at Init, when the city the decal was read
    // with starts: a decal of a load refused later is let go by the loader and must not keep itself.
    mHoldAfterLoad = holds != 0 && !mHoldsItself;
    if (holds == 0 && mHoldsItself) {
        mHoldsItself = false;
        Release();
    }
    return true;
}

cIKWUnknown* KWCOM_CreatecVX9PropOccupantTerrainDecal() {
    return static_cast<cIVX9PropOccupant*>(new cVX9PropOccupantTerrainDecal);
}
