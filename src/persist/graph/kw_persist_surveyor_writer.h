// cKWPersistSurveyorWriter: walks a resource's object graph before the binary or text writer writes
// it, and numbers what it finds: the root's objects (the root is object 0) in the order references
// to them are first written, breadth-first, and the other resources that own referenced objects.
// Field values are discarded; only embedded objects and references are followed.
#pragma once

#include <unordered_map>
#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/graph/kw_persist_graph.h"

class cKWPersistSurveyorWriter : public cIKWPersistSurveyorWriter {
public:
    cKWPersistSurveyorWriter();
    cKWPersistSurveyorWriter(const cKWPersistSurveyorWriter&) = delete;
    cKWPersistSurveyorWriter& operator=(const cKWPersistSurveyorWriter&) = delete;
    virtual ~cKWPersistSurveyorWriter();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool WriteRoot(cIKWPersistResource2* root, cIKWOStream* stream) override;
    bool WriteBool(const char*, bool) override { return true; }
    bool WriteSint8(const char*, int8) override { return true; }
    bool WriteUint8(const char*, uint8) override { return true; }
    bool WriteSint16(const char*, int16) override { return true; }
    bool WriteUint16(const char*, uint16) override { return true; }
    bool WriteSint32(const char*, int32) override { return true; }
    bool WriteUint32(const char*, uint32) override { return true; }
    bool WriteFloat32(const char*, float) override { return true; }
    bool WriteFloat64(const char*, double) override { return true; }
    bool WriteBoolArray(const char*, const bool*, uint32) override { return true; }
    bool WriteSint8Array(const char*, const int8*, uint32) override { return true; }
    bool WriteUint8Array(const char*, const uint8*, uint32) override { return true; }
    bool WriteSint16Array(const char*, const int16*, uint32) override { return true; }
    bool WriteUint16Array(const char*, const uint16*, uint32) override { return true; }
    bool WriteSint32Array(const char*, const int32*, uint32) override { return true; }
    bool WriteUint32Array(const char*, const uint32*, uint32) override { return true; }
    bool WriteFloat32Array(const char*, const float*, uint32) override { return true; }
    bool WriteFloat64Array(const char*, const double*, uint32) override { return true; }
    bool WriteString(const char*, const cIKWString*) override { return true; }
    bool WriteString(const char*, const char*) override { return true; }
    bool WriteObject(const char* name, cIKWPersistSerializable2* object) override;
    bool WriteObjectRef(const char* name, cIKWPersistSerializableReferent* referent) override;
    bool WriteObjectRef(const char* name, cIKWUnknown* object) override;
    bool WriteTypeInfo(const cKWPersistTypeInfo&) override { return true; }
    // During a walk, and when no stream is held, a shared stream that discards everything.
    cIKWOStream* OutputStream() override;

    void Clear() override;
    cIKWPersistResource2* Resource() override { return mRoot.get(); }
    uint32 NumObjectRefs() override { return static_cast<uint32>(mObjects.size()); }
    cIKWPersistSerializableReferent* ObjectRef(uint32 index) override;
    int32 IndexOfObjectRef(cIKWPersistSerializableReferent* referent) override;
    uint32 NumDependentResources() override { return static_cast<uint32>(mDependents.size()); }
    cIKWPersistResource2* DependentResource(uint32 index) override;
    int32 IndexOfDependentResource(cIKWPersistResource2* resource) override;

private:
    void AddObject(cIKWPersistSerializableReferent* referent);

    uint32 mRefCount = 0;
    cJNAutoRefCount<cIKWOStream> mStream;
    bool mWalking = false;
    cJNAutoRefCount<cIKWPersistResource2> mRoot;
    std::vector<cJNAutoRefCount<cIKWPersistSerializableReferent>> mObjects;
    std::unordered_map<const void*, uint32> mObjectIndex; // lookups only; numbers follow discovery
    std::vector<cJNAutoRefCount<cIKWPersistResource2>> mDependents;
    std::unordered_map<const void*, uint32> mDependentIndex;
};

// A stream whose every write fails, for writers asked to write outside a WriteRoot.
cIKWOStream* KWPersistFailingStream();

// Makes the surveyor a writer uses: through the object model when it offers one, else directly.
cJNAutoRefCount<cIKWPersistSurveyorWriter> KWMakePersistSurveyor();
