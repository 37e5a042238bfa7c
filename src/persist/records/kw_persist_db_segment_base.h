// cKWPersistDBSegment: the base of every concrete segment. It owns the segment's recursive critical
// section and the reference count, and is the locking front end of the record operations: each one
// takes the lock and calls the matching protected Do hook that the concrete segment supplies.
#pragma once

#include <atomic>

#include "persist/records/kw_persist_db_segment.h"
#include "util/system/threads/jn_critical_section.h"

class cKWPersistDBSegment : public cIKWPersistDBSegment {
public:
    cKWPersistDBSegment() = default;
    cKWPersistDBSegment(const cKWPersistDBSegment&) = delete;
    cKWPersistDBSegment& operator=(const cKWPersistDBSegment&) = delete;

    // Answers kIKWPersistDBSegmentIID and kIKWUnknownIID with the segment itself.
    bool QueryInterface(uint32 iid, void** out) override;
    // Atomic, without the segment's lock: the resource manager and other holders of their own
    // locks take and give up segment references, while a thread holding the segment's lock may call
    // them. Release below a count of 2 runs FinalRelease.
    uint32 AddRef() override;
    uint32 Release() override;

    bool Lock() override;
    bool Unlock() override;

    // Lists nothing and returns 0; every concrete segment replaces it.
    uint32 GetResourceKeyList(cIKWPersistResourceKeyList* list,
                              cIKWPersistResourceKeyFilter* filter) override;
    // GetResourceKeyList(&list, null) != 0.
    bool GetResourceKeyList(cIKWPersistResourceKeyList& list) override;

    // Each takes the lock (released also when the hook throws) around its Do hook.
    bool TestForRecord(const cKWPersistResourceKey& key) override;
    uint32 GetRecordSize(const cKWPersistResourceKey& key) override;
    bool OpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, uint32 mode) override;
    bool CreateNewRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out) override;
    bool CloseRecord(cIKWPersistDBRecord* record) override;
    bool CloseRecord(cIKWPersistDBRecord** record) override;
    bool AbortRecord(cIKWPersistDBRecord* record) override;
    bool AbortRecord(cIKWPersistDBRecord** record) override;
    bool DeleteRecord(const cKWPersistResourceKey& key) override;
    uint32 ReadRecord(const cKWPersistResourceKey& key, void* buffer, uint32& size) override;
    bool WriteRecord(const cKWPersistResourceKey& key, const void* buffer, uint32 size) override;

    // Init, Shutdown, Open, IsOpen, Close, Flush, the path and id accessors, GetRecordCount and
    // Init(id, path, flag) stay abstract.
    using cIKWPersistDBSegment::Init;

    virtual ~cKWPersistDBSegment();

    // The count at this moment: only a hint while other threads hold references.
    uint32 GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }

protected:
    // Destroys the object; a concrete segment may shut down first.
    virtual void FinalRelease();

    // The concrete segment's work, called with the lock held and the same arguments.
    virtual bool DoTestForRecord(const cKWPersistResourceKey& key) = 0;
    virtual uint32 DoGetRecordSize(const cKWPersistResourceKey& key) = 0;
    virtual bool DoOpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, uint32 mode) = 0;
    virtual bool DoCreateNewRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out) = 0;
    virtual bool DoCloseRecord(cIKWPersistDBRecord* record) = 0;
    virtual bool DoAbortRecord(cIKWPersistDBRecord* record) = 0;
    virtual bool DoDeleteRecord(const cKWPersistResourceKey& key) = 0;
    virtual uint32 DoReadRecord(const cKWPersistResourceKey& key, void* buffer, uint32& size) = 0;
    virtual bool DoWriteRecord(const cKWPersistResourceKey& key, const void* buffer, uint32 size) = 0;

    cJNCriticalSection& CriticalSection() { return mLock; }

    std::atomic<uint32> mRefCount{0};
    cJNCriticalSection mLock;
};
