// The terrain decal prop: a square texture painted on the terrain through an overlay of the
// terrain view, created when the renderer first shows the prop and faded in or out on the animation
// tick. A decal whose fade ends with completion action 2 holds a reference to itself until then and
// takes itself out of the city when the fade ends; one read with that mark takes the reference when
// it is initialised, so that a decal of a load refused later goes with the loader's reference.
//
// The end of a fade is never acted on inside the tick: the tick posts a message to the decal, and
// the decal leaves the tick list, removes its overlay or removes itself when that message arrives,
// after the tick manager has finished walking its list.
//
// Stored form, version 3: u16 version, the prop record, u32 overlay id, texture key (3 x u32:
// type, group, instance), f32 size, 2 x f32 centre, f32 opacity, fade value, fade target, fade
// rate, s8 completion action, u8 holds itself, u8 ticking.
#pragma once

#include "occupants/props/vx9_prop_occupant.h"
#include "persist/interfaces/kw_persist_resource_key.h"

class cILNDOverlayManager;

// The message a decal posts to itself when its fade has ended.
inline constexpr uint32 kVX9MsgTerrainDecalFadeEnded = 0x2977AA4E;
// The decal's priority on the animation tick.
inline constexpr uint32 kVX9TerrainDecalTickPriority = 0xC0;

class cVX9PropOccupantTerrainDecal : public cVX9PropOccupant, public cIVX9PropOccupantTerrainDecal {
public:
    static constexpr uint16 kVersion = 3;

    cVX9PropOccupantTerrainDecal() = default;
    ~cVX9PropOccupantTerrainDecal() override;

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }

    // cIVX9PropOccupantTerrainDecal
    cIVX9Occupant* AsOccupant() override { return this; }
    cIVX9PropOccupant* AsPropOccupant() override { return this; }
    void SetDecalTexture(const cKWPersistResourceKey& texture, float size) override;
    void SetOpacity(float alpha) override;
    void SetOpacityFade(float duration, tCompletionAction action, float from, float to) override;
    void SetDecalSize(float size) override;

    bool Init() override;
    bool Shutdown() override;
    void SetPosition(const float in[3]) override;
    void SetAllFlags(uint32 flags) override;
    // The animation tick and the decal's own fade-ended message; false for any other.
    bool DoMessage(cIKWMessage2* message) override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9PropOccupantTerrainDecalCLSID; }

    uint32 GetOverlayId() const { return mOverlayId; }
    float GetOpacity() const { return mOpacity; }
    float GetFadeValue() const { return mFadeValue; }
    float GetFadeRate() const { return mFadeRate; }
    // Holds itself, or was read with the mark and takes the reference at Init.
    bool HoldsItself() const { return mHoldsItself || mHoldAfterLoad; }
    bool IsTicking() const { return mTicking; }
    const cKWPersistResourceKey& GetTexture() const { return mTexture; }

    static cJNFastAllocator<cVX9PropOccupantTerrainDecal> sAllocator;

private:
    void StartTicking();
    void StopTicking();
    void DropOverlay();
    void UpdateOverlayPlacement();
    // Posts the fade-ended message to itself, once, so that what follows happens after the call.
    void PostFadeEnd();
    void OnFadeEnded();

    uint32 mOverlayId = 0xFFFFFFFF;
    cKWPersistResourceKey mTexture;
    float mSize = 0.0f;
    float mCentre[2] = {0.0f, 0.0f};
    float mOpacity = 1.0f;
    float mFadeValue = 1.0f;
    float mFadeTarget = 0.0f;
    float mFadeRate = 1.0f;
    int8 mAction = kCompletionKeep;
    bool mHoldsItself = false;
    bool mTicking = false;
    bool mTickAfterLoad = false; // read as ticking: registers again at Init
    bool mHoldAfterLoad = false; // read as holding itself: takes its reference at Init
    bool mFadeEndPosted = false;
    cILNDOverlayManager* mOverlayManager = nullptr; // one reference
};

cIKWUnknown* KWCOM_CreatecVX9PropOccupantTerrainDecal();
