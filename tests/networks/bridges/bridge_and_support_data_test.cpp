// Bridge types and support structures read from their exemplars: defaults, derived lists, turned
// footprints, refusals with the exemplar named, and the tables the network rules load.
#include <gtest/gtest.h>

#include "networks/bridges/vx9_network_structure_tables.h"
#include "networks/tool/road_world.h"

using namespace roadtest;

namespace {

class StructureData : public RoadWorld {
protected:
    cJNAutoRefCount<cIVXResExemplar> Exemplar(const Key& key, const std::string& properties) {
        StoreExemplar(key, properties);
        return LoadExemplar(key);
    }
    bool ReadBridge(const std::string& properties, cVX9NetworkBridgeTypeInfo& out, std::string& error) {
        cJNAutoRefCount<cIVXResExemplar> e = Exemplar(Key(kVX9ExemplarType, 0x12340000, 1), properties);
        EXPECT_TRUE(e);
        return e && VX9ReadBridgeTypeFromExemplar(e->AsIVXPropertyHolder(), out, error);
    }
};

constexpr const char* kSquare = "Float32:8:{-2,-2,-2,2,2,2,2,-2}";

TEST(Footprint, ASquareAboutTheOriginTurnsIntoItselfWithItsCornersMovedOn) {
    const float square[8] = {-2, -2, -2, 2, 2, 2, 2, -2};
    const std::vector<float> f = VX9TurnedFootprint(square);
    ASSERT_EQ(f.size(), 32u);
    for (int turn = 1; turn < 4; ++turn)
        for (int k = 0; k < 4; ++k) {
            // One quarter turn takes (x, z) to (-z, x): corner k lands where corner k - 1 (mod 4) was.
            EXPECT_FLOAT_EQ(f[size_t(8 * turn + 2 * k)], f[size_t(8 * (turn - 1) + 2 * ((k + 3) % 4))]) << turn << k;
            EXPECT_FLOAT_EQ(f[size_t(8 * turn + 2 * k + 1)], f[size_t(8 * (turn - 1) + 2 * ((k + 3) % 4) + 1)]);
        }
    const float point[8] = {3, 1, 0, 0, 0, 0, 0, 0};
    const std::vector<float> g = VX9TurnedFootprint(point);
    EXPECT_EQ((std::vector<float>{g[8], g[9], g[16], g[17], g[24], g[25]}), (std::vector<float>{-1, 3, -3, -1, 1, -3}));
}

TEST_F(StructureData, ABridgeExemplarGivesItsDefaultsAndDerivedLists) {
    cVX9NetworkBridgeTypeInfo b;
    b.bridgeId = 7;
    b.name = "Girder";
    std::string error;
    ASSERT_TRUE(ReadBridge("0x482CB442:{\"Pieces\"}=Uint32:0:{3}\n"
                           "0x482CB45F:{\"Models\"}=Uint32:0:{2}\n"
                           "0x482CB443:{\"Ids\"}=Uint32:3:{0x11,0x12,0x13}\n"
                           "0x482CB44D:{\"Values\"}=Float32:3:{1,2,-1}\n"
                           "0x482CB44B:{\"Rises\"}=Float32:6:{0,1,1,3,3,3.5}\n"
                           "0x482CB44E:{\"Footprint\"}=" + std::string(kSquare) + "\n"
                           "0x482CB470:{\"Cost\"}=Uint32:2:{500,40}\n",
                           b, error))
        << error;
    EXPECT_EQ(b.bridgeId, 7u);
    EXPECT_EQ(b.name, "Girder");
    EXPECT_EQ(b.minimumLength, 8u) << "twice the pieces and two";
    EXPECT_EQ(b.maximumLength, 100000u);
    ASSERT_EQ(b.deckModels.size(), 6u);
    EXPECT_EQ(b.deckModels[2].modelId, 0x13u);
    EXPECT_EQ(b.deckModels[5].modelId, 0u) << "missing entries are 0";
    EXPECT_EQ(b.lastNonNegativePiece, 1u);
    EXPECT_EQ(b.pieceRiseToEnd, (std::vector<float>{3.5f, 2.5f, 0.5f, 0.0f}));
    EXPECT_EQ(b.pieceTopToEnd, (std::vector<float>{3.5f, 3.5f, 3.5f}));
    EXPECT_FLOAT_EQ(b.totalRise, 3.5f);
    EXPECT_EQ(b.footprintA.size(), 32u);
    EXPECT_EQ(b.footprintB, b.footprintA) << "footprint B copies A";
    EXPECT_EQ(b.pylonCount, 0u);
    EXPECT_EQ(b.pylonValue1, 0u);
    EXPECT_EQ(b.pylonSpansMax, 100u);
    EXPECT_FLOAT_EQ(b.valueD464, 10000.0f);
    EXPECT_EQ(b.cost[0], 500u);
    EXPECT_EQ(b.cost[1], 40u);
    EXPECT_FALSE(b.suspension);
}

TEST_F(StructureData, PylonsAndSuspensionNeedAllTheirValues) {
    cVX9NetworkBridgeTypeInfo b;
    std::string error;
    const std::string pylons = "0x482CB448:{\"Pylons\"}=Uint32:0:{2}\n0x482CB447:{\"P1\"}=Uint32:0:{6}\n";
    const std::string five = "0x482CB46B:{\"Tex\"}=Uint32:0:{9}\n0x482CB46C:{\"W\"}=Float32:0:{0.5}\n"
                             "0x482CB469:{\"A\"}=Float32:6:{1,2,3,4,5,6}\n0x482CB46A:{\"B\"}=Float32:6:{1,2,3,4,5,6}\n"
                             "0x482CB46D:{\"C\"}=Float32:6:{1,2,3,4,5,6}\n";
    ASSERT_TRUE(ReadBridge(pylons + five, b, error)) << error;
    EXPECT_EQ(b.pylonModels.size(), 2u);
    EXPECT_EQ(b.pylonValue2, 6u) << "pylon value 2 defaults to value 1";
    EXPECT_FALSE(b.suspension) << "the cable count is missing";
    ASSERT_TRUE(ReadBridge(pylons + five + "0x482CB46E:{\"N\"}=Uint32:0:{4}\n", b, error)) << error;
    EXPECT_TRUE(b.suspension);
    EXPECT_FLOAT_EQ(b.suspensionCMirrored[1][0], -4.0f);
    EXPECT_FLOAT_EQ(b.suspensionCMirrored[1][1], 5.0f);
}

TEST_F(StructureData, OversizedOrShortBridgeExemplarsAreRefusedWithTheReason) {
    const struct {
        const char* name;
        std::string properties;
    } cases[] = {
        {"piece count times models per piece",
         "0x482CB442:{\"P\"}=Uint32:0:{100000}\n0x482CB45F:{\"M\"}=Uint32:0:{100000}\n"},
        {"a four thousand million pieces", "0x482CB442:{\"P\"}=Uint32:0:{4294967295}\n"},
        {"pylons times models", "0x482CB448:{\"P\"}=Uint32:0:{5000}\n"},
        {"a short footprint", "0x482CB44E:{\"F\"}=Float32:3:{1,2,3}\n"},
        {"a short second footprint", "0x482CB45E:{\"F\"}=Float32:7:{1,2,3,4,5,6,7}\n"},
    };
    for (const auto& c : cases) {
        cVX9NetworkBridgeTypeInfo b;
        b.pieceCount = 77;
        std::string error;
        EXPECT_FALSE(ReadBridge(c.properties, b, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(b.pieceCount, 77u) << c.name << ": the record is left as it was";
    }
}

TEST_F(StructureData, SupportExemplarsAreReadByIdAndBadOnesRefused) {
    const struct {
        const char* name;
        std::string properties;
        bool ok;
    } cases[] = {
        {"a good one", "0xE974EAA1:{\"Id\"}=Uint32:0:{5}\n0xE974EAA2:{\"S\"}=Uint32:4:{0,1,4,2}\n0xE974EAA3:{\"F\"}=" +
                           std::string(kSquare) + "\n",
         true},
        {"a short footprint", "0xE974EAA1:{\"Id\"}=Uint32:0:{5}\n0xE974EAA3:{\"F\"}=Float32:7:{1,2,3,4,5,6,7}\n", false},
        {"no footprint", "0xE974EAA1:{\"Id\"}=Uint32:0:{5}\n", false},
        {"a point outside 0-4", "0xE974EAA1:{\"Id\"}=Uint32:0:{5}\n0xE974EAA2:{\"S\"}=Uint32:2:{0,5}\n0xE974EAA3:{\"F\"}=" +
                                    std::string(kSquare) + "\n",
         false},
        {"an odd point list", "0xE974EAA1:{\"Id\"}=Uint32:0:{5}\n0xE974EAA2:{\"S\"}=Uint32:3:{0,1,2}\n0xE974EAA3:{\"F\"}=" +
                                  std::string(kSquare) + "\n",
         false},
        {"no id", "0xE974EAA3:{\"F\"}=" + std::string(kSquare) + "\n", false},
    };
    for (const auto& c : cases) {
        cJNAutoRefCount<cIVXResExemplar> e = Exemplar(Key(kVX9ExemplarType, kVX9SupportExemplarGroup, 1), c.properties);
        ASSERT_TRUE(e) << c.name;
        uint32 id = 0;
        cVX9NetworkSupportStructInfo info;
        std::string error;
        EXPECT_EQ(VX9ReadSupportStructure(e->AsIVXPropertyHolder(), id, info, error), c.ok) << c.name << ": " << error;
        EXPECT_EQ(error.empty(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(id, 5u);
            EXPECT_EQ(info.segments, (std::vector<uint32>{0, 1, 4, 2}));
            EXPECT_EQ(info.footprint.size(), 32u);
        }
    }
}

TEST_F(StructureData, TheNetworkRulesLoadBridgesSpecializationsAndSupportsIntoTheirRows) {
    Store(Key(0, kVX9NetworkIniGroup, kVX9NetworkIniInstance),
          Raw("[RoadBridgeExemplars]\n0x10=0x6534284A,0x482CB400,0x00000010,\"Plain, road\"\n"
              "0x11=0x6534284A,0x482CB400,0x00000099,Missing\n0x12=bad\n"));
    StoreExemplar(Key(kVX9ExemplarType, 0x482CB400, 0x10), "0x482CB442:{\"P\"}=Uint32:0:{1}\n");
    Store(Key(kVX9TileRuleType, kVX9TileRuleGroup, 0x1000), Raw("bridge 0x10\nlength 4\npiece 4*<1,0>\nend\nend\n"));
    // Two supports with one id: the later key wins.
    const std::string footprint = "0xE974EAA3:{\"F\"}=" + std::string(kSquare) + "\n";
    StoreExemplar(Key(kVX9ExemplarType, kVX9SupportExemplarGroup, 1),
                  "0xE974EAA1:{\"Id\"}=Uint32:0:{0x4B00}\n0xE974EAA2:{\"S\"}=Uint32:2:{0,1}\n" + footprint);
    StoreExemplar(Key(kVX9ExemplarType, kVX9SupportExemplarGroup, 2),
                  "0xE974EAA1:{\"Id\"}=Uint32:0:{0x4B00}\n0xE974EAA2:{\"S\"}=Uint32:2:{2,3}\n" + footprint);
    StoreExemplar(Key(kVX9ExemplarType, kVX9SupportExemplarGroup, 3), "0xE974EAA1:{\"Id\"}=Uint32:0:{0x4C00}\n");
    Open(16);
    const auto& bridges = nVX9NetworkStructures::BridgeTypes(0);
    ASSERT_EQ(bridges.size(), 1u) << "the missing exemplar and the malformed entry add nothing";
    EXPECT_EQ(bridges[0].bridgeId, 0x10u);
    EXPECT_EQ(bridges[0].name, "Plain, road");
    ASSERT_EQ(bridges[0].specializations.count(4), 1u);
    EXPECT_EQ(bridges[0].specializations.at(4).pieces.size(), 4u);
    EXPECT_EQ(nVX9NetworkStructures::FindBridgeType(0, 0x10), &bridges[0]);
    const cVX9NetworkSupportStructInfo* support = nVX9NetworkStructures::FindSupport(0, 0x4B00);
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->segments, (std::vector<uint32>{2, 3}));
    EXPECT_EQ(nVX9NetworkStructures::FindSupport(0, 0x4C00), nullptr) << "refused";
    EXPECT_NE(nVX9NetworkStructures::FindSupport(10, 0x4B00), nullptr) << "one-way roads stand on supports";
    EXPECT_EQ(nVX9NetworkStructures::FindSupport(2, 0x4B00), nullptr) << "highways do not";
    city->Shutdown();
    city = nullptr;
    nVX9NetworkTypes::ClearAll();
    EXPECT_TRUE(nVX9NetworkStructures::BridgeTypes(0).empty());
}

} // namespace
