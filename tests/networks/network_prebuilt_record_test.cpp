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
