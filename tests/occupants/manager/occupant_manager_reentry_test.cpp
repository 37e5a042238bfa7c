// Filters and callbacks that file, move and remove occupants at random (seeded) while the query that
// asked them is under way, against a model of what is filed. Whatever they do: a query hands out
// each occupant at most once, every occupant that stayed filed and untouched through the query and
// meets it is handed out, a bulk removal takes exactly the untouched ones its filter includes, the
// manager agrees with the model afterwards, and every reference comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "occupants/manager/manager_fixture.h"

using namespace mgrtest;

namespace reentrytest {

class OccupantManagerReentry : public ManagerWorld {
public:
    struct Item {
        cJNAutoRefCount<BoxOccupant> o;
        bool filed = false;
    };

    void RandomBox(BoxOccupant& o) {
        std::uniform_real_distribution<float> at(-200.0f, 1200.0f);
        const uint32 kind = rng() % 20;
        const float side = kind == 0   ? std::uniform_real_distribution<float>(300.0f, 1500.0f)(rng)
                           : kind < 6  ? std::uniform_real_distribution<float>(60.0f, 300.0f)(rng)
                           : kind < 8  ? 0.0f
                                       : std::uniform_real_distribution<float>(0.5f, 60.0f)(rng);
        const float x = at(rng), z = at(rng);
        o.SetBox(x, z, x + side, z + side * (0.5f + float(rng() % 3) * 0.5f));
    }
    Item& NewItem() {
        items.push_back({cJNAutoRefCount<BoxOccupant>(new BoxOccupant), false});
        RandomBox(*items.back().o);
        return items.back();
    }
    Item& ItemOf(cIVX9Occupant* o) { return items[index.at(o)]; }
    void Reindex() {
        index.clear();
        for (size_t i = 0; i < items.size(); ++i)
            index[items[i].o.get()] = i;
    }

    // One random change to the grid, made from inside a query; what it touched is remembered.
    void Mutate(cIVX9Occupant* current) {
        if (items.empty())
            return;
        const uint32 op = rng() % 8;
        Item& pick = items[rng() % items.size()];
        Item& target = (op < 2 && current) ? ItemOf(current) : pick;
        // A bulk removal under way takes occupants as it goes: their flag tells.
        if (bulk) {
            target.filed = target.o->IsFlagSet(kVX9OccupantFlagInManager);
            pick.filed = pick.o->IsFlagSet(kVX9OccupantFlagInManager);
        }
        switch (op) {
        case 0:
        case 2: // remove (the one asked about, or another), sometimes twice
            touched.insert(target.o.get());
            EXPECT_EQ(manager->RemoveOccupant(target.o.get(), false, 0), target.filed);
            target.filed = false;
            if (rng() % 2)
                EXPECT_FALSE(manager->RemoveOccupant(target.o.get(), false, 0));
            break;
        case 1:
        case 3: // move
            touched.insert(target.o.get());
            RandomBox(*target.o);
            EXPECT_EQ(manager->MoveOccupant(target.o.get(), rng() % 2), target.filed);
            break;
        case 4: // file again, or for the first time; filing twice is refused
            touched.insert(pick.o.get());
            EXPECT_EQ(manager->InsertOccupant(pick.o.get(), 0), !pick.filed);
            pick.filed = true;
            break;
        default: // nothing
            break;
        }
    }

    // The manager against the model, and no occupant listed twice.
    void Agree() {
        const std::vector<cIVX9Occupant*> all = InBox(nullptr, nullptr);
        std::set<cIVX9Occupant*> listed(all.begin(), all.end());
        ASSERT_EQ(listed.size(), all.size()) << "an occupant listed twice";
        std::set<cIVX9Occupant*> model;
        const float lo[3] = {-4096.0f, -1e30f, -4096.0f}, hi[3] = {8192.0f, 1e30f, 8192.0f};
        const std::vector<cIVX9Occupant*> everywhere = InBox(lo, hi);
        std::set<cIVX9Occupant*> found(everywhere.begin(), everywhere.end());
        for (Item& item : items) {
            EXPECT_EQ(item.o->IsFlagSet(kVX9OccupantFlagInManager), item.filed);
            EXPECT_EQ(manager->FindOccupant(item.o.get(), true, nullptr, nullptr, false), item.filed);
            EXPECT_EQ(found.count(item.o.get()) == 1, item.filed);
            if (item.filed)
                model.insert(item.o.get());
        }
        EXPECT_EQ(found, model);
        EXPECT_EQ(manager->GetOccupantCount(), model.size());
    }

    static bool Meets(BoxOccupant& o, const float lo[3], const float hi[3]) {
        return o.mBox[0] < hi[0] && lo[0] < o.mBox[3] && o.mBox[1] < hi[1] && lo[1] < o.mBox[4] &&
               o.mBox[2] < hi[2] && lo[2] < o.mBox[5];
    }

    struct Mutator : cIVX9OccupantFilter {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 2; }
        uint32 Release() override { return 1; }
        bool IsOccupantIncluded(cIVX9Occupant* o) override {
            ++asked[o];
            if (rng() % 4 == 0)
                world->Mutate(o);
            // Answers change from one asking to the next for the flickering ones.
            return flicker.count(o) ? asked[o] % 2 == 1 : !excluded.count(o);
        }
        bool IsOccupantTypeIncluded(uint32) override { return true; }
        bool IsPropertyHolderIncluded(cIVXPropertyHolder*) override { return true; }
        OccupantManagerReentry* world = nullptr;
        std::mt19937& rng;
        std::map<cIVX9Occupant*, int> asked;
        std::set<cIVX9Occupant*> excluded, flicker;
        explicit Mutator(std::mt19937& r) : rng(r) {}
    };

    std::mt19937 rng{20261221};
    std::vector<Item> items;
    std::map<cIVX9Occupant*, size_t> index;
    std::set<cIVX9Occupant*> touched;
    bool bulk = false;
};

struct ReentryVisit {
    OccupantManagerReentry* world;
    std::map<cIVX9Occupant*, int> calls;
};

TEST_F(OccupantManagerReentry, QueriesWhoseFiltersAndCallbacksChangeTheGridHandOutEachOccupantOnce) {
    items.reserve(4000);
    for (int i = 0; i < 400; ++i) {
        Item& item = NewItem();
        item.filed = manager->InsertOccupant(item.o.get(), 0);
        ASSERT_TRUE(item.filed);
    }
    Reindex();
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // New occupants to be filed from inside the query.
        for (int i = 0; i < 3; ++i)
            NewItem();
        Reindex();
        touched.clear();
        std::set<cIVX9Occupant*> filedBefore;
        for (Item& item : items)
            if (item.filed)
                filedBefore.insert(item.o.get());
        Mutator filter(rng);
        filter.world = this;
        for (Item& item : items) {
            if (rng() % 5 == 0)
                filter.excluded.insert(item.o.get());
            else if (rng() % 9 == 0)
                filter.flicker.insert(item.o.get());
        }
        std::uniform_real_distribution<float> at(-300.0f, 1300.0f);
        const float x = at(rng), z = at(rng), w = float(rng() % 700), d = float(rng() % 700);
        const float lo[3] = {x, -1.0f, z}, hi[3] = {x + w, 100.0f, z + d};
        // The untouched ones keep the boxes they had when the query began.
        const uint32 form = rng() % 5;
        SCOPED_TRACE(testing::Message() << "form " << form);
        std::map<cIVX9Occupant*, int> handedOut;
        bool needAll = true;
        if (form == 0 || form == 1) {
            tVX9OccupantList list;
            ASSERT_TRUE(form == 0 ? manager->GetOccupantsByBBox(list, lo, hi, &filter, 0xFFFFFFFF)
                                  : manager->GetOccupantsByBBox(list, lo, hi, &filter, 1 + rng() % 5));
            needAll = form == 0;
            for (cIVX9Occupant* o : list)
                ++handedOut[o];
            manager->ReleaseOccupantList(list);
        } else if (form == 2 || form == 3) {
            ReentryVisit visit{this, {}};
            const auto callback = [](cIVX9Occupant* o, void* context) {
                auto& v = *static_cast<ReentryVisit*>(context);
                ++v.calls[o];
                if (v.world->rng() % 3 == 0)
                    v.world->Mutate(o);
                return true;
            };
            if (form == 2) {
                ASSERT_TRUE(manager->IterateOccupantsByBBox(callback, &visit, lo, hi, &filter));
            } else {
                // The cells form: the box's own cells, the box test left out.
                int32 c0[3], c1[3];
                manager->PositionToWorldCell(lo[0], lo[2], c0[0], c0[2]);
                manager->PositionToWorldCell(hi[0], hi[2], c1[0], c1[2]);
                ASSERT_TRUE(manager->IterateOccupants(callback, &visit, c0, c1, &filter));
                needAll = false;
            }
            handedOut = visit.calls;
        } else {
            // A bulk removal: exactly the untouched ones its filter includes go.
            std::set<cIVX9Occupant*> shouldGo;
            for (cIVX9Occupant* o : filedBefore)
                if (!filter.excluded.count(o) && !filter.flicker.count(o))
                    shouldGo.insert(o);
            bulk = true;
            ASSERT_TRUE(manager->RemoveOccupants(&filter, rng() % 2 == 0, 0));
            bulk = false;
            for (Item& item : items) {
                if (!filter.asked.count(item.o.get()))
                    continue;
                if (touched.count(item.o.get()) || filter.flicker.count(item.o.get())) {
                    item.filed = item.o->IsFlagSet(kVX9OccupantFlagInManager);
                    continue;
                }
                if (shouldGo.count(item.o.get())) {
                    EXPECT_FALSE(item.o->IsFlagSet(kVX9OccupantFlagInManager));
                    item.filed = false;
                }
            }
            for (cIVX9Occupant* o : filedBefore) {
                if (touched.count(o) || filter.flicker.count(o))
                    continue;
                EXPECT_TRUE(filter.asked.count(o)) << "every filed occupant is asked";
                EXPECT_EQ(o->IsFlagSet(kVX9OccupantFlagInManager), filter.excluded.count(o) == 1);
            }
            // Put some back, so that the city does not run dry.
            for (Item& item : items)
                if (!item.filed && rng() % 2)
                    item.filed = manager->InsertOccupant(item.o.get(), 0);
            needAll = false;
        }
        for (const auto& [o, times] : handedOut)
            EXPECT_EQ(times, 1) << "handed out twice in form " << form;
        if (needAll) {
            for (cIVX9Occupant* o : filedBefore) {
                Item& item = ItemOf(o);
                if (touched.count(o) || !item.filed || filter.excluded.count(o) || filter.flicker.count(o))
                    continue;
                if (Meets(*item.o, lo, hi))
                    EXPECT_EQ(handedOut.count(o), 1u) << "an untouched occupant left out in form " << form;
                else
                    EXPECT_EQ(handedOut.count(o), 0u) << "an occupant outside the box in form " << form;
            }
        }
        Deliver();
        ASSERT_NO_FATAL_FAILURE(Agree());
        // Now and then the city is emptied and filled again.
        if (round % 97 == 96) {
            manager->RemoveOccupants(static_cast<cIVX9OccupantFilter*>(nullptr), false, 0);
            for (Item& item : items)
                item.filed = item.o->IsFlagSet(kVX9OccupantFlagInManager);
            for (Item& item : items)
                EXPECT_FALSE(item.filed);
            for (size_t i = 0; i < items.size(); i += 2)
                items[i].filed = manager->InsertOccupant(items[i].o.get(), 0);
        }
    }
    for (Item& item : items)
        if (item.filed)
            EXPECT_TRUE(manager->RemoveOccupant(item.o.get(), false, 0));
    Deliver();
    for (Item& item : items)
        EXPECT_EQ(Held(item.o.get()), 1u) << "only the test's own reference is left";
}

} // namespace reentrytest
