// Model keys from exemplar properties: the LOD rows, rotation variants, each layout, the record
// list and its bounds, the zoom mask, and the model-change filter's mask.
#include "maker_world.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "render/maker/vx9_zoom_rotation_model_change_filter.h"

namespace {

using namespace makertest;
using U = cVX9ModelMakerUtility;

struct LodRowGuard {
    ~LodRowGuard() { U::nModelLODOffset = 0; }
};

TEST(ModelMakerUtility, LevelsOfDetailAndRotationVariants) {
    LodRowGuard guard;
    const int32 rows[3][5] = {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 3}, {0, 0, 1, 2, 3}};
    for (int32 offset = 0; offset < 3; ++offset) {
        U::nModelLODOffset = offset;
        for (int32 zoom = 0; zoom < 5; ++zoom)
            EXPECT_EQ(U::LevelForZoom(zoom), rows[offset][zoom]) << offset << " " << zoom;
    }
    // Facing 1 seen at rotation 1: variant 0; facing 0 at rotation 1: variant 3; ignoring the
    // orientation only the rotation counts.
    EXPECT_EQ(U::RotationVariant(1, 1, false), 0);
    EXPECT_EQ(U::RotationVariant(1, 0, false), 3);
    EXPECT_EQ(U::RotationVariant(2, 3, true), 2);
    EXPECT_EQ(U::GetModelProperty1Instance(0x1000, 2, 3), 0x1230u);
}

TEST(ModelMakerUtility, EachLayoutGivesItsInstance) {
    std::vector<uint32> table{7, 8};
    for (uint32 i = 0; i < 20; ++i)
        table.push_back(100 + i);
    const struct {
        uint32 id;
        std::vector<uint32> values;
        int32 zoom, rotation, orientation;
        uint32 want;
    } cases[] = {
        {kVX9ModelKeySingle, {7, 8, 0x55}, 3, 2, 1, 0x55},
        {kVX9ModelKeyBase, {7, 8, 0x1000}, 2, 1, 0, 0x1000 + 0x200 + 0x30},
        {kVX9ModelKeyBase, {7, 8, 0}, 2, 1, 0, 0}, // a base of 0 names no model
        {kVX9ModelKeyTable, table, 4, 0, 2, 100 + 4 * 4 + 2},
        {kVX9ModelKeyPerLevel, {7, 8, 10, 11, 12, 13, 14}, 3, 0, 0, 13},
        {kVX9ModelKeyPerLevel, {7, 8, 10, 11}, 3, 0, 0, 0}, // past the end: no model, no read outside
        {kVX9ModelKeyRecords, {7, 8, 1}, 0, 0, 0, 0},
        {0x12345678, {7, 8, 1}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint32 type = 1, group = 1;
        EXPECT_EQ(U::GetModelInstanceID(c.values, c.id, 0, c.zoom, c.rotation, c.orientation, false, &type, &group),
                  c.want)
            << std::hex << c.id;
        const bool known = c.id != kVX9ModelKeyRecords && c.id != 0x12345678;
        EXPECT_EQ(type, known ? 7u : 0u);
        EXPECT_EQ(group, known ? 8u : 0u);
    }
}

TEST(ModelMakerUtility, RecordListKeepsMatchingStatesAndStopsAtABadLayout) {
    cJNAutoRefCount<cVXPropertyHolder> h(new cVXPropertyHolder);
    const uint32 half = 0x8000; // 0.5 in 16.16
    AddWords(*h, kVX9ModelKeyRecords,
             {0, half, 0, 0xFFFF0000u, kVX9ModelKeySingle, 1, 2, 0x11,     // state 0 at (0.5, 0, -1)
              1, 0, 0, 0, kVX9ModelKeySingle, 1, 2, 0x22,                  // state 1: skipped
              0, 0, half, 0, kVX9ModelKeyPerLevel, 1, 2, 30, 31, 32,       // state 0, per level
              0, 0, 0, 0, kVX9ModelKeyRecords, 1, 2, 0x33,                 // itself: ends the walk
              0, 0, 0, 0, kVX9ModelKeySingle, 1, 2, 0x44});
    std::vector<uint32> ids;
    std::vector<float> offsets;
    U::GetAllModelInstanceIDs(ids, &offsets, h.get(), false, 2, 0, 0, false, 0, nullptr, nullptr);
    EXPECT_EQ(ids, (std::vector<uint32>{0x11, 32}));
    EXPECT_EQ(offsets, (std::vector<float>{0.5f, 0.0f, -1.0f, 0.0f, 0.5f, 0.0f}));
    // A layout that runs past the end of the list ends the walk too.
    cJNAutoRefCount<cVXPropertyHolder> cut(new cVXPropertyHolder);
    AddWords(*cut, kVX9ModelKeyRecords, {0, 0, 0, 0, kVX9ModelKeyTable, 1, 2, 3});
    U::GetAllModelInstanceIDs(ids, &offsets, cut.get(), false, 0, 0, 0, false, 0, nullptr, nullptr);
    EXPECT_TRUE(ids.empty());
}

TEST(ModelMakerUtility, ZoomMaskAlternateIdsAndStateBase) {
    cJNAutoRefCount<cVXPropertyHolder> h(new cVXPropertyHolder);
    AddWords(*h, kVX9ModelKeySingle, {1, 2, 0x10});
    AddWords(*h, kVX9ModelKeySingle + kVX9ModelKeyAlternateOffset, {1, 2, 0x20});
    std::vector<uint32> ids;
    U::GetAllModelInstanceIDs(ids, nullptr, h.get(), true, 0, 0, 0, false, 0, nullptr, nullptr);
    EXPECT_EQ(ids, std::vector<uint32>{0x20});
    h->AddProperty(kVX9PropertyModelZoomMask, 0x18u, false); // zooms 3 and 4 only
    U::GetAllModelInstanceIDs(ids, nullptr, h.get(), false, 2, 0, 0, false, 0, nullptr, nullptr);
    EXPECT_TRUE(ids.empty());
    U::GetAllModelInstanceIDs(ids, nullptr, h.get(), false, 3, 0, 0, false, 0, nullptr, nullptr);
    EXPECT_EQ(ids, std::vector<uint32>{0x10});

    cJNAutoRefCount<cVXPropertyHolder> s(new cVXPropertyHolder);
    AddWords(*s, kVX9ModelKeyStateBase, {1, 2, 0x1000});
    U::GetAllModelInstanceIDs(ids, nullptr, s.get(), false, 1, 0, 0, false, 3, nullptr, nullptr);
    EXPECT_EQ(ids, std::vector<uint32>{0x1000 + 0x100 + (3u << 16)});
}

TEST(ModelMakerUtility, ModelClassesOfPropsFollowTheirState) {
    const uint32 a = kVX9ModelClassAnimated, b = kVX9ModelClassAnimatedFree;
    cJNAutoRefCount<cVX9PropOccupant> prop(new cVX9PropOccupant);
    const struct {
        std::vector<uint32> classes;
        uint32 state;
        bool statesInOne;
        uint32 want;
    } cases[] = {
        {{0, a, 1, b}, 0, false, a},
        {{0, a, 1, b}, 1, false, b},
        {{0, a, 1, b}, 2, false, 0}, // no pair for the state
        {{a}, 0, false, a},
        {{a}, 1, false, 0},         // one entry serves state 0 only
        {{a, b, a}, 0, false, 0},   // three entries: no class
        {{b, a}, 1, true, b},       // states inside one model: the first entry
    };
    for (const auto& c : cases) {
        prop->RemoveProperty(kVX9PropertyModelClasses, false);
        prop->RemoveProperty(kVX9PropertyStatesInOneModel, false);
        AddWords(*prop, kVX9PropertyModelClasses, c.classes);
        if (c.statesInOne)
            prop->AddProperty(kVX9PropertyStatesInOneModel, 1u, false);
        prop->SetState(c.state);
        EXPECT_EQ(U::GetOccupantModelClass(prop.get()), c.want) << c.classes.size() << " " << c.state;
    }
    // Whether a prop can have a class looks at every pair, whatever its state.
    prop->RemoveProperty(kVX9PropertyStatesInOneModel, false);
    prop->RemoveProperty(kVX9PropertyModelClasses, false);
    AddWords(*prop, kVX9PropertyModelClasses, {0, a, 1, b});
    prop->SetState(0);
    EXPECT_TRUE(U::HasOccupantModelClass(prop.get(), &b, 1));
    const uint32 other = kVX9ModelClassDefault;
    EXPECT_FALSE(U::HasOccupantModelClass(prop.get(), &other, 1));
    prop->RemoveProperty(kVX9PropertyModelClasses, false);
    EXPECT_FALSE(U::HasOccupantModelClass(prop.get(), &a, 1)) << "no class list";
    EXPECT_EQ(U::GetOccupantModelClass(prop.get()), 0u);
}

TEST(ModelMakerUtility, ModelChangeFilterLeavesOutModelsMadeForTheView) {
    cJNAutoRefCount<cVX9ZoomRotationModelChangeOccupantFilter> filter(new cVX9ZoomRotationModelChangeOccupantFilter);
    filter->SetZoomAndRotation(4, 3);
    EXPECT_EQ(filter->GetMask(), 0x440u);
    cJNAutoRefCount<cVXPropertyHolder> props(KindProperties(kHouse));
    props->Release();
    cJNAutoRefCount<MakerOccupant> o(new MakerOccupant(kVX9OccupantTypeBuilding, props.get(), 8, 8, 4));
    EXPECT_TRUE(filter->IsOccupantIncluded(o.get())) << "no placeable object yet";
    cIVX93DPlaceableObject* p = o->GetOrCreatePlaceableObject();
    p->SetZoomLevelsCreatedFor(1u << 4);
    p->SetRotationsCreatedFor(1u << 2);
    EXPECT_TRUE(filter->IsOccupantIncluded(o.get())) << "made for another rotation";
    p->SetRotationsCreatedFor(1u << 3);
    EXPECT_FALSE(filter->IsOccupantIncluded(o.get()));
    p->SetZoomLevelsCreatedFor(kVX9AllZoomsMask);
    p->SetRotationsCreatedFor(kVX9AllRotationsMask);
    for (int32 z = 0; z < 5; ++z)
        for (int32 r = 0; r < 4; ++r) {
            filter->SetZoomAndRotation(z, r);
            EXPECT_FALSE(filter->IsOccupantIncluded(o.get()));
        }
}

} // namespace

namespace {

// The lookups of one occupant: the LOD row picks the level inside each layout, the rotation variant
// follows the orientation against the view's turn (or the turn alone), and the occupant's flag 0x80
// chooses the alternate keys.
TEST(ModelMakerUtility, AnOccupantsModelFollowsTheRowItsFacingAndTheView) {
    LodRowGuard guard;
    std::vector<uint32> table{7, 8};
    for (uint32 i = 0; i < 20; ++i)
        table.push_back(100 + i);
    const struct {
        int32 row, zoom, rotation, orientation;
        bool ignore;
        uint32 base, perLevel, table;
    } cases[] = {
        // row 2: zooms 0 and 1 both use level 0, zoom 4 level 3
        {2, 1, 0, 0, false, 0x1000, 10, 100},
        {2, 4, 0, 0, false, 0x1300, 13, 112},
        {1, 4, 0, 0, false, 0x1300, 13, 112},
        // facing 1 seen at rotation 1 looks as facing 0 at rotation 0; facing 0 at rotation 1: variant 3
        {0, 2, 1, 1, false, 0x1200, 12, 108},
        {0, 2, 1, 0, false, 0x1230, 12, 111},
        {0, 2, 0, 3, false, 0x1230, 12, 111},
        {0, 0, 3, 2, false, 0x1030, 10, 103},
        // ignoring the facing: (3 x rotation) mod 4 whatever the orientation
        {0, 0, 1, 2, true, 0x1030, 10, 103},
        {0, 0, 3, 0, true, 0x1010, 10, 101},
    };
    for (const auto& c : cases) {
        U::nModelLODOffset = c.row;
        const auto id = [&](uint32 key, const std::vector<uint32>& values) {
            return U::GetModelInstanceID(values, key, 0, c.zoom, c.rotation, c.orientation, c.ignore, nullptr,
                                         nullptr);
        };
        EXPECT_EQ(id(kVX9ModelKeyBase, {7, 8, 0x1000}), c.base) << c.row << c.zoom << c.rotation << c.orientation;
        EXPECT_EQ(id(kVX9ModelKeyPerLevel, {7, 8, 10, 11, 12, 13, 14}), c.perLevel) << c.row << c.zoom;
        EXPECT_EQ(id(kVX9ModelKeyTable, table), c.table) << c.row << c.zoom << c.rotation << c.orientation;
    }

    // Through an occupant: the first model for state 0, the alternate keys with flag 0x80.
    U::nModelLODOffset = 0;
    cJNAutoRefCount<cVXPropertyHolder> h(new cVXPropertyHolder);
    AddWords(*h, kVX9ModelKeyBase, {7, 8, 0x1000});
    AddWords(*h, kVX9ModelKeyBase + kVX9ModelKeyAlternateOffset, {7, 9, 0x2000});
    cJNAutoRefCount<MakerOccupant> house(new MakerOccupant(kVX9OccupantTypeBuilding, h.get(), 40, 40, 8));
    uint32 type = 0, group = 0;
    EXPECT_EQ(U::GetModelInstanceID(house.get(), 3, 2, 1, false, &type, &group), 0x1330u);
    EXPECT_EQ(group, 8u);
    house->SetFlag(0x80);
    EXPECT_EQ(U::GetModelInstanceID(house.get(), 3, 2, 1, false, &type, &group), 0x2330u);
    EXPECT_EQ(group, 9u);
    house->SetOrientation(3);
    uint32 state = 9;
    int32 orientation = -1;
    U::GetOccupantOrientationAndState(house.get(), state, orientation);
    EXPECT_EQ(orientation, 3);
    EXPECT_EQ(state, 0u);
}

// Which occupants can have a class, and which take their models from the model keys.
TEST(ModelMakerUtility, ClassesOfEveryStateAndBuildingStyleModels) {
    const uint32 a = kVX9ModelClassAnimated, b = kVX9ModelClassAnimatedFree;
    const struct {
        bool prop, statesInOne;
        std::vector<uint32> classes;
        uint32 asked;
        bool has;
    } cases[] = {
        {true, false, {a}, a, true},        // one entry: the class of state 0
        {true, false, {a, b, a}, a, false}, // three entries: none
        {true, false, {a, b, a}, b, false},
        {true, true, {b, a}, a, false},     // states inside one model: the first entry only
        {true, true, {b, a}, b, true},
        {false, false, {b, a}, a, false},   // not a prop: the first entry only
        {false, false, {b, a}, b, true},
        {false, false, {b, a, b}, b, true},
    };
    for (const auto& c : cases) {
        cJNAutoRefCount<cVXPropertyHolder> h(new cVXPropertyHolder);
        AddWords(*h, kVX9PropertyModelClasses, c.classes);
        if (c.statesInOne)
            h->AddProperty(kVX9PropertyStatesInOneModel, 1u, false);
        cJNAutoRefCount<cIVX9Occupant> o;
        if (c.prop) {
            cJNAutoRefCount<cVX9PropOccupant> prop(new cVX9PropOccupant);
            AddWords(*prop, kVX9PropertyModelClasses, c.classes);
            if (c.statesInOne)
                prop->AddProperty(kVX9PropertyStatesInOneModel, 1u, false);
            prop->SetState(5); // a state no pair names
            o = prop.get();
        } else {
            o = new MakerOccupant(kVX9OccupantTypeBuilding, h.get(), 40, 40, 8);
        }
        EXPECT_EQ(U::HasOccupantModelClass(o.get(), &c.asked, 1), c.has) << c.prop << " " << c.classes.size();
    }

    const struct {
        std::vector<uint32> ids;
        bool building, foundation;
    } styles[] = {
        {{}, false, true},
        {{kVX9ModelKeyPerLevel}, true, true},
        {{kVX9ModelKeyRecords}, true, true},
        {{kVX9ModelKeyStateBase}, false, true},
        {{kVX9ModelKeySingle + kVX9ModelKeyAlternateOffset}, false, true},
        {{kVX9ModelKeySingle, kVX9PropertyProceduralModel}, false, false},
        {{kVX9ModelKeyBase, kVX9PropertyFoundationTextures1}, true, false},
    };
    for (const auto& s : styles) {
        cJNAutoRefCount<cVXPropertyHolder> h(new cVXPropertyHolder);
        for (uint32 id : s.ids)
            AddWords(*h, id, {1, 2, 3});
        cJNAutoRefCount<MakerOccupant> o(new MakerOccupant(kVX9OccupantTypeBuilding, h.get(), 40, 40, 8));
        EXPECT_EQ(U::OccupantUsesBuildingStyleModels(o.get()), s.building) << s.ids.size();
        EXPECT_EQ(U::FoundationOccupantUsesBuildingStyleModels(o.get()), s.foundation) << s.ids.size();
    }
}

} // namespace
