// The makers of the occupant kinds and of the models they own, on an exhausted heap: the classes'
// allocator answers null, and each maker fails the way it fails for any other reason, with
// nothing handed out and nothing filed.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "ground/kw_unknown.h"
#include "occupants/city_fakes.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/lots/vx9_lot_base_texture_occupant.h"
#include "occupants/props/prop_occupant_classes.h"
#include "occupants/walls/vx9_lot_retaining_wall_occupant.h"
#include "util/data/jn_fast_allocator.h"

namespace {

using Wall = cVX9LotRetainingWallOccupant;

class OccupantMakers : public occtest::CityWorld {
protected:
    OccupantMakers() { EXPECT_TRUE(VX9RegisterPropOccupantClasses()); }
    ~OccupantMakers() override { tJNFastAllocationFailures = 0; }

    // Whether an object of the class is made through the object model.
    bool Make(uint32 clsid) {
        cIKWUnknown* made = nullptr;
        if (!KWCOM()->GetClassObject(clsid, kIKWUnknownIID, reinterpret_cast<void**>(&made))) {
            EXPECT_EQ(made, nullptr) << "nothing is handed out";
            return false;
        }
        EXPECT_NE(made, nullptr);
        if (made != nullptr)
            made->Release();
        return made != nullptr;
    }
    static size_t ModelCount(cIVX9Occupant& occupant) {
        auto* placeable = static_cast<occtest::TestPlaceable*>(occupant.GetPlaceableObject());
        return placeable != nullptr ? placeable->models.size() : 0;
    }
};

TEST_F(OccupantMakers, AnExhaustedHeapFailsEachMakerCleanly) {
    // A levelled lot on lower ground: it needs a wall on each of its four edges.
    terrain.flat = 0.0f;
    occtest::FakeLot& lot = AddLot(10, 20, 11, 22, 100.0f, true);
    ASSERT_TRUE(Wall::AddRetainingWallOccupant(&lot, true));
    cIVX9Occupant* wall = nullptr;
    ASSERT_TRUE(manager->GetFirstOccupantByStandardCityCell(wall, 10, 20, kVX9OccupantTypeLotRetainingWall));
    cJNAutoRefCount<cIVX9Occupant> heldWall(wall);
    wall->Release();
    ASSERT_TRUE(Wall::AddRetainingWallOccupant(&lot, false));

    // Lot textures on two cells, shown: each cell gets a model.
    cJNAutoRefCount<cIVX9LotBaseTextureOccupant> textures;
    ASSERT_TRUE(KWCOM()->GetClassObject(kVX9LotBaseTextureOccupantCLSID, kIVX9LotBaseTextureOccupantIID,
                                        textures.AsPPVoidParam()));
    auto* ground = static_cast<cVX9LotBaseTextureOccupant*>(textures.get());
    cIVX9LotBaseTextureOccupant::LotBaseTextureSpecification cells[2] = {};
    cells[0].x = 3;
    cells[1].x = 4;
    cells[0].textureId = cells[1].textureId = 0x100;
    cells[0].alpha = cells[1].alpha = 255;
    ground->SetTextureSpecification(cells, 2, nullptr);
    ground->SetFlag(kVX9OccupantFlagModelsInRenderer);

    struct Case {
        const char* what;
        std::function<bool()> make; // true when all was made
    };
    const Case cases[] = {
        {"flora", [&] { return Make(kVX9FloraOccupantCLSID); }},
        {"lot textures", [&] { return Make(kVX9LotBaseTextureOccupantCLSID); }},
        {"retaining wall", [&] { return Make(kVX9LotRetainingWallOccupantCLSID); }},
        {"prop", [&] { return Make(kVX9PropOccupantCLSID); }},
        {"terrain decal prop", [&] { return Make(kVX9PropOccupantTerrainDecalCLSID); }},
        {"visual effect prop", [&] { return Make(kVX9PropOccupantVisualEffectCLSID); }},
        {"automata controller prop", [&] { return Make(kVX9PropOccupantAutomataControllerCLSID); }},
        {"burnt building prop", [&] { return Make(kVX9PropOccupantBurntBuildingCLSID); }},
        {"a lot's retaining wall",
         [&] {
             const bool made = Wall::AddRetainingWallOccupant(&lot, true);
             EXPECT_EQ(made, (lot.flags & kVX9LotFlagRetainingWall) != 0);
             Wall::AddRetainingWallOccupant(&lot, false);
             return made;
         }},
        {"a wall's edge models",
         [&] {
             Wall::AddRetainingWallModels(wall, true, true);
             const size_t made = ModelCount(*wall);
             Wall::AddRetainingWallModels(wall, false, false);
             return made == 4;
         }},
        {"the lot textures' cell models",
         [&] {
             ground->LoadModels(true);
             const size_t made = ModelCount(*ground);
             ground->UnloadModels();
             return made == 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tJNFastAllocationFailures = 1;
        EXPECT_FALSE(c.make());
        EXPECT_EQ(tJNFastAllocationFailures, 0u) << "the maker asked the classes' allocator first";
        tJNFastAllocationFailures = 0;
        EXPECT_TRUE(c.make()) << "made once the heap has room";
    }
}

} // namespace
