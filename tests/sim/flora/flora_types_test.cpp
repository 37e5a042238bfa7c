#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_set>

#include "occupants/flora/vx9_static_flora_data.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "sim/flora/vx9_flora_types.h"
#include "sim/sim_city.h"

namespace {

cVX9StaticFloraData* Record(uint32 type, uint32 next, std::vector<uint32> families = {}) {
    auto* data = new cVX9StaticFloraData;
    data->Attach();
    data->Values().type = type;
    data->Values().nextClusterType = next;
    data->Values().families = std::move(families);
    return data;
}

// Registers and lets go of the caller's reference.
bool AddRecord(cVX9FloraTypes& types, cVX9StaticFloraData* data) {
    const bool added = types.Add(data);
    data->Detach();
    return added;
}

TEST(FloraTypes, ChainsSeedTypesAndFamilies) {
    cVX9FloraTypes types;
    // A -> B -> C registered as C, B, A: A is the seed type of all three.
    const uint32 A = 0x100, B = 0x200, C = 0x300;
    ASSERT_TRUE(AddRecord(types, Record(C, 0, {7})));
    ASSERT_TRUE(AddRecord(types, Record(B, C, {7, 9})));
    ASSERT_TRUE(AddRecord(types, Record(A, B)));
    for (uint32 t : {A, B, C})
        EXPECT_EQ(types.Get(t)->Values().seedType, A) << t;
    EXPECT_FALSE(AddRecord(types, Record(B, 0))); // the first record of a type stays
    EXPECT_EQ(types.Get(B)->Values().nextClusterType, C);
    EXPECT_EQ(types.Types(), (std::vector<uint32>{C, B, A}));
    EXPECT_TRUE(types.IsValid(0));
    EXPECT_TRUE(types.IsFamilyValid(9));
    EXPECT_TRUE(types.IsFamilyValid(A));
    EXPECT_FALSE(types.IsFamilyValid(8));
    std::unordered_set<uint32> family;
    EXPECT_EQ(types.TypesOfFamily(family, 7), 2u);
    EXPECT_EQ(family, (std::unordered_set<uint32>{B, C}));
    EXPECT_EQ(types.Families(), (std::vector<uint32>{7, 9}));

    const struct {
        uint32 a, b, merged;
    } merges[] = {{A, A, B}, {A, B, C}, {B, A, C}, {A, C, 0}, {C, C, 0}, {A, 0x999, 0}};
    for (const auto& m : merges)
        EXPECT_EQ(types.AdvanceClusterType(m.a, m.b), m.merged) << m.a << " " << m.b;
    // A chain that comes back on itself ends.
    ASSERT_TRUE(AddRecord(types, Record(0x400, 0x500)));
    ASSERT_TRUE(AddRecord(types, Record(0x500, 0x400)));
    EXPECT_EQ(types.AdvanceClusterType(0x400, 0x777), 0u);
    EXPECT_EQ(types.AdvanceClusterType(0x400, 0x500), 0x400u);
}

TEST(FloraTypes, ScoresAndMaturity) {
    const struct {
        float score;
        uint8 value;
    } scores[] = {{0.0f, 0}, {0.6f, 153}, {1.0f, 255}, {1.5f, 255}, {-0.5f, 0}, {NAN, 0}, {-INFINITY, 0}};
    for (const auto& c : scores)
        EXPECT_EQ(cVX9StaticFloraData::ScoreValueToMapValue(c.score), c.value) << c.score;
    cVX9FloraTypes types;
    const cVX9StaticFloraData* defaults = types.Get(0);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->Values().preferences[5][5], 153);
    EXPECT_EQ(defaults->Values().preferences[4][5], 0);
    const struct {
        float age;
        eVX9FloraMaturity state;
    } ages[] = {{0, kVX9FloraSeedling}, {364, kVX9FloraSeedling}, {365, kVX9FloraYoung}, {730, kVX9FloraMature},
                {1460, kVX9FloraOld},   {1560, kVX9FloraDead},    {1e9f, kVX9FloraDead}};
    for (const auto& c : ages)
        EXPECT_EQ(defaults->MaturityState(c.age), c.state) << c.age;
}

class FloraExemplars : public simtest::SimCity {
protected:
    void StoreFlora(uint32 instance, const std::string& properties, uint32 count) {
        StoreExemplar({kExemplarTypeID, 0x7A4A8400, instance},
                      "0x00000010:{\"Exemplar Type\"}=Uint32:0:{15}\n" + properties, count + 1);
    }
};

TEST_F(FloraExemplars, ExemplarsBuildTypesAndAReloadKeepsTheDefaults) {
    std::string map = "0x083DC487:{\"Preferences\"}=Float32:256:{-2,NaN,1.5,0.5";
    for (int i = 4; i < 256; ++i)
        map += ",0.25";
    map += "}\n";
    StoreFlora(1, "0x00000021:{\"Type\"}=Uint32:0:{0x29CFF3CB}\n"
                  "0x083DC35B:{\"Values\"}=Float32:14:{100,200,50,3,64,300,400,0.4,0.2,0.6,1.5,4,2,9}\n"
                  "0xEA346888:{\"Aquatic\"}=Bool:0:{False}\n" + map,
               4);
    StoreFlora(2, "0x00000021:{\"Type\"}=Uint32:0:{0x1234}\n0xA8F149C5:{\"Families\"}=Uint32:1:{0x77}\n", 2);
    // Not a flora exemplar.
    StoreExemplar({kExemplarTypeID, 0x7A4A8400, 3},
                  "0x00000010:{\"Exemplar Type\"}=Uint32:0:{2}\n0x00000021:{\"Type\"}=Uint32:0:{0x55}\n", 2);

    cVX9FloraTypes types;
    EXPECT_EQ(types.LoadAllStandardFloraTypes(), 2u);
    const cVX9StaticFloraData* burnt = types.Get(0x29CFF3CB);
    ASSERT_NE(burnt, nullptr);
    const auto& v = burnt->Values();
    EXPECT_TRUE(v.aquatic);
    EXPECT_FLOAT_EQ(v.maturityAge, 100.0f);
    EXPECT_FLOAT_EQ(v.height, 9.0f);
    EXPECT_EQ(v.preferences[0][0], 0);   // negative
    EXPECT_EQ(v.preferences[0][1], 0);   // no number
    EXPECT_EQ(v.preferences[0][2], 255); // above 1
    EXPECT_EQ(v.preferences[0][3], 127);
    EXPECT_EQ(v.preferences[15][15], 63);
    EXPECT_FALSE(types.IsValid(0x55));

    // A plant keeps its record through the reload; the simulator's old record goes, type 0 stays.
    cVX9StaticFloraData* held = types.Get(0x1234);
    held->Attach();
    const cVX9StaticFloraData* defaults = types.Get(0);
    types.Reload();
    EXPECT_EQ(types.Get(0), defaults);
    EXPECT_NE(types.Get(0x1234), held);
    EXPECT_EQ(held->GetCount(), 1u);
    held->Detach();
    EXPECT_EQ(types.Types().size(), 2u);
}

} // namespace
