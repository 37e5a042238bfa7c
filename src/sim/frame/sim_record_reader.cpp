#include "sim/frame/sim_record_reader.h"

#include <type_traits>

#include "util/io/kw_stream.h"

bool VX9ReadSimVersion(cIKWIStream& stream, uint16 oldest, uint16 newest, uint16& version) {
    uint16 stored = 0;
    if (!stream.GetUint16(stored) || stored < oldest || stored > newest)
        return false;
    version = stored;
    return true;
}

bool VX9ReadSimCount(cIKWIStream& stream, uint32 elementBytes, uint32 limit, uint32& count) {
    uint32 stored = 0;
    if (!stream.GetUint32(stored) || stored > limit)
        return false;
    if (elementBytes > 0 && stored > stream.GetAvailable() / elementBytes)
        return false;
    count = stored;
    return true;
}

namespace {

template <typename tValue>
bool ReadGrid(cIKWIStream& stream, int32 rows, int32 columns, std::vector<std::vector<tValue>>& grid) {
    uint32 storedRows = 0, storedColumns = 0;
    if (rows < 0 || columns < 0 || !stream.GetUint32(storedRows) || !stream.GetUint32(storedColumns))
        return false;
    if (storedRows != uint32(rows) || storedColumns != uint32(columns))
        return false;
    if (uint64(storedRows) * storedColumns > stream.GetAvailable())
        return false;
    std::vector<std::vector<tValue>> read(storedRows, std::vector<tValue>(storedColumns));
    std::vector<uint8> row(storedColumns);
    for (auto& out : read) {
        if (storedColumns && !stream.GetVoid(row.data(), storedColumns))
            return false;
        for (uint32 z = 0; z < storedColumns; ++z)
            out[z] = std::is_same_v<tValue, bool> ? tValue(row[z] != 0) : tValue(row[z]);
    }
    grid = std::move(read);
    return true;
}

} // namespace

bool VX9ReadSimByteGrid(cIKWIStream& stream, int32 rows, int32 columns, std::vector<std::vector<uint8>>& grid) {
    return ReadGrid(stream, rows, columns, grid);
}

bool VX9ReadSimBoolGrid(cIKWIStream& stream, int32 rows, int32 columns, std::vector<std::vector<bool>>& grid) {
    return ReadGrid(stream, rows, columns, grid);
}

bool VX9ReadSimRect(cIKWIStream& stream, int32 limitX, int32 limitZ, cJNRect& rect) {
    cJNRect stored;
    if (!stream.GetSint32(stored.left) || !stream.GetSint32(stored.top) || !stream.GetSint32(stored.right) ||
        !stream.GetSint32(stored.bottom))
        return false;
    if (stored.left < 0 || stored.top < 0 || stored.left > stored.right || stored.top > stored.bottom ||
        stored.right > limitX || stored.bottom > limitZ)
        return false;
    rect = stored;
    return true;
}
