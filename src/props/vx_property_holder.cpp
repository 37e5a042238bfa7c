#include "props/vx_property_holder.h"

#include <algorithm>

#include "framework/object/unknown_list.h"
#include "ground/auto_ref_count.h"
#include "props/vx_property.h"
#include "util/io/kw_stream.h"

namespace {

cVXPropertyHolder::tTable::const_iterator LowerBound(const cVXPropertyHolder::tTable& table, uint32 id) {
    return std::lower_bound(table.begin(), table.end(), id,
                            [](const cVXPropertyHolder::PropertyData& e, uint32 v) { return e.id < v; });
}

} // namespace

cIVXProperty* cVXPropertyHolder::Find(const tTable& table, uint32 id) {
    auto it = LowerBound(table, id);
    return (it != table.end() && it->id == id) ? it->property : nullptr;
}

void cVXPropertyHolder::Put(tTable& table, uint32 id, cIVXProperty* property) {
    // The table's reference is taken once the entry is in: a table that cannot grow (out of memory)
    // is left as it was, and the property is not kept alive by it. Records list their properties in
    // ascending id order: each one read goes after the last.
    if (table.empty() || table.back().id < id) {
        table.push_back(PropertyData{id, property});
        property->AddRef();
        return;
    }
    auto it = table.begin() + (LowerBound(table, id) - table.cbegin());
    if (it != table.end() && it->id == id) {
        if (it->property == property)
            return;
        property->AddRef();
        cIVXProperty* old = it->property;
        it->property = property;
        old->Release();
        return;
    }
    table.insert(it, PropertyData{id, property});
    property->AddRef();
}

bool cVXPropertyHolder::Erase(tTable& table, uint32 id) {
    auto it = table.begin() + (LowerBound(table, id) - table.cbegin());
    if (it == table.end() || it->id != id)
        return false;
    cIVXProperty* old = it->property;
    table.erase(it);
    old->Release();
    return true;
}

void cVXPropertyHolder::Clear(tTable& table) {
    tTable old;
    old.swap(table);
    for (PropertyData& e : old)
        e.property->Release();
}

cVXPropertyHolder::cVXPropertyHolder(const cVXPropertyHolder& other)
    : cIVXPropertyHolder(), mTable(other.mTable) {
    for (PropertyData& e : mTable)
        e.property->AddRef();
}

cVXPropertyHolder::~cVXPropertyHolder() {
    Clear(mTable);
}

bool cVXPropertyHolder::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVXPropertyHolderIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIVXPropertyHolder*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cVXPropertyHolder::Release() {
    const uint32 before = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 1) {
        delete this;
        return 0;
    }
    return before - 1;
}

bool cVXPropertyHolder::HasProperty(uint32 id) const {
    return FindOwn(id) != nullptr;
}

bool cVXPropertyHolder::GetPropertyList(cIKWUnknownList** out) const {
    if (!out)
        return false;
    auto* list = new cJNUnknownList();
    list->AddRef();
    for (const PropertyData& e : mTable)
        list->Push_Front(e.property);
    *out = list;
    return true;
}

cIVXProperty* cVXPropertyHolder::GetProperty(uint32 id) const {
    return FindOwn(id);
}

bool cVXPropertyHolder::GetProperty(uint32 id, uint32& value) const {
    cIVXProperty* p = GetProperty(id);
    return p && p->GetPropertyValue()->GetValUint32(value);
}

bool cVXPropertyHolder::GetProperty(uint32 id, cIKWString& value) const {
    cIVXProperty* p = GetProperty(id);
    return p && p->GetPropertyValue()->GetValString(value);
}

bool cVXPropertyHolder::GetProperty(uint32 id, uint32 iid, void** out) const {
    cIVXProperty* p = GetProperty(id);
    return p && p->GetPropertyValue()->GetValUnknown(iid, out);
}

bool cVXPropertyHolder::GetProperty(uint32 id, void* buffer, uint32& size) const {
    cIVXProperty* p = GetProperty(id);
    return p && p->GetPropertyValue()->GetValVoid(buffer, size);
}

bool cVXPropertyHolder::AddProperty(cIVXProperty* property, bool notify) {
    if (!property)
        return false;
    Put(mTable, property->GetPropertyID(), property);
    return true;
}

bool cVXPropertyHolder::AddProperty(uint32 id, const cIKWVariant* value, bool notify) {
    if (!value)
        return false;
    cJNAutoRefCount<cIVXProperty> p(new cVXProperty(id, *value));
    return AddProperty(p.get(), notify);
}

template <typename tSet> bool cVXPropertyHolder::AddTyped(uint32 id, bool notify, tSet set) {
    if (cIVXProperty* own = FindOwn(id))
        return set(*own->GetPropertyValue());
    cJNAutoRefCount<cIVXProperty> p(new cVXProperty(id));
    if (!set(*p->GetPropertyValue()))
        return false;
    return AddProperty(p.get(), notify);
}

bool cVXPropertyHolder::AddProperty(uint32 id, uint32 value, bool notify) {
    return AddTyped(id, notify, [&](cIKWVariant& v) { return v.SetValUint32(value); });
}

bool cVXPropertyHolder::AddProperty(uint32 id, const cIKWString& value, bool notify) {
    return AddTyped(id, notify, [&](cIKWVariant& v) { return v.SetValString(value); });
}

bool cVXPropertyHolder::AddProperty(uint32 id, cIKWUnknown* object, bool notify) {
    return AddTyped(id, notify, [&](cIKWVariant& v) { return v.SetValUnknown(object); });
}

bool cVXPropertyHolder::AddProperty(uint32 id, const void* data, uint32 size, bool notify) {
    return AddTyped(id, notify, [&](cIKWVariant& v) { return v.SetValVoid(data, size); });
}

bool cVXPropertyHolder::CopyAddProperty(cIVXProperty* source, bool notify) {
    if (!source)
        return false;
    cJNAutoRefCount<cIVXProperty> p(new cVXProperty(source->GetPropertyID(), *source->GetPropertyValue()));
    return AddProperty(p.get(), notify);
}

bool cVXPropertyHolder::RemoveProperty(uint32 id, bool notify) {
    return Erase(mTable, id);
}

bool cVXPropertyHolder::RemoveAllProperties(bool notify) {
    Clear(mTable);
    return true;
}

bool cVXPropertyHolder::EnumProperties(tEnumCallback callback, void* context) const {
    if (!callback)
        return false;
    // A copy, so that a callback may change the holder while it is walked.
    cVXPropertyHolder snapshot(*this);
    for (const PropertyData& e : snapshot.mTable)
        callback(e.property, context);
    return true;
}

bool cVXPropertyHolder::EnumProperties(tEnumFilter filter, tEnumCallback action, void* context) const {
    if (!filter || !action)
        return false;
    cVXPropertyHolder snapshot(*this);
    for (const PropertyData& e : snapshot.mTable)
        if (filter(e.property, context))
            action(e.property, context);
    return true;
}

bool cVXPropertyHolder::CompactProperties() {
    mTable.shrink_to_fit();
    return true;
}

bool cVXPropertyHolder::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    stream.SetUint32(static_cast<uint32>(mTable.size()));
    for (const PropertyData& e : mTable) {
        stream.SetUint32(e.id);
        if (!e.property->Write(stream))
            return false;
    }
    return !stream.GetError();
}

bool cVXPropertyHolder::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    uint32 count = 0;
    // Each entry takes at least its id and the property's own id.
    if (!stream.GetUint32(count) || !stream.CheckCount(count, 8))
        return false;
    RemoveAllProperties(false);
    for (uint32 i = 0; i < count && !stream.GetError(); ++i) {
        uint32 id = 0;
        if (!stream.GetUint32(id))
            break;
        cJNAutoRefCount<cIVXProperty> p(new cVXProperty(0));
        if (p->Read(stream) && p->GetPropertyValue()->GetType() != 0)
            AddProperty(p.get(), false);
    }
    return !stream.GetError();
}
