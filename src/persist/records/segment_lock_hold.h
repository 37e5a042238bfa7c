// Holds a segment's lock for the life of the object: a record's operation takes it, as its segment
// takes the record back (closing it) under that lock, also when the segment closes on another thread.
#pragma once

#include "persist/records/kw_persist_db_segment.h"

class cKWSegmentLockHold {
public:
    // A null segment holds nothing.
    explicit cKWSegmentLockHold(cIKWPersistDBSegment* segment) : mSegment(segment) {
        if (mSegment)
            mSegment->Lock();
    }
    ~cKWSegmentLockHold() {
        if (mSegment)
            mSegment->Unlock();
    }
    cKWSegmentLockHold(const cKWSegmentLockHold&) = delete;
    cKWSegmentLockHold& operator=(const cKWSegmentLockHold&) = delete;

private:
    cIKWPersistDBSegment* mSegment;
};
