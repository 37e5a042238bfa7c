// Where the model maker puts an occupant's models: each model of a layout at its offset, turned
// with the occupant's orientation, and kept there while a building rises through construction.
#include <cmath>
#include <vector>

#include "maker_world.h"
#include "model3d/instance/y3d_model_instance_interface.h"
#include "model3d/math/y3d_transform.h"
#include "render/maker/vx9_model_maker.h"
#include "terrain/lnd_terrain_interface.h"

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

    MakerOccupant* Add(uint32 type, cVXPropertyHolder* kind, float x, float z) {
        auto* o = new MakerOccupant(type, kind, x, z, 4);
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
