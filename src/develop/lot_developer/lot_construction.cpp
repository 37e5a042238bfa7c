// The lot developer's construction, lot objects, demolition, explosion and rubble.
#include <algorithm>
#include <cmath>
#include <set>

#include "city/grid/city_cell_extent.h"
#include "develop/configurations/vx9_lot_configuration.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "develop/interfaces/vx9_building_development_simulator_interface.h"
#include "develop/lot_developer/vx9_lot_developer.h"
#include "develop/lots/vx9_lot.h"
#include "develop/parcels/vx9_zone_developer.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/construction/vx9_construction_occupant_interface.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "sim/services/vx9_flora_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint32 kLotFloraOccupantType = 0x74758926;
constexpr uint32 kLotPropOccupantType = 0xA823821E;
constexpr uint32 kRubbleOccupantFlag = 0x40;
// Rubble props by variant: whole buildings, and burnt corner and middle pieces.
constexpr uint32 kRubbleTypes[6] = {0x1DCF0000, 0x1DD00000, 0x1DD10000, 0x1DD20000, 0x1DD30000, 0x1DD30000};
constexpr uint32 kBurntCornerTypes[2] = {0x1C480000, 0x1C460000};
constexpr uint32 kBurntMiddleTypes[2] = {0x1C470000, 0x1C490000};

cJNRandom& LotDeveloperRandom() {
    static cJNRandom random;
    return random;
}

cVX9Lot* AsDevelopLot(cIVX9Lot* lot) {
    cJNAutoRefCount<cIKWSerializable> serial;
    if (!lot || !lot->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) || !serial ||
        serial->GetKWCLSID() != kVX9LotCLSID)
        return nullptr;
    return static_cast<cVX9Lot*>(lot);
}

cVX9LotConfiguration* AsDevelopConfiguration(cIVX9LotConfiguration* configuration) {
    return dynamic_cast<cVX9LotConfiguration*>(configuration);
}

// The occupant's face through an interface, without a reference kept.
template <typename Face> Face* FaceOf(cIKWUnknown* object, uint32 iid) {
    cJNAutoRefCount<Face> face;
    if (!object || !object->QueryInterface(iid, face.AsPPVoidParam()))
        return nullptr;
    return face.get();
}

// The building made and filed by the keeper of the building types; null without it.
cIVX9BuildingOccupant* MakeBuilding(uint32 type, float position[3], int32 orientation) {
    cIVX9BuildingDevelopmentSimulator* simulator = QP::spBuildingDevelopmentSim;
    return simulator ? simulator->AddNewBuildingOccupant(type, position, orientation) : nullptr;
}

} // namespace

void cVX9LotDeveloper::SeedRandom(uint32 seed) {
    LotDeveloperRandom().Seed(seed);
}

tVX9LotObjectPlace VX9PlaceLotObject(const cVX9LotConfigurationObject& object, int32 facing, float x0, float z0,
                                     float x1, float z1) {
    tVX9LotObjectPlace place;
    float lx = object.position[0], lz = object.position[2];
    if (object.kind == kVX9LotObjectKindBaseTexture) {
        lx = 16.0f * (std::trunc(lx / 16.0f) + 0.5f);
        lz = 16.0f * (std::trunc(lz / 16.0f) + 0.5f);
    }
    // The footprint is kept as maximum x, maximum z, minimum x, minimum z.
    const float maxX = object.bounds[0], maxZ = object.bounds[1], minX = object.bounds[2], minZ = object.bounds[3];
    float* f = place.footprint;
    switch (facing) {
    case 0:
        place.x = x1 - lx, place.z = z1 - lz;
        f[0] = x1 - maxX, f[1] = z1 - maxZ, f[2] = x1 - minX, f[3] = z1 - minZ;
        break;
    case 1:
        place.x = x0 + lz, place.z = z1 - lx;
        f[0] = x0 + minZ, f[1] = z1 - maxX, f[2] = x0 + maxZ, f[3] = z1 - minX;
        break;
    case 2:
        place.x = x0 + lx, place.z = z0 + lz;
        f[0] = x0 + minX, f[1] = z0 + minZ, f[2] = x0 + maxX, f[3] = z0 + maxZ;
        break;
    case 3:
        place.x = x1 - lz, place.z = z0 + lx;
        f[0] = x1 - maxZ, f[1] = z0 + minX, f[2] = x1 - minZ, f[3] = z0 + maxX;
        break;
    default:
        return place;
    }
    place.orientation = (facing + object.rotation) & 3;
    return place;
}

bool cVX9LotDeveloper::LotCorners(cIVX9Lot* lot, float& x0, float& z0, float& x1, float& z1) const {
    VX9Rect<int32> cells;
    if (!lot || !lot->GetBoundingRect(cells))
        return false;
    tVX9CityCellExtent extent;
    VX9GetCityCellExtent(extent);
    x0 = float(cells.left) * extent.cellWidthX;
    z0 = float(cells.top) * extent.cellWidthZ;
    x1 = float(cells.right + 1) * extent.cellWidthX;
    z1 = float(cells.bottom + 1) * extent.cellWidthZ;
    return true;
}

float cVX9LotDeveloper::ObjectHeight(cVX9Lot* lot, const cVX9LotConfigurationObject& object,
                                     const tVX9LotObjectPlace& place) const {
    if (lot->GetFlags() & kVX9LotFlagLevelled)
        return lot->GetAltitude();
    cILNDTerrain* terrain = QP::spTerrain;
    if (!terrain)
        return 0.0f;
    if (object.kind == kVX9LotObjectKindProp || object.kind == kVX9LotObjectKindBaseTexture ||
        object.kind == kVX9LotObjectKindFlora)
        return terrain->GetAltitude(place.x, place.z);
    // The highest ground under the footprint: its corners and its centre.
    const float* f = place.footprint;
    float high = terrain->GetAltitude((f[0] + f[2]) * 0.5f, (f[1] + f[3]) * 0.5f);
    for (float x : {f[0], f[2]})
        for (float z : {f[1], f[3]})
            high = std::max(high, terrain->GetAltitude(x, z));
    return high;
}

bool cVX9LotDeveloper::GetPositionForLotConfigurationObject(cIVX9Lot* face, const cVX9LotConfigurationObject& object,
                                                            float position[3], int32& orientation) {
    cVX9Lot* lot = AsDevelopLot(face);
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    if (!lot || !LotCorners(lot, x0, z0, x1, z1))
        return false;
    const tVX9LotObjectPlace place = VX9PlaceLotObject(object, lot->GetFacing(), x0, z0, x1, z1);
    position[0] = place.x;
    position[1] = ObjectHeight(lot, object, place) + object.position[1];
    position[2] = place.z;
    orientation = place.orientation;
    return true;
}

bool cVX9LotDeveloper::GetPositionForBuilding(cIVX9Lot* lot, float position[3], int32& orientation) {
    cVX9LotConfiguration* configuration = lot ? AsDevelopConfiguration(lot->GetLotConfiguration()) : nullptr;
    const cVX9LotConfigurationObject* object =
        configuration ? configuration->GetPrimaryConfigurationObject(kVX9LotObjectKindBuilding) : nullptr;
    return object && GetPositionForLotConfigurationObject(lot, *object, position, orientation);
}

void cVX9LotDeveloper::GetLotOccupantsOfType(cIVX9Lot* lot, uint32 type, std::vector<cIVX9Occupant*>& out) const {
    out.clear();
    VX9Rect<int32> cells;
    cIVX9OccupantManager* manager = QP::spOccupantManager;
    if (!manager || !lot || !lot->GetBoundingRect(cells))
        return;
    const int32 lo[2] = {cells.left, cells.top}, hi[2] = {cells.right, cells.bottom};
    tVX9OccupantList found;
    manager->GetOccupantsByStandardCityCells(found, lo, hi, type, 0xFFFFFFFF);
    for (cIVX9Occupant* occupant : found) {
        // Only what stands inside the lot's cells counts as the lot's.
        out.push_back(occupant);
        occupant->Release();
    }
}

cIVX9BuildingOccupant* cVX9LotDeveloper::GetFirstBuilding(cIVX9Lot* lot) {
    std::vector<cIVX9Occupant*> buildings;
    GetLotOccupantsOfType(lot, kVX9OccupantTypeBuilding, buildings);
    for (cIVX9Occupant* occupant : buildings)
        if (auto* building = FaceOf<cIVX9BuildingOccupant>(occupant, kIVX9BuildingOccupantIID))
            return building;
    return nullptr;
}

void cVX9LotDeveloper::ClearLotBlockingObjects(cIVX9Lot* lot) {
    // Flora in the way goes through the flora simulator; without it the trees stay.
    RemoveLotFlora(lot);
}

void cVX9LotDeveloper::RemoveLotFlora(cIVX9Lot* lot) {
    cIVX9FloraSimulator* flora = QP::spFloraSim;
    if (!flora)
        return;
    std::vector<cIVX9Occupant*> trees;
    GetLotOccupantsOfType(lot, kLotFloraOccupantType, trees);
    for (cIVX9Occupant* tree : trees)
        flora->DemolishFloraOccupant(tree, 0);
}

bool cVX9LotDeveloper::StartConstruction(cIVX9Lot* face, cIVX9LotConfiguration* configuration, uint32 buildingType,
                                         bool doConstruction) {
    cVX9Lot* lot = AsDevelopLot(face);
    if (!lot)
        return false;
    cJNAutoRefCount<cIVX9Lot> hold(lot);
    lot->SetLotConfiguration(configuration);
    lot->SetBuildingType(buildingType);
    lot->SetState(kVX9LotStateConstructing, 0, 0);
    lot->SetCondition(1);
    lot->SetFlags(lot->GetFlags() & ~0x07u);
    lot->SetVerticesAreLocked(true);
    bool made = true;
    if (buildingType != 0) {
        ClearLotBlockingObjects(lot);
        float position[3] = {0.0f, 0.0f, 0.0f};
        int32 orientation = 0;
        GetPositionForBuilding(lot, position, orientation);
        cIVX9BuildingOccupant* building = MakeBuilding(buildingType, position, orientation);
        made = building != nullptr;
        if (building && doConstruction) {
            cJNAutoRefCount<cIVX9ConstructionOccupant> site;
            if (cIKWCOM* com = KWCOM())
                com->GetClassObject(kVX9ConstructionOccupantCLSID, kIVX9ConstructionOccupantIID,
                                    site.AsPPVoidParam());
            if (site && QP::spOccupantManager) {
                site->SetLot(lot);
                QP::spOccupantManager->InsertOccupant(site->AsOccupant(), 0);
            } else {
                // No site can stand in for the building: it is there at once.
                doConstruction = false;
            }
        }
    }
    if (!made) {
        // A building that cannot be made leaves the lot as it was before: empty and free.
        ClearLot(lot);
        return false;
    }
    if (!doConstruction)
        lot->SetState(kVX9LotStateOccupied, 0, 0);
    return true;
}

bool cVX9LotDeveloper::ConstructDefaultLot(cIVX9Lot* lot, cIVX9LotConfiguration* face, uint32 buildingType,
                                           bool doConstruction) {
    cVX9LotConfiguration* configuration = AsDevelopConfiguration(face);
    const cVX9LotConfigurationObject* object =
        configuration ? configuration->GetPrimaryConfigurationObject(kVX9LotObjectKindBuilding) : nullptr;
    if (buildingType == 0 && object && !object->candidates.empty()) {
        // The lowest building type the object names (families are the building registry's; an id
        // it names directly is taken as it is).
        const std::set<uint32> types(object->candidates.begin(), object->candidates.end());
        buildingType = *types.begin();
    }
    return StartConstruction(lot, face, buildingType, doConstruction);
}

void cVX9LotDeveloper::ChangeBuilding(cIVX9Lot* face, uint32 buildingType) {
    cVX9Lot* lot = AsDevelopLot(face);
    if (!lot || !lot->GetLotConfiguration())
        return;
    if (!ClearLotBuildings(lot, kVX9LotStateConstructing, false, 1))
        return;
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32 orientation = 0;
    GetPositionForBuilding(lot, position, orientation);
    if (!MakeBuilding(buildingType, position, orientation)) {
        ClearLot(lot);
        return;
    }
    lot->SetBuildingType(buildingType);
    lot->SetState(kVX9LotStateOccupied, 0, 0);
}

bool cVX9LotDeveloper::ClearLotBuildings(cIVX9Lot* face, uint32 state, bool removeFoundations, uint32 removalFlags) {
    cVX9Lot* lot = AsDevelopLot(face);
    cIVX9OccupantManager* manager = QP::spOccupantManager;
    if (!lot)
        return false;
    lot->SetState(state, 0, 0);
    while (cIVX9BuildingOccupant* building = GetFirstBuilding(lot)) {
        cIVX9Occupant* occupant = building->AsOccupant();
        // A building the manager keeps would be found again for ever: stop there.
        if (!manager || !manager->RemoveOccupant(occupant, true, removalFlags))
            return false;
    }
    return true;
}

void cVX9LotDeveloper::StartDemolishLot(cIVX9Lot* lot) {
    if (!AsDevelopLot(lot))
        return;
    if (lot->GetFlags() & kVX9LotFlagLevelled)
        RemoveLotFlora(lot);
    RemoveLotProps(lot);
    ClearLotBuildings(lot, kVX9LotStateDestructing, true, 0);
}

void cVX9LotDeveloper::ClearLot(cVX9Lot* lot) {
    lot->SetVerticesAreLocked(false);
    lot->SetState(kVX9LotStateEmpty, 0, 0);
    lot->SetBuildingType(0);
    lot->SetLotConfiguration(nullptr);
}

void cVX9LotDeveloper::EndDemolishLot(cIVX9Lot* face) {
    cVX9Lot* lot = AsDevelopLot(face);
    if (!lot || !lot->IsInitialized())
        return;
    cJNAutoRefCount<cIVX9Lot> hold(lot);
    lot->SetState(kVX9LotStateDestroyed, 0, 0);
    ClearLot(lot);
    const uint32 zone = lot->GetZoneType();
    if (zone == kVX9ZoneTypeNone || zone == 11 || zone == 12 || zone == 15)
        if (auto* lots = dynamic_cast<cVX9ZoneDeveloper*>(QP::spLotManager))
            lots->DeleteLot(lot);
}

void cVX9LotDeveloper::AbandonBuilding(cIVX9Lot* face, uint32 vacateReason) {
    if (cVX9Lot* lot = AsDevelopLot(face); lot && lot->GetState() == kVX9LotStateOccupied)
        lot->SetState(kVX9LotStateVacant, lot->GetOccupantWealth(), vacateReason);
}

void cVX9LotDeveloper::ReoccupyBuilding(cIVX9Lot* face, uint32 developerType) {
    if (cVX9Lot* lot = AsDevelopLot(face); lot && lot->GetState() == kVX9LotStateVacant)
        // The wealth is the developer type's third hex digit (0x1010 low ... 0x1030 high).
        lot->SetState(kVX9LotStateOccupied, (developerType >> 4) & 0x0F, 0);
}

// ---- props and flora ----

cIVX9PropOccupant* cVX9LotDeveloper::CreateLotProp(cIVX9Lot* lot, uint32 objectIndex, uint32 propType) {
    cIVX9PropManager* props = QP::spPropManager;
    const cIVX9LotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr;
    const std::vector<cVX9LotConfigurationObject>* objects =
        configuration ? configuration->GetLotConfigurationObjectArray() : nullptr;
    if (!props || propType == 0 || !objects || objectIndex >= objects->size())
        return nullptr;
    const cVX9LotConfigurationObject& object = (*objects)[objectIndex];
    float position[3] = {0, 0, 0};
    int32 orientation = 0;
    if (!GetPositionForLotConfigurationObject(lot, object, position, orientation))
        return nullptr;
    cIVX9PropOccupant* prop = nullptr;
    if (!props->CreateProp(propType, prop) || !prop)
        return nullptr;
    cIVX9Occupant* occupant = prop->AsOccupant();
    occupant->Init();
    occupant->SetPosition(position);
    if (auto* placed = FaceOf<cIVX9PropOccupant>(occupant, kIVX9PropOccupantIID))
        placed->SetOrientation(orientation);
    occupant->SetLotTag(object.objectId);
    if (!props->AddLotProp(lot, occupant)) {
        prop->Release();
        return nullptr;
    }
    return prop;
}

void cVX9LotDeveloper::AddLotProps(cIVX9Lot* lot) {
    cIVX9PropManager* props = QP::spPropManager;
    const cIVX9LotConfiguration* configuration = lot->GetLotConfiguration();
    const std::vector<cVX9LotConfigurationObject>* objects =
        configuration ? configuration->GetLotConfigurationObjectArray() : nullptr;
    if (!props || !objects)
        return;
    for (uint32 i = 0; i < objects->size(); ++i) {
        const cVX9LotConfigurationObject& object = (*objects)[i];
        if (object.kind != kVX9LotObjectKindProp || (object.flags & kVX9LotObjectFlagOptional))
            continue;
        // The candidates: prop types as they are, families by their members.
        std::vector<uint32> types;
        for (uint32 id : object.candidates) {
            if (props->IsPropTypeValid(id)) {
                types.push_back(id);
                continue;
            }
            std::vector<uint32> members;
            if (props->GetPropTypesByFamily(members, id))
                types.insert(types.end(), members.begin(), members.end());
        }
        if (types.empty())
            continue;
        const uint32 type = types[LotDeveloperRandom().RandomUint32Uniform(uint32(types.size())) % types.size()];
        if (cIVX9PropOccupant* prop = CreateLotProp(lot, i, type))
            prop->Release();
    }
}

void cVX9LotDeveloper::AddLotFlora(cIVX9Lot* lot) {
    cIVX9FloraSimulator* flora = QP::spFloraSim;
    const cIVX9LotConfiguration* configuration = lot->GetLotConfiguration();
    const std::vector<cVX9LotConfigurationObject>* objects =
        configuration ? configuration->GetLotConfigurationObjectArray() : nullptr;
    if (!flora || !objects)
        return;
    for (const cVX9LotConfigurationObject& object : *objects) {
        if (object.kind != kVX9LotObjectKindFlora || object.candidates.empty())
            continue;
        float position[3] = {0, 0, 0};
        int32 orientation = 0;
        if (!GetPositionForLotConfigurationObject(lot, object, position, orientation))
            continue;
        const uint32 pick = LotDeveloperRandom().RandomUint32Uniform(uint32(object.candidates.size()));
        cIVX9Occupant* tree = nullptr;
        if (flora->PlantFloraOccupant(object.candidates[pick % object.candidates.size()], position, &tree) && tree) {
            tree->SetLotTag(object.objectId);
            tree->Release();
        }
    }
}

void cVX9LotDeveloper::RemoveLotProps(cIVX9Lot* lot) {
    cIVX9PropManager* props = QP::spPropManager;
    if (!props)
        return;
    ilist<cIVX9Occupant*> found;
    props->GetLotProps(found, lot);
    for (cIVX9Occupant* prop : found) {
        props->RemovePropA(prop);
        prop->Release();
    }
}

// ---- explosion and rubble ----

std::vector<tVX9RubblePiece> VX9PlanRubble(const float minimum[3], const float maximum[3], bool burnt,
                                           cJNRandom& random) {
    std::vector<tVX9RubblePiece> pieces;
    const float w = maximum[0] - minimum[0], d = maximum[2] - minimum[2];
    if (!(w > 0.0f) || !(d > 0.0f) || !std::isfinite(w * d))
        return pieces;
    const bool small = w < 10.0f || d < 10.0f;
    const bool large = w > 12.0f && d > 12.0f;
    // Never more pieces than a city lot could hold.
    const int32 count = std::min(int32(w * d / 128.0f), 4096) + 4;
    const int32 variants = burnt ? 2 : 6;
    const float cornerX[4] = {maximum[0], minimum[0], minimum[0], maximum[0]};
    const float cornerZ[4] = {maximum[2], maximum[2], minimum[2], minimum[2]};
    for (int32 i = 0; i < count; ++i) {
        tVX9RubblePiece piece;
        if (i < 4) {
            if (small || random.RandomUint32Uniform(2) == 0)
                continue;
            const int32 variant = large ? int32(random.RandomUint32Uniform(uint32(variants))) : 0;
            piece.corner = true;
            piece.rotation = variant != 0 ? i : (i + 2) % 4;
            piece.propType = burnt ? kBurntCornerTypes[variant % 2] : kRubbleTypes[variant];
            piece.x = cornerX[i];
            piece.z = cornerZ[i];
        } else {
            piece.x = float(random.RandomDoubleRangeGaussian(minimum[0], maximum[0]));
            piece.z = float(random.RandomDoubleRangeGaussian(minimum[2], maximum[2]));
            piece.rotation = int32(random.RandomUint32Uniform(4));
            const int32 variant = int32(random.RandomUint32Uniform(uint32(variants)));
            piece.propType = burnt ? kBurntMiddleTypes[variant % 2] : kRubbleTypes[variant];
        }
        pieces.push_back(piece);
    }
    return pieces;
}

void cVX9LotDeveloper::AddLotRubbleProps(cIVX9Lot* lot, const float minimum[3], const float maximum[3], bool burnt) {
    cIVX9PropManager* props = QP::spPropManager;
    if (!props)
        return;
    for (const tVX9RubblePiece& piece : VX9PlanRubble(minimum, maximum, burnt, LotDeveloperRandom())) {
        cIVX9PropOccupant* prop = nullptr;
        if (!props->CreateProp(piece.propType, prop) || !prop)
            continue;
        cIVX9Occupant* occupant = prop->AsOccupant();
        occupant->Init();
        occupant->SetFlag(kRubbleOccupantFlag);
        prop->SetOrientation(piece.rotation);
        float position[3] = {piece.x, minimum[1], piece.z};
        occupant->SetPosition(position);
        // Pushed back inside the box where it sticks out.
        float lo[3], hi[3];
        occupant->GetBoundingBox(lo, hi);
        for (int32 axis : {0, 2}) {
            if (lo[axis] < minimum[axis])
                position[axis] += minimum[axis] - lo[axis];
            else if (hi[axis] > maximum[axis])
                position[axis] -= hi[axis] - maximum[axis];
        }
        occupant->SetPosition(position);
        props->AddLotProp(lot, occupant);
        prop->Release();
    }
}

void cVX9LotDeveloper::ExplodeLot(cIVX9Lot* face, bool burnt) {
    cVX9Lot* lot = AsDevelopLot(face);
    if (!lot || lot->GetState() == kVX9LotStateDestructing || lot->GetState() == kVX9LotStateDestroyed)
        return;
    cJNAutoRefCount<cIVX9Lot> hold(lot);
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool hadBuilding = false;
    if (cIVX9BuildingOccupant* building = GetFirstBuilding(lot)) {
        building->AsOccupant()->GetBoundingBox(lo, hi);
        hadBuilding = true;
    }
    RemoveLotProps(lot);
    ClearLotBuildings(lot, kVX9LotStateDestroyed, false, 4);
    if (hadBuilding)
        AddLotRubbleProps(lot, lo, hi, burnt);
    if (burnt)
        lot->SetCondition(6);
    lot->SetBuildingType(0);
}
