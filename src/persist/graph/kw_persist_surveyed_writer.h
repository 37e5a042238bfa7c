// cKWPersistSurveyedWriter: what the binary and the text writer share. Each writes a root's graph in
// two goes: a surveyor walks it first and numbers its objects and dependent resources, then the
// writer writes what the surveyor found in its own form. A graph written while another is being
// written (a field that writes a root of its own) gets a surveyor of its own; the writer's stream
// is always the innermost surveyor's.
#pragma once

#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/graph/kw_persist_graph.h"

class cKWPersistSurveyedWriter : public cIKWPersistWriter {
public:
    cKWPersistSurveyedWriter(const cKWPersistSurveyedWriter&) = delete;
    cKWPersistSurveyedWriter& operator=(const cKWPersistSurveyedWriter&) = delete;
    virtual ~cKWPersistSurveyedWriter();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // Surveys the root, has WriteSurveyed write it, then tells every dependent resource that the
    // write is complete. False when the survey or WriteSurveyed failed.
    bool WriteRoot(cIKWPersistResource2* root, cIKWOStream* stream) override;
    // Writes the referent face of the object (null when it has none).
    bool WriteObjectRef(const char* name, cIKWUnknown* object) override;
    using cIKWPersistWriter::WriteObjectRef;
    cIKWOStream* OutputStream() override;

protected:
    cKWPersistSurveyedWriter();

    // Writes the root that `surveyor` has just surveyed onto `stream` and flushes it.
    virtual bool WriteSurveyed(cIKWPersistResource2& root, cIKWPersistSurveyorWriter& surveyor,
                               cIKWOStream& stream) = 0;
    // The surveyor of the innermost root being written; null between writes.
    cIKWPersistSurveyorWriter* Top() { return mSurveyors.empty() ? nullptr : mSurveyors.back().get(); }

private:
    uint32 mRefCount = 0;
    std::vector<cJNAutoRefCount<cIKWPersistSurveyorWriter>> mSurveyors; // one per WriteRoot in progress
};
