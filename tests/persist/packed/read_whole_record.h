// A record of a segment read whole: its bytes, or none when the segment has no record of the key.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ground/types.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/records/kw_persist_db_segment.h"

inline std::vector<uint8> ReadWholeRecord(cIKWPersistDBSegment* segment, const cKWPersistResourceKey& key) {
    uint32 size = 0;
    const uint32 total = segment->ReadRecord(key, nullptr, size);
    if (total == kJNInvalidSize)
        return {};
    std::vector<uint8> bytes(total);
    size = total;
    EXPECT_EQ(total, segment->ReadRecord(key, bytes.data(), size));
    return bytes;
}
