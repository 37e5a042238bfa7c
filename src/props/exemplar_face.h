// An exemplar resource seen through one of its two faces: cIVXResExemplar for an exemplar,
// cIVXResExemplarCohort for a cohort. Both faces ask the same of the resource (its holder part, its
// key, which properties are its own, compaction, and no storage of its own: exemplars are stored only
// through their factories), and this template answers all of it once. What tells the two apart (the
// parent accessors' names, the change message, the tag) stays in the exemplar and cohort classes.
#pragma once

#include "props/exemplar_resource.h"
#include "props/vx_res_exemplar_interfaces.h"

template <class tFace, uint32 kFaceIID> class cVXExemplarFace : public tFace, public cVXExemplarResource {
public:
    // kIVXPropertyHolderIID answers the holder part, the face's id the object,
    // kIKWPersistResourceIID the resource part; every other id, 1 included, is refused.
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIVXPropertyHolderIID)
            *out = static_cast<cIVXPropertyHolder*>(this);
        else if (iid == kFaceIID)
            *out = static_cast<tFace*>(this);
        else if (iid == kIKWPersistResourceIID)
            *out = static_cast<cIKWPersistResource*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cVXExemplarResource::AddRef(); }
    uint32 Release() override { return cVXExemplarResource::Release(); }

    // Stored only through the factories.
    bool Write(cIKWOStream&) const override { return false; }
    bool Read(cIKWIStream&) override { return false; }
    uint32 GetKWCLSID() const override { return 0; }

    cIVXPropertyHolder* AsIVXPropertyHolder() override { return this; }
    const cIVXPropertyHolder* AsIVXPropertyHolder() const override { return this; }
    bool IsPropertyLocal(uint32 id) const override { return IsLocal(id); }
    using cKWPersistResource::GetKey;
    bool GetKey(cKWPersistResourceKey& key) const override {
        key = mKey;
        return true;
    }
    bool SetKey(const cKWPersistResourceKey& key) override { return cKWPersistResource::SetKey(key); }
    bool CompactProperties() override { return cVXExemplarResource::CompactProperties(); }

protected:
    cIKWSerializable* AsMessageExtra() override { return static_cast<tFace*>(this); }
};
