// A simulator's record as it stands in a saved city, for the targets that read one through a real
// city file: the file's root record names the objects the record may refer to (so that they are
// its class objects), and the record holds the fuzzer's bytes behind the auto stream's version
// word. Loading opens the file, loads its class objects and hands the record's stream on.
#pragma once

#include <initializer_list>
#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "util/text/jn_string.h"

namespace simfuzz {

inline bool WriteRecordCity(const cJNString& path, uint32 rootType, uint32 recordType,
                            std::initializer_list<cIKWUnknown*> objects, const uint8* record, size_t size) {
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    if (!segment)
        return false;
    bool ok = true;
    {
        cVX9AutoSaveStream root(segment, rootType, 0, 0, 1);
        ok = root.IsOpen();
        for (cIKWUnknown* object : objects)
            ok = ok && VX9WriteKWSerializable(*root.GetStream(), object);
    }
    std::vector<uint8> stored = {0, 0};
    stored.insert(stored.end(), record, record + size);
    ok = segment->WriteRecord(cKWPersistResourceKey(recordType, 0, 0), stored.data(), uint32(stored.size())) && ok;
    return VX9CommitSaveGame(segment, temporary, path) && ok;
}

// Calls read(stream) with the record's stream once the file's class objects are loaded.
template <typename tRead> void LoadRecordCity(const cJNString& path, uint32 recordType, tRead read) {
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    if (!segment)
        return;
    {
        cJNAutoRefCount<cIVX9DBSegment> city;
        if (segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()) && city->LoadClassObjects()) {
            cVX9AutoLoadStream record(segment, recordType, 0, 0);
            if (record.IsOpen())
                read(*record.GetStream());
        }
    }
    VX9CloseSaveGame(segment);
}

} // namespace simfuzz
