// Matching the city's border to its neighbours, through a region of fake regional cities whose saved
// files hold the edge lists the neighbours would have saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_save_game.h"
#include "region/interfaces/vx9_region_seam.h"
#include "terrain/terrain_world.h"

using namespace terraintest;

namespace {

class FakeRegionalCity final : public cIVX9RegionalCity {
public:
    FakeRegionalCity(int32 x, int32 z, int32 w, int32 h, std::string file) : tx(x), tz(z), sx(w), sz(h), path(file) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    uint32 GetCitySerialNumber() const override { return 0; }
    bool GetCitySaveFilePath(cIKWString& out) const override {
        ++pathsAsked;
        out.FromChar(path.c_str());
        return true;
    }
    int32 tx, tz, sx, sz;
    std::string path;
    uint32 refs = 1;
    mutable int pathsAsked = 0;
};

class FakeRegion final : public cIVX9RegionSeam {
public:
    bool SetupCity(cIVX9RegionalCity*, cIVX9City*) override { return false; }
    bool GetCityRectangle(cIVX9RegionalCity* city, int32& x, int32& y, int32& w, int32& h) override {
        auto* c = static_cast<FakeRegionalCity*>(city);
        x = c->tx, y = c->tz, w = c->sx, h = c->sz;
        return true;
    }
    void GetAllCities(tVX9RegionalCityList&) override {}
    tVX9RegionalCitySlot* GetCity(int32 x, int32 z) override {
        for (auto& [city, slot] : slots)
            if (x >= city->tx && x < city->tx + city->sx && z >= city->tz && z < city->tz + city->sz)
                return &slot;
        return nullptr;
    }
    bool RemoveCity(tVX9RegionalCitySlot*&) override { return false; }
    bool ReloadCity(tVX9RegionalCitySlot*&) override { return false; }
    void GetAdjacentCities(tVX9RegionalCityList&) override {}
    bool GetRegionDirectory(cJNString&) override { return false; }
    bool GetBoundingRect(int32& x0, int32& z0, int32& x1, int32& z1) override {
        x0 = z0 = 0;
        x1 = z1 = 3;
        return true;
    }
    bool GetBaseTerrainHeight(int32& h) override { return h = base, true; }
    cIVX9RegionalCity* GetOpenCity() override { return own; }

    void Add(FakeRegionalCity* city) { slots.emplace_back(city, tVX9RegionalCitySlot(city)); }
    std::vector<std::pair<FakeRegionalCity*, tVX9RegionalCitySlot>> slots;
    cIVX9RegionalCity* own = nullptr;
    int32 base = 40;
};

class Dialogs final : public cILNDTerrainDialogs {
public:
    bool PopupsEnabled() override { return popups; }
    bool GetReconcileEdgesAtStart() override { return atStart; }
    void SetReconcileEdgesAtStart(bool on) override { atStart = on; }
    bool IsModalWindowUp() override { return modal; }
    bool InformNoMismatch() override { return ++informed, true; }
    bool AskMismatch(bool&) override { return ++asked, reconcile; }
    bool AskDamage() override { return ++damageAsked, goAhead; }
    bool ChangeTerrainType(int32&) override { return false; }
    bool popups = true, atStart = true, reconcile = true, goAhead = true, modal = false;
    int informed = 0, asked = 0, damageAsked = 0;
};

class EdgeReconciliation : public TerrainWorld {
protected:
    EdgeReconciliation() {
        VX9SetRegionSeam(&region);
        LNDSetTerrainDialogs(&dialogs);
    }
    ~EdgeReconciliation() override {
        VX9SetRegionSeam(nullptr);
        for (auto& [city, slot] : region.slots)
            slot = tVX9RegionalCitySlot();
        delete own;
        for (FakeRegionalCity* n : neighbours)
            delete n;
    }
    // Our city: 64 x (64 * tilesZ) cells at tile (1, 1); flat at 50.
    void OpenCity(int32 tilesZ = 1) {
        Start(64, 64 * tilesZ);
        own = new FakeRegionalCity(1, 1, 1, tilesZ, "");
        region.own = own;
        Flat(50.0f);
    }
    // A neighbour at tile (x, z) of w x h tiles whose file holds edge `edge` with the given values.
    FakeRegionalCity* Neighbour(int32 x, int32 z, int32 w, int32 h, uint32 edge, const std::vector<float>& values) {
        const std::string path = folder.Path() + "n" + std::to_string(neighbours.size()) + ".vx9";
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(cJNString(path.c_str()), temporary);
        EXPECT_TRUE(segment);
        std::vector<uint8> bytes{1, 0};
        const auto put32 = [&bytes](uint32 v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8(v >> (8 * i)));
        };
        put32(uint32(values.size()));
        for (float f : values) {
            uint32 bits;
            std::memcpy(&bits, &f, 4);
            put32(bits);
        }
        segment->WriteRecord({kLNDAltitudeRecordType, kLNDTerrainRecordGroup, 100 + edge}, bytes.data(),
                             uint32(bytes.size()));
        EXPECT_TRUE(VX9CommitSaveGame(segment, temporary, cJNString(path.c_str())));
        auto* city = new FakeRegionalCity(x, z, w, h, path);
        neighbours.push_back(city);
        region.Add(city);
        return city;
    }
    std::vector<Posted> Done() {
        Deliver();
        return posts.OfType(kLNDMessageEdgeReconciliationDone);
    }

    PersistTestFolder folder;
    FakeRegion region;
    Dialogs dialogs;
    FakeRegionalCity* own = nullptr;
    std::vector<FakeRegionalCity*> neighbours;
};

} // namespace

TEST_F(EdgeReconciliation, TheBorderTakesTheNeighboursEdgesTheLargerWhereTheyMeet) {
    OpenCity();
    LNDTuning().windErosionFactor = 0.5f;
    LNDTuning().edgeSmoothingRadiusVsHeightDiff.Set({0, 3, 100, 3});
    Neighbour(0, 1, 1, 1, 2, std::vector<float>(65, 80.0f)); // west: its edge x = max
    Neighbour(1, 0, 1, 1, 3, std::vector<float>(65, 90.0f)); // north: its edge z = max
    terrain->ReconcileEdgesWithNeighboringCities(false, false, false);
    EXPECT_EQ(Alt(0, 0), 90.0f) << "the corner takes the larger";
    EXPECT_EQ(Alt(0, 30), 80.0f);
    EXPECT_EQ(Alt(30, 0), 90.0f);
    EXPECT_EQ(Alt(64, 30), 50.0f) << "no neighbour east, and no default asked for";
    EXPECT_GT(Alt(1, 30), 50.0f) << "the ground inside was smoothed towards the new edge";
    EXPECT_EQ(Alt(10, 30), 50.0f) << "beyond the smoothing radius nothing moved";
    EXPECT_EQ(Done(), (std::vector<Posted>{{kLNDMessageEdgeReconciliationDone, 0, 1, 1, 0}}));
    EXPECT_EQ(dialogs.asked + dialogs.damageAsked, 0) << "not asked";
    EXPECT_EQ(FlagsAt(1, 30) & kVertexFlagMark1, 0) << "the working marks are cleared";
}

TEST_F(EdgeReconciliation, CloseEnoughIsLeftAloneButOneRealMismatchIsSetExactly) {
    OpenCity();
    auto* west = Neighbour(0, 1, 1, 1, 2, std::vector<float>(65, 51.1f));
    terrain->ReconcileEdgesWithNeighboringCities(true, false, false);
    EXPECT_EQ(Alt(0, 10), 50.0f);
    EXPECT_EQ(dialogs.informed, 1);
    EXPECT_EQ(Done().back(), (Posted{kLNDMessageEdgeReconciliationDone, 1, 0, 0, 0}));
    EXPECT_EQ(west->pathsAsked, 1);

    std::vector<float> values(65, 50.0f);
    values[10] = 51.3f;
    region.slots.clear();
    Neighbour(0, 1, 1, 1, 2, values);
    terrain->ReconcileEdgesWithNeighboringCities(false, false, false);
    EXPECT_EQ(Alt(0, 10), 51.3f);
    EXPECT_EQ(Alt(0, 11), 50.0f);
}

TEST_F(EdgeReconciliation, EmptyTilesTakeTheRegionsBaseHeightWhenAskedFor) {
    OpenCity();
    terrain->ReconcileEdgesWithNeighboringCities(false, false, false);
    EXPECT_EQ(Alt(64, 20), 50.0f);
    terrain->ReconcileEdgesWithNeighboringCities(false, false, true);
    for (int32 z : {0, 20, 64})
        EXPECT_EQ(Alt(64, z), 60.0f) << "the base height 40 times 1.5, on the column x = 64";
    EXPECT_EQ(Alt(0, 20), 60.0f) << "every edge faces an empty tile";
}

// The area a reconciliation smooths: the square of the curve's radius around each border vertex
// that changes (held to the grid), and the cells from one before that square to its far corner.
TEST_F(EdgeReconciliation, TheAffectedAreaIsTheSquareAroundEachChangedVertex) {
    OpenCity();
    LNDTuning().edgeSmoothingRadiusVsHeightDiff.Set({0, 2, 100, 2});
    const std::map<int32, float> map = {{terrain->GetVertIndex(0, 10), 90.0f},
                                        {terrain->GetVertIndex(0, 11), 90.0f},
                                        {terrain->GetVertIndex(64, 64), 90.0f}};
    std::vector<int32> cells, verts;
    terrain->ComputeCellsAndVertsAffectedByReconcilliation(map, cells, verts);
    std::vector<int32> wantVerts, wantCells;
    for (int32 z = 0; z <= 64; ++z)
        for (int32 x = 0; x <= 64; ++x)
            if ((x <= 2 && z >= 8 && z <= 13) || (x >= 62 && z >= 62))
                wantVerts.push_back(terrain->GetVertIndex(x, z));
    for (int32 z = 0; z < 64; ++z)
        for (int32 x = 0; x < 64; ++x)
            if ((x <= 2 && z >= 7 && z <= 13) || (x >= 61 && z >= 61))
                wantCells.push_back(x + 64 * z);
    EXPECT_EQ(verts, wantVerts);
    EXPECT_EQ(cells, wantCells);
}

TEST_F(EdgeReconciliation, ANeighbourAlongTwoTilesIsReadOnce) {
    OpenCity(2);
    std::vector<float> values(129, 55.0f);
    auto* west = Neighbour(0, 1, 1, 2, 2, values);
    terrain->ReconcileEdgesWithNeighboringCities(false, false, false);
    EXPECT_EQ(west->pathsAsked, 1);
    EXPECT_EQ(Alt(0, 128), 55.0f);
    EXPECT_EQ(Alt(0, 64), 55.0f);
}

// Neighbours of other sizes that reach past this city along its edge: each border vertex takes the
// value of the neighbour's list at its own place in the region, not at its place in this city.
TEST_F(EdgeReconciliation, NeighboursOfOtherSizesAreReadAtTheSharedPart) {
    OpenCity(2); // region vertices x 64..128, z 64..192
    std::vector<float> east(129), south(193);
    for (size_t i = 0; i < east.size(); ++i)
        east[i] = 50.0f + 0.25f * float(i);
    for (size_t i = 0; i < south.size(); ++i)
        south[i] = 100.0f - 0.25f * float(i);
    Neighbour(2, 0, 2, 2, 0, east);  // east, 2 x 2 tiles from region row 0: shares rows 64..128
    Neighbour(0, 3, 3, 1, 1, south); // south, 3 tiles wide from region column 0: shares 64..128
    terrain->ReconcileEdgesWithNeighboringCities(false, false, false);
    for (int32 z : {0, 1, 37, 63, 64})
        EXPECT_EQ(Alt(64, z), east[size_t(64 + z)]) << "east border row " << z;
    for (int32 z : {65, 100, 127})
        EXPECT_EQ(Alt(64, z), 50.0f) << "east border row " << z << " faces an empty tile";
    for (int32 x : {0, 1, 40, 63})
        EXPECT_EQ(Alt(x, 128), south[size_t(64 + x)]) << "south border column " << x;
    EXPECT_EQ(Alt(64, 128), south[128]) << "the corner faces only the southern neighbour";
}

// A neighbour's list of the wrong length, or one holding a value that is no number (a damaged or
// made-up file), is refused whole; a list at the ends of what ground can be (65535 either way) is
// ground and is matched, and one past them (from a build that let a plug-in's limits go further) is
// held there.
TEST_F(EdgeReconciliation, ANeighboursListOfTheWrongLengthOrOfNoNumberIsRefusedAndGroundPastTheLimitsHeld) {
    OpenCity(2); // 64 x 128 cells: two tiles along the west and the east edges
    std::vector<float> ends(65, 65535.0f);
    ends[0] = -65535.0f;
    Neighbour(0, 1, 1, 1, 2, ends);
    Neighbour(0, 2, 1, 1, 2, std::vector<float>(64, 70.0f));
    Neighbour(1, 0, 1, 1, 3, std::vector<float>(200, 70.0f));
    std::vector<float> east(65, 70.0f);
    east[20] = NAN;
    Neighbour(2, 1, 1, 1, 0, east);
    std::vector<float> south(65, 70.0f);
    south[20] = -1e30f;
    Neighbour(1, 3, 1, 1, 1, south);
    terrain->ReconcileEdgesWithNeighboringCities(false, false, false);
    EXPECT_EQ(Alt(0, 0), -65535.0f) << "west, at the lowest ground";
    EXPECT_EQ(Alt(0, 10), 65535.0f) << "west, at the highest ground";
    EXPECT_EQ(Alt(0, 100), 50.0f) << "west: a list too short";
    EXPECT_EQ(Alt(10, 0), 50.0f) << "north: a list too long";
    EXPECT_EQ(Alt(64, 10), 50.0f) << "east: one value that is no number";
    EXPECT_EQ(Alt(10, 128), 70.0f) << "south: matched";
    EXPECT_EQ(Alt(20, 128), -65535.0f) << "south: one value past the lowest ground, held there";
}

// A city opened with the "match the edges at start" choice on: the second animation tick after the
// view exists starts the reconciliation through a message to the terrain itself, which waits while
// another modal window is up and runs once it has closed.
TEST_F(EdgeReconciliation, AtStartItRunsOnTheSecondTickAndWaitsForAModalWindow) {
    OpenCity();
    WithView();
    Neighbour(0, 1, 1, 1, 2, std::vector<float>(65, 70.0f));
    dialogs.atStart = true;
    dialogs.modal = true;
    terrain->DoAnimationTick(1000);
    Deliver();
    EXPECT_EQ(dialogs.asked, 0) << "the first tick starts nothing";
    terrain->DoAnimationTick(1000);
    for (int i = 0; i < 3; ++i)
        Deliver();
    EXPECT_EQ(dialogs.asked, 0) << "a modal window is up: it waits";
    EXPECT_EQ(Alt(0, 10), 50.0f);
    dialogs.modal = false;
    Deliver();
    EXPECT_EQ(dialogs.asked, 1);
    EXPECT_EQ(Alt(0, 10), 70.0f);
    EXPECT_EQ(Done().size(), 1u);
    terrain->DoAnimationTick(1000);
    Deliver();
    EXPECT_EQ(dialogs.asked, 1) << "once only";
}

TEST_F(EdgeReconciliation, ThePlayerDecides) {
    OpenCity();
    WithView();
    Neighbour(0, 1, 1, 1, 2, std::vector<float>(65, 70.0f));

    dialogs.popups = false;
    terrain->ReconcileEdgesWithNeighboringCities(false, true, true);
    EXPECT_TRUE(Done().empty()) << "without pop-ups nothing happens, not even the done message";

    dialogs.popups = true;
    dialogs.goAhead = false;
    terrain->ReconcileEdgesWithNeighboringCities(false, true, false);
    EXPECT_EQ(dialogs.asked, 1);
    EXPECT_EQ(dialogs.damageAsked, 1);
    EXPECT_EQ(Alt(0, 10), 50.0f) << "the player said no";
    EXPECT_EQ(view.clears, 1) << "the highlight is taken away again";
    EXPECT_EQ(Done().back(), (Posted{kLNDMessageEdgeReconciliationDone, 0, 1, 0, 0}));

    dialogs.goAhead = true;
    dialogs.reconcile = false;
    terrain->ReconcileEdgesWithNeighboringCities(false, true, false);
    EXPECT_EQ(dialogs.damageAsked, 1) << "no damage question after a no";
    EXPECT_EQ(Alt(0, 10), 50.0f);

    dialogs.reconcile = true;
    terrain->ReconcileEdgesWithNeighboringCities(false, true, false);
    EXPECT_EQ(Alt(0, 10), 70.0f);
    const std::pair<int32, int32> edgeCell{0, 10};
    EXPECT_NE(std::find(view.marked.begin(), view.marked.end(), edgeCell), view.marked.end())
        << "the cells about to change were shown";
}

// Neighbours' files are outside input: edges at the highest and the lowest ground there can be,
// meeting at a corner and smoothed inwards, leave every altitude and water depth of this city a
// number. (Edges past them are refused, see above.)
TEST_F(EdgeReconciliation, NeighbourEdgesAtTheGroundsLimitsLeaveNumbers) {
    OpenCity();
    LNDTuning().edgeSmoothingRadiusVsHeightDiff.Set({0, 4, 1e38f, 6});
    const float most = 65535.0f;
    Neighbour(0, 1, 1, 1, 2, std::vector<float>(65, most));
    Neighbour(1, 0, 1, 1, 3, std::vector<float>(65, -most));
    Neighbour(2, 1, 1, 1, 0, std::vector<float>(65, -most));
    Neighbour(1, 2, 1, 1, 1, std::vector<float>(65, most));
    terrain->ReconcileEdgesWithNeighboringCities(false, false, true);
    for (int32 i = 0; i < terrain->VertexTotal(); ++i) {
        int32 x = 0, z = 0;
        terrain->GetVertex(i, x, z);
        ASSERT_TRUE(std::isfinite(terrain->Vertex(i).altitude)) << x << "," << z << ": " << terrain->Vertex(i).altitude;
        ASSERT_TRUE(std::isfinite(water->Records()[size_t(i)].depth)) << x << "," << z;
    }
    EXPECT_TRUE(std::isfinite(terrain->MinHeight()) && std::isfinite(terrain->MaxHeight()));
}

// A neighbour whose saved file is gone, or that holds no list for the facing edge, gives nothing;
// the other neighbours are still matched.
TEST_F(EdgeReconciliation, AMissingNeighbourFileOrEdgeGivesNothing) {
    OpenCity();
    Neighbour(0, 1, 1, 1, 2, std::vector<float>(65, 80.0f))->path = folder.Path() + "gone.vx9";
    Neighbour(2, 1, 1, 1, 2, std::vector<float>(65, 80.0f)); // east, but it saved its east edge only
    Neighbour(1, 0, 1, 1, 3, std::vector<float>(65, 90.0f));
    terrain->ReconcileEdgesWithNeighboringCities(false, false, false);
    EXPECT_EQ(Alt(0, 30), 50.0f) << "west: no file";
    EXPECT_EQ(Alt(64, 30), 50.0f) << "east: no facing edge";
    EXPECT_EQ(Alt(30, 0), 90.0f) << "north is matched";
    EXPECT_EQ(Done().back().d3, 1u);
}
