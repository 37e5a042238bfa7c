#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "framework/object/game_class_ids.h"
#include "framework/object/game_class_tables.h"
#include "framework/object/game_directors.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "util/data/jn_fast_compression3.h"

namespace {

// Every director of the game that serves classes, with the number of classes it must serve.
struct tExpectedDirector {
    cJNCOMDllDirector* (*get)();
    uint32 id;
    uint32 classes;
};

cJNCOMDllDirector* Tools() {
    return cKWToolsCOMDirector::Get();
}

const std::vector<tExpectedDirector>& ExpectedDirectors() {
    static const std::vector<tExpectedDirector> expected = {
        {VX9GetCOMDirector, kVX9COMDirectorID, 191},
        {VX9GetVX9ScriptedWindowCOMDirector, kVX9ScriptedWindowCOMDirectorID, 17},
        {GetVX9GDriversCOMDirector, kVX9GDriversCOMDirectorID, 1},
        {GetFontComDirector, kFontCOMDirectorID, 3},
        {GetKWDrawCOMDllDirector, kKWDrawCOMDirectorID, 5},
        {GetKWGraphicCOMDllDirector, kKWGraphicCOMDirectorID, 1},
        {GetKWGraphicWin32COMDllDirector, kKWGraphicWin32COMDirectorID, 2},
        {GetKWResManCOMDirector, kKWResManCOMDirectorID, 15},
        {GetKWResourceCOMDirectorW32, kKWResourceCOMDirectorW32ID, 4},
        {GetKWWinCOMDllDirector, kKWWinCOMDirectorID, 30},
        {GetKWWin32COMDllDirector, kKWWin32COMDirectorID, 1},
        {GetDravoCOMDllDirector, kDravoCOMDirectorID, 3},
        {GetVX9ResourceLibCOMDirector, kVX9ResourceLibCOMDirectorID, 25},
        {GetKWScriptCOMDirector, kKWScriptCOMDirectorID, 2},
        {GetKWUIScriptCOMDirector, kKWUIScriptCOMDirectorID, 4},
        {VX9AutomataGetCOMDirector, kVX9AutomataCOMDirectorID, 30},
        {GetVXLuaCOMDirector, kVXLuaCOMDirectorID, 0},
        {GetKWWWWCOMDllDirector, kKWWWWCOMDirectorID, 1},
        {GetKWWWWWin32COMDllDirector, kKWWWWWin32COMDirectorID, 0},
        {GetVX9AudioCOMDirector, kVX9AudioCOMDirectorID, 0},
        {GetKWSoundCOMDirector, kKWSoundCOMDirectorID, 6},
        {GetKWSndSysMacCOMDirector, kKWSndSysMacCOMDirectorID, 0},
        {GetQuavManCOMDirector, kQuavManCOMDirectorID, 10},
        {GetFreshnessCOMDirector, kFreshnessCOMDirectorID, 5},
        {Tools, kKWToolsCOMDirectorID, 0},
    };
    return expected;
}

// The class ids a director serves from its own table (its children's are taken out).
std::multiset<uint32> OwnClasses(cJNCOMDllDirector& d) {
    auto collect = [](cJNCOMDllDirector& director) {
        std::multiset<uint32> ids;
        director.EnumClassObjects(
            [](uint32 clsid, uint32, void* ctx) { static_cast<std::multiset<uint32>*>(ctx)->insert(clsid); },
            &ids);
        return ids;
    };
    std::multiset<uint32> ids = collect(d);
    for (cJNCOMDllDirector* child : d.Children())
        for (uint32 id : collect(*child))
            ids.erase(ids.find(id));
    return ids;
}

} // namespace

TEST(GameClassTables, EveryDirectorServesExactlyItsTable) {
    uint32 withTables = 0;
    for (const tExpectedDirector& e : ExpectedDirectors()) {
        cJNCOMDllDirector* d = e.get();
        SCOPED_TRACE(testing::Message() << std::hex << "director 0x" << e.id);
        EXPECT_EQ(d->GetDirectorID(), e.id);
        EXPECT_EQ(e.get(), d) << "a director function always returns the same director";

        const std::multiset<uint32> own = OwnClasses(*d);
        EXPECT_EQ(own.size(), e.classes);
        const tGameClassTable* table = FindGameClassTable(e.id);
        if (e.classes == 0) {
            EXPECT_EQ(table, nullptr);
            continue;
        }
        ++withTables;
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->count, e.classes);
        std::multiset<uint32> fromTable;
        for (const tGameClassRow& row : table->Rows()) {
            fromTable.insert(row.clsid);
            EXPECT_TRUE(d->HasCls(row.clsid)) << std::hex << row.clsid;
        }
        EXPECT_EQ(own, fromTable);
    }
    EXPECT_EQ(GameClassTables().size(), withTables) << "no table without its director";
}

TEST(GameClassTables, IdsAreUniqueExceptTheShadowedCandidateList) {
    std::map<uint32, std::vector<uint32>> owners;
    uint32 rows = 0;
    for (const tGameClassTable& table : GameClassTables())
        for (const tGameClassRow& row : table.Rows()) {
            owners[row.clsid].push_back(table.directorId);
            ++rows;
        }
    EXPECT_EQ(rows, 191u + 17 + 1 + 3 + 5 + 1 + 2 + 15 + 4 + 30 + 1 + 3 + 25 + 2 + 4 + 30 + 1 + 6 + 10 + 5);
    for (const auto& [clsid, directors] : owners) {
        if (clsid == 0x2ac45173) {
            EXPECT_EQ(directors, (std::vector<uint32>{kVX9ScriptedWindowCOMDirectorID, kKWWinCOMDirectorID}));
            continue;
        }
        EXPECT_EQ(directors.size(), 1u) << std::hex << "class id 0x" << clsid << " served twice";
    }
}

// Class ids are stored in saved cities: they must keep their values. A sample of fixed values and
// a sum over every table pin them down.
TEST(GameClassTables, IdsKeepTheirStoredValues) {
    const std::pair<uint32, uint32> samples[] = {
        {kKWMessageServer2CLSID, 0x252294e9},
        {kVX9CityCLSID, 0x8990c372},
        {kVX9SimGridBool8CLSID, 0x49b9e601},
        {kVX9SimGridFloat64CLSID, 0x49b9e60b},
        {kVX9AdviceNeghborDealCLSID, 0x6a3848db},
        {kVX9OrdinanceCommunityCPRTrainingCLSID, 0x00d0723d},
        {kKWWinTextCLSID, 0x00000592},
        {kVX9WinTextCLSID, 0xaa7cecfd},
        {kJNFastCompression3CLSID, 0x035990a3},
        {kVXResFileParserCLSID, 0x5cf9459a},
        {kKWSndInstanceCacheCLSID, 0xbdf613b4},
        {kKWDrawSystemCLSID, 0xab2ea3aa},
        {kVXExemplarCacheCLSID, 0x252ea0df},
        {kKWUIScriptServiceCLSID, 0xfa3562fb},
    };
    for (const auto& [constant, value] : samples)
        EXPECT_EQ(constant, value);

    // Per director: the sum and the exclusive or of its class ids, taken from the fixed list.
    const std::map<uint32, std::pair<uint32, uint32>> expected = {
        {kVX9COMDirectorID, {0x34911832u, 0x63847e32u}}, // with the group filter's 0xa9c74dca
        {kVX9ScriptedWindowCOMDirectorID, {0xa66a89afu, 0x078f95a7u}},
        {kVX9GDriversCOMDirectorID, {0xbadb6906u, 0xbadb6906u}},
        {kKWGraphicCOMDirectorID, {0x63260361u, 0x63260361u}},
        {kKWResManCOMDirectorID, {0xe6d7a90du, 0x820908bdu}},
        {kKWResourceCOMDirectorW32ID, {0x78fbb6b2u, 0xa7d7f94cu}},
        {kKWWinCOMDirectorID, {0xdcb4b20au, 0xf55089a2u}},
        {kDravoCOMDirectorID, {0x97628e2au, 0x42ffb584u}},
        {kVX9ResourceLibCOMDirectorID, {0xa346f430u, 0x4c2ae5f8u}},
        {kKWScriptCOMDirectorID, {0x745cf2a7u, 0x00000007u}},
        {kKWUIScriptCOMDirectorID, {0x963cc941u, 0x1dc83b43u}},
        {kVX9AutomataCOMDirectorID, {0xda5c9f59u, 0x279dc69fu}},
        {kKWWWWCOMDirectorID, {0xaa12e5f5u, 0xaa12e5f5u}},
        {kFreshnessCOMDirectorID, {0x91c7ffb5u, 0x1dda6cb7u}},
        {kQuavManCOMDirectorID, {0x5d164e7au, 0x99c4b4bcu}},
        {kKWSoundCOMDirectorID, {0x143bce80u, 0x1f852c5eu}},
        {kFontCOMDirectorID, {0x43d8e117u, 0x320e9ec7u}},
        {kKWDrawCOMDirectorID, {0xb0e809f6u, 0x45ba1c58u}},
        {kKWGraphicWin32COMDirectorID, {0xe8f93ee7u, 0xe0c63897u}},
        {kKWWin32COMDirectorID, {0x84174448u, 0x84174448u}},
    };
    for (const tGameClassTable& table : GameClassTables()) {
        uint32 sum = 0, xr = 0;
        for (const tGameClassRow& row : table.Rows()) {
            sum += row.clsid;
            xr ^= row.clsid;
        }
        ASSERT_EQ(expected.count(table.directorId), 1u);
        EXPECT_EQ(sum, expected.at(table.directorId).first) << table.director;
        EXPECT_EQ(xr, expected.at(table.directorId).second) << table.director;
    }
}
