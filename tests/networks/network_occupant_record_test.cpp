#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "networks/network_record.h"
#include "networks/pieces/vx9_network_flag_upgrade.h"
#include "util/io/jn_mem_stream.h"

namespace {

using nettest::MakeRecord;
using nettest::NewPiece;
using nettest::PieceRecord;
using nettest::Written;

bool ReadInto(cVX9NetworkOccupant& piece, const std::vector<uint8>& bytes) {
    return nettest::ReadBytes(piece, bytes);
}

TEST(NetworkFlagUpgrade, OldBitsMoveToTheirPlacesAndAnUndrawnQuadStaysHidden) {
    const struct {
        uint32 old, now;
    } cases[] = {
        {0x80 | 0x10000 | 0x1, 0x10000001},
        {0x10000 | 0x1, 0x10000000 | 0x8000000 | 0x1},
        {0x80 | 0x800 | 0x1000, 0x2000000 | 0x4000000},
        {0x800 | 0x1000, 0x8000000}, // drawn triangles of an undrawn quad are cleared
        {0x80 | 0x20 | 0x40 | 0x2000 | 0x4000, 0x40000 | 0x80000 | 0x40 | 0x20},
        {0x80 | 0x100000 | 0x200000 | 0x400000 | 0x800000, 0x80 | 0x100 | 0x10000 | 0x20000},
        {0x80 | 0x1000000 | 0x4000000 | 0x20000000, 0x100000 | 0x80000000 | 0x200000},
        {0x80 | 0x8000 | 0x40000 | 0x80000 | 0x200 | 0x400, 0x400000 | 0x20000000 | 0x40000000 | 0x800000 | 0x1000000},
        {0x80 | 0x100 | 0x20000 | 0x2000000 | 0x8000000 | 0x10000000 | 0x40000000 | 0x80000000, 0}, // dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(VX9UpgradeOldNetworkFlags(c.old), c.now) << std::hex << c.old;
}

TEST(NetworkOccupantRecord, APieceWrittenAndReadGivesEveryFieldButTheRunTimeOnes) {
    auto piece = NewPiece();
    const float corners[4][3] = {{32, 1, 48}, {32, 2, 64}, {48, 5, 64}, {48, 3, 48}};
    ASSERT_TRUE(piece->Init(corners));
    piece->SetQuadDraw(0x5D00, 0x82);
    piece->SetVariation(3);
    piece->SetUnderTexture(0x66);
    piece->SetNetworkFlag(0x1 | 0x40 | kVX9NetworkPieceImmovable | kVX9NetworkPieceRunTimeFlags);
    piece->SetEdgeTypesFlag(0, 0x00020002);
    piece->SetEdgeTypesFlag(6, 0x02000200);
    piece->SetCostOfDemolition(-5'000'000'000LL);
    piece->SetPathIDOverride(0x999);
    piece->SetComplexPieceOrigin(2, 3);
    piece->SetOneWayDirections(0x11);
    cVX9NetworkOccupant::tAddOnPart part;
    part.texture = 0x1234;
    part.vertices[1] = {40, 7, 50, 1, 2, 3, 0, 0.5f, 0.75f};
    piece->AddPart(part);
    tVX9NetworkPieceTransform t;
    t.flags = t.kFlagTranslation | t.kFlagScale;
    t.translation[1] = 5;
    t.scale = 2;
    piece->SetTransform(t);
    const std::vector<uint8> bytes = Written(*piece);

    auto back = NewPiece();
    ASSERT_TRUE(ReadInto(*back, bytes)) << back->GetReadError();
    EXPECT_EQ(back->PieceId(), 0x5D00u);
    EXPECT_EQ(back->GetRotationAndFlip(), 0x82u);
    EXPECT_EQ(back->GetVariation(), 3u);
    EXPECT_EQ(back->GetUnderTexture(), 0x66u);
    EXPECT_EQ(back->GetNetworkFlag(), piece->GetNetworkFlag() & ~kVX9NetworkPieceRunTimeFlags);
    EXPECT_TRUE(back->GetEdgeStore() == piece->GetEdgeStore());
    EXPECT_EQ(back->GetCostOfDemolition(), -5'000'000'000LL);
    EXPECT_EQ(back->GetPathIDOverride(), 0x999u);
    EXPECT_FALSE(back->CheckForRetrofit()) << "only older records are marked";
    uint32 x = 0, z = 0;
    ASSERT_TRUE(back->GetComplexPieceOrigin(x, z));
    EXPECT_EQ(x, 2u);
    EXPECT_EQ(back->GetOneWayDirections(), 0x11u);
    EXPECT_TRUE(back->GetTransform() == t);
    for (uint32 i = 0; i < 4; ++i) {
        cVX9NetworkOccupant::tVertex expected = piece->GetCorner(i);
        expected.a = 255; // the translucent piece loads opaque
        EXPECT_TRUE(back->GetCorner(i) == expected) << i;
    }
    ASSERT_EQ(back->GetParts().size(), 1u);
    part.vertices[1].a = 255;
    EXPECT_TRUE(back->GetParts()[0] == part);
    float amin[3], amax[3], bmin[3], bmax[3];
    piece->GetBoundingBox(amin, amax);
    back->GetBoundingBox(bmin, bmax);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(amin[i], bmin[i]);
        EXPECT_EQ(amax[i], bmax[i]);
    }
    auto again = NewPiece();
    ASSERT_TRUE(ReadInto(*again, Written(*back)));
    EXPECT_EQ(Written(*again), Written(*back)) << "what was read writes the same bytes again";
    ASSERT_TRUE(piece->Shutdown());
}

TEST(NetworkOccupantRecord, OlderVersionsAreBroughtUpToDate) {
    const struct {
        uint16 version;
        uint32 flags, pathIdOverride;
        uint32 flagsRead;
        bool origin, retrofit;
    } cases[] = {
        {4, 0x80 | 0x10000 | 0x1, 0, 0x10000001, false, false}, // legacy transform, old flags
        {5, 0x10000 | 0x1, 0, 0x18000001, false, false},
        {5, 0x80 | 0x4000, 0x42, 0x20, true, true},
        {6, 0x02004001, 0x42, 0x02000001, true, true},   // run-time bits cleared
        {7, 0x02000001, 0x42, 0x02000001, false, true},  // no offset, still marked
        {8, 0x02000001, 0x42, 0x02000001, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "version " << c.version);
        PieceRecord r;
        r.version = c.version;
        r.flags = c.flags;
        r.pathIdOverride = c.pathIdOverride;
        r.alpha = 7;
        auto piece = NewPiece();
        ASSERT_TRUE(ReadInto(*piece, MakeRecord(r))) << piece->GetReadError();
        EXPECT_EQ(piece->GetNetworkFlag(), c.flagsRead);
        uint32 x = 0, z = 0;
        EXPECT_EQ(piece->GetComplexPieceOrigin(x, z), c.origin);
        if (c.origin) { // centre (40, 56) plus the offset (40, -8), in cells
            EXPECT_EQ(x, 5u);
            EXPECT_EQ(z, 3u);
        }
        EXPECT_EQ(piece->CheckForRetrofit(), c.retrofit);
        EXPECT_EQ(piece->GetCorner(0).a, 255u);
        EXPECT_EQ(piece->GetParts().at(0).vertices[2].a, 255u);
        EXPECT_EQ(piece->GetCorner(2).y, 3.0f);
        EXPECT_EQ(piece->GetCostOfDemolition(), 123);
    }
}

TEST(NetworkOccupantRecord, DamagedRecordsAreRefusedByNameAndChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        PieceRecord r;
        const char* error;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, const char* error, auto change) {
        PieceRecord r;
        change(r);
        cases.push_back({what, r, error});
    };
    add("version 3", "version 3", [](PieceRecord& r) { r.version = 3; });
    add("version 9", "version 9", [](PieceRecord& r) { r.version = 9; });
    add("rotation 4", "rotation 4 above 3", [](PieceRecord& r) { r.rotationFlip = 0x84; });
    add("NaN height", "corner", [&](PieceRecord& r) { r.heights[2] = nan; });
    add("infinite box", "bounding box", [&](PieceRecord& r) { r.box[3] = inf; });
    add("part count past the end", "add-on parts beyond", [](PieceRecord& r) { r.partCount = 0x7FFFFFFF; });
    add("store count past the end", "entries beyond", [](PieceRecord& r) { r.storeCount = 200; });
    add("store version 1", "edge connection store: version 1", [](PieceRecord& r) { r.storeVersion = 1; });
    add("offset off the map", "off the map", [](PieceRecord& r) {
        r.version = 6;
        r.pathIdOverride = 1;
        r.pathOffset[0] = -1e9f;
    });
    add("NaN offset", "off the map", [&](PieceRecord& r) {
        r.version = 5;
        r.pathIdOverride = 1;
        r.pathOffset[1] = nan;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto piece = NewPiece();
        piece->SetQuadDraw(0x4242, 2);
        piece->SetEdgeTypesFlag(0, 0x2);
        EXPECT_FALSE(ReadInto(*piece, MakeRecord(c.r)));
        EXPECT_NE(piece->GetReadError().find(c.error), std::string::npos) << piece->GetReadError();
        EXPECT_EQ(piece->PieceId(), 0x4242u);
        EXPECT_EQ(piece->GetRotationAndFlip(), 2u);
        EXPECT_EQ(piece->GetEdgeTypesFlag(0), 0x2u);
        EXPECT_TRUE(piece->GetParts().empty());
        EXPECT_FALSE(piece->CheckForRetrofit());
    }
}

TEST(NetworkOccupantRecord, EveryCutOfARecordIsRefused) {
    PieceRecord r;
    r.storeCount = 2;
    r.partCount = r.partsWritten = 2;
    const std::vector<uint8> bytes = MakeRecord(r);
    auto whole = NewPiece();
    ASSERT_TRUE(ReadInto(*whole, bytes)) << whole->GetReadError();
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto piece = NewPiece();
        const std::vector<uint8> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(ReadInto(*piece, cut)) << n;
        EXPECT_TRUE(piece->GetParts().empty()) << n;
    }
}

TEST(NetworkEdgeStoreRecord, RefusesOtherVersionsUnknownAndRepeatedTypes) {
    cVX9EdgeConnectionStore store;
    store.SetEdgeTypeConfig(0, 0x2);
    store.SetEdgeTypeConfig(4, 0x200);
    cJNMemOStream out;
    ASSERT_TRUE(store.Write(out));
    const std::vector<uint8> good(out.GetData(), out.GetData() + out.GetSize());
    const struct {
        size_t at;
        uint8 value;
        const char* error;
    } damage[] = {
        {0, 3, "version 3"},
        {3, 13, "network type 13 unknown"},
        {8, 0, "network type 0 twice"},
        {2, 2, "entries beyond"}, // two entries announced, one present
    };
    for (const auto& d : damage) {
        std::vector<uint8> bytes = good;
        bytes[d.at] = d.value;
        cVX9EdgeConnectionStore back;
        back.SetEdgeTypeConfig(1, 0x7);
        cJNMemIStream in(bytes.data(), uint32(bytes.size()));
        std::string error;
        EXPECT_FALSE(back.Read(in, &error)) << d.error;
        EXPECT_NE(error.find(d.error), std::string::npos) << error;
        EXPECT_EQ(back.GetEdgeTypeConfig(), 0x7u) << "unchanged";
    }
    cVX9EdgeConnectionStore back;
    cJNMemIStream in(good.data(), uint32(good.size()));
    ASSERT_TRUE(back.Read(in));
    EXPECT_TRUE(back == store);
}

} // namespace
