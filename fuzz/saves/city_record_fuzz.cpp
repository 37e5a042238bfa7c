// Arbitrary bytes as the stored record of a city component. The first byte picks the reader (the
// city, the scheduler, the 24-hour clock or the history warehouse); the rest is the record. A
// record that reads must write again, and what was written must read back and write the same bytes.
// The city's cell lookup is also given the first eight bytes as two positions, whatever they hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "city/city/vx9_city.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/vx9_simulator.h"
#include "ground/auto_ref_count.h"
#include "util/io/jn_mem_stream.h"

namespace {

template <typename T> std::vector<uint8> Bytes(T& object) {
    cJNMemOStream out;
    if (!object.Write(out))
        std::abort();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

template <typename T> void RoundTrip(const uint8* data, size_t size) {
    cJNAutoRefCount<T> first(new T);
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (!first->Read(in))
        return;
    const std::vector<uint8> written = Bytes(*first);
    cJNAutoRefCount<T> second(new T);
    cJNMemIStream again(written.data(), static_cast<uint32>(written.size()));
    if (!second->Read(again) || Bytes(*second) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8 which = data[0];
    ++data;
    --size;
    switch (which % 4) {
    case 0: {
        RoundTrip<cVX9City>(data, size);
        if (size >= 8) {
            float x = 0, z = 0;
            std::memcpy(&x, data, 4);
            std::memcpy(&z, data + 4, 4);
            cJNAutoRefCount<cVX9City> city(new cVX9City);
            city->SetSize(1024, 1024);
            int32 cx = 0, cz = 0;
            city->PositionToCell(x, z, cx, cz);
            (void)city->CellIsInBounds(cx + 1, cz - 1);
        }
        break;
    }
    case 1:
        RoundTrip<cVX9Simulator>(data, size);
        break;
    case 2:
        RoundTrip<cVX924HourClock>(data, size);
        break;
    default:
        RoundTrip<cVX9HistoryWarehouse>(data, size);
        break;
    }
    return 0;
}
