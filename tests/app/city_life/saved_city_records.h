// The records of a saved city file, by key, and the comparison of two such files record by record.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "persist/records/kw_persist_db_segment.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/savegame/vx9_record_bytes.h"
#include "persist/savegame/vx9_save_game.h"
#include "util/text/jn_string.h"

namespace citylife {

using SavedRecordKey = std::tuple<uint32, uint32, uint32>;
using SavedRecords = std::map<SavedRecordKey, std::vector<uint8>>;

// Every record of a saved city, by type, group and instance (none when the file does not open).
inline SavedRecords SavedRecordsOf(const std::string& path) {
    SavedRecords records;
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(path.c_str()), false, false);
    if (segment == nullptr)
        return records;
    cKWPersistResourceKeyList list;
    segment->GetResourceKeyList(&list, nullptr);
    for (uint32 i = 0; i < list.Size(); ++i) {
        const cKWPersistResourceKey key = list.GetKey(i);
        EXPECT_TRUE(VX9ReadBinaryRecord(segment, key, records[{key.mType, key.mGroup, key.mInstance}], 100000000));
    }
    VX9CloseSaveGame(segment);
    return records;
}

// The same keys, and under each the same bytes; each record that differs is named.
inline void ExpectSameRecords(const SavedRecords& first, const SavedRecords& second) {
    std::vector<SavedRecordKey> keysFirst, keysSecond;
    for (const auto& [key, bytes] : first)
        keysFirst.push_back(key);
    for (const auto& [key, bytes] : second)
        keysSecond.push_back(key);
    EXPECT_EQ(keysFirst, keysSecond);
    for (const auto& [key, bytes] : first) {
        auto it = second.find(key);
        if (it == second.end())
            continue;
        EXPECT_EQ(it->second, bytes) << std::hex << "record " << std::get<0>(key) << "/" << std::get<1>(key) << "/"
                                     << std::get<2>(key);
    }
}

} // namespace citylife
