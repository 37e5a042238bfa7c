// Stored records of the flora and lot base texture occupants from a saved city. The first byte
// picks the kind; the rest is read as its record. A record that reads must write, and what it
// writes must read again to the same occupant.
#include <cstdint>
#include <cstdlib>

#include "ground/auto_ref_count.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/lots/vx9_lot_base_texture_occupant.h"
#include "util/io/jn_mem_stream.h"

namespace {

void Plant(const uint8_t* data, uint32 size) {
    cJNAutoRefCount<cVX9FloraOccupant> plant(new cVX9FloraOccupant);
    cJNMemIStream in(data, size);
    if (!plant->Read(in))
        return;
    cJNMemOStream out;
    if (!plant->Write(out))
        std::abort();
    cJNAutoRefCount<cVX9FloraOccupant> again(new cVX9FloraOccupant);
    cJNMemIStream back(out.GetData(), out.GetSize());
    if (!again->Read(back) || back.GetAvailable() != 0 || again->GetFloraType() != plant->GetFloraType() ||
        again->GetBirthDate() != plant->GetBirthDate() || again->GetState() != plant->GetState())
        std::abort();
    float min[3], max[3];
    again->GetBoundingBox(min, max);
}

void Ground(const uint8_t* data, uint32 size) {
    cJNAutoRefCount<cVX9LotBaseTextureOccupant> ground(new cVX9LotBaseTextureOccupant);
    cJNMemIStream in(data, size);
    if (!ground->Read(in))
        return;
    cJNMemOStream out;
    if (!ground->Write(out))
        std::abort();
    cJNAutoRefCount<cVX9LotBaseTextureOccupant> again(new cVX9LotBaseTextureOccupant);
    cJNMemIStream back(out.GetData(), out.GetSize());
    if (!again->Read(back) || back.GetAvailable() != 0 || again->GetEntries() != ground->GetEntries())
        std::abort();
    bool opaque = false;
    again->IsCellCovered(3, 4, &opaque);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22))
        return 0;
    if (data[0] & 1)
        Ground(data + 1, uint32(size - 1));
    else
        Plant(data + 1, uint32(size - 1));
    return 0;
}
