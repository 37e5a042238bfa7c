#include "sim/flora/vx9_flora_types.h"

#include <set>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/flora/vx9_static_flora_data.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

constexpr uint32 kExemplarTypeProperty = 0x00000010;

} // namespace

cVX9FloraTypes::cVX9FloraTypes() { AddDefault(); }

cVX9FloraTypes::~cVX9FloraTypes() { Clear(); }

void cVX9FloraTypes::AddDefault() {
    if (mData.count(0))
        return;
    auto* data = new cVX9StaticFloraData;
    data->Attach();
    // A map that cannot take the record lets go of it.
    try {
        mData.emplace(0, data);
    } catch (...) {
        data->Detach();
        throw;
    }
}

bool cVX9FloraTypes::Add(cVX9StaticFloraData* data) {
    if (!data)
        return false;
    auto& v = data->Values();
    if (mData.count(v.type))
        return false;
    // Room first, so that a failed allocation leaves the registry as it was.
    mOrder.reserve(mOrder.size() + 1);
    mData.emplace(v.type, data);
    data->Attach();
    mOrder.push_back(v.type);
    for (uint32 family : v.families)
        mFamilies[family].push_back(v.type);
    // A type registered after the types of its chain becomes their seed type.
    v.seedType = v.type;
    for (auto& [type, record] : mData)
        if (record->Values().seedType == v.nextClusterType && v.nextClusterType != 0)
            record->Values().seedType = v.type;
    return true;
}

bool cVX9FloraTypes::AddFromExemplar(cIVXResExemplar* exemplar) {
    if (!exemplar)
        return false;
    cVX9StaticFloraData* data = cVX9StaticFloraData::FromExemplar(exemplar);
    if (!data)
        return false;
    const bool added = Add(data);
    data->Detach();
    return added;
}

uint32 cVX9FloraTypes::LoadAllStandardFloraTypes() {
    cIKWPersistResourceManager* rm = QP::spRM;
    if (!rm)
        return 0;
    cJNAutoRefCount<cIKWPersistResourceKeyList> list;
    rm->GetAvailableResourceListForType(list.AsPPTypeParam(), kExemplarTypeID);
    if (!list)
        return 0;
    std::vector<cKWPersistResourceKey> keys;
    for (uint32 i = 0; i < list->Size(); ++i)
        keys.push_back(list->GetKey(i));
    uint32 added = 0;
    for (const cKWPersistResourceKey& key : keys) {
        cJNAutoRefCount<cIVXResExemplar> exemplar;
        if (!rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
            continue;
        uint32 kind = 0;
        if (cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), kExemplarTypeProperty, kind) &&
            kind == kVX9FloraExemplarType && AddFromExemplar(exemplar))
            ++added;
    }
    return added;
}

void cVX9FloraTypes::Clear() {
    std::map<uint32, cVX9StaticFloraData*> old;
    old.swap(mData);
    mOrder.clear();
    mFamilies.clear();
    for (auto& [type, data] : old)
        data->Detach();
}

void cVX9FloraTypes::Reload() {
    // The records go (plants attached to them keep them); the defaults stay.
    cVX9StaticFloraData* defaults = mData.count(0) ? mData[0] : nullptr;
    if (defaults)
        defaults->Attach();
    Clear();
    if (defaults) {
        try {
            mData.emplace(0, defaults);
        } catch (...) {
            defaults->Detach();
            throw;
        }
    } else {
        AddDefault();
    }
    LoadAllStandardFloraTypes();
}

cVX9StaticFloraData* cVX9FloraTypes::Get(uint32 type) const {
    const auto it = mData.find(type);
    return it == mData.end() ? nullptr : it->second;
}

std::vector<uint32> cVX9FloraTypes::Families() const {
    std::vector<uint32> out;
    for (const auto& [family, types] : mFamilies)
        out.push_back(family);
    return out;
}

uint32 cVX9FloraTypes::TypesOfFamily(std::unordered_set<uint32>& out, uint32 family) const {
    const auto it = mFamilies.find(family);
    if (it == mFamilies.end())
        return 0;
    out.insert(it->second.begin(), it->second.end());
    return uint32(it->second.size());
}

uint32 cVX9FloraTypes::NextClusterType(uint32 type) const {
    const cVX9StaticFloraData* data = Get(type);
    return data ? data->Values().nextClusterType : 0;
}

uint32 cVX9FloraTypes::AdvanceClusterType(uint32 a, uint32 b) const {
    auto reaches = [this](uint32 from, uint32 to) {
        std::set<uint32> seen;
        for (uint32 t = from; t != 0 && seen.insert(t).second; t = NextClusterType(t))
            if (t == to)
                return true;
        return false;
    };
    if (reaches(a, b))
        return NextClusterType(b);
    if (reaches(b, a))
        return NextClusterType(a);
    return 0;
}
