// A cohort: an exemplar resource used as the shared parent of exemplars and of other cohorts.
#pragma once

#include "props/exemplar_face.h"

class cVXResExemplarCohort : public cVXExemplarFace<cIVXResExemplarCohort, kIVXResExemplarCohortIID> {
public:
    cVXResExemplarCohort() = default;
    ~cVXResExemplarCohort() override = default;

    bool IsCohort() const override { return true; }
    cIVXResExemplarCohort* GetParent() const override { return mParent; }
    bool SetParent(cIVXResExemplarCohort* parent, bool notify) override {
        return ChangeParent(parent, notify);
    }

protected:
    uint32 ChangeMessage() const override { return kMessageExemplarCohortChanged; }
    const char* KindTag() const override { return " Exemplar Cohort "; }
};
