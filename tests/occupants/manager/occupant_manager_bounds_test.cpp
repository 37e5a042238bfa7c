// The manager at the edges of its grid and of its inputs: occupants in the grid's first and last
// cells, query corners that are not finite or lie far outside the world, cell numbers at the ends
// of int32 and city sizes the grid cannot hold; occupants flagged as filed that it does not hold;
// callbacks that empty the manager or move what they are given ahead of the walk; and cells left
// with gaps, saved and loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "occupants/manager/manager_fixture.h"
#include "persist/savegame/reference_streams.h"

using namespace mgrtest;

namespace {

using List = std::vector<cIVX9Occupant*>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kBig = std::numeric_limits<float>::max();
constexpr int32 kIntMax = std::numeric_limits<int32>::max();
constexpr int32 kIntMin = std::numeric_limits<int32>::min();

bool Count(cIVX9Occupant*, void* context) {
    ++*static_cast<int*>(context);
    return true;
}

class OccupantManagerBounds : public ManagerWorld {
protected:
    // The list in address order, so that two sets compare whatever order their queries gave.
    static List Sorted(List list) {
        std::sort(list.begin(), list.end());
        return list;
    }
};

} // namespace

// Occupants in the grid's corner cells are filed there, found by the whole-grid queries once each,
// and leave the cells empty when removed.
TEST_F(OccupantManagerBounds, TheGridsCornerCellsHoldOccupants) {
    auto low = Make(-4096, -4096, -4040, -4040);     // world cell (0, 0)
    auto high = Make(8130, 8130, 8191.9f, 8191.9f);  // world cell (191, 191)
    auto across = Make(-4096, 8000, 8192, 8192);     // the whole last row of z
    ASSERT_TRUE(manager->InsertOccupant(low.get(), 0));
    ASSERT_TRUE(manager->InsertOccupant(high.get(), 0));
    ASSERT_TRUE(manager->InsertOccupant(across.get(), 0));
    EXPECT_EQ(BoxOf(low.get()), (std::vector<uint8>{0, 0, 0, 0}));
    EXPECT_EQ(BoxOf(high.get()), (std::vector<uint8>{191, 191, 191, 191}));
    EXPECT_EQ(BoxOf(across.get()), (std::vector<uint8>{0, 189, 191, 191}));

    const int32 lo[2] = {-5, -5}, hi[2] = {300, 300};
    EXPECT_EQ(Sorted(InCells(lo, hi)), Sorted({low.get(), high.get(), across.get()}));
    const float blo[3] = {-kBig, -kBig, -kBig}, bhi[3] = {kBig, kBig, kBig};
    EXPECT_EQ(Sorted(InBox(blo, bhi)), Sorted({low.get(), high.get(), across.get()}));

    cIVX9Occupant* first = nullptr;
    ASSERT_TRUE(manager->GetFirstOccupantByPosition(first, 8191.5f, 8191.5f,
                                                    static_cast<cIVX9OccupantFilter*>(nullptr)));
    EXPECT_EQ(first, across.get()) << "newest first";
    first->Release();
    ASSERT_TRUE(manager->GetFirstOccupant(first, 0, 0, static_cast<cIVX9OccupantFilter*>(nullptr)));
    EXPECT_EQ(first, low.get());
    first->Release();

    int32 cells[8][2];
    int32 count = 0;
    EXPECT_EQ(manager->GetBoundingCells(191, 191, cells, count), 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<int32>({cells[0][0], cells[0][1], cells[1][0], cells[1][1], cells[2][0], cells[2][1]}),
              (std::vector<int32>{190, 190, 190, 191, 191, 190}));

    EXPECT_TRUE(manager->RemoveOccupant(across.get(), false, 0));
    EXPECT_TRUE(manager->RemoveOccupant(high.get(), false, 0));
    EXPECT_TRUE(manager->RemoveOccupant(low.get(), false, 0));
    for (int32 x = 0; x < 192; ++x)
        for (int32 z : {0, 189, 190, 191})
            EXPECT_TRUE(manager->IsCellEmpty(x, z)) << x << "," << z;
    EXPECT_EQ(Held(across.get()), 1u);
}

// Positions and cells outside the grid, or not numbers at all, find nothing and harm nothing.
TEST_F(OccupantManagerBounds, QueriesOutsideTheWorldAnswerFalse) {
    auto o = Make(10, 10, 20, 20);
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    const float nan = std::nanf("");
    cIVX9Occupant* out = nullptr;
    for (float p : {nan, kInf, -kInf, kBig, -kBig, 1e9f, -1e9f, 8192.0f, -4097.0f}) {
        EXPECT_FALSE(manager->GetFirstOccupantByPosition(out, p, 15.0f, 0u)) << p;
        EXPECT_FALSE(manager->GetFirstOccupantByPosition(out, 15.0f, p, 0u)) << p;
    }
    for (int32 c : {-1, 192, kIntMax, kIntMin}) {
        EXPECT_FALSE(manager->GetFirstOccupant(out, c, 64, static_cast<cIVX9OccupantFilter*>(nullptr))) << c;
        EXPECT_FALSE(manager->GetFirstOccupantByStandardCityCell(out, c, 0, static_cast<cIVX9OccupantFilter*>(nullptr)))
            << c;
        EXPECT_FALSE(manager->GetFirstOccupantByStandardCityCell(out, 0, c, static_cast<cIVX9OccupantFilter*>(nullptr)))
            << c;
        EXPECT_TRUE(manager->IsCellEmpty(c, c));
    }
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Held(o.get()), 2u);
}

// Box corners that are not finite, or that reach the ends of float or int32, clip to the grid: the
// query still answers, and finds each occupant at most once.
TEST_F(OccupantManagerBounds, OddCornersClipToTheGrid) {
    auto o = Make(10, 10, 100, 100); // four cells
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    const float nan = std::nanf("");
    struct Case {
        float lo[3], hi[3];
        size_t found;
    } cases[] = {
        {{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}, 1},
        {{-kBig, -kBig, -kBig}, {kBig, kBig, kBig}, 1},
        {{nan, nan, nan}, {nan, nan, nan}, 0},
        {{nan, 0, 0}, {200, 50, 200}, 0},
        {{kBig, 0, kBig}, {-kBig, 50, -kBig}, 0}, // inverted
        {{-1e30f, -1, -1e30f}, {15, 1, 15}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InBox(c.lo, c.hi).size(), c.found) << c.lo[0] << ".." << c.hi[0];
        int visited = 0;
        EXPECT_TRUE(manager->IterateOccupantsByBBox(&Count, &visited, c.lo, c.hi, 0u));
        EXPECT_EQ(static_cast<size_t>(visited), c.found) << c.lo[0] << ".." << c.hi[0];
    }

    const int32 cornersLo[][3] = {{kIntMin, 0, kIntMin}, {-1, 0, -1}, {kIntMax, 0, kIntMax}};
    const int32 cornersHi[][3] = {{kIntMax, 0, kIntMax}, {191, 0, 191}, {kIntMin, 0, kIntMin}};
    const size_t found[] = {1, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
        int visited = 0;
        EXPECT_TRUE(manager->IterateOccupants(&Count, &visited, cornersLo[i], cornersHi[i], 0u));
        EXPECT_EQ(static_cast<size_t>(visited), found[i]) << i;
        const int32 lo2[2] = {cornersLo[i][0], cornersLo[i][2]}, hi2[2] = {cornersHi[i][0], cornersHi[i][2]};
        EXPECT_EQ(InCells(lo2, hi2).size(), found[i]) << i;
        tVX9OccupantList list;
        EXPECT_TRUE(manager->GetOccupantsByStandardCityCells(list, lo2, hi2, 0u, 100)) << i;
        EXPECT_LE(list.size(), 1u);
        manager->ReleaseOccupantList(list);
        cIVX9Occupant* out = nullptr;
        if (manager->GetFirstOccupantByStandardCityCells(out, lo2, hi2, 0u))
            out->Release();
        visited = 0;
        manager->IterateOccupantsByStandardCityCell(&Count, &visited, lo2, hi2, 0u);
        EXPECT_LE(visited, 1) << i;
    }
    EXPECT_EQ(Held(o.get()), 2u);
}

// A city size the grid cannot hold (not a number, negative, larger than the grid) leaves a manager
// whose default rectangles stay inside the grid.
TEST_F(OccupantManagerBounds, CitySizesTheGridCannotHoldKeepItsRectanglesInside) {
    for (float size : {std::nanf(""), -1024.0f, 0.0f, 16384.0f, 1e30f, kInf}) {
        cVX9OccupantManager manager;
        manager.SetCitySize(size, size);
        ASSERT_TRUE(manager.Init());
        auto o = Make(8130, 8130, 8191, 8191);
        EXPECT_TRUE(manager.InsertOccupant(o.get(), 0)) << size;
        int visited = 0;
        EXPECT_TRUE(manager.IterateOccupants(&Count, &visited, nullptr, nullptr, 0u)) << size;
        EXPECT_LE(visited, 1) << size;
        tVX9OccupantList list;
        manager.GetOccupantsByOccupantManagerCells(list, nullptr, nullptr, 0u, 100);
        manager.GetOccupantsByStandardCityCells(list, nullptr, nullptr, 0u, 100);
        manager.GetOccupantsByBBox(list, nullptr, nullptr, 0u, 100);
        EXPECT_LE(list.size(), 3u);
        manager.ReleaseOccupantList(list);
        cIVX9Occupant* out = nullptr;
        if (manager.GetFirstOccupantByStandardCityCells(out, nullptr, nullptr, 0u))
            out->Release();
        visited = 0;
        manager.IterateOccupantsByStandardCityCell(&Count, &visited, nullptr, nullptr, 0u);
        EXPECT_LE(visited, 1) << size;
        manager.Shutdown();
    }
}

// An occupant flagged as filed that this manager does not hold (a second manager holds it, or a
// damaged saved city left the flag on) is neither removed, moved nor found here, and keeps its
// references.
TEST_F(OccupantManagerBounds, AnOccupantThisManagerDoesNotHoldIsLeftAlone) {
    cVX9OccupantManager other;
    other.SetCitySize(1024.0f, 1024.0f);
    ASSERT_TRUE(other.Init());
    auto theirs = Make(10, 10, 100, 20);
    ASSERT_TRUE(other.InsertOccupant(theirs.get(), 0));
    auto flagged = Make(10, 10, 20, 20);
    flagged->SetFlag(kVX9OccupantFlagInManager);
    const uint8 box[4] = {64, 64, 64, 64};
    flagged->SetOccupantManagerBBox(box);
    auto mine = Make(12, 12, 18, 18);
    ASSERT_TRUE(manager->InsertOccupant(mine.get(), 0));
    Delivered();

    for (BoxOccupant* o : {theirs.get(), flagged.get()}) {
        const uint32 refs = Held(o);
        EXPECT_FALSE(manager->InsertOccupant(o, 0));
        EXPECT_FALSE(manager->MoveOccupant(o, true));
        EXPECT_FALSE(manager->FindOccupant(o, true, nullptr, nullptr, false));
        EXPECT_FALSE(manager->RemoveOccupant(o, false, 0));
        EXPECT_TRUE(o->IsFlagSet(kVX9OccupantFlagInManager));
        EXPECT_EQ(Held(o), refs);
    }
    EXPECT_EQ(Delivered(), std::vector<uint32>{}) << "nothing announced";
    EXPECT_EQ(InBox(nullptr, nullptr), List{mine.get()});
    EXPECT_TRUE(other.FindOccupant(theirs.get(), false, nullptr, nullptr, false));
    EXPECT_TRUE(other.RemoveOccupant(theirs.get(), false, 0));
    other.Shutdown();
    Deliver();
    EXPECT_EQ(Held(theirs.get()), 1u);
}

namespace {

// A callback that empties the manager at its first call (by removing everything at once, or by
// stopping and starting it) and files one new occupant in a cell the walk has still to reach.
struct Emptier {
    cVX9OccupantManager* manager;
    bool restart;
    std::vector<cJNAutoRefCount<BoxOccupant>>* later;
    std::vector<cIVX9Occupant*> seen;
};

bool Empty(cIVX9Occupant* occupant, void* context) {
    auto* e = static_cast<Emptier*>(context);
    e->seen.push_back(occupant);
    if (e->seen.size() == 1) {
        if (e->restart) {
            e->manager->Shutdown();
            e->manager->Init();
        } else {
            e->manager->RemoveOccupants(static_cast<cIVX9OccupantFilter*>(nullptr), false, 0);
        }
        e->later->push_back(Make(900, 900, 910, 910));
        e->manager->InsertOccupant(e->later->back().get(), 0);
    }
    return true;
}

} // namespace

// Emptying the manager from an iteration's callback ends the walk over what was there: each
// occupant removed is visited at most once, the one filed later is met where the walk reaches it,
// and every reference comes back.
TEST_F(OccupantManagerBounds, ACallbackThatEmptiesTheManagerEndsTheWalkCleanly) {
    for (bool restart : {false, true})
        for (bool wholeLock : {false, true}) {
            SCOPED_TRACE(testing::Message() << "restart " << restart << ", whole lock " << wholeLock);
            std::vector<cJNAutoRefCount<BoxOccupant>> all, later;
            for (int i = 0; i < 12; ++i) {
                all.push_back(Make(10.0f + 70 * i, 10, 70.0f + 70 * i, 90)); // two or four cells each
                ASSERT_TRUE(manager->InsertOccupant(all.back().get(), 0));
            }
            Emptier e{manager, restart, &later, {}};
            const float lo[3] = {0, -100, 0}, hi[3] = {1000, 100, 1000};
            if (wholeLock)
                EXPECT_TRUE(manager->IterateOccupants(&Empty, &e, nullptr, nullptr, 0u));
            else
                EXPECT_TRUE(manager->IterateOccupantsByBBox(&Empty, &e, lo, hi, 0u));
            List sorted = e.seen;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "visited twice";
            EXPECT_NE(std::find(e.seen.begin(), e.seen.end(), later[0].get()), e.seen.end());
            EXPECT_EQ(InBox(lo, hi), List{later[0].get()});
            EXPECT_TRUE(manager->RemoveOccupant(later[0].get(), false, 0));
            for (auto& o : all) {
                EXPECT_FALSE(o->IsFlagSet(kVX9OccupantFlagInManager));
                EXPECT_EQ(Held(o.get()), 1u);
            }
            EXPECT_EQ(Held(later[0].get()), 1u);
        }
}

// A crowded cell after removals from its middle and moves out and back (which leave it with gaps
// while its other entries keep their places) is saved with only what is filed, in list order, and
// loads back to the same lists with one reference per occupant.
TEST_F(OccupantManagerBounds, ACellWithGapsSavesAndLoadsWhatIsFiled) {
    std::vector<cJNAutoRefCount<BoxOccupant>> all;
    for (int i = 0; i < 30; ++i) {
        all.push_back(Make(1.0f + i, 1, 2.0f + i, 2));
        ASSERT_TRUE(manager->InsertOccupant(all.back().get(), 0));
    }
    auto wide = Make(40, 40, 100, 100); // four cells, one of them the crowded one
    ASSERT_TRUE(manager->InsertOccupant(wide.get(), 0));
    for (int i : {3, 7, 8, 12, 29})
        ASSERT_TRUE(manager->RemoveOccupant(all[i].get(), false, 0));
    all[15]->SetBox(200, 200, 201, 201);
    ASSERT_TRUE(manager->MoveOccupant(all[15].get(), false));
    all[16]->SetBox(300, 1, 301, 2);
    ASSERT_TRUE(manager->MoveOccupant(all[16].get(), false));
    all[16]->SetBox(17, 1, 18, 2);
    ASSERT_TRUE(manager->MoveOccupant(all[16].get(), false));

    const int32 lo[2] = {0, 0}, hi[2] = {191, 191};
    const List before = InCells(lo, hi);
    ASSERT_EQ(before.size(), 26u);
    std::vector<const void*> ids;
    std::vector<cIKWSerializable*> objects;
    for (auto& o : all) {
        ids.push_back(static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(o.get())));
        objects.push_back(o.get());
    }
    ids.push_back(static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(wide.get())));
    objects.push_back(wide.get());
    cMemReferenceOStream out(ids);
    ASSERT_TRUE(manager->Write(out));

    Deliver();
    std::vector<uint32> refs;
    for (cIKWSerializable* o : objects)
        refs.push_back(Refs(o));
    {
        cVX9OccupantManager loaded;
        cMemReferenceIStream in(out.GetData(), out.GetSize(), objects);
        ASSERT_TRUE(loaded.Read(in));
        ASSERT_TRUE(loaded.Init());
        EXPECT_EQ(loaded.GetOccupantCount(), 26u);
        for (int32 x = 0; x < 192; ++x)
            for (int32 z = 0; z < 192; ++z)
                ASSERT_EQ(loaded.IsCellEmpty(x, z), manager->IsCellEmpty(x, z)) << x << ", " << z;
        for (int32 x : {64, 65, 67, 68})
            for (int32 z : {64, 65, 67}) {
                const int32 cell[2] = {x, z};
                tVX9OccupantList a, b;
                manager->GetOccupantsByOccupantManagerCells(a, cell, cell, 0u, 0xFFFFFFFF);
                loaded.GetOccupantsByOccupantManagerCells(b, cell, cell, 0u, 0xFFFFFFFF);
                EXPECT_EQ(List(a.begin(), a.end()), List(b.begin(), b.end())) << x << ", " << z;
                manager->ReleaseOccupantList(a);
                loaded.ReleaseOccupantList(b);
            }
        for (size_t i = 0; i < objects.size(); ++i) {
            const bool filed = i == all.size() || all[i]->IsFlagSet(kVX9OccupantFlagInManager);
            EXPECT_EQ(Refs(objects[i]), refs[i] + (filed ? 1 : 0)) << i;
        }
        // What was loaded moves and goes as what was filed.
        all[0]->SetBox(500, 500, 501, 501);
        EXPECT_TRUE(loaded.MoveOccupant(all[0].get(), false));
        EXPECT_TRUE(loaded.RemoveOccupant(wide.get(), false, 0));
        const int32 cell[2] = {64, 64};
        tVX9OccupantList left;
        loaded.GetOccupantsByOccupantManagerCells(left, cell, cell, 0u, 0xFFFFFFFF);
        EXPECT_EQ(left.size(), 23u);
        loaded.ReleaseOccupantList(left);
        loaded.Shutdown();
    }
}

namespace {

struct Mover {
    cVX9OccupantManager* manager;
    std::vector<cIVX9Occupant*> seen;
};

// Moves the occupant it is given one cell further along x (into a cell the walk has still to reach).
bool MoveOn(cIVX9Occupant* occupant, void* context) {
    auto* m = static_cast<Mover*>(context);
    m->seen.push_back(occupant);
    auto* o = static_cast<BoxOccupant*>(occupant);
    o->mBox[0] += 64.0f;
    o->mBox[3] += 64.0f;
    m->manager->MoveOccupant(occupant, false);
    return true;
}

} // namespace

// A callback that moves each occupant it is given into a cell still ahead of the walk meets every
// occupant once: an iteration that shifts what it finds does not chase it across the city.
TEST_F(OccupantManagerBounds, AnOccupantMovedAheadOfTheWalkIsVisitedOnce) {
    for (bool wholeLock : {false, true}) {
        SCOPED_TRACE(wholeLock ? "whole lock" : "by box");
        std::vector<cJNAutoRefCount<BoxOccupant>> all;
        all.push_back(Make(10, 10, 20, 20));  // one cell
        all.push_back(Make(10, 40, 100, 90)); // four cells
        for (auto& o : all)
            ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
        Mover m{manager, {}};
        const float lo[3] = {0, -100, 0}, hi[3] = {1000, 100, 1000};
        if (wholeLock)
            EXPECT_TRUE(manager->IterateOccupants(&MoveOn, &m, nullptr, nullptr, 0u));
        else
            EXPECT_TRUE(manager->IterateOccupantsByBBox(&MoveOn, &m, lo, hi, 0u));
        EXPECT_EQ(m.seen.size(), 2u);
        for (auto& o : all)
            EXPECT_TRUE(manager->RemoveOccupant(o.get(), false, 0));
    }
}

// An occupant that a saved manager holds but whose own record has lost its filed flag is not filed
// a second time over its loaded entries.
TEST_F(OccupantManagerBounds, ALoadedOccupantWithoutItsFlagIsNotFiledTwice) {
    auto o = Make(10, 10, 100, 20); // two cells
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    const std::vector<const void*> ids{static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(o.get()))};
    cMemReferenceOStream out(ids);
    ASSERT_TRUE(manager->Write(out));
    Deliver();
    const uint32 refs = Refs(o.get());
    {
        cVX9OccupantManager loaded;
        const std::vector<cIKWSerializable*> objects{o.get()};
        cMemReferenceIStream in(out.GetData(), out.GetSize(), objects);
        o->ClearFlag(kVX9OccupantFlagInManager);
        ASSERT_TRUE(loaded.Read(in));
        EXPECT_TRUE(o->IsFlagSet(kVX9OccupantFlagInManager)) << "the manager that holds it marks it filed";
        ASSERT_TRUE(loaded.Init());
        EXPECT_FALSE(loaded.InsertOccupant(o.get(), 0));
        EXPECT_EQ(loaded.GetOccupantCount(), 1u);
        const int32 cell[2] = {64, 64};
        tVX9OccupantList list;
        loaded.GetOccupantsByOccupantManagerCells(list, cell, cell, 0u, 0xFFFFFFFF);
        EXPECT_EQ(list.size(), 1u);
        loaded.ReleaseOccupantList(list);
        EXPECT_TRUE(loaded.RemoveOccupant(o.get(), false, 0));
        EXPECT_TRUE(loaded.IsCellEmpty(64, 64));
        EXPECT_TRUE(loaded.IsCellEmpty(65, 64));
        loaded.Shutdown();
    }
    o->SetFlag(kVX9OccupantFlagInManager);
    Deliver();
    EXPECT_EQ(Refs(o.get()), refs);
}

namespace {

// A filter that, each time it is asked, shrinks the giant to one far cell or stretches it back
// over the whole grid, and files a point-sized occupant where the walk has not been yet.
class Reshaper final : public cVX9OccupantFilter {
public:
    Reshaper(cVX9OccupantManager* manager, BoxOccupant* giant) : mManager(manager), mGiant(giant) {}
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override {
        ++asked;
        if (asked <= 6) {
            if (asked % 2)
                mGiant->SetBox(8150, 8150, 8160, 8160);
            else
                mGiant->SetBox(-4096, -4096, 8192, 8192);
            EXPECT_TRUE(mManager->MoveOccupant(mGiant, false));
            auto point = Make(8000.0f + asked, 8000.0f + asked, 8000.0f + asked, 8000.0f + asked);
            EXPECT_TRUE(mManager->InsertOccupant(point.get(), 0));
            points.push_back(point);
        }
        return occupant != nullptr;
    }
    int asked = 0;
    std::vector<cJNAutoRefCount<BoxOccupant>> points;

private:
    cVX9OccupantManager* mManager;
    BoxOccupant* mGiant;
};

} // namespace

// An occupant over the whole grid, shrunk and stretched again by a filter while a list query walks
// the grid, is listed once, and is filed in exactly the cells of its last box afterwards.
TEST_F(OccupantManagerBounds, AGiantReshapedDuringAWalkIsListedOnceAndRefiledWhole) {
    auto giant = Make(-4096, -4096, 8192, 8192);
    ASSERT_TRUE(manager->InsertOccupant(giant.get(), 0));
    EXPECT_EQ(BoxOf(giant.get()), (std::vector<uint8>{0, 0, 191, 191}));
    cJNAutoRefCount<Reshaper> reshaper(new Reshaper(manager, giant.get()));
    const float blo[3] = {-kBig, -kBig, -kBig}, bhi[3] = {kBig, kBig, kBig};
    const List all = InBox(blo, bhi, reshaper.get());
    EXPECT_EQ(std::count(all.begin(), all.end(), giant.get()), 1);
    // The first point was filed ahead of the walk and met; the second behind it, in a cell whose
    // newest end the walk had passed.
    ASSERT_EQ(reshaper->points.size(), 2u);
    EXPECT_EQ(std::count(all.begin(), all.end(), reshaper->points[0].get()), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), reshaper->points[1].get()), 0);
    EXPECT_EQ(manager->GetOccupantCount(), 3u);

    // Its last box is the whole grid again: every cell answers it, and a removal empties them all.
    EXPECT_EQ(BoxOf(giant.get()), (std::vector<uint8>{0, 0, 191, 191}));
    for (int32 x : {0, 95, 191})
        for (int32 z : {0, 120, 191}) {
            const int32 c[2] = {x, z};
            const List here = InCells(c, c);
            EXPECT_EQ(std::count(here.begin(), here.end(), giant.get()), 1) << x << "," << z;
        }
    for (auto& point : reshaper->points)
        EXPECT_TRUE(manager->RemoveOccupant(point.get(), false, 0));
    EXPECT_TRUE(manager->RemoveOccupant(giant.get(), false, 0));
    EXPECT_EQ(manager->GetOccupantCount(), 0u);
    for (int32 x = 0; x < 192; x += 17)
        for (int32 z = 0; z < 192; z += 13)
            EXPECT_TRUE(manager->IsCellEmpty(x, z)) << x << "," << z;
    EXPECT_EQ(Held(giant.get()), 1u);
}

namespace {

// A removal filter that, asked first about another occupant, takes `a` out and files it again in
// cells the removal has not reached yet.
class Churner final : public cVX9OccupantFilter {
public:
    Churner(cVX9OccupantManager* m, BoxOccupant* a) : mM(m), mA(a) {}
    bool IsOccupantIncluded(cIVX9Occupant* o) override {
        if (o != mA && !done) {
            done = true;
            EXPECT_TRUE(mM->RemoveOccupant(mA, true, 0));
            mA->SetBox(200, 200, 330, 330);
            EXPECT_TRUE(mM->InsertOccupant(mA, 0));
        }
        return true;
    }
    bool done = false;

private:
    cVX9OccupantManager* mM;
    BoxOccupant* mA;
};
} // namespace

// A removal by filter takes out an occupant that its filter refiled ahead of it, once, and leaves
// every cell empty and every reference given back.
TEST_F(OccupantManagerBounds, ARemovalWhoseFilterRefilesAnOccupantAheadTakesItOutOnce) {
    auto a = Make(10, 10, 20, 20);
    auto b = Make(12, 12, 18, 18);
    auto c = Make(300, 300, 310, 310);
    ASSERT_TRUE(manager->InsertOccupant(a.get(), 0));
    ASSERT_TRUE(manager->InsertOccupant(b.get(), 0));
    ASSERT_TRUE(manager->InsertOccupant(c.get(), 0));
    cJNAutoRefCount<Churner> churn(new Churner(manager, a.get()));
    EXPECT_TRUE(manager->RemoveOccupants(churn.get(), true, 0));
    EXPECT_EQ(manager->GetOccupantCount(), 0u);
    EXPECT_EQ(Held(a.get()), 1u);
    EXPECT_EQ(Held(b.get()), 1u);
    EXPECT_EQ(Held(c.get()), 1u);
    for (int32 x = 0; x < 192; ++x)
        for (int32 z = 0; z < 192; ++z)
            ASSERT_TRUE(manager->IsCellEmpty(x, z)) << x << "," << z;
}
