// The prop manager's lists: filing props with a usage, finding the props of the city, of a lot, of
// a street cell or of a building, and taking them out again. City, lot and street props are found
// through the occupant manager with the usage filter; a building's props are the list held as the
// building's property kVX9PropertyBuildingProps (plain pointers: the occupant manager holds them).
#include <algorithm>
#include <limits>

#include "city/city/vx9_city_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "framework/object/unknown_auto.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_manager.h"
#include "occupants/props/vx9_prop_occupant_filter.h"
#include "occupants/vx9_occupant_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "props/vx_property_holder.h"

namespace {

using tBuildingProps = cJNUnknownAutoObject<ivector<cIVX9Occupant*>>;

constexpr uint32 kPropListNoMaximum = 0xFFFFFFFF;

cJNAutoRefCount<cIVX9PropOccupant> ListedPropFace(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9PropOccupant> prop;
    if (occupant)
        occupant->QueryInterface(kIVX9PropOccupantIID, prop.AsPPVoidParam());
    return prop;
}

// The building's list object, with a reference; null without a holder or a list.
cJNAutoRefCount<tBuildingProps> BuildingPropList(cIVX9Occupant* building) {
    cJNAutoRefCount<tBuildingProps> list;
    cIVXPropertyHolder* holder = building ? building->AsPropertyHolder() : nullptr;
    cJNAutoRefCount<cIKWUnknown> object;
    if (holder && holder->GetProperty(kVX9PropertyBuildingProps, kIKWUnknownIID, object.AsPPVoidParam()) && object)
        list = dynamic_cast<tBuildingProps*>(object.get());
    return list;
}

// Releases and takes out of the list every entry that `keep` refuses; the others stay in order.
template <typename tKeep> void KeepPropsWhere(ilist<cIVX9Occupant*>& list, ilist<cIVX9Occupant*>::iterator from, tKeep keep) {
    for (auto it = from; it != list.end();) {
        if (keep(*it)) {
            ++it;
            continue;
        }
        (*it)->Release();
        it = list.erase(it);
    }
}

// The first of the entries appended after `size` entries (end when none were).
ilist<cIVX9Occupant*>::iterator PropsAppendedFrom(ilist<cIVX9Occupant*>& list, size_t size) {
    auto it = list.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(std::min(size, list.size())));
    return it;
}

} // namespace

bool cVX9PropManager::QueryCells(ilist<cIVX9Occupant*>& out, const VX9Rect<int32>& cells, uint8 usage) {
    if (!mOccupantManager || !mFilter)
        return false;
    mFilter->SetUsage(usage);
    const int32 min[2] = {cells.left, cells.top};
    const int32 max[2] = {cells.right, cells.bottom};
    return mOccupantManager->GetOccupantsByStandardCityCells(out, min, max, mFilter, kPropListNoMaximum);
}

// ---- Filing ----

cIVX9Occupant* cVX9PropManager::AddPropWithUsage(uint32 type, const float* position, int32 orientation,
                                                  uint8 usage) {
    if (!mOccupantManager || !position)
        return nullptr;
    cIVX9PropOccupant* prop = nullptr;
    if (!CreateProp(type, prop) || !prop)
        return nullptr;
    cIVX9Occupant* occupant = prop->AsOccupant();
    occupant->SetPosition(position);
    prop->SetOrientation(orientation);
    const bool filed = occupant->Init() && mOccupantManager->InsertOccupant(occupant, 0);
    if (filed)
        prop->SetPropUsage(usage);
    else
        occupant->Shutdown();
    // The occupant manager's reference keeps a filed prop; one that was not filed goes here.
    prop->Release();
    return filed ? occupant : nullptr;
}

bool cVX9PropManager::FileExisting(cIVX9Occupant* occupant, uint8 usage) {
    if (!mOccupantManager || !occupant)
        return false;
    if (occupant->IsFlagSet(kVX9OccupantFlagInManager))
        return true; // already filed: its usage stays
    if (!occupant->Init() || !mOccupantManager->InsertOccupant(occupant, 0))
        return false;
    if (auto prop = ListedPropFace(occupant))
        prop->SetPropUsage(usage);
    return true;
}

bool cVX9PropManager::AddCityProp(uint32 type, const float* position, int32 orientation) {
    return AddPropWithUsage(type, position, orientation, kVX9PropUsageCity) != nullptr;
}

bool cVX9PropManager::AddCityProp(cIVX9Occupant* occupant) {
    return FileExisting(occupant, kVX9PropUsageCity);
}

cIVX9Occupant* cVX9PropManager::AddLotProp(uint32 type, const float* position, int32 orientation) {
    return AddPropWithUsage(type, position, orientation, kVX9PropUsageLot);
}

bool cVX9PropManager::AddLotProp(cIVX9Lot*, cIVX9Occupant* occupant) {
    return FileExisting(occupant, kVX9PropUsageLot);
}

cIVX9Occupant* cVX9PropManager::AddStreetProp(uint32 type, const float* position, int32 orientation) {
    return AddPropWithUsage(type, position, orientation, kVX9PropUsageStreet);
}

// ---- Finding ----

bool cVX9PropManager::GetCityProps(ilist<cIVX9Occupant*>& out, const VX9Rect<int32>& cells) {
    return QueryCells(out, cells, kVX9PropUsageCity);
}

bool cVX9PropManager::GetCityProps(ilist<cIVX9Occupant*>& out, const VX9Rect<float>& area) {
    if (!mOccupantManager || !mFilter)
        return false;
    mFilter->SetUsage(kVX9PropUsageCity);
    const float big = std::numeric_limits<float>::max();
    const float min[3] = {area.left, -big, area.top};
    const float max[3] = {area.right, big, area.bottom};
    return mOccupantManager->GetOccupantsByBBox(out, min, max, mFilter, kPropListNoMaximum);
}

bool cVX9PropManager::GetLotProps(ilist<cIVX9Occupant*>& out, cIVX9Lot* lot) {
    if (!lot || !mOccupantManager)
        return false;
    VX9Rect<int32> cells;
    if (!lot->GetBoundingRect(cells))
        return false;
    const size_t before = out.size();
    if (!QueryCells(out, cells, kVX9PropUsageLot))
        return false;
    float minX = static_cast<float>(cells.left) * 16.0f, minZ = static_cast<float>(cells.top) * 16.0f;
    float maxX = static_cast<float>(cells.right + 1) * 16.0f, maxZ = static_cast<float>(cells.bottom + 1) * 16.0f;
    if (QP::spCity) {
        QP::spCity->CellCornerToPosition(cells.left, cells.top, minX, minZ);
        QP::spCity->CellCornerToPosition(cells.right + 1, cells.bottom + 1, maxX, maxZ);
    }
    // Only the props standing on the lot; what the caller had in the list stays untouched.
    KeepPropsWhere(out, PropsAppendedFrom(out, before), [&](cIVX9Occupant* occupant) {
        float p[3];
        occupant->GetPosition(p);
        return p[0] >= minX && p[0] <= maxX && p[2] >= minZ && p[2] <= maxZ;
    });
    return true;
}

bool cVX9PropManager::GetLotProps(ilist<cIVX9Occupant*>& out, int32 cellX, int32 cellZ) {
    cIVX9Lot* lot = mLotManager ? mLotManager->GetLot(cellX, cellZ, false) : nullptr;
    return lot && GetLotProps(out, lot);
}

bool cVX9PropManager::GetStreetProps(ilist<cIVX9Occupant*>& out, int32 cellX, int32 cellZ) {
    const size_t before = out.size();
    if (!QueryCells(out, VX9Rect<int32>(cellX, cellZ, cellX, cellZ), kVX9PropUsageStreet))
        return false;
    KeepPropsWhere(out, PropsAppendedFrom(out, before), [&](cIVX9Occupant* occupant) {
        float p[3];
        occupant->GetPosition(p);
        int32 x = 0, z = 0;
        if (QP::spCity)
            QP::spCity->PositionToCell(p[0], p[2], x, z);
        else if (mOccupantManager)
            mOccupantManager->PositionToStandardCityCell(p[0], p[2], x, z);
        return x == cellX && z == cellZ;
    });
    return true;
}

bool cVX9PropManager::GetStreetProps(ilist<cIVX9Occupant*>& out, const VX9Rect<int32>& cells) {
    return QueryCells(out, cells, kVX9PropUsageStreet);
}

// ---- Removing ----

void cVX9PropManager::RemoveOccupant(cIVX9Occupant* occupant) {
    if (!occupant)
        return;
    if (occupant->IsFlagSet(kVX9OccupantFlagModelsInRenderer)) {
        if (cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject()) {
            placeable->AddRef();
            placeable->RemoveAll();
            placeable->Release();
        }
        occupant->ClearFlag(kVX9OccupantFlagModelsInRenderer);
    }
    // Held across the removal: the occupant manager may give up the last reference.
    occupant->AddRef();
    if (mOccupantManager && occupant->IsFlagSet(kVX9OccupantFlagInManager))
        mOccupantManager->RemoveOccupant(occupant, false, 0);
    occupant->Shutdown();
    occupant->Release();
}

void cVX9PropManager::RemoveAndReleaseOccupants(ilist<cIVX9Occupant*>& list) {
    for (cIVX9Occupant* occupant : list) {
        RemoveOccupant(occupant);
        occupant->Release();
    }
    list.clear();
}

bool cVX9PropManager::RemovePropA(cIVX9Occupant* occupant) {
    RemoveOccupant(occupant);
    return true;
}

bool cVX9PropManager::RemoveCityProps(const VX9Rect<int32>& cells) {
    ilist<cIVX9Occupant*> list;
    if (GetCityProps(list, cells))
        RemoveAndReleaseOccupants(list);
    return true;
}

bool cVX9PropManager::RemoveCityProps(const VX9Rect<float>& area) {
    ilist<cIVX9Occupant*> list;
    if (GetCityProps(list, area))
        RemoveAndReleaseOccupants(list);
    return true;
}

bool cVX9PropManager::RemoveLotProps(cIVX9Lot* lot) {
    ilist<cIVX9Occupant*> list;
    if (GetLotProps(list, lot))
        RemoveAndReleaseOccupants(list);
    return true;
}

bool cVX9PropManager::RemoveLotProps(int32 cellX, int32 cellZ) {
    ilist<cIVX9Occupant*> list;
    if (GetLotProps(list, cellX, cellZ))
        RemoveAndReleaseOccupants(list);
    return true;
}

bool cVX9PropManager::RemoveStreetPropsFromTile(int32 cellX, int32 cellZ) {
    ilist<cIVX9Occupant*> list;
    GetStreetProps(list, cellX, cellZ);
    RemoveAndReleaseOccupants(list);
    return true;
}

// ---- Building props ----

cIVX9Occupant* cVX9PropManager::BuildingAt(int32 cellX, int32 cellZ) {
    cIVX9Occupant* building = nullptr;
    if (!mOccupantManager ||
        !mOccupantManager->GetFirstOccupantByStandardCityCell(building, cellX, cellZ, kVX9OccupantTypeBuilding))
        return nullptr;
    return building;
}

bool cVX9PropManager::GetBuildingProps(ilist<cIVX9Occupant*>& out, cIVX9Occupant* building) {
    cJNAutoRefCount<tBuildingProps> list = BuildingPropList(building);
    if (!list)
        return false;
    for (cIVX9Occupant* prop : list->Value()) {
        prop->AddRef();
        out.push_back(prop);
    }
    return true;
}

bool cVX9PropManager::GetBuildingProps(ilist<cIVX9Occupant*>& out, int32 cellX, int32 cellZ) {
    cIVX9Occupant* building = BuildingAt(cellX, cellZ);
    if (!building)
        return false;
    const bool ok = GetBuildingProps(out, building);
    building->Release();
    return ok;
}

bool cVX9PropManager::AddBuildingProp(cIVX9Occupant* building, cIVX9Occupant* prop) {
    if (!mOccupantManager || !prop)
        return false;
    auto face = ListedPropFace(prop);
    if (!prop->IsFlagSet(kVX9OccupantFlagInManager)) {
        if (!face || !prop->Init() || !mOccupantManager->InsertOccupant(prop, 0))
            return false;
        face->SetPropUsage(kVX9PropUsageBuilding);
    }
    cIVXPropertyHolder* holder = building ? building->AsPropertyHolder() : nullptr;
    if (holder) {
        if (cJNAutoRefCount<tBuildingProps> list = BuildingPropList(building)) {
            auto& props = list->Value();
            if (std::find(props.begin(), props.end(), prop) == props.end())
                props.push_back(prop);
        } else {
            cJNAutoRefCount<tBuildingProps> made(new tBuildingProps(ivector<cIVX9Occupant*>{prop}));
            holder->AddProperty(kVX9PropertyBuildingProps, static_cast<cIKWUnknown*>(made.get()), false);
        }
        if (face)
            face->SetPropUsage(kVX9PropUsageBuilding);
    }
    return true;
}

bool cVX9PropManager::RemoveBuildingProps(cIVX9Occupant* building) {
    cJNAutoRefCount<tBuildingProps> list = BuildingPropList(building);
    if (!list)
        return false;
    // The list is emptied first, so a prop's Shutdown that looks at it finds nothing stale.
    ivector<cIVX9Occupant*> props;
    props.swap(list->Value());
    for (cIVX9Occupant* prop : props) {
        prop->AddRef();
        if (mOccupantManager && prop->IsFlagSet(kVX9OccupantFlagInManager))
            mOccupantManager->RemoveOccupant(prop, false, 0);
        prop->Shutdown();
        prop->Release();
    }
    building->AsPropertyHolder()->RemoveProperty(kVX9PropertyBuildingProps, false);
    return true;
}

bool cVX9PropManager::RemoveBuildingProps(int32 cellX, int32 cellZ) {
    cIVX9Occupant* building = BuildingAt(cellX, cellZ);
    if (!building)
        return false;
    const bool ok = RemoveBuildingProps(building);
    building->Release();
    return ok;
}

bool cVX9PropManager::RemoveBuildingProp(cIVX9Occupant* building, cIVX9Occupant* prop) {
    cJNAutoRefCount<tBuildingProps> list = BuildingPropList(building);
    if (!list)
        return false;
    auto& props = list->Value();
    const auto it = std::find(props.begin(), props.end(), prop);
    const bool found = it != props.end();
    if (found) {
        props.erase(it);
        prop->AddRef();
        if (mOccupantManager && prop->IsFlagSet(kVX9OccupantFlagInManager))
            mOccupantManager->RemoveOccupant(prop, false, 0);
        prop->Shutdown();
        prop->Release();
    }
    if (props.empty())
        building->AsPropertyHolder()->RemoveProperty(kVX9PropertyBuildingProps, false);
    return found;
}
