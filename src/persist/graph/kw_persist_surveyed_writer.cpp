#include "persist/graph/kw_persist_surveyed_writer.h"

#include "persist/graph/kw_persist_surveyor_writer.h"

cKWPersistSurveyedWriter::cKWPersistSurveyedWriter() = default;
cKWPersistSurveyedWriter::~cKWPersistSurveyedWriter() = default;

bool cKWPersistSurveyedWriter::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWPersistWriterIID && iid != kIKWUnknownIID))
        return false;
    *out = static_cast<cIKWPersistWriter*>(this);
    AddRef();
    return true;
}

uint32 cKWPersistSurveyedWriter::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cIKWOStream* cKWPersistSurveyedWriter::OutputStream() {
    cIKWPersistSurveyorWriter* top = Top();
    return top ? top->OutputStream() : KWPersistFailingStream();
}

bool cKWPersistSurveyedWriter::WriteRoot(cIKWPersistResource2* root, cIKWOStream* stream) {
    if (root == nullptr || stream == nullptr)
        return false;
    mSurveyors.push_back(KWMakePersistSurveyor());
    cIKWPersistSurveyorWriter* surveyor = Top();
    bool ok = surveyor->WriteRoot(root, stream);
    ok = WriteSurveyed(*root, *surveyor, *stream) && ok;
    const uint32 dependents = surveyor->NumDependentResources();
    for (uint32 i = 0; i < dependents; ++i)
        surveyor->DependentResource(i)->WriteComplete();
    mSurveyors.pop_back();
    return ok;
}

bool cKWPersistSurveyedWriter::WriteObjectRef(const char* name, cIKWUnknown* object) {
    cJNAutoRefCount<cIKWPersistSerializableReferent> referent;
    if (object != nullptr)
        object->QueryInterface(kIKWPersistSerializableReferentIID, referent.AsPPVoidParam());
    return WriteObjectRef(name, referent.get());
}
