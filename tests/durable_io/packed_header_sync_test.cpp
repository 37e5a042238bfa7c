// A packed file whose sync after the header write fails: the header may have reached the disk all
// the same. Until a later header is known to be there, nothing written after may land in the space
// that header names (its records, its index), so that a power cut leaves a file that reads as the
// records before the failed flush or as those it wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "durable_io/call_log.h"
#include "persist/packed/dbpf_index.h"
#include "persist/packed/dbpf_store.h"
#include "util/io/io_test_folder.h"
#include "util/text/jn_string.h"

namespace header_sync {

namespace fs = std::filesystem;
using Records = std::map<uint32, std::string>;

// Bytes of `size` that do not compress.
std::string Noise(size_t size, uint32 seed) {
    std::string text(size, ' ');
    uint32 x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        text[i] = char(x >> 16);
    }
    return text;
}

bool Put(cKWDBPFStore& store, uint32 instance, const std::string& text) {
    return store.StoreRecord(cKWDBPFKeyTGI{7, 8, instance}, text.data(), uint32(text.size()), false);
}

// The records of the file at `path` by instance, or false when it does not read.
bool ReadAll(const std::string& path, Records& records) {
    records.clear();
    cKWDBPFStore store;
    if (!store.SetPath(cJNString(path.c_str())) || !store.Open(false))
        return false;
    std::vector<uint8> bytes;
    for (const cKWDBPFKeyTGI& key : store.Keys()) {
        if (!store.ReadRecord(key, bytes))
            return false;
        records[key.instance] = std::string(bytes.begin(), bytes.end());
    }
    return true;
}

TEST(PackedHeaderSync, SpaceAHeaderWhoseSyncFailedNamesIsNotReusedBeforeALaterHeaderIsOnDisk) {
    const TestFolder scratch("packed_header_sync");
    const fs::path folder = scratch.Canonical();
    const std::string path = folder / "city.dat";
    const Records before = {{1, Noise(120, 1)}, {2, Noise(90, 2)}};
    {
        cKWDBPFStore store;
        ASSERT_TRUE(store.SetPath(cJNString(path.c_str())) && store.Open(true));
        for (const auto& [instance, text] : before)
            ASSERT_TRUE(Put(store, instance, text));
        ASSERT_TRUE(store.Close());
    }
    Records written = before;
    written[1] = Noise(170, 3);

    cKWDBPFStore store;
    ASSERT_TRUE(store.SetPath(cJNString(path.c_str())) && store.Open(true));
    store.SetHoleUseFlags(cKWDBPFStore::kHoleUseReuse);
    ASSERT_TRUE(Put(store, 1, written[1]));
    {
        // The data reach the disk, then the header is written and its sync fails.
        const uint64_t refused = durable::CallLog::SyncsRefused();
        const durable::CallLog log(folder, durable::SyncFault::kFiles, 1);
        EXPECT_FALSE(store.Flush(false));
        ASSERT_EQ(refused + 1, durable::CallLog::SyncsRefused());
    }
    Records onDisk;
    ASSERT_TRUE(ReadAll(path, onDisk)) << "the header reached the file";
    ASSERT_EQ(written, onDisk);
    {
        // Every sync fails from here: no later header is written. The flush writes a new index
        // (freeing the one the header on disk names); a record replaced frees the area it names.
        const durable::CallLog log(folder, durable::SyncFault::kFiles);
        EXPECT_FALSE(store.Flush(false));
        ASSERT_TRUE(Put(store, 1, Noise(60, 4)));
        // Records of the freed areas' sizes, written out by the next (failing) flush's syncs.
        ASSERT_TRUE(Put(store, 3, Noise(170, 5)));
        ASSERT_TRUE(Put(store, 4, Noise(DBPFIndexBytes(2), 6)));
        EXPECT_FALSE(store.Flush(false));
    }
    // A power cut now leaves the file as it is: its header is the failed flush's.
    const std::string cut = folder / "cut.dat";
    fs::copy_file(path, cut);
    EXPECT_TRUE(ReadAll(cut, onDisk)) << "the index the header names was written over";
    EXPECT_EQ(written, onDisk) << "a record the header names was written over";

    // Once a header reaches the disk the store goes on as usual.
    const Records after = {
        {1, Noise(60, 4)}, {2, before.at(2)}, {3, Noise(170, 5)}, {4, Noise(DBPFIndexBytes(2), 6)}};
    ASSERT_TRUE(store.Flush(false));
    ASSERT_TRUE(ReadAll(path, onDisk));
    EXPECT_EQ(after, onDisk);
    ASSERT_TRUE(store.Close());
}

} // namespace header_sync
