// The burnt-building prop: the flat ruin that the lot developer leaves where a building burnt down.
// It takes the building's bounds and draws itself as one textured quad just above the ground (a
// direct model of the renderer), with the same burnt texture at each of the five zoom levels.
//
// Stored form, version 3: u16 version, the prop record, its own bounding box (6 x f32: minimum
// corner, maximum corner).
#pragma once

#include <memory>
#include <vector>

#include "occupants/props/vx9_prop_occupant.h"
#include "render/interfaces/vx9_renderer_interface.h"

class cY3DTextureBinding;

inline constexpr uint32 kVX9BurntBuildingTextureType = 0x7AB50E44;
inline constexpr uint32 kVX9BurntBuildingTextureGroup = 0x1ABE787D;
inline constexpr uint32 kVX9BurntBuildingTextureInstance = 0xA9F0E710;
// One texture binding per zoom level.
inline constexpr uint32 kVX9BurntBuildingZoomLevels = 5;

class cVX9PropOccupantBurntBuilding : public cVX9PropOccupant, public cIVX9DirectModel {
public:
    static constexpr uint16 kVersion = 3;

    cVX9PropOccupantBurntBuilding() = default;
    ~cVX9PropOccupantBurntBuilding() override;

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

    // Copies the burnt occupant's bounding box and rebuilds the quad.
    void SetBoundsFromOccupant(cIVX9Occupant* burnt);

    // cIVX9DirectModel
    void GetWorldBounds(float min[3], float max[3]) const override { GetBoundingBox(min, max); }
    bool GetSortValue(uint32& value) const override;
    void Draw(VX9DrawContext* context, bool pass) override;

    bool Init() override;
    bool Shutdown() override;
    void SetAllFlags(uint32 flags) override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9PropOccupantBurntBuildingCLSID; }

    const VX9GroundQuad* GetQuad() const { return mQuad.get(); }
    bool IsModelInserted() const { return mInserted; }

    static cJNFastAllocator<cVX9PropOccupantBurntBuilding> sAllocator;

private:
    void RebuildQuad();
    void ReleaseBindings();
    void RemoveFromRenderer();

    std::vector<cY3DTextureBinding*> mBindings; // one reference each (null for a missing texture)
    float mOwnBox[6] = {};
    std::unique_ptr<VX9GroundQuad> mQuad;
    uint64 mRenderState = 0;
    float mTextureOrigin[3] = {};
    bool mInserted = false;
};

cIKWUnknown* KWCOM_CreatecVX9PropOccupantBurntBuilding();
