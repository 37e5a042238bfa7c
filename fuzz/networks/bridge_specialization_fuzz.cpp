// Arbitrary bytes as a bridge specialization text over two bridge types, read one and two pieces a
// step. Nothing may crash or run away; a refused text names its line; every deck stays within the
// piece limit and has a height for every step it completes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "networks/bridges/vx9_bridge_specialization_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (uint32 perStep : {1u, 2u}) {
        std::vector<cVX9NetworkBridgeTypeInfo> bridges(2);
        bridges[0].bridgeId = 16, bridges[0].minimumLength = 2, bridges[0].maximumLength = 40;
        bridges[1].bridgeId = 0x20, bridges[1].minimumLength = 0, bridges[1].maximumLength = 100000;
        cVX9BridgeSpecializationParser parser(bridges, perStep);
        const bool ok = parser.Parse(reinterpret_cast<const char*>(data), size);
        if (!ok && parser.Error().rfind("line ", 0) != 0)
            __builtin_trap();
        for (const auto& b : bridges)
            for (const auto& [length, s] : b.specializations) {
                if (s.pieces.size() > kVX9SpecializationMaxPieces || s.heights.empty() ||
                    s.heights.size() != 1 + s.pieces.size() / perStep)
                    __builtin_trap();
                if (length < int32(b.minimumLength) || uint32(length) > b.maximumLength)
                    __builtin_trap();
            }
    }
    return 0;
}
