// Records copied and moved between packed files (compressed records travel as their stored blocks,
// the mark that says so set in the target) and a packed file of compressed records compacted: every
// state a power cut leaves holds each record whole somewhere, its bytes as they were, and never a
// record whose compressed block reads as plain bytes or the other way round.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "durable_io/call_log.h"
#include "durable_io/cut_states.h"
#include "persist/packed/dbpf_store.h"
#include "persist/packed/packed_file_segment.h"
#include "util/io/io_test_folder.h"
#include "util/text/jn_string.h"

namespace {

namespace fs = std::filesystem;
using durable::Loaded;
using Records = std::map<uint32, std::string>;

// Compressible text of `size` bytes (stored compressed), or bytes that do not compress.
std::string Text(size_t size, char seed, bool compressible) {
    std::string text(size, ' ');
    uint32 x = uint32(seed) * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        text[i] = compressible ? char('a' + (i / 9 + size_t(seed)) % 4) : char(x >> 16);
    }
    return text;
}

// The records of the file at `path` by instance, or false when it does not read. A missing file
// reads as no records.
bool ReadAll(const std::string& path, Records& records) {
    records.clear();
    if (!fs::exists(path))
        return true;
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

bool WriteAll(const std::string& path, const Records& records, bool compress = true) {
    fs::remove(path);
    cKWDBPFStore store;
    if (!store.SetPath(cJNString(path.c_str())) || !store.Open(true))
        return false;
    for (const auto& [instance, text] : records)
        if (!store.StoreRecord(cKWDBPFKeyTGI{7, 8, instance}, text.data(), uint32(text.size()), compress))
            return false;
    return store.Close();
}

bool AnyCompressed(const std::string& path) {
    cKWDBPFStore store;
    if (!store.SetPath(cJNString(path.c_str())) || !store.Open(false))
        return false;
    for (const cKWDBPFKeyTGI& key : store.Keys())
        if (store.IsCompressed(key))
            return true;
    return false;
}

class PackedCopies : public ::testing::Test {
protected:
    PackedCopies() {
        source = folder + "/source.dat";
        target = folder + "/target.dat";
    }

    // Runs `change`, then reads every state a cut could leave with `read`.
    void ExpectEveryCutReadable(const std::function<bool()>& change, const std::function<Loaded()>& read) {
        const durable::Files before = durable::FilesUnder(folder);
        std::vector<durable::Call> calls;
        {
            const durable::CallLog log(folder);
            ASSERT_TRUE(change());
            calls = log.Calls();
        }
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(durable::CutFaults(folder, before, calls, read), "") << durable::Describe(calls);
        EXPECT_EQ(read(), Loaded::kNew);
    }

    const TestFolder scratch{"packed_copies"};
    std::string folder = scratch.Canonical();
    std::string source, target;
    // Two records that are stored compressed and one that is not, besides the target's own.
    const Records moved{{1, Text(6000, 'a', true)}, {2, Text(900, 'b', false)}, {3, Text(20000, 'c', true)}};
    const Records kept{{9, Text(3000, 'k', true)}};
};

// Copies and moves between two files, from the source file named by its path into a segment over
// the target. A copy keeps the source as it is; a move deletes what it copied from the source,
// which may reach the disk before the target's copy does only if the copy is there first.
TEST_F(PackedCopies, CopiedAndMovedRecordsAreWholeAfterACut) {
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "moved" : "copied");
        ASSERT_TRUE(WriteAll(source, moved));
        ASSERT_TRUE(WriteAll(target, kept));
        ASSERT_TRUE(AnyCompressed(source)) << "the fixture compresses nothing";
        Records all = kept;
        all.insert(moved.begin(), moved.end());
        const auto read = [&] {
            Records there, left;
            if (!ReadAll(target, there) || !ReadAll(source, left))
                return Loaded::kRefused;
            // Each record once or twice, whole: in the target, or still in the source.
            for (const auto& [instance, text] : all) {
                const auto inTarget = there.find(instance);
                const auto inSource = left.find(instance);
                if ((inTarget == there.end() || inTarget->second != text) &&
                    (inSource == left.end() || inSource->second != text))
                    return Loaded::kDamaged;
            }
            for (const auto& [instance, text] : there)
                if (all.count(instance) == 0 || all.at(instance) != text)
                    return Loaded::kDamaged;
            if (there != all)
                return Loaded::kOld;
            return !move || left.empty() ? Loaded::kNew : Loaded::kOld;
        };
        ExpectEveryCutReadable(
            [&] {
                auto* segment = new cKWDBSegmentPackedFile();
                segment->AddRef();
                const cJNString name(target.c_str());
                bool ok = segment->Init(1, &name, false) && segment->Open(true, true);
                ok = ok && segment->CopyDatabaseRecords(cJNString(source.c_str()), nullptr, true, !move) == 3;
                ok = segment->Close() && ok;
                segment->Shutdown();
                segment->Release();
                return ok;
            },
            read);
        EXPECT_TRUE(AnyCompressed(target)) << "the compressed records were copied as plain ones";
    }
}

// A file of compressed records whose holes make its close compact it into a new file: the new
// file's records are marked compressed as the old ones were.
TEST_F(PackedCopies, ACompactedFileOfCompressedRecordsIsOldOrNewAfterACut) {
    Records old = moved;
    old.insert(kept.begin(), kept.end());
    ASSERT_TRUE(WriteAll(target, old));
    Records fresh = old;
    fresh.erase(2);
    fresh[1] = Text(7000, 'z', true);
    const auto read = [&] {
        Records there;
        if (!ReadAll(target, there))
            return Loaded::kRefused;
        return there == old ? Loaded::kOld : there == fresh ? Loaded::kNew : Loaded::kDamaged;
    };
    ExpectEveryCutReadable(
        [&] {
            cKWDBPFStore store;
            bool ok = store.SetPath(cJNString(target.c_str())) && store.Open(true) &&
                      store.DeleteRecord({7, 8, 2}) &&
                      store.StoreRecord({7, 8, 1}, fresh[1].data(), uint32(fresh[1].size()), true);
            return store.Close() && ok;
        },
        read);
    EXPECT_TRUE(AnyCompressed(target));
    cKWDBPFStore store;
    ASSERT_TRUE(store.SetPath(cJNString(target.c_str())) && store.Open(false));
    EXPECT_TRUE(store.IsCompact()) << "the close did not compact the file";
}

} // namespace
