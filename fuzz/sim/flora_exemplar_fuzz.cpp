// Arbitrary bytes as the properties of flora exemplars: each record of the input is a property id
// (one of the flora properties, picked by a byte), a kind (float, u32, u8 or bool array) and up to
// 300 values; a 0xFF byte starts the next exemplar. Every exemplar is built into a flora type and
// registered. Nothing may crash, hang or convert a float out of range; every preference byte and
// maturity state stays within its range, seed types are registered types, and cluster merges of any
// two registered types end.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "occupants/flora/vx9_static_flora_data.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "sim/flora/vx9_flora_types.h"

namespace {

constexpr uint32 kIds[] = {kVX9FloraPropertyType,          kVX9FloraPropertyValues,
                           kVX9FloraPropertyPreferences,   kVX9FloraPropertyExtra,
                           kVX9FloraPropertyNextCluster,   kVX9FloraPropertyClusterRadius,
                           kVX9FloraPropertyClusterHeight, kVX9FloraPropertyFamilies,
                           kVX9FloraPropertyNotAutoPlanted, kVX9FloraPropertyPropagation,
                           kVX9FloraPropertyAquatic,       kVX9FloraPropertyExtra64};

template <typename T>
void SetValues(cVXPropertyHolder& holder, uint32 id, const uint8_t* from, size_t count) {
    std::vector<T> v(count);
    std::memcpy(v.data(), from, count * sizeof(T));
    if (count == 1)
        cVXPropertyHelp::SetPropertyValue(&holder, id, v[0]);
    else
        cVXPropertyHelp::SetPropertyValue(&holder, id, v);
}

// Reads records into the holder up to the next 0xFF separator; the position after it.
size_t Read(const uint8_t* data, size_t size, size_t at, cVXPropertyHolder& holder) {
    while (at + 4 <= size && data[at] != 0xFF) {
        const uint32 id = kIds[data[at] % (sizeof kIds / sizeof kIds[0])];
        const uint8_t kind = data[at + 1] % 4;
        const size_t count = (size_t(data[at + 2]) | size_t(data[at + 3] & 1) << 8) % 301;
        at += 4;
        const size_t width = kind == 0 || kind == 1 ? 4 : 1;
        if (at + count * width > size)
            return size;
        if (count == 0 && kind != 3)
            continue;
        switch (kind) {
        case 0: SetValues<float>(holder, id, data + at, count); break;
        case 1: SetValues<uint32>(holder, id, data + at, count); break;
        case 2: SetValues<uint8>(holder, id, data + at, count); break;
        default: cVXPropertyHelp::SetPropertyValue(&holder, id, count % 2 == 1); break;
        }
        at += count * width;
    }
    return at + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    cVX9FloraTypes types;
    size_t at = 0;
    for (int n = 0; n < 16 && at < size; ++n) {
        cVXPropertyHolder holder;
        at = Read(data, size, at, holder);
        cVX9StaticFloraData* record = cVX9StaticFloraData::FromExemplar(nullptr);
        record->ReadProperties(&holder);
        types.Add(record);
        for (float age : {-1.0f, 0.0f, 365.0f, 1e9f, NAN})
            if (int32(record->MaturityState(age)) < 0 || int32(record->MaturityState(age)) > 4)
                std::abort();
        record->Detach();
    }
    for (uint32 a : types.Types()) {
        const cVX9StaticFloraData* record = types.Get(a);
        if (!types.IsValid(record->Values().seedType))
            std::abort();
        for (uint32 b : types.Types())
            (void)types.AdvanceClusterType(a, b);
    }
    types.Reload();
    if (!types.Get(0))
        std::abort();
    return 0;
}
