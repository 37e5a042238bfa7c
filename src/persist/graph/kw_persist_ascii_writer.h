// cKWPersistASCIIWriter: the readable twin of the binary writer. Handed a root resource and an output
// stream (normally a text stream), it lists the resource, its dependent resources, its numbered
// objects and every named field of every object, one line each, for inspection. Objects carry the
// surveyor's numbers, so "Object #3" is the fourth object of the binary stream. Nothing reads it back.
#pragma once

#include "persist/graph/kw_persist_surveyed_writer.h"

class cKWPersistResourceKey;

class cKWPersistASCIIWriter : public cKWPersistSurveyedWriter {
public:
    cKWPersistASCIIWriter();
    ~cKWPersistASCIIWriter() override;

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
    bool WriteObjectRef(const char* name, cIKWPersistSerializableReferent* referent) override;
    using cKWPersistSurveyedWriter::WriteObjectRef;
    bool WriteTypeInfo(const cKWPersistTypeInfo& info) override;

    // "0x%08x".
    bool WriteUint32InHex(uint32 value);
    // "G:" group, " I:" instance, " T:" type, each in hexadecimal.
    bool WriteKey(const cKWPersistResourceKey& key);

private:
    // The resource line, a line for each dependent resource and each object, then every object with
    // its fields.
    bool WriteSurveyed(cIKWPersistResource2& root, cIKWPersistSurveyorWriter& surveyor,
                       cIKWOStream& stream) override;
    bool Text(const char* text);
    bool FieldStart(const char* typeWord, const char* name);
    template <typename T, typename F>
    bool Array(const char* typeWord, const char* name, const T* values, uint32 count, F&& put);
};
