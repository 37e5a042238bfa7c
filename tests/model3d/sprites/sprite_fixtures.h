// Sprite-animation records for the tests, laid out byte by byte: an animation naming a sheet and
// five zoom tables, and a table of H headings by one elevation whose entries the test gives; and
// the resource the sprite factory reads from such a record.
#pragma once

#include <cstring>
#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/sprites/y3d_res_sprite_anim.h"
#include "persist/ram_record.h"

namespace model3dtest {

inline std::vector<uint8> SpriteAnimRecord(const uint32 tables[5], uint32 frames = 8) {
    std::vector<uint8> r(48);
    const uint32 words[12] = {kY3DResSpriteAnimType,
                              0x7AB50E44,
                              0x1ABE787D,
                              0x500,
                              0x09ADCD75,
                              0x2B,
                              tables[0],
                              tables[1],
                              tables[2],
                              tables[3],
                              tables[4],
                              frames};
    for (int i = 0; i < 12; ++i)
        store_le32(r.data() + 4 * i, words[i]);
    return r;
}

inline std::vector<uint8> SpriteTableRecord(uint32 headings, const std::vector<cY3DSpriteTableEntry>& entries,
                                            uint32 elevations = 1) {
    std::vector<uint8> r(36 + entries.size() * 8);
    store_le32(r.data(), kY3DResSpriteAnimTableType);
    store_le32(r.data() + 4, headings);
    store_le32(r.data() + 8, elevations);
    store_le32(r.data() + 12, 1);
    const float range[4] = {0, 0, 0, 0};
    std::memcpy(r.data() + 16, range, 16);
    store_le32(r.data() + 32, static_cast<uint32>(entries.size()));
    if (!entries.empty())
        std::memcpy(r.data() + 36, entries.data(), entries.size() * 8);
    return r;
}

// The animation (type kY3DResSpriteAnimType) or table resource that the factory reads from the
// bytes under the given instance; null when it cannot.
template <class T>
cJNAutoRefCount<T> ReadSprite(uint32 type, const std::vector<uint8>& bytes, uint32 instance = 0x100) {
    cJNAutoRefCount<cY3DResSpriteAnimFactory> factory(new cY3DResSpriteAnimFactory);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
    void* face = nullptr;
    cJNAutoRefCount<T> out;
    const uint32 iid = type == kY3DResSpriteAnimType ? kIY3DResSpriteAnimIID : kIY3DResSpriteAnimTableIID;
    if (!factory->CreateInstance(type, iid, &face))
        return out;
    auto* resource = static_cast<T*>(face);
    resource->SetKey(cKWPersistResourceKey(type, 0x2B, instance));
    if (factory->SerialRead(*resource, *record))
        out = resource;
    resource->Release();
    return out;
}

} // namespace model3dtest
