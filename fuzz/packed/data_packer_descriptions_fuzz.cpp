// Arbitrary text as the data packer's descriptions and kept sources that are not string tables or
// exemplars: the first byte picks the kind (skin, lighting, starter models, terrain textures, a
// record kept as it is, a UI script, a key accelerator table, or a shape file's format file and
// picture); the rest, cut at its first NUL byte, is one or two sources of that kind.
// Packing either succeeds with no error, or fails with errors that each name a source file and
// say what is wrong, at a line the file has. Nothing may crash, hang or allocate from an unchecked
// size.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fuzz_scratch_folder.h"
#include "data_packer_fuzz_run.h"

namespace fs = std::filesystem;

namespace {

struct tKind {
    const char* first;
    const char* second;
};

// The two source names of each kind; a shape folder's format file comes first, its picture (which
// holds NUL bytes) after the cut.
constexpr tKind kKinds[] = {
    {"skin/a.skin", "skin/b.skin"},
    {"lighting/a.lighting", "lighting/b.lighting"},
    {"models/a.model", "models/b.model"},
    {"terrain/a.textures", "terrain/b.textures"},
    {"records/Fuzz.dat/a.record", "records/Fuzz.dat/b.record"},
    {"ui/0x00000001 a.ui", "ui/0x00000002 b.ui"},
    {"ui/0x00000001 a.accel", "ui/0x00000002 b.accel"},
    {"shapes/a.fsh/format", "shapes/a.fsh/a.png"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    static const fs::path root = fuzzfile::ScratchFolder("packer_descriptions_fuzz");

    const tKind& kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = input.find('\0');
    std::vector<std::string> parts{input.substr(0, cut)};
    if (cut != std::string::npos)
        parts.push_back(input.substr(cut + 1));
    const char* const names[2] = {kind.first, kind.second};
    packerfuzz::PackAndCheck(root, names, parts);
    return 0;
}
