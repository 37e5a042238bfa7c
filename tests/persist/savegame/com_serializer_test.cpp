#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "at_scope_end.h"
#include "ground/sanitizers.h"
#include "ground/types.h"
#include "one_processor.h"
#include "persist/packed/dbpf_compression.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/savegame/savegame_fixture.h"
#include "persist/savegame/slot_nodes.h"
#include "persist/savegame/vx9_com_serializer.h"
#include "util/data/jn_crc.h"
#include "util/io/file_size_limit.h"

using namespace savetest;

namespace {

constexpr cKWPersistResourceKey kIndexKey{cVX9COMSerializer::kIndexRecordType, cVX9COMSerializer::kClassRecordGroup,
                                          0};
cKWPersistResourceKey ClassKey(uint32 classIndex) {
    return cKWPersistResourceKey(kNodeClassBase + classIndex, cVX9COMSerializer::kClassRecordGroup, 0);
}

// Changes one record of a packed file in place (outside the game's own save path).
void EditRecord(const cJNString& path, const cKWPersistResourceKey& key,
                const std::function<void(std::vector<uint8>&)>& edit) {
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
    ASSERT_TRUE(segment->Init());
    segment->SetPath(path);
    ASSERT_TRUE(segment->Open(true, true));
    const uint32 stored = segment->GetRecordSize(key);
    std::vector<uint8> bytes(stored == kJNInvalidSize ? 0 : stored);
    uint32 size = static_cast<uint32>(bytes.size());
    if (!bytes.empty())
        ASSERT_EQ(segment->ReadRecord(key, bytes.data(), size), bytes.size());
    edit(bytes);
    ASSERT_TRUE(segment->WriteRecord(key, bytes.data(), static_cast<uint32>(bytes.size())));
    ASSERT_TRUE(segment->Close());
}

// Changes the bytes a packed file stores for a compressed record (its compressed block), which
// stays listed as compressed with its size.
void EditStoredBlock(const cJNString& path, const cKWPersistResourceKey& key,
                     const std::function<void(std::vector<uint8>&)>& edit) {
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
    ASSERT_TRUE(segment->Init());
    segment->SetPath(path);
    ASSERT_TRUE(segment->Open(true, true));
    ASSERT_TRUE(segment->GetRecordCompressed(key));
    const uint32 listed = segment->GetRecordSize(key);
    std::vector<uint8> bytes(segment->GetRecordSizeRaw(key));
    uint32 size = static_cast<uint32>(bytes.size());
    ASSERT_EQ(segment->ReadRecordRaw(key, bytes.data(), size), bytes.size());
    edit(bytes);
    ASSERT_TRUE(segment->WriteRecordRaw(key, bytes.data(), static_cast<uint32>(bytes.size())));
    ASSERT_TRUE(segment->SetRecordCompressed(key, true, listed));
    ASSERT_TRUE(segment->Close());
}

std::vector<uint8> RecordOf(const cJNString& path, const cKWPersistResourceKey& key) {
    std::vector<uint8> bytes;
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
    segment->Init();
    segment->SetPath(path);
    if (segment->Open(true, false)) {
        const uint32 size = segment->GetRecordSize(key);
        if (size != kJNInvalidSize) {
            bytes.resize(size);
            uint32 got = size;
            segment->ReadRecord(key, bytes.data(), got);
        }
        segment->Close();
    }
    return bytes;
}

std::vector<uint8> FileBytes(const cJNString& path) {
    std::ifstream in(path.Data(), std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(in), {});
}

// The process's resident memory now and at its peak since ResetPeakMemory, in bytes, as the system
// counts them; 0 when it cannot say.
uint64 ResidentMemory(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return uint64(std::stoull(line.substr(std::strlen(field)))) * 1024;
    return 0;
}
bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear) && ResidentMemory("VmHWM:") != 0;
}

// Nodes 0..n-1 of the ten classes in turn. Node i links to the next node (so most nodes are first
// met while an earlier one is written, and the save runs many passes), to a far node of another
// class, and every 13th to itself.
std::vector<cNode*> MakeGraph(SaveGameTest& test, uint32 n, const std::function<cNode*(uint32, uint32, int32)>& make) {
    std::vector<cNode*> nodes;
    nodes.reserve(n);
    for (uint32 i = 0; i < n; ++i)
        nodes.push_back(make(i % kNodeClassCount, i, int32(i * 2654435761u)));
    for (uint32 i = 0; i < n; ++i) {
        if (i + 1 < n)
            nodes[i]->links.emplace_back(nodes[i + 1]);
        nodes[i]->links.emplace_back(nodes[(uint64(i) * 7919 + 17) % n]);
        if (i % 13 == 0)
            nodes[i]->links.emplace_back(nodes[i]);
    }
    (void)test;
    return nodes;
}

// `count` slot nodes of the class, numbered in order.
std::vector<cJNAutoRefCount<cSlotNode>> MakeSlotNodes(uint32 classId, uint32 count) {
    std::vector<cJNAutoRefCount<cSlotNode>> nodes;
    for (uint32 i = 0; i < count; ++i) {
        nodes.emplace_back(new cSlotNode(classId));
        nodes[i]->index = i;
    }
    return nodes;
}

// Loads the city saved from nodes[0] and checks that it is the same graph, every node reached once;
// then empties the slots of both graphs.
void ExpectSlotGraphLoads(const cJNString& path, std::vector<cJNAutoRefCount<cSlotNode>>& nodes) {
    cJNAutoRefCount<cSlotNode> copy = LoadSlotGraph(path);
    std::vector<cJNAutoRefCount<cSlotNode>> held;
    ASSERT_TRUE(copy);
    EXPECT_TRUE(SameSlotGraph(nodes[0], copy, static_cast<uint32>(nodes.size()), held));
    EXPECT_EQ(held.size(), nodes.size());
    BreakSlotLinks(nodes);
    BreakSlotLinks(held);
}

class COMSerializerTest : public SaveGameTest {
protected:
    std::vector<cNode*> Graph(uint32 n) {
        return MakeGraph(*this, n, [this](uint32 c, uint32 i, int32 v) { return Make(c, i, v); });
    }
    ~COMSerializerTest() override {
        gLoadedNodesLoadLinksNow = false;
        loaded.clear();
        BreakAllLinks();
    }
    LoadResult& Load(const cJNString& path, bool loadNow = false) {
        loaded.push_back(LoadRoots(path, loadNow));
        return loaded.back();
    }
    std::vector<LoadResult> loaded;
};

} // namespace

TEST_F(COMSerializerTest, AHundredThousandObjectsOfTenClassesComeBackWithEveryValueAndReference) {
    constexpr uint32 kCount = 100000;
    const std::vector<cNode*> nodes = Graph(kCount);
    const cJNString path = PathOf("City - Big.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0], nodes[kCount / 2], nullptr, nodes[0]}));

    // The index lists the ten classes with ten thousand objects each.
    const std::vector<uint8> index = RecordOf(path, kIndexKey);
    ASSERT_EQ(index.size(), 12u + 8 * kNodeClassCount);
    EXPECT_EQ(load_le32(index.data()), 1u);
    EXPECT_EQ(load_le32(index.data() + 4), kNodeClassCount);
    EXPECT_EQ(load_le32(index.data() + 8), kCount);
    for (uint32 c = 0; c < kNodeClassCount; ++c) {
        EXPECT_EQ(load_le32(index.data() + 12 + 8 * c), kNodeClassBase + c);
        EXPECT_EQ(load_le32(index.data() + 16 + 8 * c), kCount / kNodeClassCount);
    }

    // Records this large are decompressed on helper threads, and while the load waits for one it
    // makes objects ahead: still each object of the city is made once, and no more are made.
    const uint64 madeBefore = gNodesMade;
    LoadResult& result = Load(path);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(gNodesMade - madeBefore, kCount);
    ASSERT_EQ(result.nodes.size(), 4u);
    EXPECT_EQ(result.nodes[2], nullptr);
    EXPECT_EQ(result.nodes[0], result.nodes[3]) << "two references to one object give one object";

    // Walk the loaded graph; every node must be the one object of its index.
    std::vector<cNode*> byIndex(kCount, nullptr);
    std::vector<cNode*> todo{result.nodes[0], result.nodes[1]};
    uint32 seen = 0;
    while (!todo.empty()) {
        cNode* node = todo.back();
        todo.pop_back();
        ASSERT_LT(node->index, kCount);
        if (byIndex[node->index]) {
            ASSERT_EQ(byIndex[node->index], node) << "index " << node->index << " loaded twice";
            continue;
        }
        byIndex[node->index] = node;
        ++seen;
        for (const auto& link : node->links)
            todo.push_back(link);
    }
    ASSERT_EQ(seen, kCount);
    for (uint32 i = 0; i < kCount; ++i) {
        const cNode& original = *nodes[i];
        const cNode& copy = *byIndex[i];
        ASSERT_EQ(copy.classId, original.classId) << i;
        ASSERT_EQ(copy.value, original.value) << i;
        ASSERT_EQ(copy.weight, original.weight) << i;
        ASSERT_EQ(copy.timesRead, 1u) << i;
        ASSERT_EQ(copy.links.size(), original.links.size()) << i;
        for (std::size_t l = 0; l < copy.links.size(); ++l)
            ASSERT_EQ(copy.links[l].get(), byIndex[original.links[l]->index]) << i;
    }
    EXPECT_EQ(byIndex[13]->links.back().get(), byIndex[13]) << "a reference to itself";
}

TEST_F(COMSerializerTest, OnOneProcessorTheLoadDecompressesTheRecordsItselfAndMakesEachObjectOnce) {
    // No helper ever takes a record read ahead: the load decompresses every record handed off
    // itself, before the first class is read, and makes their objects in the order of the entries.
    constexpr uint32 kCount = 20000;
    const std::vector<cNode*> nodes = Graph(kCount);
    const cJNString path = PathOf("City - One processor.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    ASSERT_GE(RecordOf(path, ClassKey(0)).size(), 16u * 1024) << "large enough to be read ahead";
    std::optional<cOneProcessor> pinned(std::in_place);
    ASSERT_TRUE(*pinned);
    const uint64 madeBefore = gNodesMade;
    LoadResult& result = Load(path);
    pinned.reset();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(gNodesMade - madeBefore, kCount);
    std::vector<cNode*> byIndex(kCount, nullptr);
    std::vector<cNode*> todo{result.nodes[0]};
    uint32 seen = 0;
    while (!todo.empty()) {
        cNode* node = todo.back();
        todo.pop_back();
        ASSERT_LT(node->index, kCount);
        if (byIndex[node->index])
            continue;
        byIndex[node->index] = node;
        ++seen;
        ASSERT_EQ(node->value, nodes[node->index]->value) << node->index;
        ASSERT_EQ(node->timesRead, 1u) << node->index;
        for (const auto& link : node->links)
            todo.push_back(link);
    }
    EXPECT_EQ(seen, kCount);
}

TEST_F(COMSerializerTest, AnObjectModelThatStopsMakingObjectsPartWayFailsTheLoadAndNoMoreAreMade) {
    // Objects are made in batches (ahead of their ids, for the entries of a record, for the ids of
    // a class read ahead): a factory that stops part way, inside a batch or at its edge, fails the
    // load, and exactly as many objects as the city has are enough.
    constexpr uint32 kCount = 20000;
    const std::vector<cNode*> nodes = Graph(kCount);
    const cJNString path = PathOf("City - Running out.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    ASSERT_GE(RecordOf(path, ClassKey(0)).size(), 16u * 1024) << "large enough to be read ahead";
    for (const uint64 left : {uint64(0), uint64(1), uint64(63), uint64(64), uint64(65), uint64(kCount / 2),
                              uint64(kCount - 1), uint64(kCount)}) {
        SCOPED_TRACE(left);
        gFaults.makesLeft = left;
        const uint64 madeBefore = gNodesMade;
        LoadResult& result = Load(path);
        EXPECT_EQ(gNodesMade - madeBefore, left);
        EXPECT_TRUE(result.opened);
        EXPECT_EQ(result.ok(), left == kCount);
        EXPECT_EQ(gFaults.makesLeft, 0u);
        loaded.clear();
        BreakAllLinks();
    }
}

TEST_F(COMSerializerTest, AClassAnnouncingMoreObjectsThanItsRecordHoldsMakesNoMoreThanItAnnounced) {
    // The index claims more objects of a class than its record's entries, yet few enough for the
    // record's size: the load fails, and however the objects are made (ahead, in batches), the
    // class gets no more than it announced.
    constexpr uint32 kCount = 20000;
    constexpr uint32 kClaimed = 1000;
    const std::vector<cNode*> nodes = Graph(kCount);
    const cJNString path = PathOf("City - Claims.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    const uint32 entries = kCount / kNodeClassCount;
    ASSERT_GE(RecordOf(path, ClassKey(0)).size(), 12u * (entries + kClaimed));
    EditRecord(path, kIndexKey, [&](std::vector<uint8>& bytes) { store_le32(bytes.data() + 16, entries + kClaimed); });
    for (int round = 0; round < 3; ++round) {
        const uint64 madeBefore = gNodesMade;
        LoadResult& result = Load(path);
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.objects);
        EXPECT_LE(gNodesMade - madeBefore, kCount + kClaimed);
    }
}

TEST_F(COMSerializerTest, IdsBeyondTheCountOfObjectsWrittenStillLoad) {
    // Ids up to the index's count of objects written are looked up by index, others by search: a
    // file whose count is smaller than its ids (0, or a few) loads the same graph.
    constexpr uint32 kCount = 2000;
    const std::vector<cNode*> nodes = Graph(kCount);
    const cJNString path = PathOf("City - Ids.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    for (uint32 written : {0u, 7u, kCount}) {
        SCOPED_TRACE(written);
        const cJNString copy = PathOf("City - Ids " + std::to_string(written) + ".vx9");
        std::filesystem::copy_file(path.Data(), copy.Data());
        EditRecord(copy, kIndexKey, [&](std::vector<uint8>& bytes) { store_le32(bytes.data() + 8, written); });
        LoadResult& result = Load(copy);
        ASSERT_TRUE(result.ok());
        ASSERT_EQ(result.nodes.size(), 1u);
        std::vector<const cNode*> byIndex(kCount, nullptr);
        std::vector<const cNode*> todo{result.nodes[0]};
        uint32 seen = 0;
        while (!todo.empty()) {
            const cNode* node = todo.back();
            todo.pop_back();
            ASSERT_LT(node->index, kCount);
            if (byIndex[node->index]) {
                ASSERT_EQ(byIndex[node->index], node) << "index " << node->index << " loaded twice";
                continue;
            }
            byIndex[node->index] = node;
            ++seen;
            ASSERT_EQ(node->value, nodes[node->index]->value);
            ASSERT_EQ(node->links.size(), nodes[node->index]->links.size());
            for (const auto& link : node->links)
                todo.push_back(link.get());
        }
        EXPECT_EQ(seen, kCount);
        for (uint32 i = 0; i < kCount; ++i)
            for (std::size_t l = 0; l < nodes[i]->links.size(); ++l)
                ASSERT_EQ(byIndex[i]->links[l].get(), byIndex[nodes[i]->links[l]->index]) << i;
    }
}

TEST_F(COMSerializerTest, AWriteThatFailsHalfWayFailsTheSaveAndLeavesThePreviousFileWhole) {
    const std::vector<cNode*> nodes = Graph(500);
    const cJNString path = PathOf("City - Kept.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    const std::vector<uint8> before = FileBytes(path);

    for (eWriteFault fault : {eWriteFault::kFails, eWriteFault::kThrows, eWriteFault::kSeeksBeforeItself,
                              eWriteFault::kCutsBeforeItself}) {
        SCOPED_TRACE(int(fault));
        nodes[7]->value = 99; // a change that must not reach the file
        gFaults = Faults{};
        gFaults.failWriteIndex = 250;
        gFaults.writeFault = fault;
        EXPECT_FALSE(SaveRoots(path, {nodes[0]}));
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_EQ(folder.Files().size(), 1u) << "the unfinished save is removed";
    }
    gFaults = Faults{};
    LoadResult& result = Load(path);
    ASSERT_TRUE(result.ok());
    const cNode* seventh = result.nodes[0];
    for (int i = 0; i < 7; ++i)
        seventh = seventh->links[0];
    ASSERT_EQ(seventh->index, 7u);
    EXPECT_EQ(seventh->value, int32(7 * 2654435761u)) << "the value of the last good save";
}

TEST_F(COMSerializerTest, AWriteThatFailsWhileHelpersWorkOnEarlierEntriesLeavesThePreviousFileWhole) {
    // A city large enough that its class records' first pieces are on helper threads (their CRCs
    // filled in and spans compressed) while later objects are still written: the failing object
    // comes after that, and the save lets the helpers finish before its records go.
    const std::vector<cNode*> nodes = Graph(20000);
    const cJNString path = PathOf("City - Kept Large.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    ASSERT_GT(RecordOf(path, ClassKey(3)).size(), 64u * 1024);
    const std::vector<uint8> before = FileBytes(path);
    for (eWriteFault fault : {eWriteFault::kFails, eWriteFault::kThrows, eWriteFault::kSeeksBeforeItself,
                              eWriteFault::kCutsBeforeItself}) {
        SCOPED_TRACE(int(fault));
        gFaults = Faults{};
        gFaults.failWriteIndex = 19003;
        gFaults.writeFault = fault;
        EXPECT_FALSE(SaveRoots(path, {nodes[0]}));
        EXPECT_EQ(FileBytes(path), before);
    }
    gFaults = Faults{};
    EXPECT_TRUE(Load(path).ok());
}

// A segment whose save of the objects ran out of memory in an object's Write is closed and opened
// again (as a save tried again over the same segment would be) and saves other objects: the file
// holds those alone. The first save's pass was cut short with entries and references of its batch
// still waiting to be filled in, which the next save must not take for its own.
TEST_F(COMSerializerTest, ASaveTriedAgainAfterAWriteRanOutOfMemoryHoldsOnlyItsOwnObjects) {
    // The first save: class-0 nodes, all of them roots, so that one pass writes them in batches;
    // each links to a class-1 node of its own. The tenth runs out of memory, with the links of the
    // nine before it waiting to be resolved.
    std::vector<cNode*> first;
    for (uint32 i = 0; i < 40; ++i) {
        first.push_back(Make(0, i, int32(i)));
        first.back()->links.emplace_back(Make(1, 500 + i, -1));
    }
    const cJNString path = PathOf("City - Again.vx9");
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    ASSERT_NE(segment, nullptr);
    ASSERT_TRUE(VX9WriteAppLoadSaveVersion(segment) && WriteRoots(segment, first));
    cJNAutoRefCount<cIVX9DBSegment> city;
    ASSERT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()));
    gFaults.failWriteIndex = 9;
    gFaults.writeFault = eWriteFault::kRunsOutOfMemory;
    EXPECT_THROW(city->SaveClassObjects(), std::bad_alloc);
    gFaults = Faults{};
    EXPECT_FALSE(segment->Close());

    // The second save: a chain of other class-0 nodes, longer than the first save's record was.
    std::vector<cNode*> second;
    for (uint32 i = 0; i < 100; ++i) {
        second.push_back(Make(0, 1000 + i, int32(7 * i)));
        if (i > 0)
            second[i - 1]->links.emplace_back(second[i]);
    }
    ASSERT_TRUE(segment->Open(false, true));
    ASSERT_TRUE(VX9WriteAppLoadSaveVersion(segment) && WriteRoots(segment, second));
    EXPECT_TRUE(city->SaveClassObjects());
    city = nullptr;
    ASSERT_TRUE(VX9CommitSaveGame(segment, temporary, path));

    EXPECT_TRUE(RecordOf(path, ClassKey(1)).empty()) << "objects of the first save written into the second";
    const uint64 madeBefore = gNodesMade;
    LoadResult& result = Load(path);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(gNodesMade - madeBefore, second.size());
    ASSERT_EQ(result.nodes.size(), second.size());
    for (uint32 i = 0; i < second.size(); ++i) {
        const cNode* node = result.nodes[i];
        EXPECT_EQ(node->index, 1000 + i);
        EXPECT_EQ(node->value, int32(7 * i));
        ASSERT_EQ(node->links.size(), i + 1 < second.size() ? 1u : 0u) << i;
        if (i + 1 < second.size())
            EXPECT_EQ(node->links[0].get(), result.nodes[i + 1].get()) << i;
    }
}

TEST_F(COMSerializerTest, ASaveThatRunsOutOfDiskFailsAndLeavesThePreviousFileWhole) {
    // Large enough that the class records are compressed side by side and written while others
    // are still being compressed; the disk fills in the first record, among the class records,
    // and while the index and header are written.
    const std::vector<cNode*> nodes = Graph(20000);
    const cJNString path = PathOf("City - Full Disk.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    const std::vector<uint8> before = FileBytes(path);
    ASSERT_GT(before.size(), 64u * 1024);

    for (const double share : {0.0, 0.01, 0.3, 0.6, 0.95}) {
        SCOPED_TRACE(share);
        nodes[7]->value = 99; // a change that must not reach the file
        bool saved = true;
        {
            const FileSizeLimit full(rlim_t(96 + share * double(before.size())));
            saved = SaveRoots(path, {nodes[0]});
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_EQ(folder.Files().size(), 1u) << "the unfinished save is removed";
    }
    LoadResult& result = Load(path);
    ASSERT_TRUE(result.ok());
    const cNode* seventh = result.nodes[0];
    for (int i = 0; i < 7; ++i)
        seventh = seventh->links[0];
    EXPECT_EQ(seventh->value, int32(7 * 2654435761u)) << "the value of the last good save";
}

namespace {

uint32 FixedClock() {
    return 1234567;
}

} // namespace

TEST_F(COMSerializerTest, ASaveOnOneProcessorWritesTheSameFileAsOneOnSeveral) {
    // On several processors the CRCs and spans of the class records are made on helper threads
    // while objects are still written, and the records are compressed side by side; on one, all of
    // it is done in turn at the end. The files are the same, byte for byte. The hub nodes' records
    // run over several of the compressor's long spans; the others over fast mode's short first ones.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "needs two processors";
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    cKWDBPFStore::SetClock(&FixedClock);
    const AtScopeEnd undoClock([] { cKWDBPFStore::SetClock(nullptr); });
    constexpr uint32 kCount = 20000;
    const std::vector<cNode*> nodes = Graph(kCount);
    for (uint32 i = 0; i < kCount; i += kNodeClassCount * 2) {
        for (uint32 k = 0; k < 60; ++k)
            nodes[i]->links.emplace_back(nodes[(uint64(i) * 31 + uint64(k) * 7919) % kCount]);
    }
    const cJNString several = PathOf("City - Several.vx9");
    const bool savedOnSeveral = SaveRoots(several, {nodes[0]});
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const cJNString single = PathOf("City - One.vx9");
    const bool savedOnOne = SaveRoots(single, {nodes[0]});
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    cKWDBPFStore::SetClock(nullptr);
    ASSERT_TRUE(savedOnSeveral);
    ASSERT_TRUE(savedOnOne);
    ASSERT_GT(RecordOf(single, ClassKey(0)).size(), 2 * kJNRefSpanLength);
    const std::vector<uint8> bytes = FileBytes(several);
    EXPECT_EQ(bytes.size(), FileBytes(single).size());
    EXPECT_TRUE(bytes == FileBytes(single));
}

TEST_F(COMSerializerTest, ACRCMismatchFailsTheLoadWhileOtherClassesStillLoad) {
    // Small class records are scanned in their turn; larger ones on helper threads, ahead of it.
    for (const uint32 count : {100u, 6000u}) {
        SCOPED_TRACE(testing::Message() << count << " objects");
        const std::vector<cNode*> nodes = Graph(count);
        const cJNString path = PathOf("City - Damaged " + std::to_string(count) + ".vx9");
        ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
        // Flip one byte of the data of the third entry of class 4.
        EditRecord(path, ClassKey(4), [](std::vector<uint8>& bytes) {
            uint32 at = 0;
            for (int entry = 0; entry < 2; ++entry)
                at += load_le32(bytes.data() + at);
            bytes[at + 13] ^= 0x40;
        });
        if (count > 100)
            ASSERT_GE(RecordOf(path, ClassKey(4)).size(), 16u * 1024) << "large enough to be scanned ahead";

        LoadResult& result = Load(path);
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.objects) << "a class with a damaged entry fails the load";
        ASSERT_FALSE(result.nodes.empty());
        ASSERT_NE(result.nodes[0], nullptr);
        EXPECT_EQ(result.nodes[0]->index, 0u) << "class 0 still loads";
        EXPECT_EQ(result.nodes[0]->links[0]->links[0]->links[0]->index, 3u) << "and so does class 3";
    }
}

TEST_F(COMSerializerTest, ADamagedEntryAnywhereInAClassRecordFailsItsClass) {
    // Entries are checked a batch at a time: the first, the last of a batch, the first and second
    // of the next and the last entry, each with a byte of its data flipped, a size below an entry
    // header or a size that runs past the record.
    constexpr uint32 kEntries = 40;
    const std::vector<cNode*> nodes = Graph(kEntries * kNodeClassCount);
    const cJNString path = PathOf("City - Entries.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    enum class eDamage { kData, kShortSize, kLongSize };
    uint32 file = 0;
    for (const uint32 damaged : {0u, 7u, 8u, 9u, kEntries - 1})
        for (const eDamage damage : {eDamage::kData, eDamage::kShortSize, eDamage::kLongSize}) {
            SCOPED_TRACE(testing::Message() << "entry " << damaged << ", damage " << int(damage));
            const cJNString copy = PathOf("City - Entries " + std::to_string(file++) + ".vx9");
            std::filesystem::copy_file(path.Data(), copy.Data());
            EditRecord(copy, ClassKey(4), [&](std::vector<uint8>& bytes) {
                uint32 at = 0;
                for (uint32 entry = 0; entry < damaged; ++entry)
                    at += load_le32(bytes.data() + at);
                ASSERT_LT(at + 14, bytes.size());
                if (damage == eDamage::kData)
                    bytes[at + 13] ^= 0x40;
                else
                    store_le32(bytes.data() + at, damage == eDamage::kShortSize ? 11 : uint32(bytes.size() - at + 1));
            });
            LoadResult& result = Load(copy);
            EXPECT_TRUE(result.opened);
            EXPECT_FALSE(result.objects) << "the class with the damaged entry fails the load";
            ASSERT_EQ(result.nodes.size(), 1u);
            ASSERT_NE(result.nodes[0], nullptr);
            EXPECT_EQ(result.nodes[0]->index, 0u) << "class 0 still loads";
            ASSERT_FALSE(result.nodes[0]->links.empty());
            EXPECT_EQ(result.nodes[0]->links[0]->value, nodes[1]->value) << "and so does class 1";
        }
}

TEST_F(COMSerializerTest, ClassRecordsStoredPlainAreReadAheadAndCheckedAsCompressedOnesAre) {
    // A file written elsewhere may store its class records uncompressed: large ones are read ahead
    // on helper threads as they are, and a damaged entry among them still fails its class.
    constexpr uint32 kCount = 6000;
    const std::vector<cNode*> nodes = Graph(kCount);
    const cJNString path = PathOf("City - Plain.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    {
        cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
        ASSERT_TRUE(segment->Init());
        segment->SetPath(path);
        ASSERT_TRUE(segment->Open(true, true));
        segment->EnableCompressionForAllRecords(false);
        for (uint32 c = 0; c < kNodeClassCount; ++c) {
            std::vector<uint8> bytes(segment->GetRecordSize(ClassKey(c)));
            uint32 size = static_cast<uint32>(bytes.size());
            ASSERT_EQ(segment->ReadRecord(ClassKey(c), bytes.data(), size), bytes.size());
            ASSERT_GE(bytes.size(), 16u * 1024) << "large enough to be read ahead";
            ASSERT_TRUE(segment->WriteRecord(ClassKey(c), bytes.data(), size));
            ASSERT_FALSE(segment->GetRecordCompressed(ClassKey(c)));
        }
        ASSERT_TRUE(segment->Close());
    }
    {
        LoadResult& result = Load(path);
        ASSERT_TRUE(result.ok());
        ASSERT_EQ(result.nodes.size(), 1u);
        const cNode* node = result.nodes[0].get();
        for (uint32 i = 0; i < kCount; ++i) {
            ASSERT_NE(node, nullptr) << i;
            ASSERT_EQ(node->index, i);
            ASSERT_EQ(node->value, nodes[i]->value) << i;
            ASSERT_EQ(node->timesRead, 1u) << i;
            node = i + 1 < kCount ? node->links[0].get() : nullptr;
        }
    }
    EditRecord(path, ClassKey(4), [](std::vector<uint8>& bytes) { bytes[bytes.size() - 1] ^= 0x40; });
    ASSERT_FALSE(RecordOf(path, ClassKey(4)).empty());
    LoadResult& damaged = Load(path);
    EXPECT_TRUE(damaged.opened);
    EXPECT_FALSE(damaged.objects) << "the last entry of class 4 is damaged";
}

TEST_F(COMSerializerTest, AnEntryWithoutAnIdOrWithTheIdOfAnotherFailsItsClass) {
    // The second entry of class 0 gets id 0, or the id of the first; its CRC is made right again, so
    // that only the id tells the damage. The other classes still load.
    for (const bool duplicate : {false, true}) {
        SCOPED_TRACE(duplicate ? "the id of the entry before" : "id 0");
        const std::vector<cNode*> nodes = Graph(40);
        const cJNString path = PathOf(duplicate ? "City - Twice.vx9" : "City - No Id.vx9");
        ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
        EditRecord(path, ClassKey(0), [&](std::vector<uint8>& bytes) {
            const uint32 second = load_le32(bytes.data());
            ASSERT_LT(second + 12, bytes.size());
            const uint32 size = load_le32(bytes.data() + second);
            store_le32(bytes.data() + second + 8, duplicate ? load_le32(bytes.data() + 8) : 0);
            store_le32(bytes.data() + second + 4, cVX9COMSerializer::EntryCRC(bytes.data() + second + 8, size));
        });
        LoadResult& result = Load(path);
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.objects);
        ASSERT_EQ(result.nodes.size(), 1u);
        ASSERT_NE(result.nodes[0], nullptr);
        ASSERT_FALSE(result.nodes[0]->links.empty());
        EXPECT_EQ(result.nodes[0]->links[0]->value, nodes[1]->value) << "class 1 still loads";
    }
}

TEST_F(COMSerializerTest, ACompressedClassRecordIsStoredAsItsBytesCompressAlone) {
    // Class records are compressed in spans while later objects are still being written (and a
    // record moves as it grows, in a process that saved no such record before). Every record is
    // stored as the one-at-a-time compressor makes its bytes in fast mode (class records are
    // compressed so whatever their size), and the city loads back. In the large city each node of
    // class 0 refers to a hundred others: its record runs over several of the compressor's long
    // spans. The small city's records, of tens of kilobytes, run over fast mode's short first spans.
    const struct {
        const char* name;
        uint32 count;
        uint32 hubLinks;
    } cases[] = {{"large", 20000, 100}, {"small", 12000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<cNode*> nodes = Graph(c.count);
        for (uint32 i = 0; i < c.count; i += kNodeClassCount) {
            for (uint32 k = 0; k < c.hubLinks; ++k)
                nodes[i]->links.emplace_back(nodes[(uint64(i) * 31 + uint64(k) * 7919) % c.count]);
        }
        const cJNString path = PathOf(std::string("City - Spans ") + c.name + ".vx9");
        ASSERT_TRUE(SaveRoots(path, {nodes[0]}));

        cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
        ASSERT_TRUE(segment->Init());
        segment->SetPath(path);
        ASSERT_TRUE(segment->Open(true, false));
        for (uint32 k = 0; k < kNodeClassCount; ++k) {
            SCOPED_TRACE(testing::Message() << "class " << k);
            const cKWPersistResourceKey key = ClassKey(k);
            std::vector<uint8> record(segment->GetRecordSize(key));
            uint32 size = static_cast<uint32>(record.size());
            ASSERT_EQ(segment->ReadRecord(key, record.data(), size), record.size());
            if (c.hubLinks != 0 && k == 0)
                ASSERT_GT(record.size(), 5 * kJNRefSpanLength);
            if (c.hubLinks == 0) {
                ASSERT_GT(record.size(), cJNRefSpansAhead::Needs(1, kJNRefFast)) << "two short spans and more";
                ASSERT_LT(record.size(), kJNRefSpanLength);
            }
            std::vector<uint8> expected;
            ASSERT_TRUE(DBPFCompressRecord(record.data(), size, expected, true, true));
            ASSERT_TRUE(segment->GetRecordCompressed(key));
            std::vector<uint8> stored(segment->GetRecordSizeRaw(key));
            uint32 storedSize = static_cast<uint32>(stored.size());
            ASSERT_EQ(segment->ReadRecordRaw(key, stored.data(), storedSize), stored.size());
            EXPECT_TRUE(stored == expected);
        }
        ASSERT_TRUE(segment->Close());
        EXPECT_TRUE(Load(path).ok());
    }
}

TEST_F(COMSerializerTest, ACitySavedByAnEarlierVersionLoadsAndIsSavedAsTheSameRecords) {
    // tests/data/persist/earlier_city.vx9 holds this city as the game saved it before its
    // compressor's match finder changed: class 0 compressed quickly in two spans, the other classes
    // thoroughly. It loads, every object with its values and links; and a save of the same city
    // now stores records that read back as the very same bytes, the index included (the stored
    // blocks may differ: the format does not).
    constexpr uint32 kCount = 4000;
    const std::vector<cNode*> nodes = Graph(kCount);
    for (uint32 i = 0; i < kCount; i += kNodeClassCount) {
        for (uint32 k = 0; k < 100; ++k)
            nodes[i]->links.emplace_back(nodes[(uint64(i) * 31 + uint64(k) * 7919) % kCount]);
    }
    const cJNString earlier = PathOf("City - Earlier.vx9");
    std::filesystem::copy_file(VELDRANE_TEST_DATA "/persist/earlier_city.vx9", earlier.Data());
    const cJNString path = PathOf("City - Now.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));

    for (const cKWPersistResourceKey& key : {kIndexKey, ClassKey(0), ClassKey(1), ClassKey(2), ClassKey(3),
                                             ClassKey(4), ClassKey(5), ClassKey(6), ClassKey(7), ClassKey(8),
                                             ClassKey(9)}) {
        SCOPED_TRACE(testing::Message() << "record type " << std::hex << key.mType);
        const std::vector<uint8> then = RecordOf(earlier, key);
        ASSERT_FALSE(then.empty());
        EXPECT_TRUE(RecordOf(path, key) == then);
    }
    EXPECT_GT(RecordOf(earlier, ClassKey(0)).size(), kJNRefSpanLength) << "class 0 runs over two spans";
    {
        cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
        ASSERT_TRUE(segment->Init());
        segment->SetPath(earlier);
        ASSERT_TRUE(segment->Open(true, false));
        for (uint32 c = 0; c < kNodeClassCount; ++c)
            EXPECT_TRUE(segment->GetRecordCompressed(ClassKey(c))) << "class " << c;
        ASSERT_TRUE(segment->Close());
    }

    LoadResult& result = Load(earlier);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.nodes.size(), 1u);
    std::vector<const cNode*> todo{result.nodes[0]};
    std::set<const cNode*> seen;
    while (!todo.empty()) {
        const cNode* node = todo.back();
        todo.pop_back();
        if (!seen.insert(node).second)
            continue;
        ASSERT_LT(node->index, kCount);
        const cNode& original = *nodes[node->index];
        ASSERT_EQ(node->value, original.value) << node->index;
        ASSERT_EQ(node->classId, original.classId) << node->index;
        ASSERT_EQ(node->links.size(), original.links.size()) << node->index;
        for (size_t k = 0; k < node->links.size(); ++k) {
            ASSERT_EQ(node->links[k]->index, original.links[k]->index) << node->index;
            todo.push_back(node->links[k].get());
        }
    }
    EXPECT_EQ(seen.size(), kCount);
}

TEST_F(COMSerializerTest, ACompressedClassRecordThatDoesNotDecompressFailsItsClassAlone) {
    // Class records this large are stored compressed and decompressed side by side on load (on
    // one processor, all before the first class is read). Class 4's block is cut short (its stream
    // runs out) and class 6's has a byte changed in its stream (it decodes to other bytes, or not
    // at all): each fails its own class, the load says so, and the other classes are read.
    constexpr uint32 kCount = 40000;
    const std::vector<cNode*> nodes = Graph(kCount);
    const cJNString path = PathOf("City - Packed.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    ASSERT_GE(RecordOf(path, ClassKey(4)).size(), 64u * 1024) << "large enough to be decompressed ahead";
    EditStoredBlock(path, ClassKey(4), [](std::vector<uint8>& bytes) { bytes.resize(bytes.size() - 100); });
    EditStoredBlock(path, ClassKey(6), [](std::vector<uint8>& bytes) { bytes[bytes.size() / 2] ^= 0x5A; });

    for (const bool oneProcessor : {false, true}) {
        SCOPED_TRACE(oneProcessor ? "on one processor" : "on every processor");
        loaded.clear();
        BreakAllLinks();
        const uint64 madeBefore = gNodesMade;
        std::optional<cOneProcessor> pinned;
        if (oneProcessor) {
            pinned.emplace();
            ASSERT_TRUE(*pinned);
        }
        LoadResult& result = Load(path);
        pinned.reset();
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.objects);
        EXPECT_LE(gNodesMade - madeBefore, kCount) << "no class makes more objects than the index announces";
        ASSERT_EQ(result.nodes.size(), 1u);
        // Every object reached from the root, by class: read (with its own value) or not (an unread
        // object has no index yet).
        uint32 read[kNodeClassCount] = {}, unread[kNodeClassCount] = {};
        std::vector<const cNode*> todo{result.nodes[0]};
        std::set<const cNode*> seen;
        while (!todo.empty()) {
            const cNode* node = todo.back();
            todo.pop_back();
            if (!seen.insert(node).second)
                continue;
            ASSERT_LT(node->index, kCount);
            const uint32 c = node->classId - kNodeClassBase;
            ASSERT_LT(c, kNodeClassCount);
            if (node->timesRead == 0) {
                ++unread[c];
                continue;
            }
            ++read[c];
            ASSERT_EQ(node->value, nodes[node->index]->value) << node->index;
            for (const auto& link : node->links)
                todo.push_back(link.get());
        }
        for (uint32 c = 0; c < kNodeClassCount; ++c) {
            SCOPED_TRACE(testing::Message() << "class " << c);
            if (c == 4) {
                EXPECT_EQ(read[c], 0u);
                EXPECT_GT(unread[c], 0u);
            } else if (c == 6) {
                EXPECT_GT(unread[c], 0u);
            } else {
                EXPECT_GT(read[c], 100u);
                EXPECT_EQ(unread[c], 0u);
            }
        }
    }
}

TEST_F(COMSerializerTest, RecordsThatDecompressToFarMoreThanTheyStoreAreRefusedWithinBoundedMemory) {
    // A crafted city: beside a small city's classes, 30 class records of about 64 KB each, every
    // one a whole stream of 16 MB of zeros, each class announcing 1.3 million objects. Each record
    // decompresses, its first entry is not whole, and the load fails. What the load holds at once
    // stays bounded by what the file stores, not by what it claims: the records read ahead and not
    // let go yet, the id table and the objects made ahead (held all at once, the claims came to
    // about a gigabyte).
    const std::vector<cNode*> nodes = Graph(40);
    const cJNString path = PathOf("City - Claims.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    constexpr uint32 kClaiming = 30;
    constexpr uint32 kListed = kDBPFMaxCompressSize;
    std::vector<uint8> block;
    ASSERT_TRUE(DBPFCompressRecord(std::vector<uint8>(kListed, 0).data(), kListed, block, true));
    ASSERT_LT(block.size(), 100u * 1024);
    {
        cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
        ASSERT_TRUE(segment->Init());
        segment->SetPath(path);
        ASSERT_TRUE(segment->Open(true, true));
        std::vector<uint8> index(12 + 8 * (kNodeClassCount + kClaiming));
        uint32 size = static_cast<uint32>(index.size());
        ASSERT_EQ(segment->ReadRecord(kIndexKey, index.data(), size), 12u + 8 * kNodeClassCount);
        store_le32(index.data() + 4, kNodeClassCount + kClaiming);
        store_le32(index.data() + 8, 0xFFFFFFF0u);
        for (uint32 c = 0; c < kClaiming; ++c) {
            const cKWPersistResourceKey key(kNodeClassBase + 0x100 + c, cVX9COMSerializer::kClassRecordGroup, 0);
            store_le32(index.data() + 12 + 8 * (kNodeClassCount + c), key.mType);
            store_le32(index.data() + 16 + 8 * (kNodeClassCount + c), 1300000);
            ASSERT_TRUE(segment->WriteRecordRaw(key, block.data(), static_cast<uint32>(block.size())));
            ASSERT_TRUE(segment->SetRecordCompressed(key, true, kListed));
        }
        ASSERT_TRUE(segment->WriteRecord(kIndexKey, index.data(), static_cast<uint32>(index.size())));
        ASSERT_TRUE(segment->Close());
    }
    const bool measured = ResetPeakMemory();
    const uint64 before = ResidentMemory("VmRSS:");
    LoadResult& result = Load(path);
    const uint64 peak = ResidentMemory("VmHWM:");
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.objects);
#ifdef VELDRANE_THREAD_SANITIZER
    GTEST_SKIP() << "the thread checker's own memory grows with every byte the load touches";
#endif
    if (!measured)
        GTEST_SKIP() << "the system keeps no peak of resident memory to start again from";
    EXPECT_LT(peak - std::min(peak, before), uint64(300) << 20) << "peak " << (peak >> 20) << " MB, before "
                                                                  << (before >> 20) << " MB";
}

TEST_F(COMSerializerTest, AFailedClassFailsTheLoadEvenWhenLaterClassesSucceed) {
    const std::vector<cNode*> nodes = Graph(60);
    const cJNString path = PathOf("City - Early.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "Read throws" : "Read returns false");
        gFaults = Faults{};
        gFaults.failReadClass = kNodeClassBase + 1;
        gFaults.readThrows = throws;
        LoadResult& result = Load(path);
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.objects);
        ASSERT_EQ(result.nodes.size(), 1u);
        const cNode* first = result.nodes[0]->links[0];
        EXPECT_EQ(first->timesRead, 0u) << "class 1 was not read";
        EXPECT_TRUE(first->links.empty());
        const cNode* later = result.nodes[0]->links[1];
        EXPECT_EQ(later->classId, kNodeClassBase + 7);
        EXPECT_EQ(later->timesRead, 1u) << "later classes were read all the same";
        EXPECT_EQ(later->index, 17u);
    }
}

TEST_F(COMSerializerTest, ATruncatedFileIsAClearFailureAtEveryLength) {
    const std::vector<cNode*> nodes = Graph(40);
    const cJNString path = PathOf("City - Whole.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    const std::vector<uint8> whole = FileBytes(path);
    const cJNString cut = PathOf("City - Cut.vx9");
    for (std::size_t length = 0; length < whole.size(); length += 1 + length / 8) {
        SCOPED_TRACE(length);
        {
            std::ofstream out(cut.Data(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(whole.data()), std::streamsize(length));
        }
        LoadResult& result = Load(cut);
        EXPECT_FALSE(result.ok());
    }
}

TEST_F(COMSerializerTest, AnIndexNamingAClassThatCannotBeMadeFailsTheLoad) {
    const std::vector<cNode*> nodes = Graph(30);
    const cJNString path = PathOf("City - Strange.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    const std::vector<uint8> class5 = RecordOf(path, ClassKey(5));

    struct Case {
        const char* what;
        uint32 classId;
    } cases[] = {{"unknown class", 0x0BADC1A5}, {"class without the serialisable face", kPlainClassID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cJNString copy = PathOf(std::string("City - ") + c.what + ".vx9");
        std::filesystem::copy_file(path.Data(), copy.Data());
        // Class 5's record and index entry are put under the other class id.
        EditRecord(copy, kIndexKey, [&](std::vector<uint8>& bytes) { store_le32(bytes.data() + 12 + 8 * 5, c.classId); });
        EditRecord(copy, cKWPersistResourceKey(c.classId, cVX9COMSerializer::kClassRecordGroup, 0),
                   [&](std::vector<uint8>& bytes) { bytes = class5; });
        LoadResult& result = Load(copy);
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.objects);
    }
}

TEST_F(COMSerializerTest, AnnouncedCountsBeyondTheRecordAreRefusedBeforeAnythingIsMade) {
    const std::vector<cNode*> nodes = Graph(20);
    const cJNString path = PathOf("City - Counts.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8>&)> edit;
    } cases[] = {
        {"class count beyond the index", [](std::vector<uint8>& b) { store_le32(b.data() + 4, 0x10000000); }},
        {"index version 2", [](std::vector<uint8>& b) { store_le32(b.data(), 2); }},
        {"ten million objects", [](std::vector<uint8>& b) { store_le32(b.data() + 16, 10000000); }},
        {"more objects than the record holds", [](std::vector<uint8>& b) { store_le32(b.data() + 16, 1000); }},
        {"one object fewer", [](std::vector<uint8>& b) { store_le32(b.data() + 16, 1); }},
        {"a class listed twice", [](std::vector<uint8>& b) { store_le32(b.data() + 20, kNodeClassBase); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cJNString copy = PathOf(std::string("City - ") + c.what + ".vx9");
        std::filesystem::copy_file(path.Data(), copy.Data());
        EditRecord(copy, kIndexKey, c.edit);
        LoadResult& result = Load(copy);
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.objects);
    }
}

TEST_F(COMSerializerTest, ReferencesTakeFourOrEightBytesAndAnObjectIsWrittenOnce) {
    cNode* node = Make(2, 5, 55);
    const cJNString path = PathOf("City - Refs.vx9");
    ASSERT_TRUE(SaveRoots(path, {nullptr, node, node}));
    const std::vector<uint8> root = RecordOf(path, cKWPersistResourceKey(kRootType, kRootGroup, 0));
    // Version word, count, null reference, two identical references.
    ASSERT_EQ(root.size(), 2u + 4 + 4 + 8 + 8);
    EXPECT_EQ(load_le32(root.data() + 6), 0u);
    EXPECT_EQ(load_le32(root.data() + 10), 1u) << "the first object of the save has id 1";
    EXPECT_EQ(load_le32(root.data() + 14), kNodeClassBase + 2);
    EXPECT_EQ(std::vector<uint8>(root.begin() + 10, root.begin() + 18),
              std::vector<uint8>(root.begin() + 18, root.end()));

    const std::vector<uint8> record = RecordOf(path, ClassKey(2));
    ASSERT_EQ(record.size(), load_le32(record.data())) << "one entry";
    EXPECT_EQ(load_le32(record.data() + 8), 1u);
    EXPECT_EQ(load_le32(record.data() + 4), cVX9COMSerializer::EntryCRC(record.data() + 8, uint32(record.size())));
    EXPECT_EQ(load_le32(record.data() + 12), 5u) << "then the object's own data";
}

TEST_F(COMSerializerTest, ASaveWithoutObjectsLeavesTheFilesObjectsAlone) {
    const std::vector<cNode*> nodes = Graph(10);
    const cJNString path = PathOf("City - Alone.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    const std::vector<uint8> index = RecordOf(path, kIndexKey);

    // Open the file writable only to rewrite one record, as the regional-city helpers do.
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, true, true);
    ASSERT_NE(segment, nullptr);
    ASSERT_TRUE(VX9WriteStringRecord(segment, 1, 2, cJNString("note")));
    ASSERT_TRUE(VX9CloseSaveGame(segment));
    EXPECT_EQ(RecordOf(path, kIndexKey), index);
    EXPECT_TRUE(Load(path).ok());

    const cJNString empty = PathOf("City - Empty.vx9");
    ASSERT_TRUE(SaveRoots(empty, {}));
    EXPECT_TRUE(RecordOf(empty, kIndexKey).empty()) << "no index record";
}

TEST_F(COMSerializerTest, LoadNowReadsTheObjectAtOnceAndOnlyOnce) {
    // Node 0 (class 0) refers to nodes of class 9 and 5 that are read at once, and they to others.
    const std::vector<cNode*> nodes = Graph(50);
    for (cNode* node : nodes)
        node->loadLinksNow = true;
    const cJNString path = PathOf("City - Now.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[49], nodes[0]}));
    gFaults = Faults{};
    LoadResult& result = Load(path, true);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(gFaults.reads, 50u) << "fifty objects, fifty reads";
    EXPECT_EQ(result.nodes[0]->timesRead, 1u);
    EXPECT_EQ(result.nodes[0]->index, 49u) << "read when the root record met it";
}

TEST_F(COMSerializerTest, AnObjectReadAtOnceDuringTheClassPassesIsReadOnceAndItsFailureFailsTheLoad) {
    // Each node reads the node it links to at once, so every object of the classes after the first
    // is read at once from an earlier class's pass, before its own class's pass comes: that pass
    // reads none of them again, and a read that failed must still fail the load.
    const std::vector<cNode*> nodes = Graph(60);
    const cJNString path = PathOf("City - Read At Once.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    const cJNString damaged = PathOf("City - Read At Once Damaged.vx9");
    std::filesystem::copy_file(path.Data(), damaged.Data());
    // The first entry of class 5 claims a thousand links it does not hold; its CRC is made right
    // again, so that only the object's read can tell.
    EditRecord(damaged, ClassKey(5), [](std::vector<uint8>& bytes) {
        const uint32 size = load_le32(bytes.data());
        ASSERT_GE(size, 32u);
        store_le32(bytes.data() + 28, 1000);
        store_le32(bytes.data() + 4, cVX9COMSerializer::EntryCRC(bytes.data() + 8, size));
    });
    gLoadedNodesLoadLinksNow = true;
    {
        SCOPED_TRACE("a whole file");
        gFaults = Faults{};
        LoadResult& result = Load(path);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(gFaults.reads, 60u) << "an object read at once is not read again in its class's pass";
        ASSERT_EQ(result.nodes.size(), 1u);
        EXPECT_EQ(result.nodes[0]->links[0]->links[0]->index, 2u);
    }
    for (const bool damagedEntry : {false, true}) {
        SCOPED_TRACE(damagedEntry ? "an entry of class 5 damaged" : "class 5 fails its reads");
        gFaults = Faults{};
        if (!damagedEntry)
            gFaults.failReadClass = kNodeClassBase + 5;
        LoadResult& result = Load(damagedEntry ? damaged : path);
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.objects) << "an object half read makes no city";
    }
}

TEST_F(COMSerializerTest, SerializerOpensOnlyOnAnOpenSegmentInALoadOrSaveMode) {
    cJNAutoRefCount<cVX9COMSerializer> serializer(new cVX9COMSerializer);
    EXPECT_TRUE(serializer->Close()) << "closing what was never opened";
    EXPECT_FALSE(serializer->Open(nullptr, kVX9SerializerLoad));
    EXPECT_FALSE(serializer->LoadClassObjects());
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(PathOf("City - Modes.vx9"), true, false);
    ASSERT_NE(segment, nullptr);
    cJNAutoRefCount<cIVX9DBSegment> city;
    ASSERT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()));
    EXPECT_FALSE(serializer->Open(city, kVX9SerializerClosed));
    EXPECT_TRUE(serializer->Open(city, kVX9SerializerSave));
    EXPECT_EQ(serializer->GetMode(), kVX9SerializerSave);
    EXPECT_FALSE(serializer->LoadClassObjects()) << "a saving serializer loads nothing";
    EXPECT_TRUE(serializer->Close());
    EXPECT_EQ(serializer->GetMode(), kVX9SerializerClosed);
    city = nullptr;
    EXPECT_TRUE(VX9CloseSaveGame(segment));
}

TEST_F(COMSerializerTest, ASerializerThatIsNotTheSegmentsOwnSavesItsObjects) {
    // References it is handed are written at once; its class records are as the segment's own.
    cNode* node = Make(3, 7, 77);
    const cJNString path = PathOf("City - Other Serializer.vx9");
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    ASSERT_NE(segment, nullptr);
    cJNAutoRefCount<cIVX9DBSegment> city;
    ASSERT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()));
    cJNAutoRefCount<cVX9COMSerializer> serializer(new cVX9COMSerializer);
    ASSERT_TRUE(serializer->Open(city, kVX9SerializerSave));
    {
        cVX9AutoSaveStream root(segment, kRootType, kRootGroup, 0, 1);
        root.GetStream()->SetUint32(1);
        ASSERT_TRUE(serializer->WriteKWSerializable(*root.GetStream(), node));
    }
    EXPECT_TRUE(serializer->SaveClassObjects());
    EXPECT_TRUE(serializer->Close());
    city = nullptr;
    ASSERT_TRUE(VX9CommitSaveGame(segment, temporary, path));

    const std::vector<uint8> record = RecordOf(path, ClassKey(3));
    ASSERT_GE(record.size(), 12u);
    ASSERT_EQ(load_le32(record.data()), record.size()) << "one entry";
    EXPECT_EQ(load_le32(record.data() + 4), cVX9COMSerializer::EntryCRC(record.data() + 8, uint32(record.size())));
    LoadResult& result = Load(path);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.nodes.size(), 1u);
    EXPECT_EQ(result.nodes[0]->value, 77);
}

TEST_F(COMSerializerTest, AReferenceNamingAnObjectUnderAnotherClassNeverReachesThatObject) {
    // Node 1 (class 1) refers to node 2 (class 0), made by the time class 1 is read. With the
    // reference's class id changed to class 1 (the entry's CRC made right again) the id names no
    // object of class 1, and class 1 cannot make one more than it announced: the load fails.
    cNode* root = Make(0, 0, 10);
    cNode* middle = Make(1, 1, 11);
    cNode* leaf = Make(0, 2, 12);
    root->links.emplace_back(middle);
    middle->links.emplace_back(leaf);
    const cJNString path = PathOf("City - Class Of Reference.vx9");
    ASSERT_TRUE(SaveRoots(path, {root}));
    ASSERT_TRUE(Load(path).ok()) << "the file as saved loads";

    EditRecord(path, ClassKey(1), [](std::vector<uint8>& bytes) {
        ASSERT_GE(bytes.size(), 40u);
        const uint32 size = load_le32(bytes.data());
        ASSERT_EQ(size, bytes.size()) << "one entry";
        constexpr uint32 kReference = 12 + 4 + 4 + 8 + 4; // after the header, index, value, weight, count
        ASSERT_EQ(load_le32(bytes.data() + kReference + 4), kNodeClassBase + 0);
        store_le32(bytes.data() + kReference + 4, kNodeClassBase + 1);
        store_le32(bytes.data() + 4, cVX9COMSerializer::EntryCRC(bytes.data() + 8, size));
    });
    LoadResult& result = Load(path);
    EXPECT_FALSE(result.ok());
}

TEST_F(COMSerializerTest, ObjectsOfTwoClassesUnderOneIdAreTwoObjects) {
    // Ids are keys together with the class id: a file (written elsewhere) whose node of class 1
    // has the id of the node of class 0 it refers to and that refers back loads both, each once.
    cNode* root = Make(0, 0, 10);
    cNode* leaf = Make(1, 1, 20);
    root->links.emplace_back(leaf);
    leaf->links.emplace_back(root);
    const cJNString path = PathOf("City - Shared Id.vx9");
    ASSERT_TRUE(SaveRoots(path, {root}));

    constexpr uint32 kReference = 12 + 4 + 4 + 8 + 4; // after the header, index, value, weight, count
    uint32 rootId = 0;
    EditRecord(path, ClassKey(0), [&](std::vector<uint8>& bytes) {
        ASSERT_EQ(load_le32(bytes.data()), bytes.size()) << "one entry";
        rootId = load_le32(bytes.data() + 8);
        ASSERT_EQ(load_le32(bytes.data() + kReference + 4), kNodeClassBase + 1);
        ASSERT_NE(load_le32(bytes.data() + kReference), rootId);
        store_le32(bytes.data() + kReference, rootId);
        store_le32(bytes.data() + 4, cVX9COMSerializer::EntryCRC(bytes.data() + 8, uint32(bytes.size())));
    });
    EditRecord(path, ClassKey(1), [&](std::vector<uint8>& bytes) {
        ASSERT_EQ(load_le32(bytes.data()), bytes.size()) << "one entry";
        ASSERT_EQ(load_le32(bytes.data() + kReference), rootId) << "the leaf refers to the root";
        store_le32(bytes.data() + 8, rootId);
        store_le32(bytes.data() + 4, cVX9COMSerializer::EntryCRC(bytes.data() + 8, uint32(bytes.size())));
    });

    LoadResult& result = Load(path);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.nodes.size(), 1u);
    cNode* loadedRoot = result.nodes[0].get();
    EXPECT_EQ(loadedRoot->value, 10);
    ASSERT_EQ(loadedRoot->links.size(), 1u);
    cNode* loadedLeaf = loadedRoot->links[0].get();
    ASSERT_NE(loadedLeaf, loadedRoot);
    EXPECT_EQ(loadedLeaf->value, 20);
    EXPECT_EQ(loadedLeaf->timesRead, 1u);
    ASSERT_EQ(loadedLeaf->links.size(), 1u);
    EXPECT_EQ(loadedLeaf->links[0].get(), loadedRoot);
    loadedLeaf->links.clear();
}

TEST_F(COMSerializerTest, ObjectsThatSeekInTheirRecordAndReferToUnserialisableObjectsComeBackWhole) {
    // Many such objects of one class are written one after the other, so that null references move
    // the bytes of the objects written after them, and frames are measured while references are
    // still being resolved. Each refers to an object without a serialisable face before, between
    // and after other objects, and writes one reference over bytes already written.
    RegisterSlotNodeClasses();
    constexpr uint32 kCount = 1000;
    cJNAutoRefCount<cPlain> plain(new cPlain);
    std::vector<cJNAutoRefCount<cSlotNode>> nodes = MakeSlotNodes(kSlotNodeClassBase, kCount);
    for (uint32 i = 0; i < kCount; ++i) {
        nodes[i]->framed = true;
        nodes[i]->Add(kSlotPlain, plain);
        nodes[i]->Add(kSlotPlain, static_cast<cIKWSerializable*>(nodes[(i + 1) % kCount].get()));
        nodes[i]->Add(kSlotPlain, plain);
        nodes[i]->Add(kSlotOverwritten, plain);
        nodes[i]->Add(kSlotPlain, static_cast<cIKWSerializable*>(nodes[(i * 7 + 3) % kCount].get()));
    }
    // One object refers to many more, every other one without a serialisable face.
    constexpr uint32 kMany = 5000;
    for (uint32 i = 0; i < kMany; ++i)
        nodes[10]->Add(kSlotPlain, i % 2 == 0 ? static_cast<cIKWUnknown*>(plain.get())
                                              : static_cast<cIKWSerializable*>(nodes[(i * 31) % kCount].get()));
    const cJNString path = PathOf("City - Slots.vx9");
    ASSERT_TRUE(SaveSlotGraph(path, nodes[0]));

    // Every entry is its object's: a header, index, framed, count, frame length, the slots (a kind
    // byte and a reference each; 4 filler bytes after the null reference written over 8), check.
    const std::vector<uint8> record =
        RecordOf(path, cKWPersistResourceKey(kSlotNodeClassBase, cVX9COMSerializer::kClassRecordGroup, 0));
    constexpr uint32 kSlots = (1 + 4) + (1 + 8) + (1 + 4) + (1 + 4 + 4) + (1 + 8);
    constexpr uint32 kEntrySize = 12 + 4 + 1 + 4 + 4 + kSlots + 4;
    constexpr uint32 kManySize = kMany / 2 * (1 + 4) + kMany / 2 * (1 + 8);
    ASSERT_EQ(record.size(), kCount * kEntrySize + kManySize);
    for (uint32 at = 0; at < record.size();) {
        const uint32 size = load_le32(record.data() + at);
        ASSERT_TRUE(size == kEntrySize || size == kEntrySize + kManySize) << at;
        ASSERT_EQ(load_le32(record.data() + at + 4), cVX9COMSerializer::EntryCRC(record.data() + at + 8, size))
            << at;
        ASSERT_EQ(load_le32(record.data() + at + 21), size - kEntrySize + kSlots) << "the frame's length, patched in";
        ASSERT_EQ(load_le32(record.data() + at + 26), 0u) << "a null reference";
        at += size;
    }
    ExpectSlotGraphLoads(path, nodes);
}

TEST_F(COMSerializerTest, ObjectsOfOneClassLaidOutApartComeBackWhole) {
    // The objects of one class take turns: one with null references over filler first and its
    // references further on, one with no references at all (a short entry), one whose references
    // come first; so each entry's references lie elsewhere than the one before's, and where the
    // one before had references an entry may hold filler, other fields or nothing.
    RegisterSlotNodeClasses();
    constexpr uint32 kCount = 3000;
    cJNAutoRefCount<cPlain> plain(new cPlain);
    std::vector<cJNAutoRefCount<cSlotNode>> nodes = MakeSlotNodes(kSlotNodeClassBase + 1, kCount);
    const auto node = [&](uint32 i) { return static_cast<cIKWSerializable*>(nodes[i % kCount].get()); };
    for (uint32 i = 0; i < kCount; ++i) {
        switch (i % 3) {
        case 0:
            for (uint32 k = 0; k < 6; ++k)
                nodes[i]->Add(kSlotOverwritten, plain);
            nodes[i]->Add(kSlotPlain, node(i + 2));
            nodes[i]->Add(kSlotPlain, node(i * 7919 + 5));
            break;
        case 1:
            nodes[i]->framed = true;
            break;
        default:
            nodes[i]->Add(kSlotPlain, node(i + 1));
            nodes[i]->Add(kSlotPlain, node(i + 2));
            nodes[i]->Add(kSlotPlain, nullptr);
            nodes[i]->Add(kSlotOverwritten, node(i * 104729 + 11));
            break;
        }
    }
    const cJNString path = PathOf("City - Layouts.vx9");
    ASSERT_TRUE(SaveSlotGraph(path, nodes[0]));
    ExpectSlotGraphLoads(path, nodes);
}

TEST(COMSerializerEntryCRC, CoversAtMostTheFirst250000BytesAfterTheCRCField) {
    std::vector<uint8> data(300000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = uint8(i * 131 + (i >> 9));
    const struct {
        uint32 entrySize;
        uint32 covered;
    } cases[] = {{12, 4}, {100, 92}, {250007, 249999}, {250008, 250000}, {250009, 250000}, {300008, 250000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entrySize);
        EXPECT_EQ(cVX9COMSerializer::EntryCRC(data.data(), c.entrySize), nJNHash::CRC32(data.data(), c.covered));
    }
    EXPECT_NE(nJNHash::CRC32(data.data(), 250000), nJNHash::CRC32(data.data(), 249999));
}
