// Arbitrary bytes as the stored record of a prop. The first byte picks the kind (plain prop, terrain
// decal, visual effect, automata controller, burnt building); the rest is the record. A record that
// reads and writes again must read back and write the same bytes. Every prop is shut down at the
// end, so a decal read with its holds-itself mark gives back the reference the mark brought.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ground/auto_ref_count.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/props/vx9_prop_occupant_automata_controller.h"
#include "occupants/props/vx9_prop_occupant_burnt_building.h"
#include "occupants/props/vx9_prop_occupant_terrain_decal.h"
#include "occupants/props/vx9_prop_occupant_visual_effect.h"
#include "util/io/jn_mem_stream.h"

namespace {

// The written record, or nothing when writing fails (a record with property values, which travel
// only in saved cities).
template <typename T> bool Bytes(T& object, std::vector<uint8>& out) {
    cJNMemOStream stream;
    if (!object.Write(stream))
        return false;
    out.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    return true;
}

template <typename T> void RoundTrip(const uint8* data, size_t size) {
    cJNAutoRefCount<T> first(new T);
    cJNMemIStream in(data, static_cast<uint32>(size));
    std::vector<uint8> written;
    if (first->Read(in) && Bytes(*first, written)) {
        cJNAutoRefCount<T> second(new T);
        cJNMemIStream again(written.data(), static_cast<uint32>(written.size()));
        std::vector<uint8> rewritten;
        if (!second->Read(again) || !Bytes(*second, rewritten) || rewritten != written)
            std::abort();
        second->Shutdown();
    }
    first->Shutdown();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8 which = data[0];
    ++data;
    --size;
    switch (which % 5) {
    case 0:
        RoundTrip<cVX9PropOccupant>(data, size);
        break;
    case 1:
        RoundTrip<cVX9PropOccupantTerrainDecal>(data, size);
        break;
    case 2:
        RoundTrip<cVX9PropOccupantVisualEffect>(data, size);
        break;
    case 3:
        RoundTrip<cVX9PropOccupantAutomataController>(data, size);
        break;
    default:
        RoundTrip<cVX9PropOccupantBurntBuilding>(data, size);
        break;
    }
    return 0;
}
