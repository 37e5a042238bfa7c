#include "render/detail/vx9_city_detail_manager.h"

#include <algorithm>
#include <set>
#include <vector>

#include "app_interface/vx9_preferences.h"
#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_lot_manager_interface.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "sim/services/vx9_flora_simulator_interface.h"
#include "util/system/random/jn_random.h"

cIKWUnknown* KWCOM_CreatecVX9CityDetailManager() {
    return static_cast<cIVX9CityDetailManager*>(new cVX9CityDetailManager);
}

uint32 KWCOM_cVX9CityDetailManagerCLSID() {
    return kVX9CityDetailManagerClassID;
}

namespace {

bool IsDecoration(uint8 kind) {
    return kind == kVX9LotObjectKindProp || kind == kVX9LotObjectKindFlora;
}

bool IsDecorationOccupant(cIVX9Occupant* o) {
    return o->GetType() == kVX9OccupantTypeFlora || o->GetType() == kVX9OccupantTypeProp;
}

bool RedevelopNetworkLot(int32 x, int32 z, cIVX9NetworkLot* lot, void* manager) {
    static_cast<cIVX9NetworkLotManager*>(manager)->RedevelopLot(x, z, lot);
    return true;
}

// Takes each present decoration's lot tag out of the missing set.
bool StrikePresent(cIVX9Occupant* occupant, void* context) {
    uint32 tag = 0;
    if (IsDecorationOccupant(occupant) && occupant->GetLotTag(tag))
        static_cast<std::set<uint32>*>(context)->erase(tag);
    return true;
}

} // namespace

bool cVX9CityDetailManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9CityDetailManagerIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9CityDetailManager*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9CityDetailManager::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9CityDetailManager::CurrentDetail() const {
    if (mDetailOverride >= 0)
        return uint32(mDetailOverride);
    return QP::spPreferences ? QP::spPreferences->video.graphicDetail : 0;
}

bool cVX9CityDetailManager::Init() {
    const uint32 current = CurrentDetail();
    if (mSetting != kVX9DetailSettingUnset) {
        if (mSetting > current)
            ReduceCityDetail();
        else if (mSetting < current)
            IncreaseCityDetail();
    }
    mSetting = current;
    return true;
}

bool cVX9CityDetailManager::Write(cIKWOStream& stream) const {
    stream.SetUint32(kSavedVersion);
    stream.SetUint32(mSetting);
    return !stream.GetError();
}

bool cVX9CityDetailManager::Read(cIKWIStream& stream) {
    uint32 version = 0, setting = 0;
    if (!stream.GetUint32(version) || version != kSavedVersion || !stream.GetUint32(setting))
        return false;
    mSetting = setting;
    return true;
}

void cVX9CityDetailManager::RedevelopNetworkLots() {
    if (cIVX9NetworkLotManager* networkLots = QP::spNetworkLotManager)
        networkLots->IterateAllNetworkLots(&RedevelopNetworkLot, networkLots);
}

void cVX9CityDetailManager::ReduceCityDetail() {
    std::vector<cIVX9Lot*> lots;
    if (QP::spLotManager)
        QP::spLotManager->GetAllLots(lots);
    for (cIVX9Lot* lot : lots) {
        const cIVX9LotConfiguration* configuration = lot->GetLotConfiguration();
        if (!configuration)
            continue;
        std::set<uint32> wanted;
        if (const auto* objects = configuration->GetLotConfigurationObjectArray())
            for (const cVX9LotConfigurationObject& object : *objects)
                if (IsDecoration(object.kind))
                    wanted.insert(object.objectId);
        std::vector<cIVX9Occupant*> occupants;
        lot->GetLotOccupants(occupants);
        // Held while the lot's list is walked: a removal may let go of the last other reference.
        std::vector<cJNAutoRefCount<cIVX9Occupant>> held(occupants.begin(), occupants.end());
        for (cIVX9Occupant* occupant : occupants) {
            uint32 tag = 0;
            if (!occupant->GetLotTag(tag) || wanted.count(tag) != 0)
                continue;
            if (occupant->GetType() == kVX9OccupantTypeFlora && QP::spFloraSim)
                QP::spFloraSim->DemolishFloraOccupant(occupant, 0);
            else if (occupant->GetType() == kVX9OccupantTypeProp && QP::spPropManager)
                QP::spPropManager->RemovePropA(occupant);
        }
    }
    RedevelopNetworkLots();
}

void cVX9CityDetailManager::IncreaseCityDetail() {
    cJNRandom random(mSeed);
    std::vector<cIVX9Lot*> lots;
    if (QP::spLotManager)
        QP::spLotManager->GetAllLots(lots);
    for (cIVX9Lot* lot : lots) {
        cIVX9LotConfiguration* configuration = lot->GetLotConfiguration();
        const auto* objects = configuration ? configuration->GetLotConfigurationObjectArray() : nullptr;
        if (!objects)
            continue;
        std::set<uint32> missing;
        for (const cVX9LotConfigurationObject& object : *objects)
            if (IsDecoration(object.kind) && (object.flags & 0x01) == 0)
                missing.insert(object.objectId);
        VX9Rect<int32> cells;
        if (!missing.empty() && QP::spOccupantManager && lot->GetBoundingRect(cells)) {
            const int32 lo[2] = {cells.left, cells.top}, hi[2] = {cells.right, cells.bottom};
            QP::spOccupantManager->IterateOccupantsByStandardCityCell(&StrikePresent, &missing, lo, hi, 0u);
        }
        for (const cVX9LotConfigurationObject& object : *objects) {
            if (missing.count(object.objectId) == 0 || object.candidates.empty())
                continue;
            float position[3] = {0.0f, 0.0f, 0.0f};
            int32 orientation = 0;
            if (QP::spLotDeveloper)
                QP::spLotDeveloper->GetPositionForLotConfigurationObject(lot, object, position, orientation);
            const uint32 id = object.candidates[random.RandomUint32Uniform(uint32(object.candidates.size()))];
            cJNAutoRefCount<cIVX9Occupant> made;
            if (object.kind == kVX9LotObjectKindProp && QP::spPropManager) {
                cIVX9PropOccupant* prop = nullptr;
                if (QP::spPropManager->CreateProp(id, prop) && prop) {
                    prop->SetOrientation(orientation);
                    prop->AsOccupant()->SetPosition(position);
                    made = prop->AsOccupant();
                    prop->Release();
                    QP::spPropManager->AddLotProp(lot, made);
                }
            } else if (object.kind == kVX9LotObjectKindFlora && QP::spFloraSim) {
                cIVX9Occupant* plant = nullptr;
                if (QP::spFloraSim->PlantFloraOccupant(id, position, &plant) && plant) {
                    made = plant;
                    plant->Release();
                }
            }
            if (made) {
                made->SetLotTag(object.objectId);
                missing.erase(object.objectId); // placed once
            }
        }
    }
    RedevelopNetworkLots();
}
