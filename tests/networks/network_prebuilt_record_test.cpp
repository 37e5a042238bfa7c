#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "networks/network_record.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"

namespace {

using nettest::ReadBytes;
using nettest::Written;
using tPrebuilt = cVX9NetworkOccupantWithPreBuiltModel;

// A prebuilt record of `version` around a version-8 piece record, with or without a support model.
std::vector<uint8> PrebuiltRecord(uint16 version, uint32 support, float angle = 0.5f) {
    const std::vector<uint8> piece = nettest::MakeRecord({});
    nettest::SavedCityValues values;
    propstest::VecOStream out(true);
    out.SetUint16(version);
    out.SetVoid(piece.data(), uint32(piece.size()));
    for (float v : {1.0f, 2.0f, 3.0f})
        out.SetFloat32(v);
    for (int i = 0; i < (version == 3 ? 6 : 0); ++i)
        out.SetUint32(0xDEAD0000u + uint32(i));
    out.SetUint32(0x5AD0);
    out.SetUint8(0x83);
    out.SetUint32(support);
    if (support) {
        out.SetFloat32(angle);
        for (float v : {4.0f, 5.0f, 6.0f})
            out.SetFloat32(v);
    }
    if (version == 3)
        out.SetUint32(0xBEEF);
    return out.bytes;
}

TEST(NetworkPrebuiltRecord, VersionsThreeAndFourReadTheModelSupportAndShadow) {
    for (uint16 version : {3, 4}) {
        for (uint32 support : {0u, 0x77u}) {
            SCOPED_TRACE(::testing::Message() << "version " << version << " support " << support);
            cJNAutoRefCount<tPrebuilt> piece(new tPrebuilt);
            const std::vector<uint8> bytes = PrebuiltRecord(version, support);
            ASSERT_TRUE(ReadBytes(*piece, bytes)) << piece->GetReadError();
            EXPECT_EQ(piece->GetModelOffset()[2], 3.0f);
            EXPECT_EQ(piece->GetShadowTexture(), 0x5AD0u);
            EXPECT_EQ(piece->GetShadowRotationAndFlip(), 0x83u);
            EXPECT_EQ(piece->GetSupportModelId(), support);
            EXPECT_EQ(piece->IsSupportPylonPresent(), support != 0);
            EXPECT_EQ(piece->GetSupportAngle(), support ? 0.5f : 0.0f);
            EXPECT_EQ(piece->GetSupportOffset()[0], support ? 4.0f : 0.0f);
            EXPECT_TRUE(piece->IsImmovable());
            EXPECT_EQ(piece->PieceId(), 0x5D00u) << "the piece record inside";

            // Written again as version 4 (opaque and immovable), and read back the same.
            const std::vector<uint8> again = Written(*piece);
            EXPECT_EQ(again[0], 4u);
            cJNAutoRefCount<tPrebuilt> back(new tPrebuilt);
            ASSERT_TRUE(ReadBytes(*back, again)) << back->GetReadError();
            EXPECT_EQ(Written(*back), again);
        }
    }
}

TEST(NetworkPrebuiltRecord, OtherVersionsCutsAndNonFinitePlacementsAreRefused) {
    const struct {
        const char* what;
        std::vector<uint8> bytes;
        const char* error;
    } cases[] = {
        {"version 2", PrebuiltRecord(2, 0), "version 2"},
        {"version 5", PrebuiltRecord(5, 0), "version 5"},
        {"NaN angle", PrebuiltRecord(4, 1, std::numeric_limits<float>::quiet_NaN()), "not finite"},
        {"support cut off", [] {
             auto b = PrebuiltRecord(4, 1);
             b.resize(b.size() - 6);
             return b;
         }(), "cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cJNAutoRefCount<tPrebuilt> piece(new tPrebuilt);
        EXPECT_FALSE(ReadBytes(*piece, c.bytes));
        EXPECT_NE(piece->GetReadError().find(c.error), std::string::npos) << piece->GetReadError();
        EXPECT_EQ(piece->GetSupportModelId(), 0u);
        EXPECT_EQ(piece->GetShadowTexture(), 0u);
    }
}

TEST(NetworkPrebuiltRecord, APrebuiltPieceIsManagedAndAnsweredAsItsClass) {
    cJNAutoRefCount<tPrebuilt> piece(new tPrebuilt);
    EXPECT_TRUE(piece->IsManagedGlobally());
    EXPECT_TRUE(piece->IsImmovable());
    EXPECT_EQ(piece->GetKWCLSID(), 0x49C1A034u);
    void* out = nullptr;
    ASSERT_TRUE(piece->QueryInterface(0x49C1A034, &out));
    piece->Release();
    ASSERT_TRUE(piece->QueryInterface(kIVX9NetworkOccupantIID, &out));
    piece->Release();
}

} // namespace

namespace {

cJNAutoRefCount<cVX9NetworkOccupantWithPreBuiltModel> PrebuiltOver(const float h[4], uint32 flags = 0) {
    cJNAutoRefCount<cVX9NetworkOccupantWithPreBuiltModel> piece(new cVX9NetworkOccupantWithPreBuiltModel);
    const float corners[4][3] = {{32, h[0], 48}, {32, h[1], 64}, {48, h[2], 64}, {48, h[3], 48}};
    // Started as any network piece is, and split after, as the tool and the starter pieces do.
    EXPECT_TRUE(static_cast<cVX9NetworkOccupant&>(*piece).Init(corners));
    piece->SetNetworkFlag(flags);
    return piece;
}

TEST(NetworkPrebuiltShear, PlanesFollowTheCornersOnEitherSplit) {
    const struct {
        const char* what;
        float h[4];
        uint32 flags;
        float shear[6];
        float centre;
    } cases[] = {
        {"flat", {5, 5, 5, 5}, 0, {0, 0, 0, 0, 0, 0}, 5},
        {"rising toward +x", {0, 0, 16, 16}, 0, {1, 0, -8, 1, 0, -8}, 8},
        {"rising toward +x, other split", {0, 0, 16, 16}, kVX9NetworkPieceOtherDiagonal, {1, 0, -8, 1, 0, -8}, 8},
        {"one corner raised", {0, 0, 16, 0}, 0, {1, 0, -8, 0, 1, -8}, 8},
        {"one corner raised, other split", {0, 0, 16, 0}, kVX9NetworkPieceOtherDiagonal, {0, 0, -16, 1, 1, -16}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto piece = PrebuiltOver(c.h, c.flags);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(piece->GetShear()[i], c.shear[i]) << i;
        float a = 0;
        ASSERT_TRUE(piece->GetAltitude(40, 56, a));
        EXPECT_FLOAT_EQ(a, c.centre);
        // Every corner lies on its plane.
        const float at[4][2] = {{32, 48}, {32, 64}, {48, 64}, {48, 48}};
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(piece->GetAltitude(at[k][0], at[k][1], a));
            EXPECT_FLOAT_EQ(a, c.h[k]) << "corner " << k;
        }
        float n[3];
        ASSERT_TRUE(piece->GetNormal(44, 50, n));
        EXPECT_FLOAT_EQ(n[1], 1.0f);
        ASSERT_TRUE(piece->Shutdown());
    }
}

TEST(NetworkPrebuiltShear, ModelPointsTurnMirrorAndRise) {
    const float h[4] = {0, 0, 16, 16};
    auto piece = PrebuiltOver(h);
    const struct {
        uint8 rf;
        float u; // where model point (1, 0, 2) lands along x
    } cases[] = {{0x00, 1}, {0x01, -2}, {0x02, -1}, {0x03, 2}, {0x81, 2}, {0x80, -1}};
    for (const auto& c : cases) {
        piece->SetRotationAndFlip(c.rf);
        float p[3] = {1, 0, 2};
        piece->TransformNode(p);
        EXPECT_FLOAT_EQ(p[1], c.u - 8) << std::hex << int(c.rf) << ": the plane rises 1 per unit of u";
    }
    ASSERT_TRUE(piece->Shutdown());
}

} // namespace
