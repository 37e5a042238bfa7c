#include "persist/graph/kw_persist_surveyor_writer.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "util/io/jn_null_stream.h"

namespace {

cIKWOStream* DiscardingStream() {
    // Made on first use and kept for the life of the program.
    static cJNNullOStream* stream = [] {
        auto* s = new cJNNullOStream;
        s->AddRef();
        return s;
    }();
    return stream;
}

class cFailingOStream : public cJNOStream {
public:
    cFailingOStream() : cJNOStream(false) {}
    bool Flush() override { return false; }
    bool SetVoid(const void*, uint32) override { return false; }
    bool GetError() const override { return true; }
};

} // namespace

cIKWOStream* KWPersistFailingStream() {
    static cFailingOStream* stream = [] {
        auto* s = new cFailingOStream;
        s->AddRef();
        return s;
    }();
    return stream;
}

cKWPersistSurveyorWriter::cKWPersistSurveyorWriter() = default;

cKWPersistSurveyorWriter::~cKWPersistSurveyorWriter() {
    Clear();
}

bool cKWPersistSurveyorWriter::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kIKWPersistSurveyorWriterIID || iid == kIKWPersistWriterIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWPersistSurveyorWriter*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWPersistSurveyorWriter::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cKWPersistSurveyorWriter::Clear() {
    mRoot = nullptr;
    mObjects.clear();
    mObjectIndex.clear();
    mDependents.clear();
    mDependentIndex.clear();
}

void cKWPersistSurveyorWriter::AddObject(cIKWPersistSerializableReferent* referent) {
    if (mObjectIndex.emplace(referent, static_cast<uint32>(mObjects.size())).second)
        mObjects.emplace_back(referent);
}

bool cKWPersistSurveyorWriter::WriteRoot(cIKWPersistResource2* root, cIKWOStream* stream) {
    Clear();
    if (root == nullptr)
        return false;
    mRoot = root;
    AddObject(root);
    mWalking = true;
    bool ok = true;
    // The list grows while it is walked: breadth-first in the order of discovery.
    for (size_t i = 0; i < mObjects.size(); ++i) {
        cJNAutoRefCount<cIKWPersistSerializableReferent> object = mObjects[i];
        ok = object->Write(*this) && ok;
    }
    mWalking = false;
    mStream = stream;
    return ok;
}

bool cKWPersistSurveyorWriter::WriteObject(const char*, cIKWPersistSerializable2* object) {
    return object == nullptr || object->Write(*this);
}

bool cKWPersistSurveyorWriter::WriteObjectRef(const char*, cIKWPersistSerializableReferent* referent) {
    if (referent == nullptr)
        return true;
    cIKWPersistResource2* owner = referent->GetOwningResource();
    if (owner == nullptr)
        return false; // an object of no resource cannot be numbered
    if (owner == mRoot.get()) {
        AddObject(referent);
    } else if (mDependentIndex.emplace(owner, static_cast<uint32>(mDependents.size())).second) {
        mDependents.emplace_back(owner);
    }
    return true;
}

bool cKWPersistSurveyorWriter::WriteObjectRef(const char* name, cIKWUnknown* object) {
    cJNAutoRefCount<cIKWPersistSerializableReferent> referent;
    if (object == nullptr ||
        !object->QueryInterface(kIKWPersistSerializableReferentIID, referent.AsPPVoidParam()))
        return true;
    return WriteObjectRef(name, referent.get());
}

cIKWOStream* cKWPersistSurveyorWriter::OutputStream() {
    if (mWalking || mStream == nullptr)
        return DiscardingStream();
    return mStream.get();
}

cIKWPersistSerializableReferent* cKWPersistSurveyorWriter::ObjectRef(uint32 index) {
    return index < mObjects.size() ? mObjects[index].get() : nullptr;
}

int32 cKWPersistSurveyorWriter::IndexOfObjectRef(cIKWPersistSerializableReferent* referent) {
    auto it = mObjectIndex.find(referent);
    return it == mObjectIndex.end() ? -1 : static_cast<int32>(it->second);
}

cIKWPersistResource2* cKWPersistSurveyorWriter::DependentResource(uint32 index) {
    return index < mDependents.size() ? mDependents[index].get() : nullptr;
}

int32 cKWPersistSurveyorWriter::IndexOfDependentResource(cIKWPersistResource2* resource) {
    auto it = mDependentIndex.find(resource);
    return it == mDependentIndex.end() ? -1 : static_cast<int32>(it->second);
}

cJNAutoRefCount<cIKWPersistSurveyorWriter> KWMakePersistSurveyor() {
    cJNAutoRefCount<cIKWPersistSurveyorWriter> surveyor;
    if (cIKWCOM* com = KWCOM()) {
        if (com->GetClassObject(kKWPersistSurveyorWriterCLSID, kIKWPersistSurveyorWriterIID,
                                surveyor.AsPPVoidParam()))
            return surveyor;
    }
    surveyor = new cKWPersistSurveyorWriter;
    return surveyor;
}
