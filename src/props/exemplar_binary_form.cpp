#include "props/exemplar_binary_form.h"

#include "ground/auto_ref_count.h"
#include <utility>
#include <vector>

#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/records/kw_persist_db_serial_record_base.h"
#include "persist/records/vector_record.h"
#include "persist/records/kw_persist_db_variant_type.h"
#include "props/exemplar_record.h"
#include "props/exemplar_resource.h"
#include "props/own_property_batch.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "props/vx_res_property.h"

namespace {

constexpr uint8 kKindValue = 0;
constexpr uint8 kKindResourceKey = 1;
// The least an own property takes in the record: its id and its kind byte.
constexpr uint32 kLeastPropertyBytes = 5;
// The own properties of a record of up to this many bytes are read from a copy of its bytes taken
// in one read; a larger one is read field by field.
constexpr uint32 kCopiedPropertyBytes = 32u << 20;

cKWPersistResourceKey KeyOf(cIVXResExemplarCohort* cohort) {
    cKWPersistResourceKey key;
    if (cohort)
        cohort->GetKey(key);
    return key;
}

// The record's own properties, added to the resource's own table only.
bool ReadOwnProperties(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record, uint32 count) {
    cVXOwnPropertyBatch batch(resource);
    for (uint32 i = 0; i < count; ++i) {
        uint32 id = 0;
        uint8 kind = 0;
        if (!record.GetFieldUint32(id) || !record.GetFieldUint8(kind))
            return false;
        if (kind == kKindResourceKey) {
            cKWPersistResourceKey key;
            if (!record.GetFieldResKey(key))
                return false;
            cJNAutoRefCount<cIKWPersistResource> target;
            if (!VXFetchReferencedResource(key, target.AsPPVoidParam()))
                return false;
            auto* property = new cVXResProperty(id, key);
            cJNAutoRefCount<cIVXProperty> held(static_cast<cIVXProperty*>(property));
            property->SetPropertyValue(target.get());
            batch.Add(held.get());
        } else if (kind == kKindValue) {
            cJNAutoRefCount<cIKWVariant> value;
            if (!record.GetFieldVariant(value.AsPPTypeParam()) || !value)
                return false;
            cJNAutoRefCount<cIVXProperty> property(new cVXProperty(id, *value));
            batch.Add(property.get());
        } else {
            return false;
        }
    }
    return true;
}

// A text value is written only when the reader takes it back: a record can hold a longer string
// field than a read accepts, and an exemplar written with one (a default exemplar saved with a
// city) would be a record its own city could not read.
bool ReadableValue(const cIKWVariant* value) {
    return !value || JNVariantTypeToDBPersistVariantType(value->GetType()) != tagKWPersistDBVariantType::Text ||
           value->GetCount() <= kKWPersistMaxStringFieldLength;
}

} // namespace

bool VXReadExemplarBinaryBody(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record) {
    cKWPersistResourceKey parentKey;
    if (!record.GetFieldResKey(parentKey))
        return false;
    bool ok = true;
    cJNAutoRefCount<cIVXResExemplarCohort> parent;
    if (parentKey != cKWPersistResourceKey())
        ok = VXFetchParentCohort(parentKey, parent.AsPPTypeParam());
    if (!resource.SetParentCohort(parent, false))
        ok = false;
    resource.RemoveAllProperties(false);
    if (!ok)
        return false;

    uint32 count = 0;
    if (!record.GetFieldUint32(count))
        return false;
    const uint32 size = record.GetSize(), position = record.GetPosition();
    if (position > size || uint64(count) * kLeastPropertyBytes > size - position)
        return false;

    // Every field read from the record takes its segment's lock (and a read-through record reads
    // the file for it): the properties, a few fields each, are read from a copy of the record's
    // bytes instead, taken in one read, with the same reads in the same order. The record's
    // position ends where the properties end, as when they are read from it.
    bool read = false;
    const auto* concrete = dynamic_cast<const cKWPersistDBSerialRecord*>(&record);
    std::vector<uint8> bytes;
    if (concrete && size != position && size - position <= kCopiedPropertyBytes) {
        bytes.resize(size - position);
        if (!record.GetFieldVoid(bytes.data(), size - position))
            bytes.clear();
    }
    if (!bytes.empty()) {
        cJNAutoRefCount<cVXVectorRecord> copy(
            new cVXVectorRecord(std::move(bytes), concrete->GetKey(), nullptr, concrete->IsByteSwap()));
        read = ReadOwnProperties(resource, *copy, count);
        const uint32 end = position + copy->GetPosition();
        if (end != size && !record.SeekAbsolute(end))
            read = false;
    } else {
        read = ReadOwnProperties(resource, record, count);
    }
    // The view is built once, after the own properties, whatever the read left.
    resource.GenerateCachedMap(nullptr);
    if (!read)
        return false;
    resource.CompactProperties();
    return true;
}

bool VXWriteExemplarBinaryRecord(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record) {
    const char* signature = resource.IsCohort() ? "CQZB1###" : "EQZB1###";
    if (!record.SetFieldVoid(signature, 8) || !record.SetFieldResKey(KeyOf(resource.Parent())) ||
        !record.SetFieldUint32(resource.OwnCount()))
        return false;
    for (const cVXPropertyHolder::PropertyData& e : resource.OwnTable()) {
        if (!record.SetFieldUint32(e.id))
            return false;
        cJNAutoRefCount<cIVXResProperty> keyed;
        if (e.property->QueryInterface(kIVXResPropertyIID, keyed.AsPPVoidParam()) && keyed) {
            if (!record.SetFieldUint8(kKindResourceKey) || !record.SetFieldResKey(keyed->GetPropertyKey()))
                return false;
        } else {
            const cIVXProperty* property = e.property;
            if (!ReadableValue(property->GetPropertyValue()) || !record.SetFieldUint8(kKindValue) ||
                !record.SetFieldVariant(property->GetPropertyValue()))
                return false;
        }
    }
    return true;
}
