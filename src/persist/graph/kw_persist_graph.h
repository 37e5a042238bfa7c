// Saving and loading graphs of objects that belong to resources: a root resource, the objects it
// contains, embedded objects, references between objects and references to objects of other
// ("dependent") resources. A writer is handed the root and an output stream, and every object writes
// its named fields through the writer's typed operations; a reader hands them back in the same order.
//
// The objects implement the three object interfaces below; the system offers the writers (binary,
// readable text, surveyor) and the binary reader, all made by class id through the object model.
#pragma once

#include "ground/kw_unknown.h"
#include "util/text/jn_string.h"

class cIKWOStream;
class cIKWIStream;
class cIKWPersistResource;
class cIKWPersistReader;
class cIKWPersistWriter;

inline constexpr uint32 kIKWPersistSerializable2IID = 0x5B0AAA74;
inline constexpr uint32 kIKWPersistSerializableReferentIID = 0xBB11A53E;
inline constexpr uint32 kIKWPersistResource2IID = 0x9B11BF70;
inline constexpr uint32 kIKWPersistWriterIID = 0x1B0AAB0E;
inline constexpr uint32 kIKWPersistReaderIID = 0xFB0C4344;
inline constexpr uint32 kIKWPersistSurveyorWriterIID = 0x9B194C66;

// What a persistent object is: its type name, the class id under which the object model makes it,
// and its version.
struct cKWPersistTypeInfo {
    cJNString typeName;
    uint32 clsid = 0;
    uint32 version = 0;
};

// An object embedded in another: written inside its owner's fields.
class cIKWPersistSerializable2 : public cIKWUnknown {
public:
    virtual bool Read(cIKWPersistReader& reader) = 0;
    virtual cKWPersistTypeInfo GetTypeInfo() = 0;
    virtual bool Write(cIKWPersistWriter& writer) = 0;

protected:
    ~cIKWPersistSerializable2() = default;
};

class cIKWPersistResource2;

// An object that others refer to; it belongs to one resource.
class cIKWPersistSerializableReferent : public cIKWPersistSerializable2 {
public:
    virtual cIKWPersistResource2* GetOwningResource() = 0;

protected:
    ~cIKWPersistSerializableReferent() = default;
};

// A resource that is the root of a graph.
class cIKWPersistResource2 : public cIKWPersistSerializableReferent {
public:
    // Its persist-resource face (for GetKey), no reference added.
    virtual cIKWPersistResource* AsPersistResource() = 0;
    // The id of one of its objects, as the text writer names objects of dependent resources.
    virtual uint32 GetReferentID(cIKWPersistSerializableReferent* referent) = 0;
    // Called on every dependent resource after a writer wrote a graph that refers to it.
    virtual void WriteComplete() = 0;

protected:
    ~cIKWPersistResource2() = default;
};

// Each write returns false when the stream failed.
class cIKWPersistWriter : public cIKWUnknown {
public:
    virtual bool WriteRoot(cIKWPersistResource2* root, cIKWOStream* stream) = 0;
    virtual bool WriteBool(const char* name, bool value) = 0;
    virtual bool WriteSint8(const char* name, int8 value) = 0;
    virtual bool WriteUint8(const char* name, uint8 value) = 0;
    virtual bool WriteSint16(const char* name, int16 value) = 0;
    virtual bool WriteUint16(const char* name, uint16 value) = 0;
    virtual bool WriteSint32(const char* name, int32 value) = 0;
    virtual bool WriteUint32(const char* name, uint32 value) = 0;
    virtual bool WriteFloat32(const char* name, float value) = 0;
    virtual bool WriteFloat64(const char* name, double value) = 0;
    virtual bool WriteBoolArray(const char* name, const bool* values, uint32 count) = 0;
    virtual bool WriteSint8Array(const char* name, const int8* values, uint32 count) = 0;
    virtual bool WriteUint8Array(const char* name, const uint8* values, uint32 count) = 0;
    virtual bool WriteSint16Array(const char* name, const int16* values, uint32 count) = 0;
    virtual bool WriteUint16Array(const char* name, const uint16* values, uint32 count) = 0;
    virtual bool WriteSint32Array(const char* name, const int32* values, uint32 count) = 0;
    virtual bool WriteUint32Array(const char* name, const uint32* values, uint32 count) = 0;
    virtual bool WriteFloat32Array(const char* name, const float* values, uint32 count) = 0;
    virtual bool WriteFloat64Array(const char* name, const double* values, uint32 count) = 0;
    virtual bool WriteString(const char* name, const cIKWString* value) = 0;
    virtual bool WriteString(const char* name, const char* value) = 0;
    virtual bool WriteObject(const char* name, cIKWPersistSerializable2* object) = 0;
    virtual bool WriteObjectRef(const char* name, cIKWPersistSerializableReferent* referent) = 0;
    virtual bool WriteObjectRef(const char* name, cIKWUnknown* object) = 0;
    virtual bool WriteTypeInfo(const cKWPersistTypeInfo& info) = 0;
    virtual cIKWOStream* OutputStream() = 0;

protected:
    ~cIKWPersistWriter() = default;
};

class cIKWPersistReader : public cIKWUnknown {
public:
    // False when the graph could not be read whole (see the binary reader).
    virtual bool ReadRoot(cIKWPersistResource2* root, cIKWIStream* stream) = 0;
    virtual bool ReadBool(const char* name) = 0;
    virtual int8 ReadSint8(const char* name) = 0;
    virtual uint8 ReadUint8(const char* name) = 0;
    virtual int16 ReadSint16(const char* name) = 0;
    virtual uint16 ReadUint16(const char* name) = 0;
    virtual int32 ReadSint32(const char* name) = 0;
    virtual uint32 ReadUint32(const char* name) = 0;
    virtual float ReadFloat32(const char* name) = 0;
    virtual double ReadFloat64(const char* name) = 0;
    virtual bool ReadBoolArray(const char* name, bool* values, uint32 count) = 0;
    virtual bool ReadSint8Array(const char* name, int8* values, uint32 count) = 0;
    virtual bool ReadUint8Array(const char* name, uint8* values, uint32 count) = 0;
    virtual bool ReadSint16Array(const char* name, int16* values, uint32 count) = 0;
    virtual bool ReadUint16Array(const char* name, uint16* values, uint32 count) = 0;
    virtual bool ReadSint32Array(const char* name, int32* values, uint32 count) = 0;
    virtual bool ReadUint32Array(const char* name, uint32* values, uint32 count) = 0;
    virtual bool ReadFloat32Array(const char* name, float* values, uint32 count) = 0;
    virtual bool ReadFloat64Array(const char* name, double* values, uint32 count) = 0;
    virtual bool ReadString(const char* name, cIKWString* value) = 0;
    virtual bool SkipBytes(const char* name, uint32 count) = 0;
    // Hands out the asked interface of the object read (one reference), or null.
    virtual bool ReadObject(const char* name, uint32 iid, void** out) = 0;
    virtual bool ReadObjectRef(const char* name, uint32 iid, void** out) = 0;
    virtual cKWPersistTypeInfo ReadTypeInfo() = 0;
    virtual cIKWIStream* InputStream() = 0;

protected:
    ~cIKWPersistReader() = default;
};

// A writer that only follows embedded objects and references, numbering the root's objects (the
// root is object 0) and the dependent resources in the order it first meets them.
class cIKWPersistSurveyorWriter : public cIKWPersistWriter {
public:
    virtual void Clear() = 0;
    virtual cIKWPersistResource2* Resource() = 0;
    virtual uint32 NumObjectRefs() = 0;
    virtual cIKWPersistSerializableReferent* ObjectRef(uint32 index) = 0;
    virtual int32 IndexOfObjectRef(cIKWPersistSerializableReferent* referent) = 0;
    virtual uint32 NumDependentResources() = 0;
    virtual cIKWPersistResource2* DependentResource(uint32 index) = 0;
    virtual int32 IndexOfDependentResource(cIKWPersistResource2* resource) = 0;

protected:
    ~cIKWPersistSurveyorWriter() = default;
};
