#include "develop/configurations/vx9_lot_configuration_manager.h"

#include <algorithm>
#include <optional>

#include "app_interface/vx9_app_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "occupants/timers/stored_references.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

// Lives until the program ends, when its templates go with it.
struct tTemplateTable {
    ~tTemplateTable() {
        for (auto& [id, configuration] : byId)
            configuration->Release();
    }
    bool loaded = false;
    uint8 detail = 0;
    std::map<uint32, cVX9LotConfiguration*> byId; // one reference each
    // Registered filters and their cached results (ids in order), none until first asked.
    std::map<cVX9LotConfigurationFilter*, std::optional<std::vector<uint32>>> filters;
};

tTemplateTable& Templates() {
    static tTemplateTable table;
    return table;
}

void TemplateEnum(const cKWPersistResourceKey& key, void* context) {
    if (key.mGroup != kVX9LotConfigurationGroup)
        return;
    cJNAutoRefCount<cVX9LotConfiguration> configuration(new cVX9LotConfiguration);
    if (configuration->Load(key, *static_cast<uint8*>(context)))
        cVX9LotConfigurationManager::AddLotConfiguration(configuration.get(), true);
}

// The templates are those of the game data the application started with: they go when it shuts
// down, so an application started again in the same process reads its own.
bool LotTemplatesShutdownCallback(void*) {
    cVX9LotConfigurationManager::StaticShutdown();
    return true;
}

} // namespace

bool cVX9LotConfigurationManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9LotConfigurationManagerIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9LotConfigurationManager*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9LotConfigurationManager::Release() {
    if (mRefs < 2) {
        mRefs = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefs;
}

uint32 cVX9LotConfigurationManager::GetKWCLSID() const {
    return kVX9LotConfigurationManagerCLSID;
}

bool cVX9LotConfigurationManager::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    // Every detail level of the city is drawn from the templates loaded at the highest.
    StaticInit(3);
    return true;
}

bool cVX9LotConfigurationManager::Shutdown() {
    mInitialised = false;
    return true;
}

bool cVX9LotConfigurationManager::IsStaticInitialized() {
    return Templates().loaded;
}

void cVX9LotConfigurationManager::StaticInit(uint8 detail) {
    tTemplateTable& table = Templates();
    if (table.loaded && table.detail == detail)
        return;
    if (table.loaded)
        StaticShutdown();
    table.loaded = true;
    table.detail = detail;
    if (QP::spVX9)
        QP::spVX9->RegisterShutdownCallbackFunction(&LotTemplatesShutdownCallback, nullptr);
    if (!QP::spRM)
        return;
    cIKWPersistResourceKeyList* keys = nullptr;
    QP::spRM->GetAvailableResourceListForType(&keys, kExemplarTypeID);
    if (!keys)
        return;
    // The keys in order, so that the table is the same however the list enumerates them.
    std::vector<cKWPersistResourceKey> found;
    keys->EnumKeys(
        [](const cKWPersistResourceKey& key, void* context) {
            static_cast<std::vector<cKWPersistResourceKey>*>(context)->push_back(key);
        },
        &found);
    keys->Release();
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.mInstance < b.mInstance; });
    for (const cKWPersistResourceKey& key : found)
        TemplateEnum(key, &detail);
}

void cVX9LotConfigurationManager::StaticShutdown() {
    tTemplateTable& table = Templates();
    if (table.loaded && QP::spVX9)
        QP::spVX9->UnregisterShutdownCallbackFunction(&LotTemplatesShutdownCallback, nullptr);
    FlushCachedLotConfigurationSearches();
    table.loaded = false;
    for (auto& [id, configuration] : table.byId)
        configuration->Release();
    table.byId.clear();
}

cVX9LotConfiguration* cVX9LotConfigurationManager::Find(uint32 id) {
    const auto& byId = Templates().byId;
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

bool cVX9LotConfigurationManager::AddLotConfiguration(cVX9LotConfiguration* configuration, bool add) {
    if (!configuration)
        return false;
    auto& byId = Templates().byId;
    const auto it = byId.find(configuration->GetID());
    FlushCachedLotConfigurationSearches();
    if (it != byId.end()) {
        cVX9LotConfiguration* old = it->second;
        if (add) {
            configuration->AddRef();
            it->second = configuration;
        } else {
            byId.erase(it);
        }
        old->Release();
    } else if (add) {
        configuration->AddRef();
        byId.emplace(configuration->GetID(), configuration);
    }
    return true;
}

bool cVX9LotConfigurationManager::RemoveLotConfiguration(uint32 id) {
    cVX9LotConfiguration* configuration = Find(id);
    return configuration && AddLotConfiguration(configuration, false);
}

const std::map<uint32, cVX9LotConfiguration*>& cVX9LotConfigurationManager::GetLotConfigurationMap() {
    return Templates().byId;
}

int32 cVX9LotConfigurationManager::GetLotConfigurationsByFamily(tTemplates& out, uint32 family) {
    int32 n = 0;
    for (const auto& [id, configuration] : Templates().byId)
        if (configuration->BelongsToFamily(family)) {
            out.emplace_back(configuration);
            ++n;
        }
    return n;
}

int32 cVX9LotConfigurationManager::GetLotConfigurationsBySize(tTemplates& out, uint32 width, uint32 depth) {
    int32 n = 0;
    for (const auto& [id, configuration] : Templates().byId) {
        uint32 w = 0, d = 0;
        configuration->GetSize(w, d);
        if (w == width && d == depth) {
            out.emplace_back(configuration);
            ++n;
        }
    }
    return n;
}

int32 cVX9LotConfigurationManager::GetLotConfigurationsByFilter(tTemplates& out, cVX9LotConfigurationFilter* filter) {
    tTemplateTable& table = Templates();
    const auto registered = filter ? table.filters.find(filter) : table.filters.end();
    if (registered == table.filters.end()) {
        int32 n = 0;
        for (const auto& [id, configuration] : table.byId)
            if (!filter || filter->IsLotConfigurationIncluded(configuration)) {
                out.emplace_back(configuration);
                ++n;
            }
        return n;
    }
    if (!registered->second) {
        std::vector<uint32> ids;
        for (const auto& [id, configuration] : table.byId)
            if (filter->IsLotConfigurationIncluded(configuration))
                ids.push_back(id);
        registered->second = std::move(ids);
    }
    for (uint32 id : *registered->second)
        out.emplace_back(Find(id));
    return static_cast<int32>(registered->second->size());
}

void cVX9LotConfigurationManager::RegisterLotConfigurationFilter(cVX9LotConfigurationFilter* filter) {
    if (filter)
        Templates().filters.try_emplace(filter);
}

void cVX9LotConfigurationManager::UnregisterLotConfigurationFilter(cVX9LotConfigurationFilter* filter) {
    Templates().filters.erase(filter);
}

void cVX9LotConfigurationManager::FlushCachedLotConfigurationSearches() {
    for (auto& [filter, cached] : Templates().filters)
        cached.reset();
}

bool cVX9LotConfigurationManager::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    VX9WriteKWSerializable(stream, static_cast<cIKWUnknown*>(nullptr));
    VX9WriteKWSerializable(stream, static_cast<cIKWUnknown*>(nullptr));
    VX9WriteKWSerializable(stream, static_cast<cIKWUnknown*>(nullptr));
    return !stream.GetError();
}

bool cVX9LotConfigurationManager::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kStoredVersion)
        return false;
    // The simulators and the prop manager are taken afresh from the running city.
    for (uint32 iid : {0x07813EAEu, 0x06C66177u, 0x28326F3Eu}) {
        cIKWUnknown* service = nullptr;
        if (!VX9ReadStoredReference(stream, iid, reinterpret_cast<void**>(&service)))
            return false;
        if (service)
            service->Release();
    }
    return !stream.GetError();
}

uint32 KWCOM_cVX9LotConfigurationManagerCLSID() {
    return kVX9LotConfigurationManagerCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9LotConfigurationManager() {
    return static_cast<cIVX9LotConfigurationManager*>(new cVX9LotConfigurationManager);
}
