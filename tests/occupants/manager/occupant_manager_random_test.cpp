// 100,000 occupants of mixed sizes filed, moved and removed at random (seeded), with every query
// form checked against a plain scan of the same set after each round. The scan computes the cells an
// occupant is filed under on its own, in double precision; positions lie on 1/8 of a unit so that no
// rounding difference between the two can matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "occupants/filters/occupant_type_filters.h"
#include "occupants/manager/manager_fixture.h"

using namespace mgrtest;

namespace {

constexpr uint32 kTypes[] = {kVX9OccupantTypeProp, kVX9OccupantTypeFlora, kVX9OccupantTypeBuilding, 0};

int32 CellOf(double p) {
    return static_cast<int32>(std::floor((p + 4096.0) / 64.0 - 0.499 + 0.5));
}
int32 Clip(int32 c) {
    return std::clamp(c, 0, 191);
}

struct Rect {
    int32 x0, z0, x1, z1;
    bool Meets(const Rect& o) const { return x0 <= o.x1 && o.x0 <= x1 && z0 <= o.z1 && o.z0 <= z1; }
    bool Has(int32 x, int32 z) const { return x0 <= x && x <= x1 && z0 <= z && z <= z1; }
};

// The cells of a bounding box by the box rule, computed apart from the manager.
Rect CellsOf(const float* b) {
    double x0 = b[0], z0 = b[2], x1 = b[3], z1 = b[5];
    if (x1 - x0 > 1.0) {
        x0 += 0.1;
        x1 -= 0.1;
    }
    if (z1 - z0 > 1.0) {
        z0 += 0.1;
        z1 -= 0.1;
    }
    return {CellOf(x0), CellOf(z0), CellOf(x1), CellOf(z1)};
}

struct Item {
    cJNAutoRefCount<BoxOccupant> o;
    bool filed = false;
};

class OccupantManagerRandom : public ManagerWorld {
protected:
    OccupantManagerRandom() : rng(20261217) {
        QP::spMS2 = nullptr; // no messages: the grid is what is under test
        big = new cVX9OccupantManager;
        big->AddRef();
        big->SetCitySize(4096.0f, 4096.0f);
        big->Init();
    }
    ~OccupantManagerRandom() override {
        big->Release();
        QP::spMS2 = server;
    }

    float Quantised(float lo, float hi) {
        return std::round(std::uniform_real_distribution<float>(lo, hi)(rng) * 8) / 8;
    }
    void Place(BoxOccupant* o) {
        const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
        const float extent = kind < 5 ? 1.0f : kind < 70 ? 30.0f : kind < 95 ? 200.0f : 700.0f;
        const float w = std::max(0.125f, Quantised(0.0f, extent)),
                    d = std::max(0.125f, Quantised(0.0f, extent));
        const float x = Quantised(-4090.0f, 8180.0f - w), z = Quantised(-4090.0f, 8180.0f - d);
        const float y = Quantised(-20.0f, 100.0f);
        o->SetBox(x, z, x + w, z + d, y, y + Quantised(0.125f, 60.0f));
    }

    // Occupants of the type (0: all) filed in a cell of `cells`, overlapping `box` when given.
    std::vector<cIVX9Occupant*> Scan(const Rect& cells, const float* lo, const float* hi, uint32 type) {
        // Plain pointer walks: this runs unoptimised, 100,000 times per query.
        std::vector<cIVX9Occupant*> out;
        const Item* item = items.data();
        const Rect* rect = rects.data();
        for (const Item* end = item + items.size(); item != end; ++item, ++rect) {
            if (!item->filed || !rect->Meets(cells) || (type && item->o->GetType() != type))
                continue;
            const float* b = item->o->mBox;
            if (lo && !(b[0] < hi[0] && b[3] > lo[0] && b[1] < hi[1] && b[4] > lo[1] && b[2] < hi[2] &&
                        b[5] > lo[2]))
                continue;
            out.push_back(item->o.get());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Each occupant once, in the order of the first cell the rectangle meets of it.
    static void ExpectSameSetInCellOrder(std::vector<cIVX9Occupant*> got,
                                         std::vector<cIVX9Occupant*> expected, const Rect& cells) {
        std::pair<int32, int32> last{-1, -1};
        for (cIVX9Occupant* o : got) {
            const Rect r = CellsOf(static_cast<BoxOccupant*>(o)->mBox);
            const std::pair<int32, int32> first{std::max(r.x0, cells.x0), std::max(r.z0, cells.z0)};
            EXPECT_LE(last, first) << "out of cell order";
            last = first;
        }
        std::sort(got.begin(), got.end());
        EXPECT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end()) << "an occupant twice";
        EXPECT_EQ(got, expected);
    }

    static std::vector<cIVX9Occupant*> Take(cVX9OccupantManager* m, tVX9OccupantList& list) {
        std::vector<cIVX9Occupant*> out(list.begin(), list.end());
        m->ReleaseOccupantList(list);
        return out;
    }

    void CheckQueries(int count) {
        const float kSides[] = {40.0f, 250.0f, 500.0f, 3000.0f}; // about 1, 16 and 64 cells, and large
        for (int q = 0; q < count; ++q) {
            const uint32 type = kTypes[q % 4];
            cVX9OccupantTypeFilter filter;
            filter.mType = type;
            cIVX9OccupantFilter* f = type ? &filter : nullptr;
            const float side = kSides[q % 4];
            const float x = Quantised(-4200.0f, 8200.0f), z = Quantised(-4200.0f, 8200.0f),
                        y = Quantised(-30.0f, 90.0f);
            const float lo[3] = {x, y, z}, hi[3] = {x + side, y + Quantised(1.0f, 80.0f), z + side * 0.75f};
            const Rect rect{Clip(CellOf(lo[0])), Clip(CellOf(lo[2])), Clip(CellOf(hi[0])),
                            Clip(CellOf(hi[2]))};

            // Boxes, by type and by filter, in full and stopped early.
            tVX9OccupantList list;
            ASSERT_TRUE(big->GetOccupantsByBBox(list, lo, hi, type, 0xFFFFFFFF));
            const std::vector<cIVX9Occupant*> byBox = Take(big, list);
            ExpectSameSetInCellOrder(byBox, Scan(rect, lo, hi, type), rect);
            ASSERT_TRUE(big->GetOccupantsByBBox(list, lo, hi, f, 3));
            const std::vector<cIVX9Occupant*> firstThree = Take(big, list);
            EXPECT_EQ(firstThree, std::vector<cIVX9Occupant*>(
                                      byBox.begin(), byBox.begin() + std::min<size_t>(3, byBox.size())));

            // The iteration sees exactly the list.
            std::vector<cIVX9Occupant*> visited;
            const auto collect = [](cIVX9Occupant* o, void* c) {
                static_cast<std::vector<cIVX9Occupant*>*>(c)->push_back(o);
                return true;
            };
            ASSERT_TRUE(big->IterateOccupantsByBBox(collect, &visited, lo, hi, f));
            EXPECT_EQ(visited, byBox);

            // Cell rectangles, listed and iterated.
            const int32 c0[3] = {rect.x0, 0, rect.z0}, c1[3] = {rect.x1, 0, rect.z1};
            const int32 m0[2] = {rect.x0, rect.z0}, m1[2] = {rect.x1, rect.z1};
            ASSERT_TRUE(big->GetOccupantsByOccupantManagerCells(list, m0, m1, type, 0xFFFFFFFF));
            const std::vector<cIVX9Occupant*> byCells = Take(big, list);
            ExpectSameSetInCellOrder(byCells, Scan(rect, nullptr, nullptr, type), rect);
            visited.clear();
            ASSERT_TRUE(big->IterateOccupants(collect, &visited, c0, c1, f));
            EXPECT_EQ(visited, byCells);

            // Standard city cells: the box of the cells, pulled in by 0.1.
            const int32 s0[2] = {static_cast<int32>(std::max(0.0f, x) / 16),
                                 static_cast<int32>(std::max(0.0f, z) / 16)};
            const int32 s1[2] = {std::min(255, s0[0] + static_cast<int32>(side / 16)),
                                 std::min(255, s0[1] + 3)};
            const int32 sc0[2] = {std::min(s0[0], 255), std::min(s0[1], 255)};
            const float slo[3] = {sc0[0] * 16 + 0.1f, -3.4028235e38f, sc0[1] * 16 + 0.1f};
            const float shi[3] = {(s1[0] + 1) * 16 - 0.1f, 3.4028235e38f, (s1[1] + 1) * 16 - 0.1f};
            const Rect srect{Clip(CellOf(slo[0])), Clip(CellOf(slo[2])), Clip(CellOf(shi[0])),
                             Clip(CellOf(shi[2]))};
            ASSERT_TRUE(big->GetOccupantsByStandardCityCells(list, sc0, s1, f, 0xFFFFFFFF));
            ExpectSameSetInCellOrder(Take(big, list), Scan(srect, slo, shi, type), srect);
            cIVX9Occupant* out = nullptr;
            // The first-occupant form does not test heights; the scan's heights are unbounded.
            ASSERT_TRUE(big->GetOccupantsByStandardCityCells(list, sc0, s1, f, 0xFFFFFFFF));
            std::vector<cIVX9Occupant*> anyInSquare = Take(big, list);
            std::sort(anyInSquare.begin(), anyInSquare.end());
            const bool found = type ? big->GetFirstOccupantByStandardCityCells(out, sc0, s1, type)
                                    : big->GetFirstOccupantByStandardCityCells(out, sc0, s1, f);
            EXPECT_EQ(found, !anyInSquare.empty());
            if (found) {
                EXPECT_TRUE(std::binary_search(anyInSquare.begin(), anyInSquare.end(), out));
                out->Release();
            }

            // First occupant at a point and in a cell (type 0 matches type 0 only there).
            const float px = lo[0], pz = lo[2];
            const Rect pointCell{CellOf(px), CellOf(pz), CellOf(px), CellOf(pz)};
            std::vector<cIVX9Occupant*> atPoint;
            for (cIVX9Occupant* o : Scan(pointCell, nullptr, nullptr, type)) {
                const float* b = static_cast<BoxOccupant*>(o)->mBox;
                if (o->GetType() == type && b[0] <= px && px < b[3] && b[2] <= pz && pz < b[5])
                    atPoint.push_back(o);
            }
            out = nullptr;
            const bool hit = big->GetFirstOccupantByPosition(out, px, pz, type);
            EXPECT_EQ(hit, !atPoint.empty() && pointCell.x0 >= 0 && pointCell.x0 <= 191 &&
                               pointCell.z0 >= 0 && pointCell.z0 <= 191);
            if (hit) {
                EXPECT_NE(std::find(atPoint.begin(), atPoint.end(), out), atPoint.end());
                out->Release();
            }
            if (pointCell.x0 >= 0 && pointCell.x0 <= 191 && pointCell.z0 >= 0 && pointCell.z0 <= 191) {
                bool anyOfType = false;
                for (cIVX9Occupant* o : Scan(pointCell, nullptr, nullptr, type))
                    anyOfType = anyOfType || o->GetType() == type;
                out = nullptr;
                EXPECT_EQ(big->GetFirstOccupant(out, pointCell.x0, pointCell.z0, type), anyOfType);
                if (out) {
                    EXPECT_EQ(out->GetType(), type);
                    out->Release();
                }
            }
        }
    }

    void CheckFiling() {
        std::vector<uint8> occupied(192 * 192, 0);
        uint32 live = 0;
        rects.clear();
        for (Item& item : items) {
            rects.push_back(CellsOf(item.o->mBox));
            EXPECT_EQ(item.filed, item.o->IsFlagSet(kVX9OccupantFlagInManager));
            if (!item.filed)
                continue;
            ++live;
            const Rect r = rects.back();
            ASSERT_EQ(BoxOf(item.o.get()),
                      (std::vector<uint8>{uint8(r.x0), uint8(r.z0), uint8(r.x1), uint8(r.z1)}));
            for (int32 x = r.x0; x <= r.x1; ++x)
                for (int32 z = r.z0; z <= r.z1; ++z)
                    occupied[x * 192 + z] = 1;
        }
        EXPECT_EQ(big->GetOccupantCount(), live);
        for (int32 x = 0; x < 192; ++x)
            for (int32 z = 0; z < 192; ++z)
                ASSERT_EQ(big->IsCellEmpty(x, z), occupied[x * 192 + z] == 0) << x << " " << z;
        for (int i = 0; i < 50; ++i) {
            Item& item = items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng)];
            EXPECT_EQ(big->FindOccupant(item.o.get(), i % 5 == 0, nullptr, nullptr, false), item.filed);
        }
    }

    std::mt19937 rng;
    std::vector<Item> items;
    std::vector<Rect> rects; // the cells of each item, as of the last CheckFiling
    cVX9OccupantManager* big = nullptr;
};

} // namespace

TEST_F(OccupantManagerRandom, HundredThousandOccupantsAgreeWithAScan) {
    constexpr int kOccupants = 100000;
    items.reserve(kOccupants);
    for (int i = 0; i < kOccupants; ++i) {
        items.push_back({cJNAutoRefCount<BoxOccupant>(new BoxOccupant(kTypes[i % 4])), false});
        Place(items.back().o.get());
        items.back().filed = big->InsertOccupant(items.back().o.get(), 0);
        ASSERT_TRUE(items.back().filed);
    }
    CheckFiling();
    CheckQueries(16);

    std::uniform_int_distribution<size_t> pick(0, items.size() - 1);
    for (int round = 0; round < 4; ++round) {
        for (int step = 0; step < 20000; ++step) {
            Item& item = items[pick(rng)];
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            if (op < 5) {
                // Move: usually a little, sometimes across the world.
                if (op == 0) {
                    Place(item.o.get());
                } else {
                    float* b = item.o->mBox;
                    const float dx = Quantised(-40.0f, 40.0f), dz = Quantised(-40.0f, 40.0f);
                    if (b[0] + dx > -4090.0f && b[3] + dx < 8180.0f && b[2] + dz > -4090.0f &&
                        b[5] + dz < 8180.0f) {
                        b[0] += dx, b[3] += dx, b[2] += dz, b[5] += dz;
                    }
                }
                EXPECT_EQ(big->MoveOccupant(item.o.get(), false), item.filed);
            } else if (op < 8) {
                EXPECT_EQ(big->RemoveOccupant(item.o.get(), false, 0), item.filed);
                item.filed = false;
            } else {
                EXPECT_EQ(big->InsertOccupant(item.o.get(), 0), !item.filed);
                item.filed = true;
            }
        }
        // A removal by type takes some of each kind out too.
        if (round == 2) {
            big->RemoveOccupants(kVX9OccupantTypeFlora, false, 0);
            for (Item& item : items)
                if (item.o->GetType() == kVX9OccupantTypeFlora)
                    item.filed = false;
        }
        CheckFiling();
        CheckQueries(16);
    }
    for (Item& item : items)
        EXPECT_EQ(Refs(item.o.get()), item.filed ? 2u : 1u);
}
