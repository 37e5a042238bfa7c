// An occupant manager's saved record built by hand, for a 1024 x 1024 city: its head, then 192 rows
// of 192 cells, each cell's list of references as a reference stream writes them (ids of the
// stream's table, newest first; 0 is a null reference).
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "persist/savegame/reference_streams.h"
#include "util/io/jn_mem_stream.h"

namespace mgrtest {

// The lists of the cells that are not empty, by (x, z).
using CellLists = std::map<std::pair<int32, int32>, std::vector<uint32>>;

inline std::vector<uint8> ManagerRecord(const CellLists& cells) {
    cJNMemOStream out;
    out.SetUint16(1);
    out.SetFloat32(1024.0f);
    out.SetFloat32(1024.0f);
    for (int32 count : {16, 16, 64, 64})
        out.SetSint32(count);
    out.SetUint32(192);
    const std::vector<uint32> none;
    for (int32 x = 0; x < 192; ++x) {
        out.SetUint32(192);
        for (int32 z = 0; z < 192; ++z) {
            const auto found = cells.find({x, z});
            const std::vector<uint32>& ids = found == cells.end() ? none : found->second;
            out.SetUint32(static_cast<uint32>(ids.size()));
            for (uint32 id : ids) {
                out.SetUint32(id);
                if (id != 0)
                    out.SetUint32(kMemReferenceClassId);
            }
        }
    }
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

} // namespace mgrtest
