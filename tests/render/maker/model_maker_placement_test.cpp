// Where the model maker puts an occupant's models: each model of a layout at its offset, turned
// with the occupant's orientation, and kept there while a building rises through construction.
#include <cmath>
#include <vector>

#include "maker_world.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/math/y3d_transform.h"
#include "render/maker/vx9_model_maker.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

using namespace makertest;

class PlacementServices final : public cIVX9ModelMakerServices {
public:
    bool CreateOccupantShadow(cIVX9Occupant*, int32, int32) override { return false; }
    bool DoTerrainHidingForOccupantCells(cIVX9Occupant*, uint32, bool) override { return false; }
    bool DoTerrainHidingForCells(const VX9Rect<int32>&, bool) override { return false; }
    bool ApplyLotStateEffect(cIVX9Occupant*, uint32, uint32) override { return false; }
    void DropDynamicTextures() override {}
    bool LoadFoundationModel(cIVX9Occupant*) override { return false; }
    void SetOccupantAnimation(cIVX9Occupant*, bool) override {}
};

class MakerPlacement : public StarterModelWorld {
protected:
    MakerPlacement() {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(64 * 16.0f, 64 * 16.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        VX9SetModelMakerServices(&services);
        view.cells = VX9Rect<int32>(10, 10, 30, 30);
        maker = new cVX9ModelMaker;
        maker->AddRef();
        maker->SetView(&view);
        maker->SetBackgroundLoading(false);
        maker->SetCityCells(64, 64);
        maker->Init();
        maker->DoPostCityInit();
    }
    ~MakerPlacement() override {
        maker->Shutdown();
        maker->Release();
        for (MakerOccupant* o : occupants) {
            if (o->placeable())
                o->placeable()->RemoveAll();
            o->Release();
        }
        VX9SetModelMakerServices(nullptr);
        manager->Shutdown();
        manager->Release();
        QP::spOccupantManager = nullptr;
    }

    MakerOccupant* Add(uint32 type, cVXPropertyHolder* kind, float x, float z, float halfSize = 4) {
        auto* o = new MakerOccupant(type, kind, x, z, halfSize);
        o->AddRef();
        manager->InsertOccupant(o, 0);
        occupants.push_back(o);
        return o;
    }
    static cY3DVector3 Translation(MakerOccupant* o, size_t i) {
        cJNAutoRefCount<cIY3DModelInstance> m;
        EXPECT_TRUE(o->placeable()->models[i]->QueryInterface(kIY3DModelInstanceIID, m.AsPPVoidParam()));
        cY3DTransform t;
        m->GetTransform(t);
        return t.GetTranslation();
    }

    cVX9OccupantManager* manager = nullptr;
    PlacementServices services;
    std::vector<MakerOccupant*> occupants;
    MakerView view;
    cVX9ModelMaker* maker = nullptr;
};

// The offset of a layout's model goes round with the occupant's orientation the way the model
// itself does when it takes the orientation's angle (rotation -o * pi/2 about the vertical), so a
// piece in front of a building stays in front whichever way the building faces. An occupant that
// takes its orientation's angle keeps its offsets as they are.
TEST_F(MakerPlacement, OffsetsTurnWithTheOrientationAsTheModelsDo) {
    const float position[3] = {100.0f, 2.0f, 200.0f};
    const float offset[3] = {4.0f, 1.0f, 0.0f};
    struct Case {
        bool ignoreView;
        int32 orientation;
        float x, z;
    };
    for (const Case& c : {Case{false, 0, 104, 200}, Case{false, 1, 100, 204}, Case{false, 2, 96, 200},
                          Case{false, 3, 100, 196}, Case{true, 1, 104, 200}, Case{true, 3, 104, 200}}) {
        SCOPED_TRACE(testing::Message() << "ignore view " << c.ignoreView << ", orientation " << c.orientation);
        cY3DTransform t;
        maker->FindModelTransform(nullptr, c.ignoreView, c.orientation, position, offset, t);
        EXPECT_NEAR(t.GetTranslation().x, c.x, 1e-4f);
        EXPECT_NEAR(t.GetTranslation().y, 3.0f, 1e-4f);
        EXPECT_NEAR(t.GetTranslation().z, c.z, 1e-4f);
        // The same turn that the orientation's angle gives a model.
        cY3DMatrix3 turn(nY3D::kIdentity);
        turn.RotateY(-static_cast<float>(c.orientation) * 1.5707964f);
        const cY3DVector3 turned = turn * cY3DVector3(offset[0], offset[1], offset[2]);
        if (!c.ignoreView) {
            EXPECT_NEAR(t.GetTranslation().x, position[0] + turned.x, 1e-4f);
            EXPECT_NEAR(t.GetTranslation().z, position[2] + turned.z, 1e-4f);
        } else {
            const cY3DMatrix3& r = t.GetRotation();
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(r.m[i][j], turn.m[i][j], 1e-6f) << i << j;
        }
    }
}

// A building of two models, the second 4 units along x of the first: built or under construction,
// each model stays over its own ground, only sunk by the share still to build.
TEST_F(MakerPlacement, ABuildingsModelsKeepTheirOffsetsThroughConstruction) {
    cJNAutoRefCount<cVXPropertyHolder> pair(new cVXPropertyHolder);
    AddWords(*pair, kVX9ModelKeyRecords,
             {0, 0, 0, 0, kVX9ModelKeySingle, kVX9ModelResourceType, kStarterGroup, kHouse,            // here
              0, 0x40000, 0, 0, kVX9ModelKeySingle, kVX9ModelResourceType, kStarterGroup, kHouse});     // x + 4
    struct Case {
        int32 orientation;
        float dx, dz;
    };
    for (const Case& c : {Case{0, 4, 0}, Case{1, 0, 4}}) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
        MakerOccupant* b = Add(kVX9OccupantTypeBuilding, pair.get(), 320, 320);
        b->SetOrientation(c.orientation);
        maker->DoOccupantCreated(b, true, b->GetType());
        ASSERT_EQ(b->placeable()->GetModelCount(), 2u);
        EXPECT_EQ(Translation(b, 0), cY3DVector3(320, 0, 320));
        EXPECT_NEAR(Translation(b, 1).x, 320 + c.dx, 1e-4f);
        EXPECT_NEAR(Translation(b, 1).z, 320 + c.dz, 1e-4f);
        EXPECT_EQ(Translation(b, 1).y, 0.0f);

        b->SetCompletion(0.5f);
        maker->DoBuildingCompletionChanged(b);
        const float sunk = -1.05f * 3.6f * 0.5f; // the box house is 3.6 high
        for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR(Translation(b, i).y, sunk, 1e-4f) << i;
        EXPECT_NEAR(Translation(b, 1).x, 320 + c.dx, 1e-4f);
        EXPECT_NEAR(Translation(b, 1).z, 320 + c.dz, 1e-4f);
        b->SetCompletion(1.0f);
        maker->DoBuildingCompletionChanged(b);
        EXPECT_EQ(Translation(b, 0), cY3DVector3(320, 0, 320));
        EXPECT_NEAR(Translation(b, 1).x, 320 + c.dx, 1e-4f);
        EXPECT_NEAR(Translation(b, 1).z, 320 + c.dz, 1e-4f);
        EXPECT_EQ(Translation(b, 1).y, 0.0f);
        b->placeable()->RemoveAll();
    }
}

} // namespace

namespace {

// Ground that slopes the same way everywhere.
class TiltedGround final : public cILNDTerrain {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    void GetFaceNormal(float, float, tLNDVector3& n) const override { n = {0.0f, 0.9f, 0.3f}; }
};

// A model that lies on the slope is turned with the view and still lies on it: the same as one
// made for the new rotation.
TEST_F(MakerPlacement, AModelOnTheSlopeStaysOnItWhenTheViewTurns) {
    TiltedGround ground;
    QP::spTerrain = &ground;
    cJNAutoRefCount<cVXPropertyHolder> leaning(KindProperties(kSignPost));
    leaning->Release();
    leaning->AddProperty(0x69F14D33, 1u, false);
    MakerOccupant* turned = Add(kVX9OccupantTypeProp, leaning.get(), 320, 320);
    maker->DoOccupantCreated(turned, true, turned->GetType());
    ASSERT_EQ(turned->placeable()->GetModelCount(), 1u);
    maker->DoZoomAndRotationChange(2, 0, 2, 1);
    ASSERT_EQ(turned->placeable()->GetRotationsCreatedFor(), 1u << 1) << "turned in place";
    MakerOccupant* fresh = Add(kVX9OccupantTypeProp, leaning.get(), 320, 320);
    maker->DoOccupantCreated(fresh, true, fresh->GetType());
    auto rotation = [](MakerOccupant* o) {
        cJNAutoRefCount<cIY3DModelInstance> m;
        EXPECT_TRUE(o->placeable()->models[0]->QueryInterface(kIY3DModelInstanceIID, m.AsPPVoidParam()));
        cY3DTransform t;
        m->GetTransform(t);
        return t.GetRotation();
    };
    const cY3DMatrix3 a = rotation(turned), b = rotation(fresh);
    EXPECT_LT(b.m[1][1], 0.99f) << "the fresh model leans";
    // Leaning, it still faces as it would upright at this rotation (a quarter turn, -pi/2).
    cY3DMatrix3 upright(nY3D::kIdentity);
    upright.RotateY(-1.5707964f);
    for (int column : {0, 2}) {
        float dot = 0.0f;
        for (int i = 0; i < 3; ++i)
            dot += b.m[i][column] * upright.m[i][column];
        EXPECT_GT(dot, 0.9f) << "axis " << column;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5f) << i << j;
    QP::spTerrain = nullptr;
}

} // namespace

namespace {

// The model property bits and draw flags each kind's models get.
TEST_F(MakerPlacement, EachKindMarksItsModels) {
    struct Case {
        uint32 type;
        std::vector<uint32> presentProperties;
        uint32 occupantFlags;
        int32 properties;
        bool selfLit;
    };
    const uint32 statesInOne = 0x4A70D491, selfLit = 0xE9F0FA86;
    for (const Case& c : {Case{kVX9OccupantTypeFlora, {}, 0, kVX9ModelFlora, false},
                          Case{kVX9OccupantTypeProp, {}, 0, kVX9ModelProp, false},
                          Case{kVX9OccupantTypeProp, {statesInOne}, 0, kVX9ModelProp | kVX9ModelPropStatesInOne, false},
                          Case{kVX9OccupantTypeBuilding, {selfLit}, 0, kVX9ModelFirstOfBuilding, true},
                          Case{kVX9OccupantTypeProp, {selfLit}, 0, kVX9ModelProp, true},
                          Case{kVX9OccupantTypeProp, {}, kVX9OccupantFlagConstructionMarker, kVX9ModelProp, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " " << c.properties);
        cJNAutoRefCount<cVXPropertyHolder> kind(KindProperties(kSignPost));
        kind->Release();
        for (uint32 id : c.presentProperties)
            kind->AddProperty(id, uint8(1), false);
        MakerOccupant* o = Add(c.type, kind.get(), 320, 320);
        o->SetFlag(c.occupantFlags);
        maker->DoOccupantCreated(o, true, o->GetType());
        ASSERT_EQ(o->placeable()->GetModelCount(), 1u);
        cJNAutoRefCount<cIY3DModelInstance> m;
        ASSERT_TRUE(o->placeable()->models[0]->QueryInterface(kIY3DModelInstanceIID, m.AsPPVoidParam()));
        // The model's own word keeps its other bits (bit 0x02 is also the model's opaque bit).
        const int32 kindBits = kVX9ModelUnderConstruction | kVX9ModelProp | kVX9ModelFirstOfBuilding | kVX9ModelFlora;
        EXPECT_EQ(m->GetProperties() & kindBits, c.properties & kindBits);
        EXPECT_EQ(m->GetProperties() & c.properties, c.properties);
        if (c.occupantFlags & kVX9OccupantFlagConstructionMarker)
            EXPECT_EQ(m->GetProperties(), c.properties) << "the model's own bits but 0x01 are dropped";
        EXPECT_EQ((m->GetDrawAttributes().flags & VX9DrawAttributes::kSelfIlluminated) != 0, c.selfLit);
        o->placeable()->RemoveAll();
    }
}

// After a turn, models whose ids stay the same are turned in place, unless the occupant asks to be
// made anew on every turn; an occupant that takes its orientation's angle is left alone. A prop
// whose states share one model keeps it when its state changes; another prop is made anew.
TEST_F(MakerPlacement, TurnsAndPropStatesRemakeOnlyWhatAsksForIt) {
    cJNAutoRefCount<cVXPropertyHolder> remade(KindProperties(kSignPost));
    remade->Release();
    remade->AddProperty(0x4835C6A6, uint8(1), false);
    cJNAutoRefCount<cVXPropertyHolder> ownAngle(KindProperties(kSignPost));
    ownAngle->Release();
    ownAngle->AddProperty(kVX9PropertyIgnoreOrientation, uint8(1), false);
    cJNAutoRefCount<cVXPropertyHolder> plain(KindProperties(kSignPost));
    plain->Release();
    MakerOccupant* a = Add(kVX9OccupantTypeProp, remade.get(), 320, 320);
    MakerOccupant* b = Add(kVX9OccupantTypeProp, ownAngle.get(), 340, 340);
    MakerOccupant* c = Add(kVX9OccupantTypeProp, plain.get(), 360, 360);
    for (MakerOccupant* o : {a, b, c})
        maker->DoOccupantCreated(o, true, o->GetType());
    maker->DoZoomAndRotationChange(2, 0, 2, 1);
    EXPECT_EQ(a->placeable()->made, 2u) << "made anew";
    EXPECT_EQ(a->placeable()->GetRotationsCreatedFor(), 1u << 1);
    EXPECT_EQ(b->placeable()->made, 1u);
    EXPECT_EQ(b->placeable()->GetRotationsCreatedFor(), 1u << 0) << "left as it was";
    EXPECT_EQ(c->placeable()->made, 1u) << "turned in place";
    EXPECT_EQ(c->placeable()->GetRotationsCreatedFor(), 1u << 1);

    cJNAutoRefCount<cVXPropertyHolder> oneModel(KindProperties(kSignPost));
    oneModel->Release();
    oneModel->AddProperty(kVX9PropertyStatesInOneModel, uint8(1), false);
    MakerOccupant* d = Add(kVX9OccupantTypeProp, oneModel.get(), 380, 380);
    maker->DoOccupantCreated(d, true, d->GetType());
    maker->DoPropStateChanged(d, 1);
    EXPECT_EQ(d->placeable()->made, 1u);
    EXPECT_EQ(d->placeable()->GetModelCount(), 1u);
    maker->DoPropStateChanged(c, 1);
    EXPECT_EQ(c->placeable()->made, 2u);
    EXPECT_EQ(c->placeable()->GetModelCount(), 1u);
}

// A turn takes away the models of exactly the city's occupants whose models were made for other
// rotations, whatever cells they cover: one, several, none wide on a cell's border; occupants
// outside the city keep theirs, as do those made for the new rotation.
TEST_F(MakerPlacement, ATurnTakesAwayExactlyTheModelsMadeForOtherRotations) {
    cJNAutoRefCount<cVXPropertyHolder> kind(KindProperties(kSignPost));
    kind->Release();
    struct Placed {
        MakerOccupant* o;
        bool inCity;
    };
    std::vector<Placed> placed;
    for (int32 i = 0; i < 60; ++i) {
        const float x = float(i % 8) * 131.0f + 20.0f, z = float(i / 8) * 127.0f + 30.0f;
        placed.push_back({Add(kVX9OccupantTypeProp, kind.get(), x, z, i % 3 == 0 ? 40.0f : 4.0f), true});
    }
    placed.push_back({Add(kVX9OccupantTypeProp, kind.get(), 64.0f, 200.0f, 0.0f), true});
    placed.push_back({Add(kVX9OccupantTypeProp, kind.get(), 128.0f, 128.0f, 0.0f), true});
    placed.push_back({Add(kVX9OccupantTypeProp, kind.get(), -8.0f, 100.0f, 8.0f), false});
    placed.push_back({Add(kVX9OccupantTypeProp, kind.get(), 1100.0f, 100.0f, 4.0f), false});
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        std::vector<uint32> masks;
        for (size_t i = 0; i < placed.size(); ++i) {
            MakerPlaceable* p = static_cast<MakerPlaceable*>(placed[i].o->GetOrCreatePlaceableObject());
            if (p->GetModelCount() == 0) {
                cJNAutoRefCount<MakerPlaceable> model(new MakerPlaceable); // any object stands for a model
                p->AddModel(model.get());
            }
            masks.push_back(uint32(i * 7 + size_t(rotation)) % 16);
            p->SetRotationsCreatedFor(masks.back());
        }
        maker->RemoveModelsInappropriateForRotation(rotation);
        for (size_t i = 0; i < placed.size(); ++i) {
            const bool kept = !placed[i].inCity || (masks[i] & (1u << rotation)) != 0;
            EXPECT_EQ(placed[i].o->placeable()->GetModelCount() != 0, kept)
                << "rotation " << rotation << ", " << i;
        }
    }
}

// A place-holder stands in for a missing model, sized by the cells the occupant covers: one cell
// or two, three, four, five and more.
TEST_F(MakerPlacement, PlaceHoldersGoByTheOccupantsExtent) {
    cJNAutoRefCount<cVXPropertyHolder> missing(KindProperties(0x7777));
    missing->Release();
    cJNAutoRefCount<cIY3DResModel> tree;
    ASSERT_TRUE(rm->GetResource(cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, kTree), kIY3DResModelIID,
                                tree.AsPPVoidParam(), 0, nullptr));
    cIKWPersistResource* resource = nullptr;
    ASSERT_TRUE(tree->QueryInterface(kIKWPersistResourceIID, reinterpret_cast<void**>(&resource)));
    struct Case {
        float x, half; // cells from (x - half) / 16 to (x + half) / 16
        uint32 base;
    };
    const Case cases[] = {{328, 4, 0x2A0E0000},   // one cell
                          {328, 24, 0x2A0C0000},  // three cells: extent 2
                          {320, 24, 0x2A0B0000},  // four cells: extent 3
                          {320, 40, 0x2A0A0000}}; // six cells: extent 5
    std::vector<MakerOccupant*> made;
    for (const Case& c : cases) {
        auto* o = new MakerOccupant(kVX9OccupantTypeBuilding, missing.get(), c.x, c.x, c.half);
        o->AddRef();
        manager->InsertOccupant(o, 0);
        occupants.push_back(o);
        made.push_back(o);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << std::hex << cases[i].base);
        // Only the place-holders up to this one exist.
        const uint32 instance = cVX9ModelMakerUtility::GetModelProperty1Instance(cases[i].base, 2, 0);
        ASSERT_TRUE(rm->RegisterResource(cKWPersistResourceKey(kVX9ModelResourceType, kVX9FallbackModelGroup, instance),
                                         *resource));
        for (size_t j = 0; j < std::size(cases); ++j) {
            maker->DoOccupantChanged(made[j], true, made[j]->GetType());
            EXPECT_EQ(made[j]->placeable() ? made[j]->placeable()->GetModelCount() : 0u, j <= i ? 1u : 0u) << j;
        }
    }
    resource->Release();
    for (MakerOccupant* o : made)
        if (o->placeable())
            o->placeable()->RemoveAll();
}

} // namespace
