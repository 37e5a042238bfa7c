#include "props/vx_exemplar_property_holder.h"

#include "framework/core/qp_pointers.h"
#include "framework/object/ref_slot.h"
#include "framework/object/unknown_list.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/records/stream_variants.h"
#include "props/exemplar_record.h"
#include "props/vx_property.h"
#include "props/vx_res_exemplar_interfaces.h"

cVXExemplarPropertyHolder::cVXExemplarPropertyHolder(const cVXExemplarPropertyHolder& other)
    : cVXPropertyHolder(other), cIVXExemplarPropertyHolder(), mDefault(other.mDefault) {
    if (mDefault)
        mDefault->AddRef();
}

cVXExemplarPropertyHolder::~cVXExemplarPropertyHolder() {
    if (mDefault)
        mDefault->Release();
}

bool cVXExemplarPropertyHolder::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVXExemplarPropertyHolderIID) {
        *out = static_cast<cIVXExemplarPropertyHolder*>(this);
        AddRef();
        return true;
    }
    return cVXPropertyHolder::QueryInterface(iid, out);
}

bool cVXExemplarPropertyHolder::SetDefaultExemplar(cIVXResExemplar* exemplar) {
    if (exemplar != mDefault)
        JNHoldInSlot(mDefault, exemplar);
    return true;
}

const cIVXPropertyHolder* cVXExemplarPropertyHolder::DefaultHolder() const {
    return mDefault ? static_cast<const cIVXResExemplar*>(mDefault)->AsIVXPropertyHolder() : nullptr;
}

bool cVXExemplarPropertyHolder::HasProperty(uint32 id) const {
    if (FindOwn(id))
        return true;
    const cIVXPropertyHolder* inherited = DefaultHolder();
    return inherited && inherited->HasProperty(id);
}

cIVXProperty* cVXExemplarPropertyHolder::GetProperty(uint32 id) const {
    if (cIVXProperty* own = FindOwn(id))
        return own;
    const cIVXPropertyHolder* inherited = DefaultHolder();
    return inherited ? inherited->GetProperty(id) : nullptr;
}

namespace {

// Calls `visit` for every property of the exemplar's list whose id the own table lacks, in the
// order of that list.
template <typename tVisit>
void ForInherited(const cIVXPropertyHolder* inherited, const cVXPropertyHolder::tTable& own, tVisit visit) {
    if (!inherited)
        return;
    cJNAutoRefCount<cIKWUnknownList> list;
    if (!inherited->GetPropertyList(list.AsPPTypeParam()) || !list)
        return;
    for (uint32 i = 0, n = list->Size(); i < n; ++i) {
        cJNAutoRefCount<cIVXProperty> p;
        if (list->GetElement(i, kIVXPropertyIID, p.AsPPVoidParam()) && p &&
            !cVXPropertyHolder::Find(own, p->GetPropertyID()))
            visit(p.get());
    }
}

} // namespace

bool cVXExemplarPropertyHolder::GetPropertyList(cIKWUnknownList** out) const {
    if (!cVXPropertyHolder::GetPropertyList(out))
        return false;
    ForInherited(DefaultHolder(), mTable, [&](cIVXProperty* p) { (*out)->Push_Back(p); });
    return true;
}

bool cVXExemplarPropertyHolder::EnumProperties(tEnumCallback callback, void* context) const {
    if (!callback)
        return false;
    cVXPropertyHolder::EnumProperties(callback, context);
    ForInherited(DefaultHolder(), mTable, [&](cIVXProperty* p) { callback(p, context); });
    return true;
}

bool cVXExemplarPropertyHolder::EnumProperties(tEnumFilter filter, tEnumCallback action,
                                               void* context) const {
    if (!filter || !action)
        return false;
    cVXPropertyHolder::EnumProperties(filter, action, context);
    ForInherited(DefaultHolder(), mTable, [&](cIVXProperty* p) {
        if (filter(p, context))
            action(p, context);
    });
    return true;
}

void cVXExemplarPropertyHolder::SaveDefaultExemplar(cIKWOStream& stream) const {
    uint32 save = 0;
    const cIVXPropertyHolder* holder = DefaultHolder();
    if (!holder || !holder->GetProperty(kPropertySaveExemplarWithHolder, save) || save == 0)
        return;
    cIKWPersistDBSegment* segment = VX9StreamSegment(stream);
    if (!segment)
        return;
    cKWPersistResourceKey key;
    mDefault->GetKey(key);
    cIKWPersistDBRecord* record = nullptr;
    if ((!segment->OpenRecord(key, &record, kKWPersistOpenModeWrite) || !record) &&
        (!segment->CreateNewRecord(key, &record) || !record))
        return;
    cJNAutoRefCount<cIKWPersistDBSerialRecord> serial;
    // An earlier record under the key is replaced whole, not written over in part.
    const bool written = record->QueryInterface(kIKWPersistDBSerialRecordIID, serial.AsPPVoidParam()) &&
                         serial->SetSize(0) && serial->SeekAbsolute(0) &&
                         VXWriteExemplarBinary(*mDefault, *serial);
    serial = nullptr;
    // A record that could not be written whole (a value with no stored form) is dropped, so the
    // segment keeps what it held under the key before. The pointer-to-pointer forms release our
    // reference once the record is finished.
    const bool finished = written ? segment->CloseRecord(&record) : segment->AbortRecord(&record);
    if (!finished)
        record->Release();
}

bool cVXExemplarPropertyHolder::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!cVXPropertyHolder::Write(stream))
        return false;
    cKWPersistResourceKey key;
    if (mDefault) {
        // Whether the exemplar could be saved alongside does not change the result.
        SaveDefaultExemplar(stream);
        mDefault->GetKey(key);
    }
    stream.SetUint32(key.mGroup);
    stream.SetUint32(key.mType);
    stream.SetUint32(key.mInstance);
    return !stream.GetError();
}

bool cVXExemplarPropertyHolder::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    if (!cVXPropertyHolder::Read(stream))
        return false;
    cKWPersistResourceKey key;
    if (!stream.GetUint32(key.mGroup) || !stream.GetUint32(key.mType) || !stream.GetUint32(key.mInstance))
        return false;
    if (key == cKWPersistResourceKey()) {
        SetDefaultExemplar(nullptr);
    } else if (QP::spRM) {
        cJNAutoRefCount<cIVXResExemplar> exemplar;
        if (QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) && exemplar)
            SetDefaultExemplar(exemplar);
    }
    return !stream.GetError();
}
