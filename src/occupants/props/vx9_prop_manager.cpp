#include "occupants/props/vx9_prop_manager.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "framework/commands/kw_command_server.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/props/vx9_prop_occupant_filter.h"
#include "occupants/props/vx9_prop_occupant_terrain_decal.h"
#include "occupants/props/vx9_prop_occupant_visual_effect.h"
#include "occupants/signs/sign_text_cap.h"
#include "occupants/signs/vx9_text_decal_occupant_interface.h"
#include "occupants/timers/stored_references.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_exemplar_property_holder.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/data/kw_variant.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kManagerNotifications[] = {kVX9MsgViewChanged, kVX9MsgViewFilterChanged, kVX9MsgCityInitComplete,
                                     kVX9CommandTextDecal};

// The program-wide registry of prop exemplars.
struct PropRegistryMaps {
    std::unordered_map<uint32, cKWPersistResourceKey> keys;
    std::unordered_map<uint32, cIVX9PropOccupant::PropProfile> profiles;
    std::unordered_map<uint32, std::vector<uint32>> families;
    std::unordered_map<uint32, std::string> names;
    bool initialized = false;
};

PropRegistryMaps& PropRegistry() {
    static PropRegistryMaps registry;
    return registry;
}

const cIVX9PropOccupant::PropProfile kNoProfile = [] {
    cIVX9PropOccupant::PropProfile p;
    p.mOccupantClassId = 0;
    return p;
}();
const std::string kNoName;

template <typename T> void ManagerHold(T*& field, T* value) {
    if (value)
        value->AddRef();
    if (field)
        field->Release();
    field = value;
}

cJNAutoRefCount<cIVXResExemplar> FetchPropExemplar(cIKWPersistResourceManager* resources,
                                               const cKWPersistResourceKey& key) {
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (resources)
        resources->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr);
    return exemplar;
}

struct PropLoadContext {
    cIKWPersistResourceManager* resources;
};

void AddPropExemplarDataStatic(const cKWPersistResourceKey& key, void* context) {
    auto* load = static_cast<PropLoadContext*>(context);
    cJNAutoRefCount<cIVXResExemplar> exemplar = FetchPropExemplar(load->resources, key);
    if (!exemplar)
        return;
    uint32 exemplarType = 0;
    if (!cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyExemplarType,
                                           exemplarType) ||
        exemplarType != kVX9ExemplarTypeProp)
        return;
    cVX9PropManager::AddPropExemplarData(key, exemplar);
}

} // namespace

// ---- Object ----

cVX9PropManager::cVX9PropManager() = default;

cVX9PropManager::~cVX9PropManager() {
    Shutdown();
    // A manager that read a record but never started still holds what the record named.
    ReleaseServices();
}

void cVX9PropManager::ReleaseServices() {
    ManagerHold<cIVX9LotManager>(mLotManager, nullptr);
    ManagerHold<cVX9PropOccupantFilter>(mFilter, nullptr);
    ManagerHold<cIKWPersistResourceManager>(mResources, nullptr);
    ManagerHold<cIVX9OccupantManager>(mOccupantManager, nullptr);
}

bool cVX9PropManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9PropManagerIID)
        *out = static_cast<cIVX9PropManager*>(this);
    else if (iid == kIKWUnknownIID || iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9PropManager::Release() {
    if (mRefCount < 2) {
        mRefCount = 1; // Shutdown may hand the manager around; it must not come back here.
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9PropManager::GetKWCLSID() const {
    return kVX9PropManagerCLSID;
}

void cVX9PropManager::Subscribe(bool on) {
    if (cIKWMessageServer2* server = QP::spMS2)
        for (uint32 type : kManagerNotifications) {
            if (on)
                server->AddNotification(this, type);
            else
                server->RemoveNotification(this, type);
        }
    if (cIKWCommandServer* commands = QP::spCommandServer) {
        if (on)
            commands->RegisterCommand(kVX9CommandTextDecal, "TextDecal", nullptr);
        else
            commands->UnregisterCommand(kVX9CommandTextDecal);
    }
}

bool cVX9PropManager::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    if (!mOccupantManager)
        ManagerHold(mOccupantManager, QP::spOccupantManager);
    if (!mResources)
        ManagerHold(mResources, QP::spRM);
    if (!mLotManager)
        ManagerHold(mLotManager, QP::spLotManager);
    if (!mFilter) {
        mFilter = new cVX9PropOccupantFilter(0, nullptr);
        mFilter->AddRef();
    }
    StaticInit(mResources);
    Subscribe(true);
    return true;
}

bool cVX9PropManager::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    Subscribe(false);
    ReleaseServices();
    return true;
}

// ---- Registry ----

bool cVX9PropManager::IsStaticInitialized() {
    return PropRegistry().initialized;
}

void cVX9PropManager::StaticInit(cIKWPersistResourceManager* resources) {
    PropRegistryMaps& reg = PropRegistry();
    if (reg.initialized)
        return;
    reg.initialized = true;
    if (resources) {
        cIKWPersistResourceKeyList* keys = nullptr;
        resources->GetAvailableResourceListForType(&keys, kExemplarTypeID);
        if (keys) {
            PropLoadContext context{resources};
            keys->EnumKeys(&AddPropExemplarDataStatic, &context);
            keys->Release();
        }
    }
    if (cIKWMessageServer2* server = QP::spMS2) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(kVX9MsgPropExemplarDataUpdated);
        message->SetData2(static_cast<uint32>(reg.keys.size()));
        if (cIVX9PropManager* manager = QP::spPropManager) {
            message->SetVoid1(manager);
            message->SetIKWUnknown(manager);
        }
        server->MessagePost(message, false);
    }
}

void cVX9PropManager::StaticShutdown() {
    // Every map goes, so a registry loaded again sees only the resources of that time.
    PropRegistryMaps& reg = PropRegistry();
    reg.initialized = false;
    reg.keys.clear();
    reg.profiles.clear();
    reg.families.clear();
    reg.names.clear();
}

void cVX9PropManager::AddPropExemplarData(const cKWPersistResourceKey& key, cIVXResExemplar* exemplar) {
    if (!exemplar)
        return;
    PropRegistryMaps& reg = PropRegistry();
    const uint32 type = key.mInstance;
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
    reg.keys[type] = key;

    cIVX9PropOccupant::PropProfile profile;
    uint32 classId = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyOccupantClassId, classId))
        profile.mOccupantClassId = classId;
    std::vector<float> size;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyPropSize, size))
        for (size_t i = 0; i < 3 && i < size.size(); ++i)
            profile.mSize[i] = size[i];
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyPropRequesterSatisfaction, profile.mRequesterSatisfactionId);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyPropWealth, profile.mWealth);
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyPropCrime, profile.mCrimeValue);
    reg.profiles[type] = profile;

    cJNString name;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyExemplarName, name))
        reg.names[type] = name.ToChar();
    else
        reg.names.erase(type);

    std::vector<uint32> families;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyPropFamilies, families))
        for (uint32 family : families) {
            std::vector<uint32>& members = reg.families[family];
            if (std::find(members.begin(), members.end(), type) == members.end())
                members.push_back(type);
        }
}

void cVX9PropManager::GetAllPropTypes(std::vector<uint32>& out) const {
    out.clear();
    for (const auto& [type, key] : PropRegistry().keys)
        out.push_back(type);
}

void cVX9PropManager::GetAllPropFamilyTypes(std::vector<uint32>& out) const {
    out.clear();
    for (const auto& [family, members] : PropRegistry().families)
        out.push_back(family);
}

bool cVX9PropManager::GetPropKeyFromType(uint32 type, cKWPersistResourceKey& key) const {
    const auto it = PropRegistry().keys.find(type);
    if (it == PropRegistry().keys.end())
        return false;
    key = it->second;
    return true;
}

bool cVX9PropManager::IsPropTypeValid(uint32 type) {
    return PropRegistry().keys.count(type) != 0;
}

bool cVX9PropManager::IsPropFamilyTypeValid(uint32 id) const {
    return PropRegistry().families.count(id) != 0 || PropRegistry().keys.count(id) != 0;
}

uint32 cVX9PropManager::CountPropTypesInFamily(std::vector<uint32>& out, uint32 family) const {
    const PropRegistryMaps& reg = PropRegistry();
    if (const auto it = reg.families.find(family); it != reg.families.end()) {
        out = it->second;
        return static_cast<uint32>(out.size());
    }
    if (reg.keys.count(family)) {
        out.assign(1, family);
        return 0;
    }
    return 0;
}

bool cVX9PropManager::GetPropTypesByFamily(std::vector<uint32>& out, uint32 family) {
    CountPropTypesInFamily(out, family);
    return !out.empty() && IsPropFamilyTypeValid(family);
}

bool cVX9PropManager::IsPropInFamily(uint32 type, uint32 family) const {
    if (type == family)
        return true;
    const auto it = PropRegistry().families.find(family);
    return it != PropRegistry().families.end() &&
           std::find(it->second.begin(), it->second.end(), type) != it->second.end();
}

const std::string& cVX9PropManager::GetPropName(uint32 type) const {
    const auto it = PropRegistry().names.find(type);
    return it == PropRegistry().names.end() ? kNoName : it->second;
}

const cIVX9PropOccupant::PropProfile& cVX9PropManager::GetPropProfile(uint32 type) const {
    const auto it = PropRegistry().profiles.find(type);
    return it == PropRegistry().profiles.end() ? kNoProfile : it->second;
}

const cIVX9PropOccupant::PropProfile* cVX9PropManager::GetPropProfilePtr(uint32 type) const {
    const auto it = PropRegistry().profiles.find(type);
    return it == PropRegistry().profiles.end() ? nullptr : &it->second;
}

// ---- Making props ----

cIVX9PropOccupant* cVX9PropManager::MakeProp(uint32 classId) {
    cIVX9PropOccupant* prop = nullptr;
    if (cIKWCOM* com = KWCOM())
        if (!com->GetClassObject(classId, kIVX9PropOccupantIID, reinterpret_cast<void**>(&prop)))
            prop = nullptr;
    if (prop)
        return prop;
    if (classId == kVX9PropOccupantVisualEffectCLSID)
        prop = new cVX9PropOccupantVisualEffect;
    else if (classId == kVX9PropOccupantTerrainDecalCLSID)
        prop = new cVX9PropOccupantTerrainDecal;
    else
        prop = new cVX9PropOccupant;
    prop->AddRef();
    return prop;
}

void cVX9PropManager::ApplyExemplar(cIVX9PropOccupant* prop, cIVXResExemplar* exemplar) {
    if (!prop || !exemplar)
        return;
    cJNAutoRefCount<cIVXExemplarPropertyHolder> holder;
    if (!prop->QueryInterface(kIVXExemplarPropertyHolderIID, holder.AsPPVoidParam()) || !holder)
        return;
    holder->SetDefaultExemplar(exemplar);
    const float min[3] = {0.0f, 0.0f, 0.0f};
    float max[3] = {1.0f, 1.0f, 1.0f};
    std::vector<float> size;
    if (cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyPropSize, size) &&
        !size.empty())
        for (size_t i = 0; i < 3; ++i)
            max[i] = i < size.size() ? size[i] : 0.0f;
    prop->SetBoundingBox(min, max);
}

bool cVX9PropManager::CreateProp(uint32 type, cIVX9PropOccupant*& out) {
    const auto key = PropRegistry().keys.find(type);
    if (key == PropRegistry().keys.end())
        return false;
    uint32 classId = GetPropProfile(type).mOccupantClassId;
    if (classId == 0)
        classId = kVX9PropOccupantCLSID;
    cIVX9PropOccupant* prop = MakeProp(classId);
    prop->SetPropType(type);
    cIKWPersistResourceManager* resources = mResources ? mResources : QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar = FetchPropExemplar(resources, key->second);
    ApplyExemplar(prop, exemplar);
    out = prop; // the creation reference is the caller's
    return true;
}

bool cVX9PropManager::CreateGenericProp(const cKWPersistResourceKey& key, cIVX9PropOccupant*& out) {
    cIKWPersistResourceManager* resources = mResources ? mResources : QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar = FetchPropExemplar(resources, key);
    if (!exemplar)
        return false;
    uint32 classId = kVX9PropOccupantCLSID;
    cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyOccupantClassId, classId);
    cIVX9PropOccupant* prop = MakeProp(classId);
    ApplyExemplar(prop, exemplar);
    out = prop;
    return true;
}

// ---- Messages and the "TextDecal" command ----

bool cVX9PropManager::DoMessage(cIKWMessage2* message) {
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    if (standard->GetType() == kVX9CommandTextDecal) {
        // The caller learns whether a decal was laid: a command that lays nothing has failed.
        const bool laid = DoTextDecalCommand(static_cast<cIKWCommandParameterSet*>(standard->GetVoid1()));
        if (auto* output = static_cast<cIKWCommandParameterSet*>(standard->GetVoid2()))
            output->SetStatusParameterValue(laid ? kKWCommandStatusDone : kKWCommandStatusFailed);
    }
    // The view and view-filter messages change nothing the manager keeps.
    return true;
}

bool cVX9PropManager::DoTextDecalCommand(cIKWCommandParameterSet* parameters) {
    if (!parameters || parameters->GetParameterCount() < 3)
        return false;
    const uint32 count = parameters->GetParameterCount();
    const auto number = [parameters](uint32 i, float fallback) {
        float value = fallback;
        if (cIKWVariant* v = parameters->GetParameter(i))
            if (!v->GetValFloat32(value))
                value = fallback;
        return value;
    };
    cJNString given;
    if (cIKWVariant* v = parameters->GetParameter(0))
        v->GetValString(given);
    std::string text = given.ToChar();
    VX9CapSignText(text, kMaxTextDecalLength);
    const float x = number(1, 0.0f);
    const float z = number(2, 0.0f);
    const float height = count >= 4 ? number(3, 1.0f) : 1.0f;
    cY3DVector3 color(1.0f, 1.0f, 1.0f);
    float alpha = 1.0f;
    if (count >= 8) {
        color = cY3DVector3(number(4, 1.0f), number(5, 1.0f), number(6, 1.0f));
        alpha = number(7, 1.0f);
    }
    // A position that is no number lays nothing.
    if (!std::isfinite(x) || !std::isfinite(z))
        return false;

    cJNAutoRefCount<cIVX9TextDecalOccupant> decal;
    cIKWCOM* com = KWCOM();
    if (!com || !com->GetClassObject(kVX9TextDecalOccupantCLSID, ::kIVX9TextDecalOccupantIID, decal.AsPPVoidParam()) ||
        !decal)
        return false;
    cIVX9Occupant* occupant = decal->AsOccupant();
    if (!AddCityProp(occupant))
        return false;
    const float y = QP::spTerrain ? QP::spTerrain->GetAltitude(x, z) : 0.0f;
    const float position[3] = {x, y, z};
    occupant->SetPosition(position);
    decal->SetText(cJNString(text.c_str()));
    decal->SetTextColor(color);
    decal->SetAlpha(alpha);
    decal->SetTextHeight(height);
    return true;
}

// ---- Stored form ----

bool cVX9PropManager::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    VX9WriteKWSerializable(stream, mOccupantManager);
    VX9WriteKWSerializable(stream, mLotManager);
    return !stream.GetError();
}

bool cVX9PropManager::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kStoredVersion)
        return false;
    cIVX9OccupantManager* occupants = nullptr;
    cIVX9LotManager* lots = nullptr;
    if (!VX9ReadStoredReference(stream, kIVX9OccupantManagerIID, reinterpret_cast<void**>(&occupants)))
        return false;
    if (!VX9ReadStoredReference(stream, kIVX9LotManagerIID, reinterpret_cast<void**>(&lots))) {
        if (occupants)
            occupants->Release();
        return false;
    }
    // A reference read replaces the one held; a null one keeps it.
    if (occupants) {
        ManagerHold(mOccupantManager, occupants);
        occupants->Release();
    }
    if (lots) {
        ManagerHold(mLotManager, lots);
        lots->Release();
    }
    return true;
}

uint32 KWCOM_cVX9PropManagerCLSID() {
    return kVX9PropManagerCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9PropManager() {
    return static_cast<cIVX9PropManager*>(new cVX9PropManager);
}
