// A saved-city segment used out of order: streams and load guards that outlive the segment's close,
// a segment opened again after its shutdown, and an existing city file opened for writing.
#include <gtest/gtest.h>

#include <filesystem>

#include "persist/savegame/savegame_fixture.h"
#include "persist/savegame/vx9_db_segment.h"
#include "persist/savegame/vx9_db_segment_streams.h"

using namespace savetest;

namespace {

constexpr cKWPersistResourceKey kLifeKey{0x51, 0x52, 0x53};

class CitySegmentLifecycle : public SaveGameTest {
protected:
    cJNAutoRefCount<cVX9DBSegment> MakeSegment(const char* name) {
        cJNAutoRefCount<cVX9DBSegment> segment(new cVX9DBSegment);
        segment->Init();
        segment->SetPath(PathOf(name));
        return segment;
    }
};

} // namespace

// Streams a caller still holds when the segment closes under them fail from then on; closing them
// later neither crashes nor writes into the closed file, and what was committed before stays.
TEST_F(CitySegmentLifecycle, StreamsOutlivingTheSegmentsCloseFailCleanly) {
    cJNAutoRefCount<cVX9DBSegment> segment = MakeSegment("City - Late.vx9");
    ASSERT_TRUE(segment->Open(false, true));
    {
        cJNAutoRefCount<cIVX9DBSegmentOStream> out;
        ASSERT_TRUE(segment->OpenOStream(kLifeKey, out.AsPPTypeParam(), true));
        ASSERT_TRUE(out->SetUint32(0xCAFEF00D));
        ASSERT_TRUE(segment->CloseOStream(out));
    }
    cJNAutoRefCount<cIVX9DBSegmentOStream> late;
    ASSERT_TRUE(segment->OpenOStream(cKWPersistResourceKey(0x51, 0x52, 0x54), late.AsPPTypeParam(), true));
    ASSERT_TRUE(late->SetUint32(7));
    ASSERT_TRUE(segment->Close());
    EXPECT_FALSE(segment->IsOpen());

    EXPECT_FALSE(late->SetUint32(8)) << "the record under the stream was finished by the close";
    late->Close();
    late = nullptr;

    ASSERT_TRUE(segment->Open(true, false));
    cJNAutoRefCount<cIVX9DBSegmentIStream> in;
    ASSERT_TRUE(segment->OpenIStream(kLifeKey, in.AsPPTypeParam()));
    ASSERT_TRUE(segment->Close());
    uint32 value = 0;
    EXPECT_FALSE(in->GetUint32(value));
    EXPECT_TRUE(in->GetError());
    in->Close();
    in = nullptr;
    EXPECT_FALSE(segment->OpenIStream(kLifeKey, in.AsPPTypeParam())) << "a closed segment hands out nothing";
    EXPECT_EQ(in, nullptr);

    ASSERT_TRUE(segment->Open(true, false));
    cVX9AutoLoadStream guard(segment->AsIKWPersistDBSegment(), kLifeKey.mType, kLifeKey.mGroup, kLifeKey.mInstance);
    ASSERT_TRUE(guard.IsOpen());
    EXPECT_EQ(0xF00Du, guard.GetVersion()) << "the first 16 bits are the version word";
    EXPECT_TRUE(segment->Close());
}

// A segment that was shut down has no serializer any more and is not opened again; asking for its
// serializer's work fails instead of reaching an object that is gone.
TEST_F(CitySegmentLifecycle, AShutDownSegmentStaysClosed) {
    cJNAutoRefCount<cVX9DBSegment> segment = MakeSegment("City - Shut.vx9");
    ASSERT_TRUE(segment->Open(false, true));
    ASSERT_TRUE(segment->Shutdown());
    EXPECT_FALSE(segment->IsOpen());
    segment->Init();
    EXPECT_FALSE(segment->Open(false, true));
    EXPECT_FALSE(segment->IsOpen());
    EXPECT_FALSE(segment->SaveClassObjects());
    EXPECT_FALSE(segment->LoadClassObjects());
    cJNAutoRefCount<cIVX9DBSegmentOStream> out;
    EXPECT_FALSE(segment->OpenOStream(kLifeKey, out.AsPPTypeParam(), true));
    EXPECT_TRUE(segment->Close());
}

// A city file opened again for writing only to change records of its own (as the region does with
// its summary records) reuses and frees space in place and, once the free space grows past its
// share, is compacted into a fresh file at close. The city's objects must load after every step.
TEST_F(CitySegmentLifecycle, ACityRewrittenInPlaceUntilItCompactsStillLoads) {
    std::vector<cNode*> nodes;
    for (uint32 i = 0; i < 40; ++i)
        nodes.push_back(Make(i % 3, i, int32(i * 7)));
    for (uint32 i = 0; i + 1 < nodes.size(); ++i)
        nodes[i]->links.emplace_back(nodes[i + 1]);
    const cJNString path = PathOf("City - Rewritten.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));

    const cKWPersistResourceKey blob(0x6ABC0001, 0x6ABC0002, 0);
    auto rewrite = [&](uint32 size, bool remove) {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, true, true);
        ASSERT_NE(segment, nullptr);
        if (remove) {
            ASSERT_TRUE(segment->DeleteRecord(blob));
        } else {
            std::vector<uint8> bytes(size);
            for (uint32 i = 0; i < size; ++i)
                bytes[i] = uint8(i * 131 + size);
            ASSERT_TRUE(segment->WriteRecord(blob, bytes.data(), size));
        }
        ASSERT_TRUE(VX9WriteStringRecord(segment, 7, 8, cJNString(remove ? "gone" : "a longer note")));
        ASSERT_TRUE(VX9CloseSaveGame(segment));
    };
    const uint64 saved = std::filesystem::file_size(path.Data());
    for (const auto& [size, remove] : {std::pair{3000u, false}, std::pair{200u, false}, std::pair{5000u, false},
                                       std::pair{0u, true}}) {
        SCOPED_TRACE(size);
        rewrite(size, remove);
        LoadResult result = LoadRoots(path);
        ASSERT_TRUE(result.ok());
        ASSERT_EQ(result.nodes.size(), 1u);
        uint32 reached = 0;
        for (cNode* node = result.nodes[0]; node; node = node->links.empty() ? nullptr : node->links[0].get()) {
            EXPECT_EQ(node->index, reached);
            EXPECT_EQ(node->value, int32(reached * 7));
            ++reached;
        }
        EXPECT_EQ(reached, 40u);
        result.nodes.clear();
        BreakAllLinks();
    }
    // The last rewrite freed the large record: the file went back to about its first size.
    EXPECT_LT(std::filesystem::file_size(path.Data()), saved + 200);
    cJNString text;
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(VX9ReadStringRecord(segment, 7, 8, text));
    EXPECT_STREQ(text.ToChar(), "gone");
    EXPECT_FALSE(segment->TestForRecord(blob));
    VX9CloseSaveGame(segment);
}
