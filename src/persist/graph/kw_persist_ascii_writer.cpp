#include "persist/graph/kw_persist_ascii_writer.h"

#include <cstdio>

#include "persist/graph/kw_persist_surveyor_writer.h"
#include "persist/resources/kw_persist_resource.h"
#include "util/io/kw_stream.h"

cKWPersistASCIIWriter::cKWPersistASCIIWriter() = default;
cKWPersistASCIIWriter::~cKWPersistASCIIWriter() = default;

bool cKWPersistASCIIWriter::Text(const char* text) {
    return OutputStream()->SetJNCharStr(text);
}

bool cKWPersistASCIIWriter::WriteUint32InHex(uint32 value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", value);
    return Text(buffer);
}

bool cKWPersistASCIIWriter::WriteKey(const cKWPersistResourceKey& key) {
    return Text("G:") && WriteUint32InHex(key.mGroup) && Text(" I:") && WriteUint32InHex(key.mInstance) &&
           Text(" T:") && WriteUint32InHex(key.mType);
}

namespace {

cKWPersistResourceKey KeyOf(cIKWPersistResource2* resource) {
    cIKWPersistResource* face = resource ? resource->AsPersistResource() : nullptr;
    return face ? face->GetKey() : cKWPersistResourceKey();
}

} // namespace

bool cKWPersistASCIIWriter::WriteSurveyed(cIKWPersistResource2& root, cIKWPersistSurveyorWriter& surveyor,
                                          cIKWOStream&) {
    cIKWOStream* out = OutputStream();
    bool ok = Text("Resource ") && out->SetKWStr(root.GetTypeInfo().typeName) && Text(" ") &&
              WriteKey(KeyOf(&root)) && Text("\n");
    const uint32 dependents = surveyor.NumDependentResources();
    for (uint32 i = 0; i < dependents; ++i) {
        cIKWPersistResource2* dependent = surveyor.DependentResource(i);
        ok = Text("   Dep. Resource #") && out->SetUint32(i) && Text(" ") &&
             out->SetKWStr(dependent->GetTypeInfo().typeName) && Text(" ") && WriteKey(KeyOf(dependent)) &&
             Text("\n") && ok;
    }
    const uint32 objects = surveyor.NumObjectRefs();
    for (uint32 i = 0; i < objects; ++i) {
        ok = Text("   Object #") && out->SetUint32(i) && Text(" ") &&
             out->SetKWStr(surveyor.ObjectRef(i)->GetTypeInfo().typeName) && Text("\n") && ok;
    }
    ok = Text("\n") && ok;
    for (uint32 i = 0; i < objects; ++i) {
        cIKWPersistSerializableReferent* object = surveyor.ObjectRef(i);
        ok = Text("   Object #") && out->SetUint32(i) && Text(" ") &&
             out->SetKWStr(object->GetTypeInfo().typeName) && Text("\n   {\n") && ok;
        ok = object->Write(*this) && ok;
        ok = Text("   }\n\n") && ok;
    }
    return Text("\n") && out->Flush() && ok;
}

bool cKWPersistASCIIWriter::FieldStart(const char* typeWord, const char* name) {
    return Text("      ") && Text(typeWord) && Text(" ") && Text(name ? name : "");
}

bool cKWPersistASCIIWriter::WriteBool(const char* name, bool value) {
    return FieldStart("bool", name) && Text(" = ") && Text(value ? "true" : "false") && Text("\n");
}

#define VX_ASCII_WRITE(type, method, word, setter)                                                           \
    bool cKWPersistASCIIWriter::method(const char* name, type value) {                                       \
        return FieldStart(word, name) && Text(" = ") && OutputStream()->setter(value) && Text("\n");         \
    }
VX_ASCII_WRITE(int8, WriteSint8, "Sint8", SetSint8)
VX_ASCII_WRITE(uint8, WriteUint8, "Uint8", SetUint8)
VX_ASCII_WRITE(int16, WriteSint16, "Sint16", SetSint16)
VX_ASCII_WRITE(uint16, WriteUint16, "Uint16", SetUint16)
VX_ASCII_WRITE(int32, WriteSint32, "Sint32", SetSint32)
VX_ASCII_WRITE(uint32, WriteUint32, "Uint32", SetUint32)
VX_ASCII_WRITE(float, WriteFloat32, "Float32", SetFloat32)
VX_ASCII_WRITE(double, WriteFloat64, "Float64", SetFloat64)
#undef VX_ASCII_WRITE

template <typename T, typename F>
bool cKWPersistASCIIWriter::Array(const char* typeWord, const char* name, const T* values, uint32 count,
                                  F&& put) {
    bool ok = FieldStart(typeWord, name) && Text("[") && OutputStream()->SetUint32(count) && Text("] = ");
    for (uint32 i = 0; i < count && ok; ++i)
        ok = put(values[i]) && Text(", ");
    return ok && Text("\n");
}

bool cKWPersistASCIIWriter::WriteBoolArray(const char* name, const bool* v, uint32 n) {
    return Array("bool", name, v, n, [this](bool x) { return Text(x ? "true" : "false"); });
}
bool cKWPersistASCIIWriter::WriteSint8Array(const char* name, const int8* v, uint32 n) {
    return Array("Sint8", name, v, n, [this](int8 x) { return OutputStream()->SetSint8(x); });
}
bool cKWPersistASCIIWriter::WriteUint8Array(const char* name, const uint8* v, uint32 n) {
    return Array("Uint8", name, v, n, [this](uint8 x) { return OutputStream()->SetUint8(x); });
}
bool cKWPersistASCIIWriter::WriteSint16Array(const char* name, const int16* v, uint32 n) {
    return Array("Sint16", name, v, n, [this](int16 x) { return OutputStream()->SetSint16(x); });
}
bool cKWPersistASCIIWriter::WriteUint16Array(const char* name, const uint16* v, uint32 n) {
    return Array("Uint16", name, v, n, [this](uint16 x) { return OutputStream()->SetUint16(x); });
}
bool cKWPersistASCIIWriter::WriteSint32Array(const char* name, const int32* v, uint32 n) {
    return Array("Sint32", name, v, n, [this](int32 x) { return OutputStream()->SetSint32(x); });
}
bool cKWPersistASCIIWriter::WriteUint32Array(const char* name, const uint32* v, uint32 n) {
    return Array("Uint32", name, v, n, [this](uint32 x) { return OutputStream()->SetUint32(x); });
}
bool cKWPersistASCIIWriter::WriteFloat32Array(const char* name, const float* v, uint32 n) {
    return Array("Float32", name, v, n, [this](float x) { return OutputStream()->SetFloat32(x); });
}
bool cKWPersistASCIIWriter::WriteFloat64Array(const char* name, const double* v, uint32 n) {
    return Array("Float64", name, v, n, [this](double x) { return OutputStream()->SetFloat64(x); });
}

bool cKWPersistASCIIWriter::WriteString(const char* name, const cIKWString* value) {
    return FieldStart("JNString", name) && Text(" = ") &&
           (value == nullptr || OutputStream()->SetKWStr(*value)) && Text("\n");
}
bool cKWPersistASCIIWriter::WriteString(const char* name, const char* value) {
    return FieldStart("JNChar*", name) && Text(" = ") && Text(value ? value : "") && Text("\n");
}

bool cKWPersistASCIIWriter::WriteObject(const char*, cIKWPersistSerializable2* object) {
    if (object == nullptr)
        return Text("      Object KWCLSID: ") && WriteUint32InHex(0) && Text("\n");
    bool ok = Text("      Object KWCLSID: ") && WriteUint32InHex(object->GetTypeInfo().clsid) &&
              Text("\n      {\n");
    ok = object->Write(*this) && ok;
    return Text("      }\n") && Text("\n") && ok;
}

bool cKWPersistASCIIWriter::WriteObjectRef(const char* name, cIKWPersistSerializableReferent* referent) {
    bool ok = FieldStart("cIKWPersistSerializableReferent*", name) && Text(" = ");
    cIKWPersistSurveyorWriter* surveyor = Top();
    if (referent == nullptr || surveyor == nullptr)
        return Text("0") && Text("\n") && ok && referent == nullptr;
    cIKWOStream* out = OutputStream();
    const cKWPersistTypeInfo info = referent->GetTypeInfo();
    int32 index = surveyor->IndexOfObjectRef(referent);
    if (index >= 0) {
        ok = Text("Object #") && out->SetUint32(static_cast<uint32>(index)) && Text(" ") &&
             out->SetKWStr(info.typeName) && Text(" KWCLSID: ") && WriteUint32InHex(info.clsid) && ok;
        return Text("\n") && ok;
    }
    cIKWPersistResource2* owner = referent->GetOwningResource();
    index = surveyor->IndexOfDependentResource(owner);
    if (index < 0)
        return Text("0") && Text("\n") && false;
    ok = Text("Object ID ") && out->SetUint32(owner->GetReferentID(referent)) && Text(" ") &&
         out->SetKWStr(info.typeName) && Text(" in dep. resource #") &&
         out->SetUint32(static_cast<uint32>(index)) && Text(" ") && WriteKey(KeyOf(owner)) && ok;
    return Text("\n") && ok;
}

bool cKWPersistASCIIWriter::WriteTypeInfo(const cKWPersistTypeInfo& info) {
    return Text("      TypeName: ") && OutputStream()->SetKWStr(info.typeName) && Text(" KWCLSID: ") &&
           WriteUint32InHex(info.clsid) && Text(" Version: ") && OutputStream()->SetUint32(info.version) &&
           Text("\n");
}
