// cVX9TextDecalOccupant: a line of text the player writes on the ground. It draws nothing itself:
// the glyph texture manager renders the whole string into one texture (style 0xCC1FD62C), which is
// laid as two decals through the terrain view's overlay managers, one on the ground and one on the
// water. The decals are laid anew when the text, its height, colour, alpha, orientation or place
// change, and when the view turns (the text is turned to read from the camera).
//
// The text is capped at kVX9MaxSignTextLength characters wherever it comes in. Heights lie strictly
// between 0 and 8 cells; colours run from 0 to 1 (white by default). A string texture of no height
// lays no decal.
//
// Stored form, version 3 (versions 1 and 2 are read too): u16 version, the prop occupant's record,
// the text (as SetKWStr writes it), [versions 1 and 2: a spare u32], f32 centre x and z, the text
// height (f32; version 1: u32), f32 decal length, f32 centre x and z again (these are kept), f32
// red, green, blue and alpha, u8 orientation (0-3). A record whose orientation or height is out of
// range, or that is cut short, is refused and changes nothing.
#pragma once

#include <string>

#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/signs/vx9_text_decal_occupant_interface.h"

class cILNDOverlayManager;
class cIVX9CachedStringTexture;

inline constexpr uint32 kVX9TextDecalPropType = 0xCB79919B;
inline constexpr uint32 kVX9TextDecalFontStyle = 0xCC1FD62C;

class cVX9TextDecalOccupant final : public cIVX9TextDecalOccupant, public cVX9PropOccupant {
public:
    static constexpr uint16 kStoredVersion = 3;
    // The decal's turn (a fraction of a full turn) by view rotation and orientation.
    static const float kTurnsByRotationAndOrientation[4][4];

    cVX9TextDecalOccupant();
    ~cVX9TextDecalOccupant() override;

    JN_FAST_ALLOCATOR_OPERATORS(sTextDecalAllocator)

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9PropOccupant::AddRef(); }
    uint32 Release() override { return cVX9PropOccupant::Release(); }

    // cIVX9TextDecalOccupant
    cIVX9Occupant* AsOccupant() override { return cVX9PropOccupant::AsOccupant(); }
    void SetText(const cIKWString& text) override;
    void GetText(cIKWString& text) const override;
    void SetTextHeight(float height) override;
    void SetDynamic(bool dynamic) override;
    void SetTextColor(const cY3DVector3& color) override;
    void SetOrientation(TextDecalOrientation orientation) override;
    void SetAlpha(float alpha) override;
    using cVX9PropOccupant::SetOrientation;

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cIKWMessage2* message) override;
    void SetPosition(const float in[3]) override;
    void SetAllFlags(uint32 flags) override;
    void SetFlag(uint32 bits) override { SetAllFlags(GetFlags() | bits); }
    void ClearFlag(uint32 bits) override { SetAllFlags(GetFlags() & ~bits); }
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // For inspection.
    const std::string& Text() const { return mText; }
    float TextHeight() const { return mTextHeight; }
    float DecalLength() const { return mDecalLength; }
    const cY3DVector3& Color() const { return mColor; }
    float Alpha() const { return mAlpha; }
    int32 TextOrientation() const { return mOrientation; }
    uint32 TerrainDecalId() const { return mTerrainDecal; }
    uint32 WaterDecalId() const { return mWaterDecal; }
    float CentreX() const { return mCentreX; }
    float CentreZ() const { return mCentreZ; }

    static cJNFastAllocator<cVX9TextDecalOccupant> sTextDecalAllocator;

private:
    void UpdateTexture();
    void UpdateOverlayManager();
    void RemoveDecals();
    void UpdateDecal();
    void MoveDecal();
    static bool SignsVisible();

    std::string mText;
    float mTextHeight = 1.0f;
    uint32 mTerrainDecal = 0xFFFFFFFF;
    uint32 mWaterDecal = 0xFFFFFFFF;
    bool mDynamic = false;
    float mDecalLength = 100.0f;
    float mCentreX = 0.0f;
    float mCentreZ = 0.0f;
    cY3DVector3 mColor{1.0f, 1.0f, 1.0f};
    float mAlpha = 1.0f;
    int32 mOrientation = kAlongX;
    cIVX9CachedStringTexture* mStringTexture = nullptr; // one reference
    cILNDOverlayManager* mTerrainOverlays = nullptr;    // one reference
    cILNDOverlayManager* mWaterOverlays = nullptr;      // one reference
    bool mSubscribed = false;
};

cIKWUnknown* KWCOM_CreatecVX9TextDecalOccupant();
uint32 KWCOM_cVX9TextDecalOccupantCLSID();
