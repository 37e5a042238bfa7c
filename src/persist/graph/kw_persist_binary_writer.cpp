#include "persist/graph/kw_persist_binary_writer.h"

#include "persist/graph/kw_persist_surveyor_writer.h"
#include "persist/resources/kw_persist_resource.h"
#include "util/io/kw_stream.h"

cKWPersistBinaryWriter::cKWPersistBinaryWriter() = default;
cKWPersistBinaryWriter::~cKWPersistBinaryWriter() = default;

bool cKWPersistBinaryWriter::WriteSurveyed(cIKWPersistResource2&, cIKWPersistSurveyorWriter& surveyor,
                                           cIKWOStream& stream) {
    const uint32 dependents = surveyor.NumDependentResources();
    bool ok = stream.SetUint32(dependents);
    for (uint32 i = 0; i < dependents; ++i) {
        cIKWPersistResource* resource = surveyor.DependentResource(i)->AsPersistResource();
        cKWPersistResourceKey key = resource ? resource->GetKey() : cKWPersistResourceKey();
        ok = stream.SetUint32(key.mGroup) && stream.SetUint32(key.mInstance) && stream.SetUint32(key.mType) &&
             ok;
    }
    const uint32 objects = surveyor.NumObjectRefs();
    ok = stream.SetUint32(objects) && ok;
    for (uint32 i = 0; i < objects; ++i)
        ok = stream.SetUint32(surveyor.ObjectRef(i)->GetTypeInfo().clsid) && ok;
    for (uint32 i = 0; i < objects; ++i)
        ok = surveyor.ObjectRef(i)->Write(*this) && ok;
    ok = stream.Flush() && ok;
    return ok && !stream.GetError();
}

bool cKWPersistBinaryWriter::WriteBool(const char*, bool value) {
    return OutputStream()->SetUint8(value ? 1 : 0);
}
bool cKWPersistBinaryWriter::WriteSint8(const char*, int8 value) {
    return OutputStream()->SetSint8(value);
}
bool cKWPersistBinaryWriter::WriteUint8(const char*, uint8 value) {
    return OutputStream()->SetUint8(value);
}
bool cKWPersistBinaryWriter::WriteSint16(const char*, int16 value) {
    return OutputStream()->SetSint16(value);
}
bool cKWPersistBinaryWriter::WriteUint16(const char*, uint16 value) {
    return OutputStream()->SetUint16(value);
}
bool cKWPersistBinaryWriter::WriteSint32(const char*, int32 value) {
    return OutputStream()->SetSint32(value);
}
bool cKWPersistBinaryWriter::WriteUint32(const char*, uint32 value) {
    return OutputStream()->SetUint32(value);
}
bool cKWPersistBinaryWriter::WriteFloat32(const char*, float value) {
    return OutputStream()->SetFloat32(value);
}
bool cKWPersistBinaryWriter::WriteFloat64(const char*, double value) {
    return OutputStream()->SetFloat64(value);
}

bool cKWPersistBinaryWriter::WriteBoolArray(const char*, const bool* values, uint32 count) {
    bool ok = true;
    for (uint32 i = 0; i < count && ok; ++i)
        ok = OutputStream()->SetUint8(values[i] ? 1 : 0);
    return ok;
}
bool cKWPersistBinaryWriter::WriteSint8Array(const char*, const int8* values, uint32 count) {
    return count == 0 || OutputStream()->SetVoid(values, count);
}
bool cKWPersistBinaryWriter::WriteUint8Array(const char*, const uint8* values, uint32 count) {
    return count == 0 || OutputStream()->SetVoid(values, count);
}

namespace {

template <typename T, typename F> bool EachValue(const T* values, uint32 count, F&& put) {
    bool ok = true;
    for (uint32 i = 0; i < count && ok; ++i)
        ok = put(values[i]);
    return ok;
}

} // namespace

bool cKWPersistBinaryWriter::WriteSint16Array(const char*, const int16* v, uint32 n) {
    return EachValue(v, n, [this](int16 x) { return OutputStream()->SetSint16(x); });
}
bool cKWPersistBinaryWriter::WriteUint16Array(const char*, const uint16* v, uint32 n) {
    return EachValue(v, n, [this](uint16 x) { return OutputStream()->SetUint16(x); });
}
bool cKWPersistBinaryWriter::WriteSint32Array(const char*, const int32* v, uint32 n) {
    return EachValue(v, n, [this](int32 x) { return OutputStream()->SetSint32(x); });
}
bool cKWPersistBinaryWriter::WriteUint32Array(const char*, const uint32* v, uint32 n) {
    return EachValue(v, n, [this](uint32 x) { return OutputStream()->SetUint32(x); });
}
bool cKWPersistBinaryWriter::WriteFloat32Array(const char*, const float* v, uint32 n) {
    return EachValue(v, n, [this](float x) { return OutputStream()->SetFloat32(x); });
}
bool cKWPersistBinaryWriter::WriteFloat64Array(const char*, const double* v, uint32 n) {
    return EachValue(v, n, [this](double x) { return OutputStream()->SetFloat64(x); });
}

bool cKWPersistBinaryWriter::WriteString(const char*, const cIKWString* value) {
    return value != nullptr ? OutputStream()->SetKWStr(*value) : OutputStream()->SetJNCharStr("");
}
bool cKWPersistBinaryWriter::WriteString(const char*, const char* value) {
    return OutputStream()->SetJNCharStr(value != nullptr ? value : "");
}

bool cKWPersistBinaryWriter::WriteObject(const char*, cIKWPersistSerializable2* object) {
    if (object == nullptr)
        return OutputStream()->SetUint32(0);
    return OutputStream()->SetUint32(object->GetTypeInfo().clsid) && object->Write(*this);
}

bool cKWPersistBinaryWriter::WriteObjectRef(const char*, cIKWPersistSerializableReferent* referent) {
    cIKWOStream* out = OutputStream();
    cIKWPersistSurveyorWriter* surveyor = Top();
    if (referent == nullptr || surveyor == nullptr)
        return out->SetUint8(0) && referent == nullptr;
    int32 index = surveyor->IndexOfObjectRef(referent);
    if (index >= 0)
        return out->SetUint8(1) && out->SetUint8(0) && out->SetUint32(static_cast<uint32>(index));
    index = surveyor->IndexOfDependentResource(referent->GetOwningResource());
    if (index >= 0)
        return out->SetUint8(1) && out->SetUint8(1) && out->SetUint32(static_cast<uint32>(index));
    out->SetUint8(0);
    return false;
}

bool cKWPersistBinaryWriter::WriteTypeInfo(const cKWPersistTypeInfo& info) {
    cIKWOStream* out = OutputStream();
    return out->SetKWStr(info.typeName) && out->SetUint32(info.clsid) && out->SetUint32(info.version);
}
