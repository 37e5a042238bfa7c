// cVX9BuildingOccupant: a building on a lot, an axis-aligned box in world units with a building
// type, an orientation, a lit state, a completion percentage and the exemplar properties it carries
// as an occupant. Its position is the centre of the box's floor; moving it keeps the box's extents
// (its owner refiles it with the occupant manager). Every filing and unfiling is announced twice:
// as the occupant message and as the building message 0x8B8B2CED / 0x8B8B2CEE.
//
// Stored form, version 2: u16 version, the occupant record, building type u32, lit state u8, box
// minimum and maximum (three f32 each), orientation s8, completion f32.
#pragma once

#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/buildings/vx9_lot_occupant.h"

class cVX9BuildingOccupant final
    : public tVX9LotOccupant<cIVX9BuildingOccupant, kIVX9BuildingOccupantIID, cVX9BuildingOccupant> {
public:
    static constexpr uint16 kStoredVersion = 2;

    cVX9BuildingOccupant();
    ~cVX9BuildingOccupant() override = default;

    uint32 GetBuildingType() const override { return mBuildingType; }
    void SetBuildingType(uint32 type) override { mBuildingType = type; }
    int32 GetBuildingAge() const override { return 0; }
    void SetBuildingAge(int32) override {}
    void SetBoundingBox(const float* min3, const float* max3) override;
    const VX9Percentage& GetCompletionPercent() const override { return mCompletion; }
    void SetCompletionPercent(const VX9Percentage& percent) override { mCompletion = percent; }
    const BuildingProfile& GetBuildingProfile() const override;
    const cJNString& GetBuildingName() const override;
    const cJNString& GetExemplarName() const override;
    bool IsLit() const override { return (mLit & 1) != 0; }
    bool SetLit(bool on) override;
    void SetName(const cIKWString& name) override;
    bool GetName(cIKWString& name) const override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    bool Init() override;
    void GetPosition(float out[3]) const override;
    void SetPosition(const float in[3]) override;
    void GetBoundingBox(float min[3], float max[3]) const override;
    void PostOccupantMessage(uint32 type, uint32 extra) override;

    // Zone type to building density: 0 none, 1 low, 2 medium, 3 high.
    static int32 ConvertZoneToDensity(int32 zoneType);

private:
    uint32 mBuildingType = 0;
    float mMin[3] = {};
    float mMax[3] = {};
    uint8 mLit = 0; // bit 0: lit
    VX9Percentage mCompletion = kVX9PercentageOneHundred;
};

// The object model's maker (class id 0xA9BD882D), seen through the occupant face.
cIKWUnknown* KWCOM_CreatecVX9BuildingOccupant();
uint32 KWCOM_cVX9BuildingOccupantCLSID();
