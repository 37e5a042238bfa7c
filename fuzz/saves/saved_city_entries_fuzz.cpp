// Saved cities changed behind their checks (see common/saved_city_mutator.h): each file is loaded
// twice with the test node classes, the second time with every node reading the nodes it links to
// at once. Nothing may crash, hang, read outside a buffer, allocate from an unchecked count or keep
// an object made from the file.
#include <cstdint>
#include <string>

#include "common/fuzz_scratch_file.h"
#include "common/saved_city_mutator.h"
#include "saves/saved_city_load.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    savedcityfuzz::Start();
    return savedcitymutator::Mutate(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    savedcityfuzz::Start();
    static const std::string path = fuzzfile::ScratchPath("saved_city_entries");
    if (!fuzzfile::WriteWhole(path, data, size))
        return 0;
    const cJNString file(path.c_str());
    savetest::gLoadedNodesLoadLinksNow = false;
    savedcityfuzz::Load(file);
    savetest::gLoadedNodesLoadLinksNow = true;
    savedcityfuzz::Load(file);
    savetest::gLoadedNodesLoadLinksNow = false;
    return 0;
}
