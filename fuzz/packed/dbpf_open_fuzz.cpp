// Opens arbitrary bytes as a packed database file and reads every record it lists; then opens the
// same bytes writable, changes them, and requires that what was written opens again. Nothing may
// crash, read or write outside a buffer, or allocate from an unchecked count.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fuzz_scratch_file.h"
#include "persist/packed/dbpf_store.h"

namespace {

void ReadEverything(cKWDBPFStore& store) {
    std::vector<uint8> bytes;
    for (const cKWDBPFKeyTGI& key : store.Keys())
        store.ReadRecord(key, bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    static const std::string path = fuzzfile::ScratchPath("dbpf_fuzz");
    if (!fuzzfile::WriteWhole(path, data, size))
        return 0;
    const cJNString name(path.c_str());
    {
        cKWDBPFStore store;
        store.SetPath(name);
        if (store.Open(false))
            ReadEverything(store);
    }
    {
        cKWDBPFStore store;
        store.SetPath(name);
        if (!store.Open(true))
            return 0;
        ReadEverything(store);
        const std::vector<cKWDBPFKeyTGI> keys = store.Keys();
        if (!keys.empty())
            store.DeleteRecord(keys.front());
        const std::vector<uint8> record(300, 'r');
        if (!store.StoreRecord({1, 2, 3}, record.data(), uint32(record.size()), true))
            return 0;
        store.StoreRecord({4, 5, 6}, nullptr, 0, false);
        if (!store.Close())
            return 0;
    }
    cKWDBPFStore again;
    again.SetPath(name);
    if (!again.Open(false))
        std::abort(); // a file this code wrote must open again
    std::vector<uint8> bytes;
    if (!again.ReadRecord({1, 2, 3}, bytes) || bytes.size() != 300)
        std::abort();
    ReadEverything(again);
    return 0;
}
