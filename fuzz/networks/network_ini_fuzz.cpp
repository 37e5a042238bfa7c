// Arbitrary bytes as the network tool's mixed-type ini (intersection solutions of every pair of
// types and the allowed overrides). Nothing may crash or hang; every override joins two known
// types both ways, and every solution kept came from a five-field entry (its orientation holds only
// turns and the mirror bit).
#include <cstddef>
#include <cstdint>
#include <string>

#include "networks/tool/data/vx9_network_resources.h"
#include "networks/tool/data/vx9_network_type_info.h"
#include "util/io/jn_ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto ini = VX9MakeIniFromText(text);
    nVX9NetworkTypes::ClearAll();
    nVX9NetworkTypes::ReadMixedTypeRules(*ini);
    for (uint32 a = 0; a < kVX9NetworkTypeTotal; ++a) {
        const uint32 mask = nVX9NetworkTypes::TypeInfo(a).overrideMask;
        if (mask >> kVX9NetworkTypeTotal)
            __builtin_trap();
        for (uint32 b = 0; b < kVX9NetworkTypeTotal; ++b)
            if (((mask >> b) & 1) != ((nVX9NetworkTypes::TypeInfo(b).overrideMask >> a) & 1))
                __builtin_trap();
        for (uint32 b = a + 1; b < kVX9NetworkTypeTotal; ++b)
            if (const auto* map = nVX9NetworkTypes::MixedTypeSolutions(a, b))
                for (const auto& [key, solution] : *map)
                    if ((solution.orientation & 0x7C) != 0)
                        __builtin_trap();
    }
    nVX9NetworkTypes::ClearAll();
    return 0;
}
