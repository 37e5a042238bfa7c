// Opens arbitrary bytes as a saved city and loads it with a handful of registered classes: the
// object index, every class record, the objects' own data and the references between them, then a
// root record of references read partly at once. Nothing may crash, hang, read outside a buffer or
// allocate from an unchecked count.
#include <cstdint>
#include <string>

#include "common/fuzz_scratch_file.h"
#include "saves/saved_city_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    savedcityfuzz::Start();
    static const std::string path = fuzzfile::ScratchPath("saved_city_fuzz");
    if (!fuzzfile::WriteWhole(path, data, size))
        return 0;
    savedcityfuzz::Load(cJNString(path.c_str()));
    return 0;
}
