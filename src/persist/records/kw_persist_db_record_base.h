// cKWPersistDBRecord: the base of every concrete record. It keeps the reference count, the access
// flags, the key and a counted reference to the owning segment; the raw field, size and position
// operations are the concrete record's. The reference count is atomic: a segment's close takes and
// drops references to its open records on its own thread while their holder may be using them on
// another. Otherwise no lock: the concrete records lock their segment for their operations.
#pragma once

#include <atomic>

#include "persist/records/kw_persist_db_record.h"

class cIKWPersistDBSegment;

class cKWPersistDBRecord : public cIKWPersistDBRecord {
public:
    // Both keep a reference to the segment when it is not null; the first leaves the key zero.
    explicit cKWPersistDBRecord(cIKWPersistDBSegment* segment);
    cKWPersistDBRecord(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment);
    cKWPersistDBRecord(const cKWPersistDBRecord&) = delete;
    cKWPersistDBRecord& operator=(const cKWPersistDBRecord&) = delete;

    // Answers kIKWPersistDBRecordIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    // Destroys the record below a count of 2 and returns 0.
    uint32 Release() override;

    cKWPersistResourceKey GetKey() const override { return mKey; }
    uint16 GetAccessFlags() const override { return mAccessFlags; }
    // With no segment: false. Otherwise the segment's CloseRecord(this); then the record forgets
    // its segment (releasing its reference unless the segment already took it back) and returns
    // the segment's result.
    bool Close() override;

    // Releases the segment reference.
    virtual ~cKWPersistDBRecord();
    virtual void SetKey(const cKWPersistResourceKey& key) { mKey = key; }
    // Stores the low 16 bits.
    virtual void SetAccessFlags(int32 flags) { mAccessFlags = static_cast<uint16>(flags); }

    // The owning segment without an added reference; null once forgotten.
    cIKWPersistDBSegment* GetSegment() const { return mpSegment; }

protected:
    // Forgets the segment and releases the record's reference to it; does nothing when there is
    // none. Concrete records call it when their segment takes them back (closing or aborting).
    void ReleaseSegment();

    std::atomic<uint32> mRefCount{0};
    uint16 mAccessFlags = 0;
    cKWPersistResourceKey mKey;
    cIKWPersistDBSegment* mpSegment = nullptr;
};
