// cVX9FoundationOccupant: the plinth under a building or lot on sloping ground. Its position is the
// centre of its top face and its box hangs below it: width x, depth y below the position, length z.
//
// Stored form, version 2: u16 version, the occupant record, foundation type u32, maximum height
// f32, position (three f32), size (three f32), usage s8, orientation s8.
#pragma once

#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/buildings/vx9_lot_occupant.h"

class cVX9FoundationOccupant final
    : public tVX9LotOccupant<cIVX9FoundationOccupant, kIVX9FoundationOccupantIID, cVX9FoundationOccupant> {
public:
    static constexpr uint16 kStoredVersion = 2;

    cVX9FoundationOccupant();
    ~cVX9FoundationOccupant() override = default;

    uint32 GetFoundationType() const override { return mFoundationType; }
    void SetFoundationType(uint32 type) override { mFoundationType = type; }
    float GetMaxHeight() const override { return mMaxHeight; }
    void SetMaxHeight(float height) override { mMaxHeight = height; }
    bool SetSize(const float* size3) override;
    int32 GetUsage() const override { return mUsage; }
    void SetUsage(int32 usage) override { mUsage = static_cast<int8>(usage & 0xFF); }

    bool Write(cIKWOStream& stream) const override;
    // A failed occupant record fails the whole read.
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    void GetPosition(float out[3]) const override;
    void SetPosition(const float in[3]) override;
    void GetBoundingBox(float min[3], float max[3]) const override;

private:
    uint32 mFoundationType = 0;
    float mMaxHeight = 0.0f;
    float mPosition[3] = {};
    float mSize[3] = {};
    int8 mUsage = 0;
};

// The object model's maker (class id 0x49C05C8F), seen through the occupant face.
cIKWUnknown* KWCOM_CreatecVX9FoundationOccupant();
uint32 KWCOM_cVX9FoundationOccupantCLSID();
