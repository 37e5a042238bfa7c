// An exemplar resource: the parameters of one kind of building, prop, network piece, automaton or
// simulator, inheriting from its cohort.
#pragma once

#include "props/exemplar_face.h"

class cVXResExemplar : public cVXExemplarFace<cIVXResExemplar, kIVXResExemplarIID> {
public:
    cVXResExemplar() = default;
    ~cVXResExemplar() override = default;

    bool IsCohort() const override { return false; }
    cIVXResExemplarCohort* GetCohort() const override { return mParent; }
    bool SetCohort(cIVXResExemplarCohort* parent, bool notify) override {
        return ChangeParent(parent, notify);
    }

protected:
    uint32 ChangeMessage() const override { return kMessageExemplarChanged; }
    const char* KindTag() const override { return " Exemplar "; }
};
