// A cohort: an exemplar resource used as the shared parent of exemplars and of other cohorts.
#pragma once

#include "props/exemplar_resource.h"
#include "props/vx_res_exemplar_interfaces.h"

class cVXResExemplarCohort : public cIVXResExemplarCohort, public cVXExemplarResource {
public:
    cVXResExemplarCohort() = default;
    ~cVXResExemplarCohort() override = default;

    // kIVXPropertyHolderIID answers the holder part, kIVXResExemplarCohortIID the object,
    // kIKWPersistResourceIID the resource part; every other id, 1 included, is refused.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVXExemplarResource::AddRef(); }
    uint32 Release() override { return cVXExemplarResource::Release(); }

    // Exemplars are stored only through their factories.
    bool Write(cIKWOStream&) const override { return false; }
    bool Read(cIKWIStream&) override { return false; }
    uint32 GetKWCLSID() const override { return 0; }

    cIVXPropertyHolder* AsIVXPropertyHolder() override { return this; }
    const cIVXPropertyHolder* AsIVXPropertyHolder() const override { return this; }
    bool IsCohort() const override { return true; }
    bool IsPropertyLocal(uint32 id) const override { return IsLocal(id); }
    cIVXResExemplarCohort* GetParent() const override { return mParent; }
    bool SetParent(cIVXResExemplarCohort* parent, bool notify) override {
        return ChangeParent(parent, notify);
    }
    using cKWPersistResource::GetKey;
    bool GetKey(cKWPersistResourceKey& key) const override;
    bool SetKey(const cKWPersistResourceKey& key) override { return cKWPersistResource::SetKey(key); }
    bool CompactProperties() override { return cVXExemplarResource::CompactProperties(); }

protected:
    uint32 ChangeMessage() const override { return kMessageExemplarCohortChanged; }
    const char* KindTag() const override { return " Exemplar Cohort "; }
    cIKWSerializable* AsMessageExtra() override { return static_cast<cIVXResExemplarCohort*>(this); }
};
