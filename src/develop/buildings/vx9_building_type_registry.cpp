#include "develop/buildings/vx9_building_type_registry.h"

#include "app_interface/vx9_app_interface.h"
#include "city/city/vx9_city_interface.h"
#include "develop/configurations/vx9_lot_configuration_manager.h"
#include "develop/interfaces/vx9_building_development_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/building_type_source.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "occupants/walls/vx9_lot_retaining_wall_occupant_interface.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "props/vx_exemplar_property_holder.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "props/strings/vx9_load_string.h"
#include "sim/services/vx9_budget_simulator_interface.h"

namespace {

using tBDS = cIVX9BuildingDevelopmentSimulator;

constexpr uint32 kRegistryExemplarTypeProperty = 0x10;
constexpr uint32 kRegistryLocalisedName = 0x8A416A99;
constexpr uint32 kRegistryUserName = 0x899AFBAD;
constexpr uint32 kRegistryExemplarName = 0x20;
constexpr uint8 kRegistryDefaultConstructionDays = 30;

// The occupant groups that have a bit in a profile's flags, bit 0 first.
constexpr uint32 kCategoryGroups[31] = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1300,
                                        0x1301, 0x1302, 0x1400, 0x1401, 0x1402, 0x1500, 0x1501, 0x1502,
                                        0x1503, 0x1504, 0x1505, 0x1506, 0x1507, 0x1508, 0x1509, 0x150a,
                                        0x150b, 0x2000, 0x2001, 0x2002, 0x3000, 0x3001, 0x3002};

cJNAutoRefCount<cIVXResExemplar> RegistryExemplar(cIKWPersistResourceManager* resources,
                                                   const cKWPersistResourceKey& key) {
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (resources)
        resources->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr);
    return exemplar;
}

struct RegistryLoad {
    cIKWPersistResourceManager* resources;
    cVX9BuildingTypeRegistry* registry;
};

void RegistryEnterExemplar(const cKWPersistResourceKey& key, void* context) {
    auto* load = static_cast<RegistryLoad*>(context);
    if (cJNAutoRefCount<cIVXResExemplar> exemplar = RegistryExemplar(load->resources, key))
        load->registry->AddExemplar(key, exemplar->AsIVXPropertyHolder());
}

// The first string of the property, when it has one that is not empty.
bool RegistryString(const cIVXPropertyHolder* holder, uint32 id, cJNString& out) {
    cJNString value;
    if (!cVXPropertyHelp::GetPropertyValue(holder, id, value) || value.ToChar()[0] == '\0')
        return false;
    out = value;
    return true;
}

// Makes the exemplar of `key` the occupant's default exemplar; false without one.
bool RegistryAttachExemplar(cIKWUnknown* occupant, const cKWPersistResourceKey& key) {
    cJNAutoRefCount<cIVXExemplarPropertyHolder> holder;
    if (!occupant || !occupant->QueryInterface(kIVXExemplarPropertyHolderIID, holder.AsPPVoidParam()) || !holder)
        return false;
    cJNAutoRefCount<cIVXResExemplar> exemplar = RegistryExemplar(QP::spRM, key);
    if (!exemplar)
        return false;
    return holder->SetDefaultExemplar(exemplar);
}

// The building occupants' source while the registry is filled.
const cJNString* RegistrySourceName(uint32 type) {
    const cVX9BuildingTypeRegistry& r = cVX9BuildingTypeRegistry::Get();
    return r.IsBuildingTypeValid(type) ? &r.GetBuildingName(type) : nullptr;
}
const cJNString* RegistrySourceExemplarName(uint32 type) {
    const cVX9BuildingTypeRegistry& r = cVX9BuildingTypeRegistry::Get();
    return r.IsBuildingTypeValid(type) ? &r.GetExemplarName(type) : nullptr;
}
const cVX9BuildingProfile* RegistrySourceProfile(uint32 type) {
    return cVX9BuildingTypeRegistry::Get().GetBuildingProfilePtr(type);
}

bool RegistryShutdownCallback(void*) {
    cVX9BuildingTypeRegistry::Get().StaticShutdown();
    return true;
}

} // namespace

cVX9BuildingTypeRegistry& cVX9BuildingTypeRegistry::Get() {
    static cVX9BuildingTypeRegistry registry;
    return registry;
}

void cVX9BuildingTypeRegistry::InstallSource(bool on) {
    if (!on) {
        VX9SetBuildingTypeSource(nullptr);
        return;
    }
    tVX9BuildingTypeSource source;
    source.buildingName = &RegistrySourceName;
    source.exemplarName = &RegistrySourceExemplarName;
    source.profile = &RegistrySourceProfile;
    VX9SetBuildingTypeSource(&source);
}

bool cVX9BuildingTypeRegistry::StaticInit(cIKWPersistResourceManager* resources) {
    if (mInitialized)
        return true;
    mInitialized = true;
    try {
        Fill(resources);
    } catch (...) {
        // Out of memory part way: a half-read registry would stand for the whole run.
        StaticShutdown();
        throw;
    }
    return true;
}

void cVX9BuildingTypeRegistry::Fill(cIKWPersistResourceManager* resources) {
    if (QP::spVX9)
        QP::spVX9->RegisterShutdownCallbackFunction(&RegistryShutdownCallback, nullptr);
    if (resources) {
        cJNAutoRefCount<cIKWPersistResourceKeyList> keys;
        resources->GetAvailableResourceListForType(keys.AsPPTypeParam(), kExemplarTypeID);
        if (keys) {
            RegistryLoad load{resources, this};
            keys->EnumKeys(&RegistryEnterExemplar, &load);
        }
    }
    InstallSource(true);
    if (cIKWMessageServer2* server = QP::spMS2) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(kVX9MsgBuildingTypesUpdated);
        message->SetVoid1(nullptr);
        message->SetData2(static_cast<uint32>(mBuildingKeys.size()));
        server->MessagePost(message, false);
    }
    CalculateMaxCapacity();
}

void cVX9BuildingTypeRegistry::StaticShutdown() {
    if (mInitialized && QP::spVX9)
        QP::spVX9->UnregisterShutdownCallbackFunction(&RegistryShutdownCallback, nullptr);
    mInitialized = false;
    InstallSource(false);
    mBuildingKeys.clear();
    mBuildingNames.clear();
    mExemplarNames.clear();
    mProfiles.clear();
    mFamilies.clear();
    mZoneCapacities.clear();
    mFoundationKeys.clear();
    mWallKeys.clear();
}

void cVX9BuildingTypeRegistry::AddExemplar(const cKWPersistResourceKey& key, const cIVXPropertyHolder* holder) {
    uint32 type = 0;
    if (!holder || !cVXPropertyHelp::GetPropertyValue(holder, kRegistryExemplarTypeProperty, type))
        return;
    if (type == kVX9ExemplarTypeBuilding)
        AddBuildingData(key, holder);
    else if (type == kVX9ExemplarTypeFoundation)
        mFoundationKeys[key.mInstance] = key;
    else if (type == kVX9ExemplarTypeLotRetainingWall)
        mWallKeys[key.mInstance] = key;
}

uint32 cVX9BuildingTypeRegistry::CategoryFlagsOf(const std::vector<uint32>& groups) {
    uint32 flags = 0;
    for (uint32 group : groups)
        for (uint32 bit = 0; bit < 31; ++bit)
            if (kCategoryGroups[bit] == group)
                flags |= 1u << bit;
    return flags;
}

cVX9BuildingProfile cVX9BuildingTypeRegistry::ReadProfile(const cIVXPropertyHolder* holder) {
    cVX9BuildingProfile profile;
    uint8 byte = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBuildingWealth, byte))
        profile.wealthType = byte < 4 ? byte : 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBuildingPurpose, byte))
        profile.purposeType = byte;
    std::vector<uint32> pairs;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBuildingCapacity, pairs)) {
        std::map<uint32, uint16> capacities;
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            capacities[pairs[i]] = static_cast<uint16>(pairs[i + 1] & 0xFFFF);
        const auto own = capacities.find(tBDS::StaticGetDeveloperType(profile.purposeType, profile.wealthType));
        profile.capacity = own == capacities.end() ? 0 : own->second;
        profile.capacityList.push_back(std::move(capacities));
    }
    bool sharing = false;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBuildingSharing, sharing))
        profile.sharing = sharing ? 1 : 0;
    profile.constructionDays = kRegistryDefaultConstructionDays;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBuildingConstructionDays, byte))
        profile.constructionDays = byte;
    std::vector<uint32> groups;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyOccupantGroups, groups))
        profile.occupantGroupFlags = CategoryFlagsOf(groups);
    std::vector<float> size;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBuildingSize, size))
        for (size_t i = 0; i < 3 && i < size.size(); ++i)
            profile.size[i] = size[i];
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBuildingAmount, profile.amount);
    if (cIVX9BudgetSimulator* budget = QP::spBudgetSim) {
        std::vector<cIVX9BudgetSimulator::BudgetItem> items;
        if (budget->GetBudgetItemInfo(holder, items))
            for (const auto& item : items)
                profile.monthlyCost += item.cost;
    }
    return profile;
}

void cVX9BuildingTypeRegistry::AddBuildingData(const cKWPersistResourceKey& key, const cIVXPropertyHolder* holder) {
    const uint32 type = key.mInstance;
    mBuildingKeys[type] = key;
    cJNString exemplarName("Building"), displayName("Building");
    RegistryString(holder, kRegistryExemplarName, exemplarName);
    cJNString localised;
    if (VX9LoadExemplarString(localised, const_cast<cIVXPropertyHolder*>(holder), kRegistryLocalisedName, nullptr) &&
        !localised.empty())
        displayName = localised;
    else
        RegistryString(holder, kRegistryUserName, displayName);
    mBuildingNames[type] = displayName;
    mExemplarNames[type] = exemplarName;
    mProfiles[type] = ReadProfile(holder);
    std::vector<uint32> families;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyBuildingFamilies, families))
        for (uint32 family : families) {
            std::vector<uint32>& members = mFamilies[family];
            if (std::find(members.begin(), members.end(), type) == members.end())
                members.push_back(type);
        }
}

void cVX9BuildingTypeRegistry::CalculateMaxCapacity() {
    mZoneCapacities.clear();
    const float cellX = QP::spCity ? QP::spCity->CellWidthX() : 16.0f;
    const float cellZ = QP::spCity ? QP::spCity->CellWidthZ() : 16.0f;
    for (const auto& [id, configuration] : cVX9LotConfigurationManager::GetLotConfigurationMap()) {
        if (!configuration)
            continue;
        uint32 w = 0, d = 0;
        configuration->GetSize(w, d);
        const uint32 area = w * d;
        const cVX9LotConfigurationObject* object =
            configuration->GetPrimaryConfigurationObject(kVX9LotObjectKindBuilding);
        if (!object || area == 0)
            continue;
        const float extentX = float(w) * cellX, extentZ = float(d) * cellZ;
        for (uint32 candidate : object->candidates) {
            std::vector<uint32> types;
            if (IsFamily(candidate))
                types = mFamilies.at(candidate);
            else if (IsBuildingTypeValid(candidate))
                types.push_back(candidate);
            for (uint32 type : types) {
                const cVX9BuildingProfile& profile = mProfiles.at(type);
                // A type without a size cannot be fitted; it counts for no lot.
                if (profile.size[0] <= 0.0f && profile.size[2] <= 0.0f)
                    continue;
                const bool turned = object->rotation == 1 || object->rotation == 3;
                const float hx = (turned ? profile.size[2] : profile.size[0]) / 2;
                const float hz = (turned ? profile.size[0] : profile.size[2]) / 2;
                const float x = object->position[0], z = object->position[2];
                if (x - hx + 0.001f < 0.0f || x + hx - 0.001f > extentX || z - hz + 0.001f < 0.0f ||
                    z + hz - 0.001f > extentZ || profile.purposeType == 0)
                    continue;
                float density = float(profile.capacity) / float(area) + 0.5f;
                if (density < 1.0f && profile.capacity != 0)
                    density = 1.0f;
                const uint8 key = tBDS::StaticGetBuildingMapKey(profile.purposeType, profile.wealthType);
                for (int32 zone = 0; zone < 16; ++zone) {
                    if (!configuration->IsCompatibleWithZoneType(zone))
                        continue;
                    auto [entry, added] = mZoneCapacities.emplace(std::make_pair(zone, key), density);
                    if (!added && entry->second < density)
                        entry->second = density;
                }
            }
        }
    }
}

namespace {

bool RegistryKeyOf(const std::unordered_map<uint32, cKWPersistResourceKey>& keys, uint32 type,
                   cKWPersistResourceKey& key) {
    const auto found = keys.find(type);
    if (found == keys.end())
        return false;
    key = found->second;
    return true;
}

} // namespace

bool cVX9BuildingTypeRegistry::GetBuildingKey(uint32 type, cKWPersistResourceKey& key) const {
    return RegistryKeyOf(mBuildingKeys, type, key);
}

bool cVX9BuildingTypeRegistry::GetFoundationKey(uint32 type, cKWPersistResourceKey& key) const {
    return RegistryKeyOf(mFoundationKeys, type, key);
}

bool cVX9BuildingTypeRegistry::GetLotRetainingWallKey(uint32 type, cKWPersistResourceKey& key) const {
    return RegistryKeyOf(mWallKeys, type, key);
}

uint32 cVX9BuildingTypeRegistry::GetAllBuildingTypes(uint32* types, uint32& count) const {
    const uint32 total = static_cast<uint32>(mBuildingKeys.size());
    if (count > total)
        count = total;
    if (types && count != 0) {
        std::vector<uint32> all;
        GetAllBuildingTypes(all);
        std::copy(all.begin(), all.begin() + count, types);
    }
    return total;
}

uint32 cVX9BuildingTypeRegistry::GetBuildingTypesByFilter(std::unordered_set<uint32>& out,
                                                          cIVX9BuildingTypeFilter* filter) const {
    std::vector<uint32> all;
    GetAllBuildingTypes(all);
    uint32 inserted = 0;
    for (uint32 type : all)
        if ((!filter || filter->IsBuildingTypeIncluded(type)) && out.insert(type).second)
            ++inserted;
    return inserted;
}

uint32 cVX9BuildingTypeRegistry::GetBuildingTypesByFamily(std::unordered_set<uint32>& out, uint32 id) const {
    if (const auto family = mFamilies.find(id); family != mFamilies.end()) {
        out.insert(family->second.begin(), family->second.end());
        return static_cast<uint32>(family->second.size());
    }
    if (IsBuildingTypeValid(id))
        out.insert(id);
    return 0;
}

uint32 cVX9BuildingTypeRegistry::GetBuildingTypesByFamily(std::vector<uint32>& out, uint32 id) const {
    if (const auto family = mFamilies.find(id); family != mFamilies.end()) {
        out = family->second;
        return static_cast<uint32>(out.size());
    }
    if (IsBuildingTypeValid(id))
        out.assign(1, id);
    return 0;
}

bool cVX9BuildingTypeRegistry::IsBuildingInFamily(uint32 type, uint32 id) const {
    if (type == id)
        return true;
    const auto family = mFamilies.find(id);
    return family != mFamilies.end() &&
           std::find(family->second.begin(), family->second.end(), type) != family->second.end();
}

const cVX9BuildingProfile& cVX9BuildingTypeRegistry::GetBuildingProfile(uint32 type) const {
    const cVX9BuildingProfile* profile = GetBuildingProfilePtr(type);
    return profile ? *profile : mEmptyProfile;
}

const cVX9BuildingProfile* cVX9BuildingTypeRegistry::GetBuildingProfilePtr(uint32 type) const {
    const auto found = mProfiles.find(type);
    return found == mProfiles.end() ? nullptr : &found->second;
}

const cJNString& cVX9BuildingTypeRegistry::GetBuildingName(uint32 type) const {
    const auto found = mBuildingNames.find(type);
    return found == mBuildingNames.end() ? mEmptyName : found->second;
}

const cJNString& cVX9BuildingTypeRegistry::GetExemplarName(uint32 type) const {
    const auto found = mExemplarNames.find(type);
    return found == mExemplarNames.end() ? mEmptyName : found->second;
}

uint8 cVX9BuildingTypeRegistry::GetBuildingMapKey(uint32 type) const {
    const cVX9BuildingProfile& profile = GetBuildingProfile(type);
    return tBDS::StaticGetBuildingMapKey(profile.purposeType, profile.wealthType);
}

float cVX9BuildingTypeRegistry::GetMaxCapacity(int32 zoneType, uint32 purpose, uint32 wealth) const {
    const auto found = mZoneCapacities.find({zoneType, tBDS::StaticGetBuildingMapKey(purpose, wealth)});
    return found == mZoneCapacities.end() ? 0.0f : float(int32(found->second));
}

bool cVX9BuildingTypeRegistry::LoadBuildingProperties(cIVX9BuildingOccupant* building, uint32 type) const {
    if (!building)
        return true;
    if (type == 0)
        type = building->GetBuildingType();
    cKWPersistResourceKey key;
    if (!GetBuildingKey(type, key) || !RegistryAttachExemplar(building, key))
        return true;
    std::vector<float> size;
    cIVX9Occupant* occupant = building->AsOccupant();
    if (occupant && cVXPropertyHelp::GetPropertyValue(occupant->AsPropertyHolder(), kVX9PropertyBuildingSize, size) &&
        size.size() >= 3) {
        const float min[3] = {0.0f, 0.0f, 0.0f};
        const float max[3] = {size[0], size[1], size[2]};
        building->SetBoundingBox(min, max);
    }
    return true;
}

bool cVX9BuildingTypeRegistry::LoadFoundationProperties(cIVX9FoundationOccupant* foundation, uint32 type) const {
    if (!foundation)
        return false;
    if (type == 0)
        type = foundation->GetFoundationType();
    cKWPersistResourceKey key;
    if (!GetFoundationKey(type, key) || !RegistryAttachExemplar(foundation, key))
        return false;
    float height = 0.0f;
    cIVX9Occupant* occupant = foundation->AsOccupant();
    if (occupant &&
        cVXPropertyHelp::GetPropertyValue(occupant->AsPropertyHolder(), kVX9PropertyFoundationMaxHeight, height))
        foundation->SetMaxHeight(height);
    return true;
}

bool cVX9BuildingTypeRegistry::LoadLotRetainingWallProperties(cIVX9LotRetainingWallOccupant* wall,
                                                               uint32 type) const {
    if (!wall)
        return false;
    if (type == 0)
        type = wall->GetRetainingWallType();
    cKWPersistResourceKey key;
    return GetLotRetainingWallKey(type, key) && RegistryAttachExemplar(wall, key);
}
