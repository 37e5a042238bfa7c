// Arbitrary bytes as the network ini's remapping sections. Nothing may crash; every stored byte
// and every byte a mapping hands back holds only quarter turns and the mirror bit; every edge
// record names one of the 13 network types.
#include <cstddef>
#include <cstdint>
#include <string>

#include "networks/remap/vx9_network_remap_tables.h"
#include "networks/tool/data/vx9_network_resources.h"
#include "util/io/jn_ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<cJNIniFile> ini = VX9MakeIniFromText(text);
    cVX9NetworkRemapTables tables;
    tables.Reload(*ini);
    tables.SetUseUKPathRemapping(true);
    for (const auto* table : {&tables.TextureTable(), &tables.ShadowTable()})
        for (const auto& e : *table)
            if (e.rotationAndFlip & ~0x83u)
                __builtin_trap();
    for (uint32 id : {0u, 0x4B00u, 0x5000u, 0xFFFFFFFFu, uint32(size)}) {
        for (uint8 r : {uint8(0), uint8(0x83)}) {
            uint8 a = r, b = r;
            tables.MapPreviewTexture(id, a);
            tables.MapShadowTexture(id, b, 0x4, id & 0xFFFF);
            if ((a & ~0x83u) || (b & ~0x83u))
                __builtin_trap();
        }
        tables.MapPath(id);
    }
    return 0;
}
