// A power pole standing in one city cell, for tests that need only its cell and its place: a
// small box in the middle of the cell, never a preview, with no models.
#pragma once

#include "networks/occupants/vx9_power_pole_occupant_interface.h"
#include "occupants/vx9_occupant.h"

namespace poletest {

class StandInPole final : public cVX9Occupant, public cIVX9PowerPoleOccupant {
public:
    StandInPole(int32 x, int32 z) : mX(x), mZ(z) { mType = kVX9OccupantTypePowerPole; }
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9PowerPoleOccupantIID)
            return cVX9Occupant::QueryInterface(iid, out);
        cVX9Occupant::AddRef();
        *out = static_cast<cIVX9PowerPoleOccupant*>(this);
        return true;
    }
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }
    void GetBoundingBox(float min[3], float max[3]) const override {
        min[0] = float(mX) * 16 + 6, min[1] = 0, min[2] = float(mZ) * 16 + 6;
        max[0] = float(mX) * 16 + 10, max[1] = 30, max[2] = float(mZ) * 16 + 10;
    }
    void GetCell(int32& x, int32& z) const override { x = mX, z = mZ; }
    bool IsPreview() const override { return false; }

private:
    int32 mX, mZ;
};

} // namespace poletest
