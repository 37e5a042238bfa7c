// cKWPersistBinaryWriter: writes a resource's object graph as a compact stream: the dependent
// resources' keys, the objects' class ids in surveyor order (the root first), then every object's
// fields in the same order. Field names are not written; references are an index into the root's
// objects or into the dependent resources. The binary reader reads it back.
#pragma once

#include "persist/graph/kw_persist_surveyed_writer.h"

class cKWPersistBinaryWriter : public cKWPersistSurveyedWriter {
public:
    cKWPersistBinaryWriter();
    ~cKWPersistBinaryWriter() override;

    bool WriteBool(const char* name, bool value) override;
    bool WriteSint8(const char* name, int8 value) override;
    bool WriteUint8(const char* name, uint8 value) override;
    bool WriteSint16(const char* name, int16 value) override;
    bool WriteUint16(const char* name, uint16 value) override;
    bool WriteSint32(const char* name, int32 value) override;
    bool WriteUint32(const char* name, uint32 value) override;
    bool WriteFloat32(const char* name, float value) override;
    bool WriteFloat64(const char* name, double value) override;
    bool WriteBoolArray(const char* name, const bool* values, uint32 count) override;
    bool WriteSint8Array(const char* name, const int8* values, uint32 count) override;
    bool WriteUint8Array(const char* name, const uint8* values, uint32 count) override;
    bool WriteSint16Array(const char* name, const int16* values, uint32 count) override;
    bool WriteUint16Array(const char* name, const uint16* values, uint32 count) override;
    bool WriteSint32Array(const char* name, const int32* values, uint32 count) override;
    bool WriteUint32Array(const char* name, const uint32* values, uint32 count) override;
    bool WriteFloat32Array(const char* name, const float* values, uint32 count) override;
    bool WriteFloat64Array(const char* name, const double* values, uint32 count) override;
    bool WriteString(const char* name, const cIKWString* value) override;
    bool WriteString(const char* name, const char* value) override;
    bool WriteObject(const char* name, cIKWPersistSerializable2* object) override;
    // A referent that belongs to neither the root nor a surveyed resource is written as null and the
    // write fails.
    bool WriteObjectRef(const char* name, cIKWPersistSerializableReferent* referent) override;
    using cKWPersistSurveyedWriter::WriteObjectRef;
    bool WriteTypeInfo(const cKWPersistTypeInfo& info) override;

private:
    // The dependents' keys, the class ids, every object's fields; false when an object failed to
    // write or the stream failed.
    bool WriteSurveyed(cIKWPersistResource2& root, cIKWPersistSurveyorWriter& surveyor,
                       cIKWOStream& stream) override;
};
