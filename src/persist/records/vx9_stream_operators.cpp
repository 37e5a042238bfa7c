#include "persist/records/vx9_stream_operators.h"

#include <algorithm>
#include <type_traits>

#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "util/data/jn_geometry.h"
#include "util/data/scanning_iterator.h"
#include "util/io/kw_stream.h"
#include "util/system/random/jn_random.h"
#include "util/system/time/jn_date.h"
#include "util/system/time/jn_timer.h"

namespace {

// A stored count that may be used: below the limit and no more elements than the stream holds.
bool UsableCount(cIKWIStream& s, uint32 count, uint32 elementSize) {
    return count < kVX9MaxStoredVectorCount && s.CheckCount(count, elementSize);
}

template <typename T, typename Get> cIKWIStream& ReadVector(cIKWIStream& s, std::vector<T>& value, Get get) {
    uint32 count = 0;
    if (!s.GetUint32(count) || !UsableCount(s, count, sizeof(T)))
        return s;
    std::vector<T> read(count);
    for (T& element : read)
        get(element);
    value.swap(read);
    return s;
}

// A grid as its row and column counts, then every cell as a byte, row after row. The first row
// gives the column count; a shorter row is filled out with zeros, a longer one is cut.
template <typename Cell> cIKWOStream& WriteGrid(cIKWOStream& s, const std::vector<std::vector<Cell>>& grid) {
    const auto rows = static_cast<uint32>(grid.size());
    const auto columns = rows ? static_cast<uint32>(grid[0].size()) : 0u;
    s.SetUint32(rows);
    s.SetUint32(columns);
    for (const auto& row : grid)
        for (uint32 c = 0; c < columns; ++c)
            s.SetUint8(c < row.size() ? static_cast<uint8>(row[c]) : 0);
    return s;
}

template <typename Cell> cIKWIStream& ReadGrid(cIKWIStream& s, std::vector<std::vector<Cell>>& grid) {
    uint32 rows = 0, columns = 0;
    if (!s.GetUint32(rows) || !s.GetUint32(columns) || rows >= kVX9MaxStoredVectorCount ||
        columns >= kVX9MaxStoredVectorCount || !s.CheckCount(static_cast<uint32>(std::min<uint64>(uint64(rows) * columns, 0xFFFFFFFFu)), 1))
        return s;
    std::vector<std::vector<Cell>> read(rows, std::vector<Cell>(columns));
    for (auto& row : read) {
        for (uint32 c = 0; c < columns; ++c) {
            uint8 v = 0;
            s.GetUint8(v);
            row[c] = static_cast<Cell>(std::is_same_v<Cell, bool> ? v != 0 : v);
        }
    }
    grid.swap(read);
    return s;
}

} // namespace

cIKWOStream& operator<<(cIKWOStream& s, bool value) {
    s.SetUint8(value ? 1 : 0);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, bool& value) {
    uint8 v = 0;
    if (s.GetUint8(v))
        value = v != 0;
    return s;
}

cIKWOStream& operator<<(cIKWOStream& s, const cJNRect& value) {
    s.SetSint32(value.left);
    s.SetSint32(value.top);
    s.SetSint32(value.right);
    s.SetSint32(value.bottom);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, cJNRect& value) {
    s.GetSint32(value.left);
    s.GetSint32(value.top);
    s.GetSint32(value.right);
    s.GetSint32(value.bottom);
    return s;
}

cIKWOStream& operator<<(cIKWOStream& s, const VX9Rect<int32>& value) {
    s.SetSint32(value.left);
    s.SetSint32(value.top);
    s.SetSint32(value.right);
    s.SetSint32(value.bottom);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, VX9Rect<int32>& value) {
    s.GetSint32(value.left);
    s.GetSint32(value.top);
    s.GetSint32(value.right);
    s.GetSint32(value.bottom);
    return s;
}

cIKWOStream& operator<<(cIKWOStream& s, const VX9Point<uint32>& value) {
    s.SetUint32(value.x);
    s.SetUint32(value.y);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, VX9Point<uint32>& value) {
    s.GetUint32(value.x);
    s.GetUint32(value.y);
    return s;
}

cIKWOStream& operator<<(cIKWOStream& s, const ScanningIterator& value) {
    s.SetSint8(value.state);
    s.SetSint32(value.x);
    s.SetSint32(value.z);
    s.SetUint32(value.step);
    return s << cJNRect{value.x1, value.z1, value.x2, value.z2};
}
cIKWIStream& operator>>(cIKWIStream& s, ScanningIterator& value) {
    s.GetSint8(value.state);
    s.GetSint32(value.x);
    s.GetSint32(value.z);
    s.GetUint32(value.step);
    // The rectangle in the rectangle's own stored form, as it is written (what a read cut short
    // does not reach is left as it was).
    cJNRect rect{value.x1, value.z1, value.x2, value.z2};
    s >> rect;
    value.x1 = rect.left;
    value.z1 = rect.top;
    value.x2 = rect.right;
    value.z2 = rect.bottom;
    return s;
}

cIKWOStream& operator<<(cIKWOStream& s, const cKWPersistResourceKey& value) {
    s.SetUint32(value.mType);
    s.SetUint32(value.mGroup);
    s.SetUint32(value.mInstance);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, cKWPersistResourceKey& value) {
    s.GetUint32(value.mType);
    s.GetUint32(value.mGroup);
    s.GetUint32(value.mInstance);
    return s;
}

cIKWOStream& operator<<(cIKWOStream& s, const cIKWVariant& value) {
    cJNAutoRefCount<cIVX9DBSegmentOStream> city;
    if (s.QueryInterface(kIVX9DBSegmentOStreamIID, city.AsPPVoidParam()))
        city->WriteVariant(value);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, cIKWVariant& value) {
    cJNAutoRefCount<cIVX9DBSegmentIStream> city;
    if (s.QueryInterface(kIVX9DBSegmentIStreamIID, city.AsPPVoidParam()))
        city->ReadVariant(value);
    return s;
}

cIKWOStream& operator<<(cIKWOStream& s, const cJNDate& value) {
    s.SetUint32(value.DayNumber());
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, cJNDate& value) {
    uint32 day = 0;
    if (s.GetUint32(day))
        value.Set(day);
    return s;
}

cIKWOStream& operator<<(cIKWOStream& s, const cJNTimer& value) {
    uint64 elapsed = 0;
    value.GetElapsedTime(elapsed);
    s.SetUint8(static_cast<uint8>(value.GetUnits()));
    s.SetUint64(elapsed);
    s.SetUint8(value.IsTimerRunning() ? 1 : 0);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, cJNTimer& value) {
    uint8 units = 0, running = 0;
    uint64 elapsed = 0;
    if (!s.GetUint8(units) || !s.GetUint64(elapsed) || !s.GetUint8(running))
        return s;
    value.Reset();
    value.SetUnits(static_cast<cJNTimer::Units>(units));
    value.SetElapsedTime(elapsed);
    if (running)
        value.Start();
    else
        value.Stop();
    return s;
}

cIKWOStream& operator<<(cIKWOStream& s, const cJNRandom& value) {
    s.SetUint32(value.State());
    s.SetUint32(value.DoubleState());
    s.SetSint32(value.HasSavedGaussian() ? 1 : 0);
    s.SetFloat64(value.SavedGaussian());
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, cJNRandom& value) {
    uint32 state = 0, doubleState = 0;
    int32 flag = 0;
    double gaussian = 0;
    if (s.GetUint32(state) && s.GetUint32(doubleState) && s.GetSint32(flag) && s.GetFloat64(gaussian))
        value.SetState(state, doubleState, flag != 0, gaussian);
    return s;
}

cIKWOStream& operator<<(cIKWOStream& s, const std::vector<std::vector<bool>>& value) {
    return WriteGrid(s, value);
}
cIKWIStream& operator>>(cIKWIStream& s, std::vector<std::vector<bool>>& value) { return ReadGrid(s, value); }

cIKWOStream& operator<<(cIKWOStream& s, const std::vector<std::vector<uint8>>& value) {
    return WriteGrid(s, value);
}
cIKWIStream& operator>>(cIKWIStream& s, std::vector<std::vector<uint8>>& value) { return ReadGrid(s, value); }

cIKWOStream& operator<<(cIKWOStream& s, const std::vector<float>& value) {
    s.SetUint32(static_cast<uint32>(value.size()));
    for (float v : value)
        s.SetFloat32(v);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, std::vector<float>& value) {
    return ReadVector(s, value, [&](float& v) { s.GetFloat32(v); });
}

cIKWOStream& operator<<(cIKWOStream& s, const std::vector<uint8>& value) {
    s.SetUint32(static_cast<uint32>(value.size()));
    for (uint8 v : value)
        s.SetUint8(v);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, std::vector<uint8>& value) {
    return ReadVector(s, value, [&](uint8& v) { s.GetUint8(v); });
}

cIKWOStream& operator<<(cIKWOStream& s, const std::vector<uint32>& value) {
    s.SetUint32(static_cast<uint32>(value.size()));
    for (uint32 v : value)
        s.SetUint32(v);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, std::vector<uint32>& value) {
    return ReadVector(s, value, [&](uint32& v) { s.GetUint32(v); });
}

cIKWIStream& operator>>(cIKWIStream& s, float& value) {
    s.GetFloat32(value);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, uint8& value) {
    s.GetUint8(value);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, uint32& value) {
    s.GetUint32(value);
    return s;
}
cIKWIStream& operator>>(cIKWIStream& s, std::bitset<7>& value) {
    uint32 bits = 0;
    if (s.GetUint32(bits))
        value = std::bitset<7>(bits & 0x7F);
    return s;
}
