// A lot developer for the tests that need only the lot's ground-texture occupant: one, made on
// demand, with one reference the test lets go.
#pragma once

#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "occupants/lots/vx9_lot_base_texture_occupant.h"

namespace occtest {

class SoilLotDeveloper final : public cIVX9LotDeveloper {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    cIVX9PropOccupant* CreateLotProp(cIVX9Lot*, uint32, uint32) override { return nullptr; }
    bool GetLotBaseTextureOccupant(cIVX9Lot*, cIVX9LotBaseTextureOccupant*& out, bool create) override {
        out = nullptr;
        if (!ground && create)
            KWCOM_CreatecVX9LotBaseTextureOccupant()->QueryInterface(kIVX9LotBaseTextureOccupantIID,
                                                                     reinterpret_cast<void**>(&ground));
        if (ground)
            ground->AddRef(), out = ground;
        return out != nullptr;
    }
    cIVX9LotBaseTextureOccupant* ground = nullptr; // one reference
};

} // namespace occtest
