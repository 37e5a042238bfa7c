#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/filters/occupant_type_filters.h"
#include "occupants/manager/manager_fixture.h"
#include "occupants/manager/occupant_hash_set.h"
#include "occupants/manager/occupant_manager_cells.h"
#include "occupants/occupant_box_query.h"
#include "persist/savegame/reference_streams.h"
#include "persist/savegame/vx9_large_blocks.h"
#include "util/io/jn_mem_stream.h"

using namespace mgrtest;

namespace {

using Cells = std::vector<std::pair<int32, int32>>;
using List = std::vector<cIVX9Occupant*>;

class OccupantManager : public ManagerWorld {
protected:
    // The non-empty cells of the grid.
    Cells Occupied() const {
        Cells cells;
        for (int32 x = 0; x < 192; ++x)
            for (int32 z = 0; z < 192; ++z)
                if (!manager->IsCellEmpty(x, z))
                    cells.emplace_back(x, z);
        return cells;
    }
};

} // namespace

// The conversion to whole cells rounds as std::nearbyint does, saturated: ties to even, NaN and
// values beyond int32 included, over a spread of every float's bit patterns and the halves near 0.
TEST(OccupantManagerCells, CellsAreRoundedAsNearbyintRounds) {
    std::vector<float> values = {std::nanf(""), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 2147483648.0f, -2147483648.0f,
                                 std::nextafter(2147483648.0f, 0.0f), std::nextafter(-2147483648.0f, -3e9f),
                                 8388608.5f, 4194304.5f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f};
    for (int32 k = -600; k <= 600; ++k)
        for (float part : {0.5f, 0.499f, 0.501f})
            values.push_back(float(k) + part);
    for (uint64 bits = 0; bits < (uint64(1) << 32); bits += 65521) {
        float value;
        const uint32 pattern = static_cast<uint32>(bits);
        std::memcpy(&value, &pattern, sizeof value);
        values.push_back(value);
    }
    for (float value : values)
        ASSERT_EQ(vx9cells::NearbyInt(value), vx9cells::SaturatedInt(std::nearbyint(value))) << value;

    // Both ways agree with the rounding and the saturation worked out by hand: a half goes to the
    // even neighbour; NaN and everything below -2^31 give INT32_MIN, everything from 2^31 up
    // INT32_MAX.
    const float infinity = std::numeric_limits<float>::infinity();
    const std::pair<float, int32> known[] = {
        {std::nanf(""), INT32_MIN},
        {infinity, INT32_MAX},
        {-infinity, INT32_MIN},
        {2147483648.0f, INT32_MAX},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT32_MIN},
        {-2147483904.0f, INT32_MIN},
        {4194304.5f, 4194304},
        {4194305.5f, 4194306},
        {-0.0f, 0},
        {0.5f, 0},
        {-0.5f, 0},
        {1.5f, 2},
        {-1.5f, -2},
        {2.5f, 2},
        {0.501f, 1},
        {-600.499f, -600},
        {-600.501f, -601},
    };
    for (const auto& [value, cell] : known) {
        EXPECT_EQ(vx9cells::NearbyInt(value), cell) << value;
        EXPECT_EQ(vx9cells::SaturatedInt(std::nearbyint(value)), cell) << value;
    }
}

TEST(OccupantManagerCells, ConversionsFollowTheGrid) {
    cVX9OccupantManager m;
    int32 x = 0, z = 0;
    m.StandardCityCellToWorldCell(-1, 5, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(64, 65)) << "the division truncates toward zero";
    m.WorldCellToStandardCityCell(65, 66, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(4, 8));
    m.PositionToStandardCityCell(32.0f, -0.5f, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(2, -1));
    m.PositionToWorldCell(63.95f, 63.9f, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(65, 64))
        << "less than 1/1000 of a cell below counts above";
    m.PositionToWorldCell(-4096.0f, 8191.0f, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(0, 191));
    m.PositionToOccupantManagerCell(0.0f, 127.0f, x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(0, 1));
    m.PositionToWorldCell(std::nanf(""), std::numeric_limits<float>::infinity(), x, z);
    EXPECT_LT(x, 0) << "NaN lies outside every grid";
    EXPECT_GT(z, 191);
    float px = 0, pz = 0;
    m.WorldCellToPosition(63, 66, px, pz);
    EXPECT_EQ(std::make_pair(px, pz), std::make_pair(-64.0f, 128.0f));
    m.StandardCityCellToPosition(3, -2, px, pz);
    EXPECT_EQ(std::make_pair(px, pz), std::make_pair(48.0f, -32.0f));

    EXPECT_TRUE(m.SetCitySize(1024.0f, 2048.0f));
    m.GetOccupantManagerCellCount(x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(16, 32));
    m.GetStandardCityCellCount(x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(64, 128));
    int32 b[4];
    m.GetOccupantManagerCellBounds(b[0], b[1], b[2], b[3]);
    EXPECT_EQ(std::vector<int32>(b, b + 4), (std::vector<int32>{64, 64, 79, 95}));
    EXPECT_TRUE(m.Init());
    EXPECT_FALSE(m.SetCitySize(4096.0f, 4096.0f)) << "the size is fixed once started";
    m.GetOccupantManagerCellCount(x, z);
    EXPECT_EQ(x, 16);

    int32 cells[8][2];
    int32 count = 0;
    EXPECT_EQ(m.GetBoundingCells(0, 0, cells, count), 3);
    EXPECT_EQ((Cells{{cells[0][0], cells[0][1]}, {cells[1][0], cells[1][1]}, {cells[2][0], cells[2][1]}}),
              (Cells{{0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(m.GetBoundingCells(100, 190, cells, count), 8);
    EXPECT_EQ(m.GetBoundingCells(191, 100, cells, count), 5);
}

TEST_F(OccupantManager, TheBoxRuleDecidesTheCells) {
    auto exact = Make(0, 0, 64, 64);
    auto wider = Make(0, 200, 64.2f, 210);
    auto prop = Make(63.5f, 400, 64.5f, 400.5f);
    for (BoxOccupant* o : {exact.get(), wider.get(), prop.get()})
        ASSERT_TRUE(manager->InsertOccupant(o, 0));
    EXPECT_EQ(BoxOf(exact.get()), (std::vector<uint8>{64, 64, 64, 64})) << "pulled in to 0.1..63.9";
    EXPECT_EQ(BoxOf(wider.get()), (std::vector<uint8>{64, 67, 65, 67}));
    EXPECT_EQ(BoxOf(prop.get()), (std::vector<uint8>{64, 70, 65, 70})) << "one unit wide: not pulled in";
    EXPECT_EQ(Occupied(), (Cells{{64, 64}, {64, 67}, {64, 70}, {65, 67}, {65, 70}}));
    EXPECT_TRUE(exact->IsFlagSet(kVX9OccupantFlagInManager));
    EXPECT_EQ(manager->GetOccupantCount(), 3u);
}

TEST_F(OccupantManager, InsertionIsRefusedTwiceAndOutsideTheGrid) {
    auto o = Make(10, 10, 20, 20);
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    EXPECT_EQ(Held(o.get()), 2u) << "the test's and the manager's";
    EXPECT_FALSE(manager->InsertOccupant(o.get(), 0));
    EXPECT_EQ(Held(o.get()), 2u);
    EXPECT_FALSE(manager->InsertOccupant(nullptr, 0));
    // An address the cell entries cannot hold (none a process is given) is refused untouched.
    EXPECT_FALSE(manager->InsertOccupant(reinterpret_cast<cIVX9Occupant*>(uintptr_t(1) << 52), 0));

    const float nan = std::nanf("");
    const struct {
        float x0, z0, x1, z1;
    } outside[] = {
        {nan, 0, 10, 10},
        {0, 0, std::numeric_limits<float>::infinity(), 10},
        {9000, 0, 9010, 10},
        {-5000, 0, -4990, 10},
        {0, 8100, 10, 8300},
        {50, 50, 10, 10}, // inverted
        {-1e30f, -1e30f, 1e30f, 1e30f},
    };
    for (const auto& b : outside) {
        auto bad = Make(b.x0, b.z0, b.x1, b.z1);
        EXPECT_FALSE(manager->InsertOccupant(bad.get(), 0))
            << b.x0 << " " << b.z0 << " " << b.x1 << " " << b.z1;
        EXPECT_EQ(Held(bad.get()), 1u);
        EXPECT_FALSE(bad->IsFlagSet(kVX9OccupantFlagInManager));
    }
    EXPECT_EQ(Occupied(), (Cells{{64, 64}}));

    // An occupant already in the first cell of its box (its filed flag lost) is refused without its
    // manager box being rewritten or any cell gaining an entry.
    o->ClearFlag(kVX9OccupantFlagInManager);
    o->SetBox(10, 10, 100, 20);
    EXPECT_FALSE(manager->InsertOccupant(o.get(), 0));
    EXPECT_EQ(BoxOf(o.get()), (std::vector<uint8>{64, 64, 64, 64}));
    EXPECT_EQ(Occupied(), (Cells{{64, 64}}));
    EXPECT_EQ(Held(o.get()), 2u);
    o->SetBox(10, 10, 20, 20);
    o->SetFlag(kVX9OccupantFlagInManager);
    // The grid's own edges still take occupants.
    auto edge = Make(-4096, -4096, -4090, 8191);
    EXPECT_TRUE(manager->InsertOccupant(edge.get(), 0));
    EXPECT_EQ(BoxOf(edge.get()), (std::vector<uint8>{0, 0, 0, 191}));
}

TEST_F(OccupantManager, RemovalEmptiesEveryCellAndGivesTheReferenceBack) {
    auto o = Make(60, 60, 70, 70);
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    EXPECT_EQ(Occupied(), (Cells{{64, 64}, {64, 65}, {65, 64}, {65, 65}}));
    EXPECT_TRUE(manager->RemoveOccupant(o.get(), false, 0));
    EXPECT_TRUE(Occupied().empty());
    EXPECT_EQ(Held(o.get()), 1u);
    EXPECT_FALSE(o->IsFlagSet(kVX9OccupantFlagInManager));
    EXPECT_TRUE(o->IsInitialized()) << "not shut down unless asked";
    EXPECT_FALSE(manager->RemoveOccupant(o.get(), true, 0));
    EXPECT_FALSE(o->IsInitialized()) << "the shutdown asked for happens even when nothing was removed";

    // An occupant that says it is filed, but not here, is left alone (its reference is not ours).
    auto stranger = Make(10, 10, 20, 20);
    stranger->SetFlag(kVX9OccupantFlagInManager);
    const uint8 box[4] = {64, 64, 64, 64};
    stranger->SetOccupantManagerBBox(box);
    EXPECT_FALSE(manager->RemoveOccupant(stranger.get(), false, 0));
    EXPECT_FALSE(manager->MoveOccupant(stranger.get(), false));
    EXPECT_TRUE(Occupied().empty());
    EXPECT_EQ(Held(stranger.get()), 1u);
}

TEST_F(OccupantManager, MessagesComeInOrderWithTheExtraValue) {
    auto prop = Make(10, 10, 20, 20);
    cJNAutoRefCount<cVX9BuildingOccupant> building(new cVX9BuildingOccupant);
    const float lo[3] = {100, 0, 100}, hi[3] = {130, 20, 120};
    building->SetBoundingBox(lo, hi);
    Delivered();
    ASSERT_TRUE(manager->InsertOccupant(prop.get(), 7));
    ASSERT_TRUE(manager->InsertOccupant(building->AsOccupant(), 8));
    EXPECT_TRUE(manager->MoveOccupant(prop.get(), true));
    EXPECT_TRUE(manager->MoveOccupant(prop.get(), false));
    EXPECT_TRUE(manager->RemoveOccupant(prop.get(), true, 9));
    EXPECT_TRUE(manager->RemoveOccupant(building->AsOccupant(), false, 10));
    Deliver();
    std::vector<std::pair<uint32, uint32>> seen;
    for (const occtest::Seen& s : messages.seen)
        seen.emplace_back(s.type, s.extra);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32, uint32>>{
                        {kVX9MsgOccupantCreated, 0},
                        {kVX9MsgOccupantInserted, 7},
                        {kVX9MsgOccupantCreated, 0},
                        {kVX9MsgOccupantInserted, 8},
                        {kVX9MsgBuildingInserted, 8},
                        {kVX9MsgOccupantMoved, 0},
                        {kVX9MsgOccupantRemoved, 9},
                        {kVX9MsgOccupantDestroyed, 0},
                        {kVX9MsgOccupantRemoved, 10},
                        {kVX9MsgBuildingRemoved, 10},
                    }));
    EXPECT_EQ(messages.seen[4].occupant, static_cast<void*>(building->AsOccupant()));
    EXPECT_EQ(messages.seen[4].occupantType, kVX9OccupantTypeBuilding);
}

TEST_F(OccupantManager, MovesRefileOnlyWhatChanged) {
    auto older = Make(130, 10, 140, 20);
    auto o = Make(10, 10, 20, 20);
    ASSERT_TRUE(manager->InsertOccupant(older.get(), 0));
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    // Within its cell: nothing changes.
    o->SetBox(30, 30, 40, 40);
    EXPECT_TRUE(manager->MoveOccupant(o.get(), false));
    EXPECT_EQ(Occupied(), (Cells{{64, 64}, {66, 64}}));
    // Growing into the next cells: it comes first in the new cells' lists.
    o->SetBox(30, 10, 150, 20);
    EXPECT_TRUE(manager->MoveOccupant(o.get(), false));
    EXPECT_EQ(BoxOf(o.get()), (std::vector<uint8>{64, 64, 66, 64}));
    EXPECT_EQ(Occupied(), (Cells{{64, 64}, {65, 64}, {66, 64}}));
    cIVX9Occupant* first = nullptr;
    ASSERT_TRUE(manager->GetFirstOccupant(first, 66, 64, static_cast<cIVX9OccupantFilter*>(nullptr)));
    EXPECT_EQ(first, o.get());
    first->Release();
    const float lo[3] = {0, 0, 0}, hi[3] = {200, 50, 50};
    EXPECT_EQ(InBox(lo, hi), (List{o.get(), older.get()})) << "met first in cell 64, once";
    // A move the grid cannot hold is refused and the occupant stays where it was filed.
    o->SetBox(std::nanf(""), 10, 20, 20);
    EXPECT_FALSE(manager->MoveOccupant(o.get(), true));
    EXPECT_EQ(BoxOf(o.get()), (std::vector<uint8>{64, 64, 66, 64}));
    o->SetBox(10, 10, 20, 20);
    EXPECT_TRUE(manager->MoveOccupant(o.get(), false));
    EXPECT_EQ(Occupied(), (Cells{{64, 64}, {66, 64}}));
    EXPECT_EQ(Held(o.get()), 2u);
    auto unfiled = Make(0, 0, 1, 1);
    EXPECT_FALSE(manager->MoveOccupant(unfiled.get(), true));
    EXPECT_FALSE(manager->MoveOccupant(nullptr, true));
}

TEST_F(OccupantManager, CrowdedCellsKeepTheirOrderThroughRemovalsMovesAndReinsertions) {
    // One cell filled, then most of it removed in a random order (so that it is closed up more than
    // once), some moved out and back (they come back newest) and some filed anew; every step the
    // cell lists newest first exactly what a plain list says, and so do its neighbour and a box
    // over both.
    std::mt19937 rng(3);
    std::vector<cJNAutoRefCount<BoxOccupant>> all;
    std::vector<cIVX9Occupant*> model; // newest first
    size_t away = 0;                   // filed in another cell for a while
    const int32 cell[2] = {64, 64}, both[2] = {65, 64};
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(InCells(cell, cell), model);
        EXPECT_EQ(manager->GetOccupantCount(), model.size() + away + 1);
    };
    auto neighbour = Make(70, 10, 130, 20); // cells 65 and 66: a multi-cell entry beside the crowd
    ASSERT_TRUE(manager->InsertOccupant(neighbour.get(), 0));
    for (int i = 0; i < 60; ++i) {
        all.push_back(Make(float(i % 60), 1, float(i % 60) + 1, 2));
        ASSERT_TRUE(manager->InsertOccupant(all.back().get(), 0));
        model.insert(model.begin(), all.back().get());
    }
    check("filled");
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t k = 0; k < 45; ++k) {
        cIVX9Occupant* o = all[order[k]].get();
        ASSERT_TRUE(manager->RemoveOccupant(o, false, 0));
        model.erase(std::find(model.begin(), model.end(), o));
        if (k % 9 == 0)
            check("removing");
    }
    check("removed");
    for (size_t k = 45; k < 50; ++k) {
        BoxOccupant* o = all[order[k]].get();
        o->SetBox(200, 1, 201, 2); // to cell 67
        ASSERT_TRUE(manager->MoveOccupant(o, false));
        model.erase(std::find(model.begin(), model.end(), o));
        ++away;
    }
    check("moved out");
    for (size_t k = 45; k < 50; ++k) {
        BoxOccupant* o = all[order[k]].get();
        o->SetBox(5, 1, 70, 2); // back, now over cells 64 and 65
        ASSERT_TRUE(manager->MoveOccupant(o, false));
        model.insert(model.begin(), o);
        --away;
    }
    check("moved back");
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(manager->InsertOccupant(all[order[k]].get(), 0));
        model.insert(model.begin(), all[order[k]].get());
    }
    check("filed again");
    // A box over both cells lists each occupant once, in cell order, newest first within a cell.
    std::vector<cIVX9Occupant*> expected = model;
    expected.push_back(neighbour.get());
    EXPECT_EQ(InCells(cell, both), expected);
    for (auto& o : all)
        manager->RemoveOccupant(o.get(), false, 0);
    EXPECT_TRUE(manager->IsCellEmpty(64, 64));
    EXPECT_FALSE(manager->IsCellEmpty(65, 64));
}

TEST_F(OccupantManager, OccupantsMovedBetweenTwoCrowdedCellsKeepBothListsInOrder) {
    // Single-cell occupants moved one by one between two cells in a random order (each move leaves
    // a hole and goes newest in the other cell, so both cells grow, fill with holes and are closed
    // up again and again), with some removed and filed again and some moved within their cell; a
    // multi-cell occupant lies over both. After every step each cell lists newest first exactly
    // what a plain list says, so every entry's place is still right after the lists were closed up.
    std::mt19937 rng(9);
    const int32 a[2] = {64, 64}, b[2] = {65, 64};
    auto across = Make(40, 1, 90, 2); // cells 64 and 65
    ASSERT_TRUE(manager->InsertOccupant(across.get(), 0));
    std::vector<cJNAutoRefCount<BoxOccupant>> all;
    std::vector<cIVX9Occupant*> lists[2] = {{across.get()}, {across.get()}}; // newest first
    std::vector<int> in; // the cell each of `all` is filed in
    for (int i = 0; i < 40; ++i) {
        all.push_back(Make(float(i), 10, float(i) + 1, 11));
        ASSERT_TRUE(manager->InsertOccupant(all.back().get(), 0));
        lists[0].insert(lists[0].begin(), all.back().get());
        in.push_back(0);
    }
    const auto take = [&](cIVX9Occupant* o, int cell) {
        lists[cell].erase(std::find(lists[cell].begin(), lists[cell].end(), o));
    };
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        const size_t i = std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng);
        BoxOccupant* o = all[i].get();
        const int op = std::uniform_int_distribution<int>(0, 9)(rng);
        if (op == 0) {
            // Taken out and filed again: newest in its cell.
            ASSERT_TRUE(manager->RemoveOccupant(o, false, 0));
            take(o, in[i]);
            ASSERT_TRUE(manager->InsertOccupant(o, 0));
            lists[in[i]].insert(lists[in[i]].begin(), o);
        } else if (op == 1) {
            // Within its cell: it keeps its place.
            o->SetBox(o->mBox[0], 20, o->mBox[3], 21);
            ASSERT_TRUE(manager->MoveOccupant(o, false));
        } else {
            const float dx = in[i] == 0 ? 64.0f : -64.0f;
            o->SetBox(o->mBox[0] + dx, 10, o->mBox[3] + dx, 11);
            ASSERT_TRUE(manager->MoveOccupant(o, false));
            take(o, in[i]);
            in[i] ^= 1;
            lists[in[i]].insert(lists[in[i]].begin(), o);
        }
        ASSERT_EQ(InCells(a, a), lists[0]);
        ASSERT_EQ(InCells(b, b), lists[1]);
        ASSERT_EQ(BoxOf(o), (std::vector<uint8>{uint8(64 + in[i]), 64, uint8(64 + in[i]), 64}));
    }
    EXPECT_EQ(manager->GetOccupantCount(), all.size() + 1);
    for (auto& o : all)
        ASSERT_TRUE(manager->RemoveOccupant(o.get(), false, 0));
    EXPECT_EQ(InCells(a, b), (List{across.get()}));
    EXPECT_EQ(Occupied(), (Cells{{64, 64}, {65, 64}}));
}

TEST_F(OccupantManager, ALongListClosedUpKeepsThePlacesOfItsOccupantsInOtherCellsToo) {
    // A cell of 300 entries (far longer than closing up looks ahead), single-cell occupants between
    // ones that lie over it and its neighbour. Most single-cell ones removed in a random order close
    // it up, which rewrites the places of the others; then the two-cell ones are removed in a random
    // order, each leaving a hole at its place in both cells. A place gone wrong would take out
    // another entry: after every step both cells list newest first exactly what a plain list says.
    std::mt19937 rng(17);
    const int32 a[2] = {64, 64}, b[2] = {65, 64};
    std::vector<cJNAutoRefCount<BoxOccupant>> singles, doubles;
    List inA, inB; // newest first
    for (int i = 0; i < 300; ++i) {
        const float at = float(i % 50);
        auto o = i % 3 == 1 ? Make(40 + at / 4, 1, 90 + at / 4, 2) : Make(at, 1, at + 1, 2);
        ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
        inA.insert(inA.begin(), o.get());
        if (i % 3 == 1) {
            inB.insert(inB.begin(), o.get());
            doubles.push_back(o);
        } else {
            singles.push_back(o);
        }
    }
    const auto check = [&](const char* step, size_t k) {
        SCOPED_TRACE(testing::Message() << step << " " << k);
        ASSERT_EQ(InCells(a, a), inA);
        ASSERT_EQ(InCells(b, b), inB);
    };
    const auto removeAtRandom = [&](std::vector<cJNAutoRefCount<BoxOccupant>>& from, size_t count,
                                    const char* step) {
        std::shuffle(from.begin(), from.end(), rng);
        for (size_t k = 0; k < count; ++k) {
            cIVX9Occupant* o = from[k].get();
            ASSERT_TRUE(manager->RemoveOccupant(o, false, 0));
            inA.erase(std::find(inA.begin(), inA.end(), o));
            if (auto at = std::find(inB.begin(), inB.end(), o); at != inB.end())
                inB.erase(at);
            check(step, k);
        }
    };
    removeAtRandom(singles, 180, "single");
    removeAtRandom(doubles, doubles.size(), "two-cell");
    EXPECT_EQ(InCells(a, a).size(), singles.size() - 180);
    EXPECT_TRUE(manager->IsCellEmpty(65, 64));
}

namespace {

// A filter that includes the occupants of a set, or (removing) takes each of them out of the
// manager when it is asked about it and includes none.
class SetFilter final : public cVX9OccupantFilter {
public:
    SetFilter(cVX9OccupantManager* manager, const std::vector<cIVX9Occupant*>& chosen, bool removing)
        : mManager(manager), mChosen(chosen), mRemoving(removing) {}
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override {
        const bool chosen = std::find(mChosen.begin(), mChosen.end(), occupant) != mChosen.end();
        if (!mRemoving || !chosen)
            return chosen && !mRemoving;
        mManager->RemoveOccupant(occupant, false, 0);
        return false;
    }

private:
    cVX9OccupantManager* mManager;
    std::vector<cIVX9Occupant*> mChosen;
    bool mRemoving;
};

} // namespace

TEST_F(OccupantManager, BoxesOfEverySizeKeepTheirEntriesPlacesThroughMovesRemovalsAndAReload) {
    // Occupants over boxes of 1 to 18 cells of a block of 6 x 3 cells, the block's cells crowded by
    // single-cell ones, moved at random between boxes of any size (into boxes that share cells with
    // the old one, to the cells they are in, twice in a row), taken out one by one, by a filter and
    // by a filter during a walk, and filed again; halfway, the city is saved and read back and the
    // steps go on in the manager read. A move or a removal that took an entry out at a wrong place
    // would take out another occupant's entry or leave its own: after every step each of the
    // block's cells lists newest first exactly what a plain list says.
    std::mt19937 rng(41);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    struct Shape {
        int x0, z0, x1, z1; // cells of the block, inclusive
        bool Has(int x, int z) const { return x0 <= x && x <= x1 && z0 <= z && z <= z1; }
        bool operator==(const Shape&) const = default;
    };
    const auto randomShape = [&]() {
        if (pick(3) == 0) {
            const int x = pick(6), z = pick(3);
            return Shape{x, z, x, z};
        }
        int x0 = pick(6), x1 = pick(6), z0 = pick(3), z1 = pick(3);
        return Shape{std::min(x0, x1), std::min(z0, z1), std::max(x0, x1), std::max(z0, z1)};
    };
    // A bounding box over the shape's cells, anywhere within them.
    const auto place = [&](BoxOccupant* o, const Shape& s) {
        const float in = float(pick(8));
        o->SetBox(64.0f * float(s.x0) + 4 + in, 64.0f * float(s.z0) + 4 + in, 64.0f * float(s.x1) + 40 + in,
                  64.0f * float(s.z1) + 40 + in);
    };
    std::vector<cJNAutoRefCount<BoxOccupant>> all;
    std::vector<Shape> shapes;
    std::vector<bool> filed;
    List lists[6][3]; // newest first
    cVX9OccupantManager* m = manager;
    const auto file = [&](size_t i) {
        ASSERT_TRUE(m->InsertOccupant(all[i].get(), 0));
        filed[i] = true;
        for (int x = 0; x < 6; ++x)
            for (int z = 0; z < 3; ++z)
                if (shapes[i].Has(x, z))
                    lists[x][z].insert(lists[x][z].begin(), all[i].get());
    };
    const auto takenOut = [&](size_t i) {
        filed[i] = false;
        for (auto& row : lists)
            for (List& list : row)
                list.erase(std::remove(list.begin(), list.end(), all[i].get()), list.end());
    };
    const auto move = [&](size_t i, const Shape& to) {
        place(all[i].get(), to);
        ASSERT_TRUE(m->MoveOccupant(all[i].get(), false));
        for (int x = 0; x < 6; ++x)
            for (int z = 0; z < 3; ++z) {
                List& list = lists[x][z];
                if (shapes[i].Has(x, z) && !to.Has(x, z))
                    list.erase(std::find(list.begin(), list.end(), all[i].get()));
                else if (!shapes[i].Has(x, z) && to.Has(x, z))
                    list.insert(list.begin(), all[i].get());
            }
        shapes[i] = to;
    };
    const auto check = [&]() {
        for (int x = 0; x < 6; ++x)
            for (int z = 0; z < 3; ++z) {
                const int32 cell[2] = {64 + x, 64 + z};
                tVX9OccupantList list;
                ASSERT_TRUE(m->GetOccupantsByOccupantManagerCells(list, cell, cell, 0u, 0xFFFFFFFF));
                const List got(list.begin(), list.end());
                m->ReleaseOccupantList(list);
                ASSERT_EQ(got, lists[x][z]) << "cell " << x << ", " << z;
            }
        size_t count = 0;
        for (bool f : filed)
            count += f ? 1 : 0;
        ASSERT_EQ(m->GetOccupantCount(), count);
    };
    for (int i = 0; i < 150; ++i) {
        all.push_back(Make(0, 0, 1, 1));
        shapes.push_back(i < 90 ? Shape{i % 6, i / 6 % 3, i % 6, i / 6 % 3} : randomShape());
        filed.push_back(false);
        place(all.back().get(), shapes.back());
        file(all.size() - 1);
    }
    check();
    // The first 90 are the crowd: single-cell, taken out and filed again, so that the cells fill
    // with holes and are closed up; the others move.
    cVX9OccupantManager loaded;
    for (int step = 0; step < 1200; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        if (step == 600) {
            // Saved and read back into another manager; the steps go on there.
            std::vector<const void*> ids;
            std::vector<cIKWSerializable*> objects;
            for (auto& o : all) {
                ids.push_back(static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(o.get())));
                objects.push_back(o.get());
            }
            cMemReferenceOStream out(ids);
            ASSERT_TRUE(m->Write(out));
            for (size_t i = 0; i < all.size(); ++i)
                if (filed[i])
                    ASSERT_TRUE(m->RemoveOccupant(all[i].get(), false, 0));
            cMemReferenceIStream in(out.GetData(), out.GetSize(), objects);
            ASSERT_TRUE(loaded.Read(in));
            ASSERT_TRUE(loaded.Init());
            m = &loaded;
            check();
        }
        const size_t i = size_t(pick(int(all.size())));
        const int op = pick(20);
        if (!filed[i]) {
            if (i >= 90 && pick(2) == 0)
                shapes[i] = randomShape();
            place(all[i].get(), shapes[i]);
            file(i);
        } else if (i < 90 || op < 2) {
            ASSERT_TRUE(m->RemoveOccupant(all[i].get(), false, 0));
            takenOut(i);
        } else if (op < 4) {
            move(i, shapes[i]); // within its cells
        } else if (op < 6) {
            move(i, randomShape());
            check();
            move(i, randomShape());
        } else if (op == 6) {
            // A few of the movers taken out: by a removal through a filter that includes them, by
            // that filter removing them itself when the removal's walk or a list query's walk asks it.
            std::vector<cIVX9Occupant*> chosen;
            std::vector<size_t> which;
            for (size_t k = 90; k < all.size(); ++k)
                if (filed[k] && pick(8) == 0) {
                    chosen.push_back(all[k].get());
                    which.push_back(k);
                }
            const int how = pick(3);
            SetFilter filter(m, chosen, how != 0);
            if (how < 2) {
                ASSERT_TRUE(m->RemoveOccupants(&filter, false, 0));
            } else {
                const int32 lo[2] = {64, 64}, hi[2] = {69, 66};
                tVX9OccupantList walked;
                ASSERT_TRUE(m->GetOccupantsByOccupantManagerCells(walked, lo, hi, &filter, 0xFFFFFFFF));
                EXPECT_TRUE(walked.empty());
                m->ReleaseOccupantList(walked);
            }
            for (size_t k : which) {
                ASSERT_FALSE(all[k]->IsFlagSet(kVX9OccupantFlagInManager)) << how;
                takenOut(k);
            }
        } else {
            move(i, randomShape());
        }
        check();
    }
    loaded.Shutdown();
}

TEST_F(OccupantManager, FindOccupantLooksInTheFirstCellOrEverywhere) {
    auto o = Make(70, 70, 200, 80);
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    int32 x = -1, z = -1;
    EXPECT_TRUE(manager->FindOccupant(o.get(), false, &x, &z, false));
    EXPECT_EQ(x, -1) << "found in its first cell: the out-values stay";
    // A box that no longer says where it is filed: only the full search finds it.
    const uint8 elsewhere[4] = {10, 10, 10, 10};
    o->SetOccupantManagerBBox(elsewhere);
    EXPECT_FALSE(manager->FindOccupant(o.get(), false, &x, &z, false));
    EXPECT_TRUE(manager->FindOccupant(o.get(), true, &x, &z, false));
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(65, 65));
    const uint8 back[4] = {65, 65, 67, 65};
    o->SetOccupantManagerBBox(back);
    auto other = Make(0, 0, 1, 1);
    EXPECT_FALSE(manager->FindOccupant(other.get(), true, nullptr, nullptr, false));
}

TEST_F(OccupantManager, RemoveOccupantsByFilterAndType) {
    auto a = Make(10, 10, 20, 20, kVX9OccupantTypeProp);
    auto b = Make(10, 10, 200, 20, kVX9OccupantTypeFlora);
    auto c = Make(300, 300, 310, 310, kVX9OccupantTypeFlora);
    for (BoxOccupant* o : {a.get(), b.get(), c.get()})
        ASSERT_TRUE(manager->InsertOccupant(o, 0));
    Delivered();
    cVX9OccupantTypeFilter none;
    none.mType = 0x12345;
    EXPECT_TRUE(manager->RemoveOccupants(&none, true, 0));
    EXPECT_TRUE(Delivered().empty());
    EXPECT_TRUE(manager->RemoveOccupants(kVX9OccupantTypeFlora, false, 5));
    Deliver();
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[0].occupant, static_cast<void*>(static_cast<cIVX9Occupant*>(b.get())))
        << "removed in cell order: b's first cell comes first";
    EXPECT_EQ(messages.seen[1].occupant, static_cast<void*>(static_cast<cIVX9Occupant*>(c.get())));
    EXPECT_EQ(messages.seen[1].extra, 5u);
    EXPECT_EQ(Delivered(), (std::vector<uint32>{kVX9MsgOccupantRemoved, kVX9MsgOccupantRemoved}));
    EXPECT_EQ(Occupied(), (Cells{{64, 64}}));
    EXPECT_EQ(Held(b.get()), 1u);
    EXPECT_EQ(Held(c.get()), 1u);
    EXPECT_TRUE(b->IsInitialized());
    EXPECT_TRUE(manager->Shutdown());
    EXPECT_FALSE(a->IsInitialized()) << "a stopped manager shuts its occupants down";
    EXPECT_EQ(Held(a.get()), 1u);
    EXPECT_FALSE(manager->IsInitialized());
    EXPECT_TRUE(manager->Init());
}

TEST_F(OccupantManager, ListQueriesEdgeCases) {
    auto big = Make(40, 40, 100, 100); // four cells
    auto small = Make(110, 10, 120, 20);
    ASSERT_TRUE(manager->InsertOccupant(small.get(), 0));
    ASSERT_TRUE(manager->InsertOccupant(big.get(), 0));
    const float lo[3] = {0, -1, 0}, hi[3] = {128, 1, 128};
    tVX9OccupantList list;
    EXPECT_FALSE(manager->GetOccupantsByBBox(list, lo, hi, static_cast<cIVX9OccupantFilter*>(nullptr), 0));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(InBox(lo, hi), (List{big.get(), small.get()})) << "once, although filed in four cells";
    EXPECT_EQ(InBox(lo, hi, nullptr, 1), (List{big.get()}));
    // Touching is not overlapping, on every axis.
    const float left[3] = {0, 0, 0}, touch[3] = {40, 5, 128};
    EXPECT_EQ(InBox(left, touch), (List{}));
    const float above[3] = {0, 10, 0}, top[3] = {128, 20, 128};
    EXPECT_EQ(InBox(above, top), (List{}));
    // Null corners: the city, all heights.
    EXPECT_EQ(InBox(nullptr, nullptr).size(), 2u);
    // Type 0 includes everything in the lists.
    EXPECT_TRUE(manager->GetOccupantsByBBox(list, lo, hi, 0u, 10));
    EXPECT_EQ(list.size(), 2u);
    manager->ReleaseOccupantList(list);
    EXPECT_TRUE(manager->GetOccupantsByBBox(list, lo, hi, kVX9OccupantTypeFlora, 10));
    EXPECT_TRUE(list.empty());
    // A list query appends after what the list held.
    list.push_back(small.get());
    small->AddRef();
    EXPECT_TRUE(manager->GetOccupantsByBBox(list, lo, hi, kVX9OccupantTypeProp, 10));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(Held(small.get()), 4u);
    manager->ReleaseOccupantList(list);
    EXPECT_EQ(Held(small.get()), 2u);

    // Cell rectangles: null corners give the city, out-of-grid corners are clipped.
    auto margin = Make(-100, -100, -90, -90);
    ASSERT_TRUE(manager->InsertOccupant(margin.get(), 0));
    EXPECT_EQ(InCells(nullptr, nullptr), (List{big.get(), small.get()}));
    const int32 far0[2] = {-5, -5}, far1[2] = {300, 300};
    EXPECT_EQ(InCells(far0, far1), (List{margin.get(), big.get(), small.get()}));
    const int32 one[2] = {65, 65};
    EXPECT_EQ(InCells(one, one), (List{big.get()}));

    // Standard city cells: (6, 0) is x 96..112, z 0..16.
    const int32 s0[2] = {6, 0}, s1[2] = {6, 0};
    EXPECT_TRUE(manager->GetOccupantsByStandardCityCells(list, s0, s1, 0u, 10));
    EXPECT_EQ(List(list.begin(), list.end()), (List{small.get()}))
        << "(6, 0) lies at z 0..16, below the big one";
    manager->ReleaseOccupantList(list);
    const int32 s2[2] = {6, 3}, s3[2] = {7, 3};
    EXPECT_TRUE(manager->GetOccupantsByStandardCityCells(list, s2, s3, 0u, 10));
    EXPECT_EQ(List(list.begin(), list.end()), (List{big.get()}));
    manager->ReleaseOccupantList(list);
}

namespace {

// A filter that changes the manager while a walk over a crowded cell asks it about each occupant.
enum class Meddle {
    RemovesTheOneShown,
    RemovesTwoOldestNotShown,
    RemovesTheNewestOther,
    RemovesAll,
    FilesANewOne
};

class MeddlingFilter final : public cVX9OccupantFilter {
public:
    MeddlingFilter(cVX9OccupantManager* manager, Meddle how, std::vector<cJNAutoRefCount<BoxOccupant>>& cell)
        : mManager(manager), mHow(how), mCell(cell) {}
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override {
        shown.push_back(occupant);
        const auto filed = [](BoxOccupant* o) { return o->IsFlagSet(kVX9OccupantFlagInManager); };
        const auto unshown = [&](BoxOccupant* o) {
            return filed(o) && std::find(shown.begin(), shown.end(), o) == shown.end();
        };
        switch (mHow) {
        case Meddle::RemovesTheOneShown:
            mManager->RemoveOccupant(occupant, false, 0);
            break;
        case Meddle::RemovesTwoOldestNotShown:
            for (int n = 0; n < 2; ++n)
                for (auto& o : mCell)
                    if (unshown(o.get())) {
                        mManager->RemoveOccupant(o.get(), false, 0);
                        break;
                    }
            break;
        case Meddle::RemovesTheNewestOther:
            for (auto it = mCell.rbegin(); it != mCell.rend(); ++it)
                if (filed(it->get()) && it->get() != occupant) {
                    mManager->RemoveOccupant(it->get(), false, 0);
                    break;
                }
            break;
        case Meddle::RemovesAll:
            for (auto& o : mCell)
                mManager->RemoveOccupant(o.get(), false, 0);
            break;
        case Meddle::FilesANewOne:
            mCell.push_back(Make(5, 5, 6, 6));
            mManager->InsertOccupant(mCell.back().get(), 0);
            break;
        }
        return true;
    }
    std::vector<cIVX9Occupant*> shown;

private:
    cVX9OccupantManager* mManager;
    Meddle mHow;
    std::vector<cJNAutoRefCount<BoxOccupant>>& mCell;
};

} // namespace

TEST_F(OccupantManager, FiltersThatFileOrRemoveDoNotDisturbTheWalk) {
    // A crowded cell (80 occupants, so that removals would close it up), walked by list queries
    // over it alone and over it and its neighbour, and by a removal by filter. The walk meets each
    // occupant still filed when it gets there once, newest first, and nothing filed after it began.
    const std::pair<Meddle, size_t> cases[] = {{Meddle::RemovesTheOneShown, 80},
                                               {Meddle::RemovesTwoOldestNotShown, 27},
                                               {Meddle::RemovesTheNewestOther, 79},
                                               {Meddle::RemovesAll, 1},
                                               {Meddle::FilesANewOne, 80}};
    for (const auto& [how, reached] : cases) {
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(testing::Message() << "meddling " << int(how) << ", form " << form);
            std::vector<cJNAutoRefCount<BoxOccupant>> cell;
            for (int i = 0; i < 80; ++i) {
                cell.push_back(Make(float(i % 50), 1, float(i % 50) + 1, 2));
                ASSERT_TRUE(manager->InsertOccupant(cell.back().get(), 0));
            }
            const std::vector<cJNAutoRefCount<BoxOccupant>> original = cell;
            MeddlingFilter filter(manager, how, cell);
            const int32 one[2] = {64, 64}, two[2] = {65, 64};
            List got;
            if (form < 2)
                got = InCells(one, form == 0 ? one : two, &filter);
            else
                EXPECT_TRUE(manager->RemoveOccupants(&filter, false, 0));
            // The walk as a plain list would see it: newest first, skipping what went before.
            List expected;
            for (auto it = original.rbegin(); it != original.rend(); ++it)
                if (std::find(filter.shown.begin(), filter.shown.end(), it->get()) != filter.shown.end())
                    expected.push_back(it->get());
            EXPECT_EQ(filter.shown, expected) << "each once, newest first";
            // What the filter removes as it is asked about is not handed out.
            const bool removesTheOneShown = how == Meddle::RemovesTheOneShown || how == Meddle::RemovesAll;
            if (form < 2)
                EXPECT_EQ(got, removesTheOneShown ? List{} : expected);
            EXPECT_EQ(filter.shown.size(), reached);
            for (auto& o : cell)
                manager->RemoveOccupant(o.get(), false, 0);
            EXPECT_TRUE(manager->IsCellEmpty(64, 64));
        }
    }
}

TEST_F(OccupantManager, AFilterThatMovesOccupantsIntoLaterCellsHasEachListedOnce) {
    // Each occupant the filter is shown moves on into the next cell of the query, where the walk
    // meets it again; the list still holds it once, with one reference. One filed in four cells
    // (its first met where the query starts) moves on too.
    std::vector<cJNAutoRefCount<BoxOccupant>> all;
    for (int i = 0; i < 20; ++i)
        all.push_back(Make(float(i), 1, float(i) + 1, 2)); // cell (64, 64)
    all.push_back(Make(40, 40, 100, 100));                 // cells 64-65 x 64-65
    for (auto& o : all)
        ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    struct Mover final : cVX9OccupantFilter {
        cVX9OccupantManager* manager = nullptr;
        bool IsOccupantIncluded(cIVX9Occupant* occupant) override {
            auto* o = static_cast<BoxOccupant*>(occupant);
            if (o->mBox[0] < 64) {
                o->SetBox(o->mBox[0] + 70, 1, o->mBox[3] + 70, 2); // into cell (65, 64)
                manager->MoveOccupant(o, false);
            }
            return true;
        }
    } mover;
    mover.manager = manager;
    const int32 from[2] = {64, 64}, to[2] = {65, 65};
    List expected;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        expected.push_back(it->get());
    EXPECT_EQ(InCells(from, to, &mover), expected);
    for (auto& o : all)
        EXPECT_EQ(Held(o.get()), 2u);
}

TEST_F(OccupantManager, AnOccupantAFilterStretchesBackIntoAWalkedCellIsStillListed) {
    // The walk over cells 64-65 x 64 is in cell 64 when the filter stretches the occupant of cell 65
    // back over cell 64 too: it stood in cell 65 all along, so the query lists it there, once, as
    // does a query over cells 64-65 x 64-65 whose walk is past its new first cell.
    for (const int32 lastZ : {64, 65}) {
        SCOPED_TRACE(lastZ);
        auto first = Make(10, 10, 20, 20);  // cell (64, 64)
        auto second = Make(70, 10, 80, 20); // cell (65, 64)
        ASSERT_TRUE(manager->InsertOccupant(first.get(), 0));
        ASSERT_TRUE(manager->InsertOccupant(second.get(), 0));
        struct Stretcher final : cVX9OccupantFilter {
            cVX9OccupantManager* manager = nullptr;
            BoxOccupant* other = nullptr;
            bool IsOccupantIncluded(cIVX9Occupant* occupant) override {
                if (occupant != other && other->mBox[0] > 64) {
                    other->SetBox(30, 10, 80, 20); // cells 64-65 x 64
                    manager->MoveOccupant(other, false);
                }
                return true;
            }
        } stretcher;
        stretcher.manager = manager;
        stretcher.other = second.get();
        const int32 from[2] = {64, 64}, to[2] = {65, lastZ};
        EXPECT_EQ(InCells(from, to, &stretcher), (List{first.get(), second.get()}));
        EXPECT_EQ(Held(second.get()), 2u);
        manager->RemoveOccupant(first.get(), false, 0);
        manager->RemoveOccupant(second.get(), false, 0);
    }
}

namespace {

// An occupant that counts its own end, so that a test can hand the manager the only reference.
class Counted final : public BoxOccupant {
public:
    explicit Counted(int& gone) : mGone(gone) {}
    ~Counted() override { ++mGone; }

private:
    int& mGone;
};

enum class Alone {
    RemovesTheOneAsked,
    RemovesTheFirstAsked,
    RemovesTheOldestOther,
    RemovesAllByType,
    FilesNewOnes
};

// A filter over occupants that only the manager holds: it may remove the occupant it is asked
// about or another, remove them all through a removal by type, or file new ones into the cell being
// walked; it includes every occupant.
class AloneFilter final : public cVX9OccupantFilter {
public:
    AloneFilter(cVX9OccupantManager* manager, Alone how, const List& cell, int& gone)
        : mManager(manager), mHow(how), mCell(cell), mGone(gone) {}
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override {
        asked.push_back(occupant);
        askedOnceRemoved += int(std::count(removed.begin(), removed.end(), occupant));
        const auto remove = [&](cIVX9Occupant* o) {
            removed.push_back(o);
            mManager->RemoveOccupant(o, false, 0);
        };
        const auto seen = [&](cIVX9Occupant* o) {
            return std::find(asked.begin(), asked.end(), o) != asked.end() ||
                   std::find(removed.begin(), removed.end(), o) != removed.end();
        };
        bool kept = true;
        switch (mHow) {
        case Alone::RemovesTheOneAsked:
            kept = false;
            remove(occupant);
            break;
        case Alone::RemovesTheFirstAsked:
            kept = asked.size() > 1;
            if (!kept)
                remove(occupant);
            break;
        case Alone::RemovesTheOldestOther:
            for (cIVX9Occupant* o : mCell)
                if (!seen(o)) {
                    remove(o);
                    break;
                }
            break;
        case Alone::RemovesAllByType:
            kept = false;
            removed.insert(removed.end(), mCell.begin(), mCell.end());
            mManager->RemoveOccupants(kVX9OccupantTypeProp, false, 0);
            break;
        case Alone::FilesNewOnes:
            // Enough to move the cell's list to larger runs while it is walked.
            for (int i = 0; i < 10; ++i) {
                auto* o = new Counted(mGone);
                o->SetBox(20, 20, 30, 30);
                if (mManager->InsertOccupant(o, 0))
                    ++filed;
            }
            break;
        }
        if (kept)
            included.push_back(occupant);
        return true;
    }
    List asked, included, removed;
    int filed = 0;
    int askedOnceRemoved = 0;

private:
    cVX9OccupantManager* mManager;
    Alone mHow;
    const List& mCell;
    int& mGone;
};

bool RecordOccupant(cIVX9Occupant* occupant, void* context) {
    static_cast<List*>(context)->push_back(occupant);
    return true;
}

} // namespace

TEST_F(OccupantManager, AFilterMayRemoveOrFileOccupantsThatOnlyTheManagerHolds) {
    // No message server: a removal message holds no reference, so an occupant the filter removes is
    // held by nothing but what the query keeps. Every query form walks cell (64, 64), which holds
    // three occupants of that cell alone and, newest, one filed in cells 64-65 x 64, all over the
    // point (50, 10). What a query hands out is what the filter included and had not removed as it
    // was asked; what was removed is gone once the query is over, and nothing else is.
    QP::spMS2 = nullptr;
    const float oneLo[3] = {0, -100, 0}, oneHi[3] = {63, 100, 63};
    const float twoLo[3] = {0, -100, 0}, twoHi[3] = {100, 100, 63};
    const int32 cells0[2] = {64, 64}, cells1[2] = {65, 65};
    const int32 iter0[3] = {64, 0, 64}, iter1[3] = {65, 0, 65};
    const int32 standard[2] = {3, 0};
    // Each form runs its query before it hands `out` on: a call's arguments come in no fixed order.
    const auto first = [](bool found, cIVX9Occupant* out) {
        List got;
        if (found) {
            got.push_back(out);
            out->Release();
        }
        return got;
    };
    const auto iterated = [](bool done, const List& got) {
        EXPECT_TRUE(done);
        return got;
    };
    struct Form {
        const char* name;
        std::function<List(cIVX9OccupantFilter*)> run;
        bool removesIncluded = false;
    };
    const Form forms[] = {
        {"box, one cell", [&](cIVX9OccupantFilter* f) { return InBox(oneLo, oneHi, f); }},
        {"box, two cells", [&](cIVX9OccupantFilter* f) { return InBox(twoLo, twoHi, f); }},
        {"cells", [&](cIVX9OccupantFilter* f) { return InCells(cells0, cells1, f); }},
        {"first at a position",
         [&](cIVX9OccupantFilter* f) {
             cIVX9Occupant* out = nullptr;
             const bool found = manager->GetFirstOccupantByPosition(out, 50.0f, 10.0f, f);
             return first(found, out);
         }},
        {"first in a cell",
         [&](cIVX9OccupantFilter* f) {
             cIVX9Occupant* out = nullptr;
             const bool found = manager->GetFirstOccupant(out, 64, 64, f);
             return first(found, out);
         }},
        {"first in a standard city cell",
         [&](cIVX9OccupantFilter* f) {
             cIVX9Occupant* out = nullptr;
             const bool found = manager->GetFirstOccupantByStandardCityCell(out, 3, 0, f);
             return first(found, out);
         }},
        {"first in standard city cells",
         [&](cIVX9OccupantFilter* f) {
             cIVX9Occupant* out = nullptr;
             const bool found = manager->GetFirstOccupantByStandardCityCells(out, standard, standard, f);
             return first(found, out);
         }},
        {"iteration by box, one cell",
         [&](cIVX9OccupantFilter* f) {
             List got;
             return iterated(manager->IterateOccupantsByBBox(&RecordOccupant, &got, oneLo, oneHi, f), got);
         }},
        {"iteration by box, two cells",
         [&](cIVX9OccupantFilter* f) {
             List got;
             return iterated(manager->IterateOccupantsByBBox(&RecordOccupant, &got, twoLo, twoHi, f), got);
         }},
        {"iteration over cells",
         [&](cIVX9OccupantFilter* f) {
             List got;
             return iterated(manager->IterateOccupants(&RecordOccupant, &got, iter0, iter1, f), got);
         }},
        {"removal by filter",
         [&](cIVX9OccupantFilter* f) {
             EXPECT_TRUE(manager->RemoveOccupants(f, false, 0));
             return List{};
         },
         true},
    };
    for (const Form& form : forms)
        for (Alone how : {Alone::RemovesTheOneAsked, Alone::RemovesTheFirstAsked,
                          Alone::RemovesTheOldestOther, Alone::RemovesAllByType, Alone::FilesNewOnes}) {
            SCOPED_TRACE(testing::Message() << form.name << ", filter " << int(how));
            int gone = 0;
            List cell;
            for (const auto& box :
                 {std::array<float, 4>{45, 5, 55, 15}, std::array<float, 4>{44, 4, 56, 16},
                  std::array<float, 4>{46, 6, 54, 14}, std::array<float, 4>{40, 5, 100, 30}}) {
                auto* o = new Counted(gone);
                o->SetBox(box[0], box[1], box[2], box[3]);
                ASSERT_TRUE(manager->InsertOccupant(o, 0));
                cell.push_back(o);
            }
            AloneFilter filter(manager, how, cell, gone);
            const List got = form.run(&filter);
            EXPECT_EQ(got, form.removesIncluded ? List{} : filter.included);
            for (cIVX9Occupant* o : filter.included)
                EXPECT_EQ(std::count(filter.removed.begin(), filter.removed.end(), o), 0);
            EXPECT_EQ(gone, int(filter.removed.size() + (form.removesIncluded ? filter.included.size() : 0)));
            if (how == Alone::FilesNewOnes)
                EXPECT_EQ(filter.filed, 10 * int(filter.asked.size()));
            const List newestFirst{cell[3], cell[2], cell[1], cell[0]};
            ASSERT_LE(filter.asked.size(), newestFirst.size());
            EXPECT_TRUE(std::equal(filter.asked.begin(), filter.asked.end(), newestFirst.begin()))
                << "each of the cell once, newest first, until the query stops";
            EXPECT_EQ(filter.askedOnceRemoved, 0);
            EXPECT_TRUE(manager->RemoveOccupants(static_cast<cIVX9OccupantFilter*>(nullptr), false, 0));
            EXPECT_EQ(gone, 4 + filter.filed);
            EXPECT_TRUE(manager->IsCellEmpty(64, 64));
            EXPECT_TRUE(manager->IsCellEmpty(65, 64));
        }
}

TEST_F(OccupantManager, FirstOccupantQueries) {
    auto o = Make(10, 10, 20, 20, kVX9OccupantTypeProp);
    auto zero = Make(30, 30, 40, 40, 0);
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    cIVX9Occupant* out = nullptr;
    auto first = [&](float x, float z) {
        out = nullptr;
        const bool found = manager->GetFirstOccupantByPosition(out, x, z, kVX9OccupantTypeProp);
        if (out)
            out->Release();
        return found;
    };
    EXPECT_TRUE(first(10, 15)) << "the minimum is inside";
    EXPECT_FALSE(first(20, 15)) << "the maximum is not";
    EXPECT_FALSE(first(std::nanf(""), 15));
    EXPECT_FALSE(first(1e9f, 15)) << "outside the grid: nothing, not a wild cell";

    EXPECT_FALSE(manager->GetFirstOccupant(out, 64, 64, 0u)) << "type 0 finds only type 0";
    ASSERT_TRUE(manager->InsertOccupant(zero.get(), 0));
    EXPECT_TRUE(manager->GetFirstOccupant(out, 64, 64, 0u));
    EXPECT_EQ(out, zero.get());
    out->Release();
    EXPECT_TRUE(manager->GetFirstOccupant(out, 64, 64, static_cast<cIVX9OccupantFilter*>(nullptr)));
    EXPECT_EQ(out, zero.get()) << "newest first";
    out->Release();
    EXPECT_FALSE(manager->GetFirstOccupant(out, 192, 0, static_cast<cIVX9OccupantFilter*>(nullptr)));
    EXPECT_FALSE(manager->GetFirstOccupant(out, -1, 0, static_cast<cIVX9OccupantFilter*>(nullptr)));

    EXPECT_TRUE(manager->GetFirstOccupantByStandardCityCell(out, 0, 0, kVX9OccupantTypeProp));
    EXPECT_EQ(out, o.get());
    out->Release();
    EXPECT_FALSE(manager->GetFirstOccupantByStandardCityCell(out, 2, 0, kVX9OccupantTypeProp));
    EXPECT_FALSE(manager->GetFirstOccupantByStandardCityCell(out, 100000, 0, kVX9OccupantTypeProp));
    const int32 c0[2] = {1, 1}, c1[2] = {3, 3};
    EXPECT_TRUE(manager->GetFirstOccupantByStandardCityCells(out, c0, c1,
                                                             static_cast<cIVX9OccupantFilter*>(nullptr)));
    EXPECT_EQ(out, zero.get());
    out->Release();
    EXPECT_TRUE(manager->GetFirstOccupantByStandardCityCells(out, nullptr, nullptr, kVX9OccupantTypeProp));
    EXPECT_EQ(out, o.get());
    out->Release();
    EXPECT_EQ(Held(o.get()), 2u);
}

namespace {

struct Visit {
    explicit Visit(cVX9OccupantManager* m) : manager(m) {}
    cVX9OccupantManager* manager = nullptr;
    std::vector<cIVX9Occupant*> seen;
    int stopAfter = -1;
    bool removeGiven = false;
    std::vector<cJNAutoRefCount<BoxOccupant>>* spawn = nullptr;
    uint32 nestedType = 0;
    uint32 nestedFound = 0;
};

bool Visitor(cIVX9Occupant* occupant, void* context) {
    auto* v = static_cast<Visit*>(context);
    v->seen.push_back(occupant);
    if (v->removeGiven)
        v->manager->RemoveOccupant(occupant, true, 0);
    if (v->spawn) {
        // File a new occupant in a cell the walk has not reached yet, and one behind it.
        for (float x : {10.0f, 900.0f}) {
            v->spawn->push_back(Make(x, 500, x + 5, 505));
            v->manager->InsertOccupant(v->spawn->back().get(), 0);
        }
    }
    if (v->nestedType) {
        cIVX9Occupant* first = nullptr;
        if (v->manager->GetFirstOccupant(first, 64, 64, v->nestedType)) {
            ++v->nestedFound;
            first->Release();
        }
    }
    return v->stopAfter < 0 || static_cast<int>(v->seen.size()) < v->stopAfter;
}

} // namespace

TEST_F(OccupantManager, IterationsVisitACopyOfEachCell) {
    std::vector<cJNAutoRefCount<BoxOccupant>> all;
    for (int i = 0; i < 6; ++i) {
        all.push_back(Make(10.0f + 70 * i, 10, 80.0f + 70 * i, 20)); // each in two cells
        ASSERT_TRUE(manager->InsertOccupant(all.back().get(), 0));
    }
    const float lo[3] = {0, -100, 0}, hi[3] = {1000, 100, 30};
    Visit plain{manager};
    EXPECT_TRUE(manager->IterateOccupantsByBBox(&Visitor, &plain, lo, hi, 0u));
    ASSERT_EQ(plain.seen.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(plain.seen[i], all[i].get()) << "cell order, each once";

    // Stopping at the first leaves every reference as it was.
    Visit stop{manager};
    stop.stopAfter = 1;
    EXPECT_TRUE(manager->IterateOccupantsByBBox(&Visitor, &stop, lo, hi, 0u));
    EXPECT_EQ(stop.seen.size(), 1u);
    for (auto& o : all)
        EXPECT_EQ(Held(o.get()), 2u);

    // A callback that removes what it is given, and one that files new occupants, do not disturb
    // the walk.
    std::vector<cJNAutoRefCount<BoxOccupant>> spawned;
    Visit spawn{manager};
    spawn.spawn = &spawned;
    const float wide[3] = {0, -100, 0}, wideHi[3] = {1000, 100, 600};
    EXPECT_TRUE(manager->IterateOccupantsByBBox(&Visitor, &spawn, wide, wideHi, kVX9OccupantTypeProp));
    EXPECT_GE(spawn.seen.size(), 6u);
    Visit remove{manager};
    remove.removeGiven = true;
    EXPECT_TRUE(manager->IterateOccupantsByBBox(&Visitor, &remove, lo, hi, 0u));
    EXPECT_EQ(remove.seen.size(), 6u);
    for (auto& o : all) {
        EXPECT_EQ(Held(o.get()), 1u);
        EXPECT_FALSE(o->IsInitialized());
    }

    // A by-type query inside a by-type iteration does not change what the iteration looks for.
    std::vector<cJNAutoRefCount<BoxOccupant>> flora;
    for (int i = 0; i < 3; ++i) {
        flora.push_back(Make(10.0f + 100 * i, 10, 20.0f + 100 * i, 20, kVX9OccupantTypeFlora));
        ASSERT_TRUE(manager->InsertOccupant(flora.back().get(), 0));
    }
    Visit nested{manager};
    nested.nestedType = kVX9OccupantTypeProp;
    EXPECT_TRUE(manager->IterateOccupantsByBBox(&Visitor, &nested, lo, hi, kVX9OccupantTypeFlora));
    EXPECT_EQ(nested.seen.size(), 3u);
    EXPECT_EQ(nested.nestedFound, 0u);

    // The whole-lock iteration over cells, and the standard-cell form with null corners, which
    // reaches one cell past the city on each axis.
    auto past = Make(1025, 1025, 1030, 1030);
    auto beyond = Make(1050, 1050, 1060, 1060);
    ASSERT_TRUE(manager->InsertOccupant(past.get(), 0));
    ASSERT_TRUE(manager->InsertOccupant(beyond.get(), 0));
    Visit cells{manager};
    EXPECT_TRUE(manager->IterateOccupants(&Visitor, &cells, nullptr, nullptr, 0u));
    EXPECT_EQ(cells.seen.size(), 3u + spawned.size()) << "the city's cells only";
    Visit city{manager};
    EXPECT_TRUE(manager->IterateOccupantsByStandardCityCell(&Visitor, &city, nullptr, nullptr,
                                                            static_cast<cIVX9OccupantFilter*>(nullptr)));
    EXPECT_NE(std::find(city.seen.begin(), city.seen.end(), past.get()), city.seen.end());
    EXPECT_EQ(std::find(city.seen.begin(), city.seen.end(), beyond.get()), city.seen.end());
    EXPECT_FALSE(manager->IterateOccupantsByBBox(&Visitor, &city, nullptr, hi, 0u)) << "both corners needed";
}

// The walk one cell at a time meets what the whole walk meets, first in the same order, an occupant
// of several cells again in each later cell, and holds no occupant past its cell.
TEST_F(OccupantManager, TheCellByCellWalkMeetsTheWholeWalksOccupantsAndHoldsOnlyItsCell) {
    std::vector<cJNAutoRefCount<BoxOccupant>> all = {
        Make(10, 10, 20, 20),       // one cell
        Make(40, 40, 200, 90),      // several cells
        Make(128, 300, 128, 310),   // no width, on a cell border
        Make(500, 500, 510, 510),   // one cell, further on
        Make(1030, 10, 1040, 20),   // one standard cell past the city: in both walks
        Make(1100, 10, 1110, 20),   // beyond: in neither
        Make(-20, 10, 0, 20),       // ends at the city's edge: in neither
        Make(900, 900, 1000, 1000), // one cell, the last
    };
    for (auto& o : all)
        ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    for (auto& o : all)
        ASSERT_EQ(Held(o.get()), 2u);

    struct Met {
        std::vector<cIVX9Occupant*> seen;
        std::vector<uint32> earlierRefs; // the first occupant's count as each later one is met
        int stopAfter = -1;
    };
    const auto walk = [](cIVX9Occupant* o, void* c) {
        auto& m = *static_cast<Met*>(c);
        if (!m.seen.empty() && o != m.seen.front())
            m.earlierRefs.push_back(Refs(m.seen.front()));
        m.seen.push_back(o);
        return m.stopAfter < 0 || static_cast<int>(m.seen.size()) < m.stopAfter;
    };
    const auto firstMeetings = [](const std::vector<cIVX9Occupant*>& seen) {
        std::vector<cIVX9Occupant*> first;
        for (cIVX9Occupant* o : seen)
            if (std::find(first.begin(), first.end(), o) == first.end())
                first.push_back(o);
        return first;
    };
    const int32 sub[2][2] = {{1, 1}, {40, 40}};
    for (const bool whole : {true, false}) {
        const int32* lo = whole ? nullptr : sub[0];
        const int32* hi = whole ? nullptr : sub[1];
        Met once, each;
        ASSERT_TRUE(manager->IterateOccupantsByStandardCityCell(walk, &once, lo, hi, nullptr));
        ASSERT_TRUE(manager->IterateOccupantsCellByCell(walk, &each, lo, hi));
        EXPECT_EQ(firstMeetings(each.seen), once.seen) << whole;
        EXPECT_EQ(std::count(once.seen.begin(), once.seen.end(), all[1].get()), 1) << whole;
        EXPECT_GT(std::count(each.seen.begin(), each.seen.end(), all[1].get()), 1) << "once in each cell";
        // The whole walk holds every occupant until it ends; this one gives each back with its cell.
        ASSERT_FALSE(each.earlierRefs.empty());
        EXPECT_EQ(each.earlierRefs.back(), 2u) << whole;
        EXPECT_EQ(once.earlierRefs.back(), 3u) << whole;
    }
    Met whole;
    ASSERT_TRUE(manager->IterateOccupantsCellByCell(walk, &whole, nullptr, nullptr));
    for (size_t i : {0, 1, 2, 3, 4, 7})
        EXPECT_NE(std::find(whole.seen.begin(), whole.seen.end(), all[i].get()), whole.seen.end()) << i;
    for (size_t i : {5, 6})
        EXPECT_EQ(std::find(whole.seen.begin(), whole.seen.end(), all[i].get()), whole.seen.end()) << i;

    // A callback that asks to stop is not called again; nothing stays held.
    Met stopped;
    stopped.stopAfter = 2;
    EXPECT_TRUE(manager->IterateOccupantsCellByCell(walk, &stopped, nullptr, nullptr));
    EXPECT_EQ(stopped.seen.size(), 2u);
    for (auto& o : all)
        EXPECT_EQ(Held(o.get()), 2u);
    cVX9OccupantManager idle;
    Met none;
    EXPECT_FALSE(idle.IterateOccupantsCellByCell(walk, &none, nullptr, nullptr));
    EXPECT_FALSE(manager->IterateOccupantsCellByCell(nullptr, &none, nullptr, nullptr));
    EXPECT_TRUE(none.seen.empty());
}

TEST_F(OccupantManager, StoppedManagerAnswersNothing) {
    cVX9OccupantManager idle;
    auto o = Make(10, 10, 20, 20);
    EXPECT_FALSE(idle.InsertOccupant(o.get(), 0)) << "no grid before Init or Read";
    EXPECT_EQ(Held(o.get()), 1u);
    tVX9OccupantList list;
    EXPECT_FALSE(idle.GetOccupantsByBBox(list, nullptr, nullptr, 0u, 10));
    cIVX9Occupant* out = nullptr;
    EXPECT_FALSE(idle.GetFirstOccupant(out, 64, 64, 0u));
    Visit v{&idle};
    EXPECT_FALSE(idle.IterateOccupants(&Visitor, &v, nullptr, nullptr, 0u));
    EXPECT_TRUE(idle.IsCellEmpty(64, 64));
    EXPECT_TRUE(manager->IsCellEmpty(-1, 400));
}

TEST_F(OccupantManager, TheFiltersBoxQueryReachesTheStartedManager) {
    auto o = Make(10, 10, 20, 20);
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    std::list<cIVX9Occupant*> found;
    const float lo[3] = {0, -1, 0}, hi[3] = {64, 1, 64};
    EXPECT_TRUE(VX9GetOccupantsByBBox(found, lo, hi, nullptr, 5));
    EXPECT_EQ(found.size(), 1u);
    manager->ReleaseOccupantList(found);
    manager->Shutdown();
    EXPECT_FALSE(VX9GetOccupantsByBBox(found, lo, hi, nullptr, 5)) << "a stopped manager uninstalls it";
    manager->Init();
}

// A city filed again (a city reopened) takes all its memory from the large blocks the one before
// let go: the blocks kept afterwards are the same in number and bytes each time. A block taken for a
// smaller size than its own loses its tail, and the next ask of its own size, a table's next step,
// then finds none and takes memory new to the process.
TEST_F(OccupantManager, ACityFiledAgainTakesTheBlocksTheOneBeforeLetGo) {
    QP::spMS2 = nullptr; // no messages: the memory is what is under test
    std::mt19937 rng(43);
    std::vector<cJNAutoRefCount<BoxOccupant>> city;
    for (int i = 0; i < 60000; ++i) {
        const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
        const float extent = kind < 70 ? 16.0f : kind < 95 ? 64.0f : 200.0f;
        std::uniform_real_distribution<float> size(1.0f, extent);
        const float w = size(rng), d = size(rng);
        const float x = std::uniform_real_distribution<float>(0.0f, 4096.0f - w)(rng);
        const float z = std::uniform_real_distribution<float>(0.0f, 4096.0f - d)(rng);
        city.push_back(Make(x, z, x + w, z + d));
    }
    VX9FreeSpareLargeBlocks();
    std::size_t blocks[3] = {}, bytes[3] = {};
    for (int round = 0; round < 3; ++round) {
        auto* filed = new cVX9OccupantManager;
        filed->AddRef();
        filed->SetCitySize(4096.0f, 4096.0f);
        filed->Init();
        for (const auto& o : city)
            ASSERT_TRUE(filed->InsertOccupant(o.get(), 0));
        filed->Release();
        blocks[round] = VX9SpareLargeBlocks(&bytes[round]);
    }
    for (int round = 1; round < 3; ++round) {
        EXPECT_EQ(blocks[round], blocks[0]) << "round " << round;
        EXPECT_EQ(bytes[round], bytes[0]) << "round " << round;
    }
    VX9FreeSpareLargeBlocks();
    QP::spMS2 = server;
}

TEST(OccupantHashSet, StaysSmallThenHashesAndClearsForReuse) {
    cVX9OccupantHashSet set;
    std::vector<BoxOccupant*> keys;
    std::vector<cJNAutoRefCount<BoxOccupant>> held;
    for (int i = 0; i < 200; ++i) {
        held.push_back(Make(0, 0, 1, 1));
        keys.push_back(held.back().get());
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(set.insert(keys[i]));
    EXPECT_FALSE(set.hashed());
    EXPECT_FALSE(set.insert(keys[3]));
    EXPECT_TRUE(set.insert(keys[16]));
    EXPECT_TRUE(set.hashed());
    EXPECT_EQ(set.slot_count(), 64u);
    for (int i = 17; i < 200; ++i)
        EXPECT_TRUE(set.insert(keys[i]));
    EXPECT_EQ(set.slot_count(), 512u) << "64, 128, 256, 512: the table doubles past half full";
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(set.insert(keys[i]));
    EXPECT_EQ(set.size(), 200u);
    set.clear();
    EXPECT_FALSE(set.hashed());
    EXPECT_FALSE(set.contains(keys[0]));
    EXPECT_TRUE(set.insert(keys[0]));
}
