// Feeds arbitrary bytes, as packed-file records, to the sprite-animation readers: as an animation
// record and as a table record. An accepted table is then looked up from many directions and view
// rotations, and its entries walked through many frames, all of which must stay inside the table.
#include <cmath>
#include <cstdint>
#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/sprites/y3d_res_sprite_anim.h"
#include "persist/ram_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8> bytes(data, data + size);
    cJNAutoRefCount<cY3DResSpriteAnimFactory> factory(new cY3DResSpriteAnimFactory);
    for (uint32 type : {kY3DResSpriteAnimType, kY3DResSpriteAnimTableType}) {
        cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
        void* face = nullptr;
        if (!factory->CreateInstance(type, kIKWPersistResourceIID, &face))
            continue;
        auto* resource = static_cast<cIKWPersistResource*>(face);
        resource->SetKey(cKWPersistResourceKey(type, 1, size > 0 ? data[0] : 0));
        if (factory->SerialRead(*resource, *record) && type == kY3DResSpriteAnimTableType) {
            auto* table = dynamic_cast<cY3DResSpriteAnimTable*>(resource);
            uint32 sum = 0;
            for (int k = 0; k < 16; ++k) {
                const float angle = float(k) * 0.7f - 5.0f;
                const cY3DSpriteTableEntry& e =
                    table->Lookup(std::cos(angle), std::sin(angle * 0.3f), std::sin(angle), uint32(k));
                sum += e.page + Y3DSpriteFrameRect(e, uint32(k) * 37).x;
            }
            if (sum == 0xFFFFFFFFu)
                resource->AddRef();
        }
        resource->Release();
    }
    return 0;
}
