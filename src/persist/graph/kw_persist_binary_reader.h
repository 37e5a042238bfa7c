// cKWPersistBinaryReader: reads back what the binary writer wrote. The dependent resources come from
// the resource manager by key; the objects are made through the object model from their stored class
// ids, then each reads its own fields, resolving references against this graph's tables.
//
// The stream comes from outside, so the reader trusts nothing in it: counts are checked against the
// bytes left before anything is allocated, an object is used only when the object model makes it and
// it offers the interface the reader needs, and a reference to an object or resource that is not in
// the graph, an object that cannot be made, a root of another class or a stream error fails the read.
#pragma once

#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/graph/kw_persist_graph.h"

class cKWPersistBinaryReader : public cIKWPersistReader {
public:
    // Deepest nesting of embedded objects (each embedded object read inside another's fields).
    static constexpr uint32 kMaxEmbeddingDepth = 64;

    struct cResourceInfo {
        std::vector<cJNAutoRefCount<cIKWPersistResource2>> dependents; // null entries allowed
        std::vector<cJNAutoRefCount<cIKWPersistSerializableReferent>> objects;
        cJNAutoRefCount<cIKWIStream> stream;
        bool failed = false;
        uint32 embedding = 0;
    };

    cKWPersistBinaryReader();
    cKWPersistBinaryReader(const cKWPersistBinaryReader&) = delete;
    cKWPersistBinaryReader& operator=(const cKWPersistBinaryReader&) = delete;
    virtual ~cKWPersistBinaryReader();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool ReadRoot(cIKWPersistResource2* root, cIKWIStream* stream) override;
    bool ReadBool(const char* name) override;
    int8 ReadSint8(const char* name) override;
    uint8 ReadUint8(const char* name) override;
    int16 ReadSint16(const char* name) override;
    uint16 ReadUint16(const char* name) override;
    int32 ReadSint32(const char* name) override;
    uint32 ReadUint32(const char* name) override;
    float ReadFloat32(const char* name) override;
    double ReadFloat64(const char* name) override;
    bool ReadBoolArray(const char* name, bool* values, uint32 count) override;
    bool ReadSint8Array(const char* name, int8* values, uint32 count) override;
    bool ReadUint8Array(const char* name, uint8* values, uint32 count) override;
    bool ReadSint16Array(const char* name, int16* values, uint32 count) override;
    bool ReadUint16Array(const char* name, uint16* values, uint32 count) override;
    bool ReadSint32Array(const char* name, int32* values, uint32 count) override;
    bool ReadUint32Array(const char* name, uint32* values, uint32 count) override;
    bool ReadFloat32Array(const char* name, float* values, uint32 count) override;
    bool ReadFloat64Array(const char* name, double* values, uint32 count) override;
    bool ReadString(const char* name, cIKWString* value) override;
    bool SkipBytes(const char* name, uint32 count) override;
    bool ReadObject(const char* name, uint32 iid, void** out) override;
    bool ReadObjectRef(const char* name, uint32 iid, void** out) override;
    cKWPersistTypeInfo ReadTypeInfo() override;
    cIKWIStream* InputStream() override;

private:
    cResourceInfo* Top() { return mInfos.empty() ? nullptr : &mInfos.back(); }
    bool Fail();

    uint32 mRefCount = 0;
    std::vector<cResourceInfo> mInfos; // one per ReadRoot in progress
};
