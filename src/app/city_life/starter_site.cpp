#include "app/city_life/starter_site.h"

#include <algorithm>

#include "develop/interfaces/vx9_lot_interface.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/construction/vx9_construction_occupant.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "os/alerts.h"
#include "props/vx_property.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/text/jn_string.h"

namespace {

constexpr int32 kStarterLotCells = 3;
constexpr float kStarterBuildingSide = 24.0f, kStarterBuildingHeight = 30.0f;
constexpr uint32 kStarterBuildingType = 0x5100;
constexpr uint32 kCraneTypeProperty = 0xAA83558F;
constexpr uint8 kCraneBesideTheBuilding = 1;
// Props with models (data/exemplars/Occupants.dat): barrels, lumber, the office trailer, a toilet.
constexpr uint32 kStarterSiteProps[] = {0x02000000, 0x02050000, 0x03050000, 0x03040000};

// The site's lot: a rectangle of cells holding the building (one reference).
class cStarterSiteLot final : public cIVX9Lot {
public:
    cStarterSiteLot(int32 x, int32 z, cIVX9Occupant* building) : mX(x), mZ(z), mBuilding(building) {
        mBuilding->AddRef();
    }
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9LotIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9Lot*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        if (mRefs <= 1) {
            delete this;
            return 0;
        }
        return --mRefs;
    }
    void GetLocation(int32& x, int32& z) const override { x = mX, z = mZ; }
    void GetSize(int32& w, int32& d) const override { w = d = kStarterLotCells; }
    uint32 GetState() const override { return mState; }
    bool IsInLivableState() const override { return false; }
    uint32 GetBuildingType(bool) const override { return kStarterBuildingType; }
    float GetOccupancy() const override { return 0.0f; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    cIVX9Occupant* GetBuilding() const override { return mBuilding; }
    bool GetBoundingRect(VX9Rect<int32>& cells) const override {
        cells = VX9Rect<int32>(mX, mZ, mX + kStarterLotCells - 1, mZ + kStarterLotCells - 1);
        return true;
    }

private:
    ~cStarterSiteLot() { mBuilding->Release(); }

    int32 mX, mZ;
    cIVX9Occupant* mBuilding;
    uint32 mState = 1;
    uint32 mRefs = 0;
};

// A prop of the type standing on the ground at (x, z); true when the city took it.
bool PlaceStarterProp(uint32 type, float x, float z, int32 orientation) {
    cIVX9PropManager* props = QP::spPropManager;
    cIVX9OccupantManager* manager = QP::spOccupantManager;
    cIVX9PropOccupant* made = nullptr;
    if (!props || !manager || !props->CreateProp(type, made) || !made)
        return false;
    cJNAutoRefCount<cIVX9PropOccupant> prop(made);
    made->Release(); // the holder keeps the one reference CreateProp gave
    const float at[3] = {x, QP::spTerrain ? QP::spTerrain->GetAltitude(x, z) : 0.0f, z};
    prop->AsOccupant()->SetPosition(at);
    prop->SetOrientation(orientation);
    return manager->InsertOccupant(prop->AsOccupant(), 0);
}

} // namespace

bool VX9StarterSiteRequested() {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    return cmd != nullptr && cmd->IsSwitchPresent(cJNString("StarterSite"));
}

uint32 VX9PlaceStarterSite() {
    cILNDTerrain* terrain = QP::spTerrain;
    cIVX9OccupantManager* manager = QP::spOccupantManager;
    if (terrain == nullptr || manager == nullptr)
        return 0;
    const float w = terrain->CellWidth();
    const int32 cx = terrain->CellCountX() / 2, cz = terrain->CellCountZ() / 2;
    if (cx < kStarterLotCells * 2 || cz < kStarterLotCells * 2 || !(w > 0.0f))
        return 0;
    // The lot just north of the centre, the building in its middle on the ground; the props south
    // of the lot, about the centre.
    const int32 lx = cx - 1, lz = cz - 1;
    const float mx = (float(lx) + kStarterLotCells * 0.5f) * w, mz = (float(lz) + kStarterLotCells * 0.5f) * w;
    float ground = terrain->GetAltitude(mx, mz);
    for (int32 k = 0; k < 4; ++k)
        ground = std::max(ground, terrain->GetAltitude(mx + (k & 1 ? 12.0f : -12.0f), mz + (k & 2 ? 12.0f : -12.0f)));

    cJNAutoRefCount<cVX9BuildingOccupant> building(new cVX9BuildingOccupant);
    building->SetBuildingType(kStarterBuildingType);
    const float h = kStarterBuildingSide * 0.5f;
    const float lo[3] = {mx - h, ground, mz - h}, hi[3] = {mx + h, ground + kStarterBuildingHeight, mz + h};
    building->SetBoundingBox(lo, hi);
    cJNAutoRefCount<cVXProperty> crane(new cVXProperty(kCraneTypeProperty));
    crane->SetValUint8(kCraneBesideTheBuilding);
    building->AddProperty(static_cast<cIVXProperty*>(crane.get()), false);

    cJNAutoRefCount<cIVX9Lot> lot(new cStarterSiteLot(lx, lz, building->AsOccupant()));
    cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
    site->SetLot(lot.get());
    uint32 placed = 0;
    if (site->Lot() != nullptr && manager->InsertOccupant(site.get(), 0))
        ++placed;
    else
        site->Shutdown();

    // The props in a row to the south of the lot.
    const float pz = float(lz + kStarterLotCells) * w + 6.0f;
    for (size_t i = 0; i < std::size(kStarterSiteProps); ++i)
        placed += PlaceStarterProp(kStarterSiteProps[i], float(lx) * w + 6.0f + 10.0f * float(i), pz, int32(i % 4)) ? 1 : 0;
    MacDebug::MessageToConsole("Starter site: %u occupants placed on the lot at cell (%d, %d)%s.", unsigned(placed),
                               int(lx), int(lz), site->HasCrane() ? ", with a crane" : "");
    return placed;
}
