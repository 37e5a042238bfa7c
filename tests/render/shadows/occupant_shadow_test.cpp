// Occupant shadows as the model maker makes them: which occupants cast one, the shadow model (read a
// quarter turn on, from the zoom outwards), its placement under the models' own (rotation, slope,
// position), and its life with the models: removed with them, when they are unloaded, and made anew
// after a rotation or zoom or when a plant moves; hidden while a building is under construction. The game's
// own occupants, placeable objects and starter models are used; the terrain's overlay manager is a stand-in
// that keeps what it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/math/y3d_transform.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/resources/model_fixtures.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "render/maker/maker_world.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_model_maker_render_services.h"
#include "render/placeable/vx9_3d_placeable_object.h"
#include "render/properties/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/shadows/vx9_occupant_shadow.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"

namespace shadowtest {

using namespace makertest;

// An overlay manager that keeps every shadow it is given, under ids from 100 on.
class ShadowOverlays final : public cILNDOverlayManager {
public:
    struct Shadow {
        cY3DTextureBinding* texture = nullptr;
        std::vector<cY3DVector3> points;
        std::vector<cY3DVector2> uvs;
        cY3DBoundingBox box;
        cY3DTransform transform;
        bool enabled = true;
    };
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    using cILNDOverlayManager::AddDecal;
    uint32 AddDecal(const cKWPersistResourceKey&, const float[2], float, float) override {
        return kLNDNoOverlay;
    }
    bool DecalInfo(uint32, cDecalInfo*) const override { return false; }
    bool UpdateDecalInfo(uint32, const cDecalInfo&) override { return false; }
    bool SetOverlayEnabled(uint32 id, bool on) override {
        auto it = shadows.find(id);
        return it != shadows.end() && ((it->second.enabled = on), true);
    }
    bool SetOverlayAlpha(uint32, float) override { return false; }
    bool RemoveOverlay(uint32 id) override {
        removed.push_back(id);
        return shadows.erase(id) != 0;
    }
    uint32 AddShadow(cY3DTextureBinding* texture, int32 count, const cY3DVector3* points,
                     const cY3DVector2* uvs, const cY3DBoundingBox& box,
                     const cY3DTransform& transform) override {
        if (refuse)
            return kLNDNoOverlay;
        Shadow s;
        s.texture = texture;
        s.points.assign(points, points + count);
        s.uvs.assign(uvs, uvs + count);
        s.box = box;
        s.transform = transform;
        shadows[next] = s;
        return next++;
    }

    std::map<uint32, Shadow> shadows;
    std::vector<uint32> removed;
    uint32 next = 100;
    bool refuse = false;
};

// A terrain of 64 x 64 cells with a view that has the overlay manager; its ground slopes by `normal`.
class ShadowGround final : public cILNDTerrainView, public cILNDTerrain {
public:
    using cILNDTerrain::GetAltitude;
    using cILNDTerrain::GetWaterLevel;
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool Init(cILNDTerrain*) override { return true; }
    bool Shutdown() override { return true; }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    int32 CellCountX() const override { return 64; }
    int32 CellCountZ() const override { return 64; }
    void GetFaceNormal(float, float, tLNDVector3& n) const override { n = normal; }
    cILNDTerrainView* GetView() const override { return const_cast<ShadowGround*>(this); }
    cILNDOverlayManager* GetOverlayManager(tOverlayManagerType type) const override {
        return type == kStaticOverlay ? &overlays : nullptr;
    }
    mutable ShadowOverlays overlays;
    tLNDVector3 normal{0.0f, 1.0f, 0.0f};
};

constexpr uint32 kPropertyFollowSlope = 0x69F14D33;

cY3DMatrix3 TurnedY(float angle) {
    cY3DMatrix3 m(nY3D::kIdentity);
    m.RotateY(angle);
    return m;
}

void ExpectSameMatrix(const cY3DMatrix3& a, const cY3DMatrix3& b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << "row " << r << " column " << c;
}

class OccupantShadows : public StarterModelWorld {
protected:
    OccupantShadows() {
        QP::spRenderProperties = properties.get();
        properties->SetIntValue(kRPShadowQuality, 3);
        QP::spTerrain = &ground;
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(64 * 16.0f, 64 * 16.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        VX9SetModelMakerServices(nullptr);
        MakerMemory::free = 16; // below 32 MB: unloading goes ahead
    }
    ~OccupantShadows() override {
        if (maker) {
            maker->Shutdown();
            maker->Release();
        }
        for (cIVX9Occupant* o : occupants) {
            manager->RemoveOccupant(o, true, 0);
            if (cIVX93DPlaceableObject* p = o->GetPlaceableObject())
                p->RemoveAll();
            o->Release();
        }
        VX9SetPlaceableObjectMaker(nullptr);
        VX9SetModelMakerServices(nullptr);
        manager->Shutdown();
        manager->Release();
        QP::spOccupantManager = nullptr;
        QP::spTerrain = nullptr;
        QP::spRenderProperties = nullptr;
    }

    // The maker over the view (no background loading), the city set up.
    void StartMaker() {
        maker = new cVX9ModelMaker;
        maker->AddRef();
        maker->SetView(&view);
        maker->SetBackgroundLoading(false);
        maker->SetCityCells(64, 64);
        ASSERT_TRUE(maker->Init());
        ASSERT_NE(maker->GetRenderServices(), nullptr);
        maker->DoPostCityInit();
    }

    // A building of the game, 8 units square and 4 high, standing at (x, y, z), facing `orientation`.
    cVX9BuildingOccupant* Building(float x, float y, float z, int32 orientation = 0) {
        auto* b = new cVX9BuildingOccupant;
        b->AddRef();
        const float lo[3] = {x - 4, y, z - 4}, hi[3] = {x + 4, y + 4, z + 4};
        b->SetBoundingBox(lo, hi);
        b->SetOrientation(orientation);
        occupants.push_back(b);
        return b;
    }
    cVX9PropOccupant* Prop(float x, float z) {
        auto* p = new cVX9PropOccupant;
        p->AddRef();
        const float lo[3] = {x - 2, 0, z - 2}, hi[3] = {x + 2, 4, z + 2};
        p->SetBoundingBox(lo, hi);
        occupants.push_back(p);
        return p;
    }
    cVX9FloraOccupant* Flora(float x, float z, uint32 orientation) {
        auto* f = new cVX9FloraOccupant;
        f->AddRef();
        const float at[3] = {x, 0, z};
        f->SetPosition(at);
        f->SetOrientation(orientation);
        occupants.push_back(f);
        return f;
    }
    // Files the occupant and lets the maker make its models (and its shadow) and show them.
    void Place(cIVX9Occupant* o) {
        ASSERT_TRUE(manager->InsertOccupant(o, 0));
        maker->DoOccupantCreated(o, true, o->GetType());
        maker->DoOccupantShown(o, true, o->GetType());
    }
    static cVX93DPlaceableObject* PlaceableOf(cIVX9Occupant* o) {
        return static_cast<cVX93DPlaceableObject*>(o->GetPlaceableObject());
    }
    static std::vector<uint32> OverlaysOf(cIVX9Occupant* o) {
        cVX93DPlaceableObject* p = PlaceableOf(o);
        return p ? p->GetOverlayIds() : std::vector<uint32>();
    }
    static cJNAutoRefCount<cIY3DModelInstance> FirstModel(cIVX9Occupant* o) {
        cJNAutoRefCount<cIY3DModelInstance> m;
        cIKWUnknown* first = nullptr;
        if (o->GetPlaceableObject() && o->GetPlaceableObject()->GetModels(&first, 1) == 1)
            first->QueryInterface(kIY3DModelInstanceIID, m.AsPPVoidParam());
        return m;
    }
    // The vertex count of a starter model's mesh.
    uint32 VertexCount(uint32 instance) {
        cJNAutoRefCount<cIY3DResModel> model;
        EXPECT_TRUE(rm->GetResource(cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, instance),
                                    kIY3DResModelIID, model.AsPPVoidParam(), 0, nullptr));
        cJNAutoRefCount<cIY3DMeshAndMaterial> meshes;
        EXPECT_TRUE(model && model->GetMeshAndMaterial(0, meshes.AsPPTypeParam()));
        return meshes ? meshes->Mesh(0).GetVertexCount() : 0;
    }
    const ShadowOverlays::Shadow* OnlyShadowOf(cIVX9Occupant* o) {
        const std::vector<uint32> ids = OverlaysOf(o);
        if (ids.size() != 1 || !ground.overlays.shadows.count(ids[0]))
            return nullptr;
        return &ground.overlays.shadows[ids[0]];
    }

    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    ShadowGround ground;
    MakerView view; // cells 10..20, zoom 2, 4 pixels a world unit
    cVX9OccupantManager* manager = nullptr;
    cVX9ModelMaker* maker = nullptr;
    std::vector<cIVX9Occupant*> occupants;
};

TEST_F(OccupantShadows, EachKindCastsAShadowOnlyAsItsPropertiesAndTheShadowQualitySay) {
    StartMaker();
    struct Case {
        const char* what;
        int32 quality;
        std::function<cIVX9Occupant*()> make;
        size_t shadows;
    };
    const float x = 240, z = 240;
    const Case cases[] = {
        {"a box house", 2,
         [&] {
             auto* b = Building(x, 0, z);
             AddWords(*b, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
             return b;
         },
         1},
        {"a building that casts none", 2,
         [&] {
             auto* b = Building(x, 0, z);
             AddWords(*b, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
             b->AddProperty(kVX9PropertyBuildingNoShadow, 1u, false);
             return b;
         },
         0},
        {"a building whose kind forbids shadows", 2,
         [&] {
             auto* b = Building(x, 0, z);
             AddWords(*b, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
             b->AddProperty(kVX9PropertyNoShadow, 1u, false);
             return b;
         },
         0},
        {"a prop that casts one, at quality 3", 3,
         [&] {
             auto* p = Prop(x, z);
             AddWords(*p, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
             p->AddProperty(kVX9PropertyPropCastsShadow, 1u, false);
             return p;
         },
         1},
        {"the same prop at quality 2", 2,
         [&] {
             auto* p = Prop(x, z);
             AddWords(*p, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
             p->AddProperty(kVX9PropertyPropCastsShadow, 1u, false);
             return p;
         },
         0},
        {"a prop without the property, at quality 5", 5,
         [&] {
             auto* p = Prop(x, z);
             AddWords(*p, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
             return p;
         },
         0},
        {"a tree", 2,
         [&] {
             auto* f = Flora(x, z, 1);
             AddWords(*f, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kTree});
             return f;
         },
         1},
        {"a plant 2.5 units high: 10 pixels, below the threshold of 12", 2,
         [&] {
             auto* f = Flora(x, z, 0);
             AddWords(*f, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kSignPost});
             return f;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        properties->SetIntValue(kRPShadowQuality, c.quality);
        cIVX9Occupant* o = c.make();
        Place(o);
        ASSERT_GT(o->GetPlaceableObject()->GetModelCount(), 0u) << "the models are made either way";
        EXPECT_EQ(OverlaysOf(o).size(), c.shadows);
        // What the maker's services answer for it is whether a shadow was made.
        EXPECT_EQ(maker->GetRenderServices()->CreateOccupantShadow(o, 2, 0), c.shadows > 0);
        maker->DoOccupantDestroyed(o, true, o->GetType());
    }
    EXPECT_TRUE(ground.overlays.shadows.empty()) << "every shadow went with its models";

    // A power pole casts one facing 0; a vehicle or anything else none.
    cJNAutoRefCount<MakerOccupant> pole(
        new MakerOccupant(kVX9OccupantTypePowerPole, KindProperties(kSignPost), x, z, 2));
    pole->AsPropertyHolder()->Release();
    int32 orientation = 7;
    EXPECT_TRUE(cVX9OccupantShadows::CastsShadow(pole.get(), orientation));
    EXPECT_EQ(orientation, 0);
    cJNAutoRefCount<MakerOccupant> other(new MakerOccupant(0x12345678, KindProperties(kHouse), x, z, 2));
    other->AsPropertyHolder()->Release();
    EXPECT_FALSE(cVX9OccupantShadows::CastsShadow(other.get(), orientation));
    EXPECT_FALSE(cVX9OccupantShadows::CastsShadow(nullptr, orientation));
}

TEST_F(OccupantShadows, TheShadowModelIsReadAQuarterTurnOnAndFromTheZoomOutwards) {
    // The table layout: 20 instances, level × 4 + rotation variant. A building facing 0 seen at
    // rotation 0 uses variant 0 for its models and variant 3 (rotation 1) for its shadow. Every
    // slot shows the house but the shadow slot of level 2, which shows the tree; level 3 has a model
    // but no shadow model, so at zoom 3 the shadow comes from level 2.
    std::vector<uint32> table = {kVX9ModelResourceType, kStarterGroup};
    for (int32 level = 0; level < 5; ++level)
        for (int32 variant = 0; variant < 4; ++variant)
            table.push_back(level == 2 && variant == 3 ? kTree : level == 3 && variant == 3 ? 0 : kHouse);
    StartMaker();
    cVX9BuildingOccupant* b = Building(240, 0, 240);
    AddWords(*b, kVX9ModelKeyTable, table);
    Place(b);
    const ShadowOverlays::Shadow* shadow = OnlyShadowOf(b);
    ASSERT_NE(shadow, nullptr);
    const uint32 tree = VertexCount(kTree), house = VertexCount(kHouse);
    ASSERT_NE(tree, house);
    EXPECT_EQ(shadow->points.size(), tree);
    EXPECT_EQ(shadow->uvs.size(), tree);

    ASSERT_TRUE(maker->GetRenderServices()->CreateOccupantShadow(b, 3, 0));
    ASSERT_EQ(OverlaysOf(b).size(), 2u);
    EXPECT_EQ(ground.overlays.shadows[OverlaysOf(b)[1]].points.size(), tree) << "level 3 has none: level 2's";

    // No level has a shadow model at all: no shadow, and the answer says so.
    cVX9BuildingOccupant* bare = Building(280, 0, 280);
    std::vector<uint32> none = table;
    for (size_t i = 2; i < none.size(); i += 4)
        none[i + 3] = 0;
    AddWords(*bare, kVX9ModelKeyTable, none);
    Place(bare);
    EXPECT_GT(bare->GetPlaceableObject()->GetModelCount(), 0u);
    EXPECT_TRUE(OverlaysOf(bare).empty());
    EXPECT_FALSE(maker->GetRenderServices()->CreateOccupantShadow(bare, 2, 0));
}

TEST_F(OccupantShadows, ShadowModelsOfSeveralMeshesCastFromQualityFourAndOnlyTheirTexturedMeshes) {
    // A model of two upright unit quads: the first textured, the second drawn without a texture
    // (which lays no shadow).
    cY3DModelRecordWriter w = model3dtest::QuadWriter();
    cY3DResMaterial plain = model3dtest::TexturedMaterial();
    plain.stageCount = 0;
    plain.renderFlags = 0x0A;
    w.AddMaterial(plain);
    w.AddMesh("plain", {{0, 0, 0, 1}});
    cJNAutoRefCount<cY3DResModel> model = model3dtest::ReadModel(w.Bytes(), kStarterGroup, 0x2001);
    ASSERT_TRUE(model);
    ASSERT_TRUE(
        rm->RegisterResource(cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, 0x2001), *model));
    // The quads are 1 high: 4 pixels, which these thresholds let through.
    properties->SetFloatValue(kRPRenderModelThreshold, 3.0f);
    properties->SetFloatValue(kRPShadowModelThreshold, 3.0f);
    StartMaker();
    const struct {
        int32 quality;
        size_t shadows;
    } cases[] = {{3, 0}, {4, 1}, {5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality);
        properties->SetIntValue(kRPShadowQuality, c.quality);
        cVX9BuildingOccupant* b = Building(240, 0, 240);
        AddWords(*b, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, 0x2001});
        Place(b);
        ASSERT_EQ(b->GetPlaceableObject()->GetModelCount(), 1u);
        ASSERT_EQ(OverlaysOf(b).size(), c.shadows);
        if (c.shadows)
            EXPECT_EQ(OnlyShadowOf(b)->points.size(), 4u);
        maker->DoOccupantDestroyed(b, true, b->GetType());
    }
    rm->UnregisterResource(cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, 0x2001));
}

TEST_F(OccupantShadows, TheShadowIsPlacedUnderTheModelsTurnedAQuarterMore) {
    struct Case {
        int32 rotation, orientation;
        bool slope;
    };
    const Case cases[] = {{0, 0, false}, {0, 1, false}, {2, 3, false}, {1, 0, true}};
    // A gentle slope (under 30 degrees), which the models follow as it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " orientation " << c.orientation
                                        << (c.slope ? " on a slope" : ""));
        view.rotation = c.rotation;
        ground.normal = c.slope ? tLNDVector3{0.0f, 0.96f, 0.28f} : tLNDVector3{0.0f, 1.0f, 0.0f};
        StartMaker();
        cVX9BuildingOccupant* b = Building(232, 12.5f, 248, c.orientation);
        AddWords(*b, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
        if (c.slope)
            b->AddProperty(kPropertyFollowSlope, 1u, false);
        Place(b);
        const ShadowOverlays::Shadow* shadow = OnlyShadowOf(b);
        ASSERT_NE(shadow, nullptr);
        cJNAutoRefCount<cIY3DModelInstance> model = FirstModel(b);
        ASSERT_TRUE(model);
        cY3DTransform placed;
        model->GetTransform(placed);
        // Where the model stands, turned a quarter turn further about its own up axis.
        const cY3DVector3 at = shadow->transform.GetTranslation();
        EXPECT_FLOAT_EQ(at.x, 232.0f);
        EXPECT_FLOAT_EQ(at.y, 12.5f);
        EXPECT_FLOAT_EQ(at.z, 248.0f);
        cY3DMatrix3 expected = placed.GetRotation();
        expected.RotateY(-1.5707964f);
        ExpectSameMatrix(shadow->transform.GetRotation(), expected);
        if (c.slope) {
            // Its up axis is the ground's.
            EXPECT_NEAR(shadow->transform.GetRotation().m[0][1], 0.0f, 1e-5f);
            EXPECT_NEAR(shadow->transform.GetRotation().m[1][1], 0.96f, 1e-5f);
            EXPECT_NEAR(shadow->transform.GetRotation().m[2][1], 0.28f, 1e-5f);
        } else {
            ExpectSameMatrix(shadow->transform.GetRotation(), TurnedY(-1.5707964f * float(c.rotation + 1)));
        }
        // The model's own points, untransformed; below quality 5 the box is the building's own.
        const cY3DBoundingBox& box = shadow->box;
        EXPECT_FLOAT_EQ(box.min.x, 228.0f);
        EXPECT_FLOAT_EQ(box.max.z, 252.0f);
        EXPECT_FLOAT_EQ(box.max.y, 16.5f);
        maker->Shutdown();
        maker->Release();
        maker = nullptr;
    }
    // From quality 5 the box is the shadow model's, placed: the house is 4.4 wide and 3.6 high.
    properties->SetIntValue(kRPShadowQuality, 5);
    view.rotation = 0;
    ground.normal = tLNDVector3{0.0f, 1.0f, 0.0f};
    StartMaker();
    cVX9BuildingOccupant* b = Building(232, 12.5f, 248, 0);
    AddWords(*b, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
    Place(b);
    const ShadowOverlays::Shadow* shadow = OnlyShadowOf(b);
    ASSERT_NE(shadow, nullptr);
    EXPECT_NEAR(shadow->box.min.y, 12.5f, 1e-4f);
    EXPECT_NEAR(shadow->box.max.y, 16.1f, 1e-4f);
    // Turned a quarter, the house's 4.4 units along x lie along z.
    EXPECT_NEAR(shadow->box.max.z - shadow->box.min.z, 4.4f, 1e-4f);
    EXPECT_NEAR((shadow->box.min.z + shadow->box.max.z) / 2, 248.0f, 1e-4f);
}

TEST_F(OccupantShadows, TheShadowGoesWithTheModelsAndIsMadeAnewAfterARotationOrZoom) {
    StartMaker();
    // Removed with the models.
    cVX9BuildingOccupant* gone = Building(200, 0, 200);
    AddWords(*gone, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
    Place(gone);
    ASSERT_EQ(OverlaysOf(gone).size(), 1u);
    const uint32 goneId = OverlaysOf(gone)[0];
    maker->DoOccupantDestroyed(gone, true, gone->GetType());
    manager->RemoveOccupant(gone, true, 0);
    EXPECT_EQ(ground.overlays.shadows.count(goneId), 0u);
    EXPECT_TRUE(OverlaysOf(gone).empty());

    // One model at every zoom (the ids stay the same) and one whose models change with the level.
    cVX9BuildingOccupant* same = Building(232, 0, 232);
    AddWords(*same, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
    cVX9BuildingOccupant* levels = Building(264, 0, 264);
    AddWords(*levels, kVX9ModelKeyPerLevel,
             {kVX9ModelResourceType, kStarterGroup, kHouse, kHouse, kHouse, kTree, kTree});
    Place(same);
    Place(levels);
    ASSERT_EQ(OverlaysOf(same).size(), 1u);
    ASSERT_EQ(OverlaysOf(levels).size(), 1u);

    // A rotation turns the models of the one in place: its shadow, cast by the turned light, is made
    // again for the new rotation.
    const uint32 before = OverlaysOf(same)[0];
    view.rotation = 1;
    maker->DoZoomAndRotationChange(2, 0, 2, 1);
    ASSERT_EQ(OverlaysOf(same).size(), 1u);
    EXPECT_NE(OverlaysOf(same)[0], before);
    EXPECT_EQ(ground.overlays.shadows.count(before), 0u);
    ExpectSameMatrix(OnlyShadowOf(same)->transform.GetRotation(), TurnedY(-1.5707964f * 2));

    // A zoom that changes the models makes the shadow again from the new level; the one whose models
    // stay keeps its shadow.
    const uint32 levelsBefore = OverlaysOf(levels)[0], sameBefore = OverlaysOf(same)[0];
    view.zoom = 3;
    maker->DoZoomAndRotationChange(2, 1, 3, 1);
    ASSERT_EQ(OverlaysOf(levels).size(), 1u);
    EXPECT_NE(OverlaysOf(levels)[0], levelsBefore);
    EXPECT_EQ(ground.overlays.shadows.count(levelsBefore), 0u);
    EXPECT_EQ(OnlyShadowOf(levels)->points.size(), VertexCount(kTree));
    EXPECT_EQ(OverlaysOf(same), std::vector<uint32>{sameBefore});

    // Unloaded when the view moves away: the shadows leave with the models.
    view.cells = VX9Rect<int32>(45, 45, 55, 55);
    maker->UpdateModelLoadRect();
    maker->DoViewTranslationChange();
    maker->UnloadUnnecessaryModels();
    EXPECT_EQ(same->GetPlaceableObject()->GetModelCount(), 0u);
    EXPECT_TRUE(OverlaysOf(same).empty());
    EXPECT_TRUE(OverlaysOf(levels).empty());
    EXPECT_TRUE(ground.overlays.shadows.empty());
}

TEST_F(OccupantShadows, AMovedPlantTakesItsShadowAlong) {
    StartMaker();
    cVX9FloraOccupant* tree = Flora(240, 240, 0);
    AddWords(*tree, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kTree});
    Place(tree);
    ASSERT_EQ(OverlaysOf(tree).size(), 1u);
    const uint32 before = OverlaysOf(tree)[0];
    const float to[3] = {250, 3, 260};
    tree->SetPosition(to);
    maker->DoOccupantMoved(tree, true, tree->GetType());
    EXPECT_EQ(ground.overlays.shadows.count(before), 0u);
    const ShadowOverlays::Shadow* shadow = OnlyShadowOf(tree);
    ASSERT_NE(shadow, nullptr);
    const cY3DVector3 at = shadow->transform.GetTranslation();
    EXPECT_FLOAT_EQ(at.x, 250.0f);
    EXPECT_FLOAT_EQ(at.y, 3.0f);
    EXPECT_FLOAT_EQ(at.z, 260.0f);
}

TEST_F(OccupantShadows, AShadowShowsOnlyOnceTheBuildingStandsAndWithItsModels) {
    StartMaker();
    cVX9BuildingOccupant* b = Building(240, 0, 240);
    AddWords(*b, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
    b->SetCompletionPercent(VX9Percentage(0.5f));
    Place(b);
    ASSERT_NE(OnlyShadowOf(b), nullptr);
    EXPECT_FALSE(OnlyShadowOf(b)->enabled) << "under construction";
    b->SetCompletionPercent(VX9Percentage(1.0f));
    maker->DoBuildingCompletionChanged(b);
    EXPECT_TRUE(OnlyShadowOf(b)->enabled);
    maker->DoOccupantShown(b, false, b->GetType());
    EXPECT_FALSE(OnlyShadowOf(b)->enabled) << "hidden with the models";
}

TEST_F(OccupantShadows, NoShadowIsReportedWhenNoneCouldBeLaid) {
    StartMaker();
    // The overlay manager makes none (shadows switched off, say).
    ground.overlays.refuse = true;
    cVX9BuildingOccupant* refused = Building(240, 0, 240);
    AddWords(*refused, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
    Place(refused);
    EXPECT_GT(refused->GetPlaceableObject()->GetModelCount(), 0u);
    EXPECT_TRUE(OverlaysOf(refused).empty());
    EXPECT_FALSE(maker->GetRenderServices()->CreateOccupantShadow(refused, 2, 0));
    // No terrain (so no terrain view): no shadow, the models all the same.
    ground.overlays.refuse = false;
    QP::spTerrain = nullptr;
    cVX9BuildingOccupant* bare = Building(260, 0, 260);
    AddWords(*bare, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kHouse});
    Place(bare);
    EXPECT_GT(bare->GetPlaceableObject()->GetModelCount(), 0u);
    EXPECT_FALSE(maker->GetRenderServices()->CreateOccupantShadow(bare, 2, 0));
    EXPECT_TRUE(ground.overlays.shadows.empty());
    // A missing model resource at every level: none, and nothing handed to the overlays.
    QP::spTerrain = &ground;
    cVX9BuildingOccupant* missing = Building(280, 0, 280);
    AddWords(*missing, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, 0x7777});
    Place(missing);
    ASSERT_NE(missing->GetPlaceableObject(), nullptr);
    EXPECT_FALSE(maker->GetRenderServices()->CreateOccupantShadow(missing, 2, 0));
    EXPECT_TRUE(ground.overlays.shadows.empty());
}

// Models whose records hold nothing to draw: a mesh over empty blocks, no mesh at all, and no
// frame. A building given one is handled like any other at every shadow quality, and moving,
// turning and removing it is safe; a record cut short is no model, and the building shows none.
TEST_F(OccupantShadows, ABuildingWhoseModelHoldsNothingIsShownAndRemovedSafely) {
    cY3DModelRecordWriter emptyBlocks(1, 5);
    emptyBlocks.AddVertices(kGDVertexFormatV3F_T2F, nullptr, 0);
    emptyBlocks.AddIndices({});
    emptyBlocks.AddPrimitives({});
    emptyBlocks.AddMaterial(model3dtest::TexturedMaterial());
    emptyBlocks.AddMesh("nothing", {{0, 0, 0, 0}});
    cY3DModelRecordWriter noMesh(1, 5);
    noMesh.AddMaterial(model3dtest::TexturedMaterial());
    cY3DModelRecordWriter noFrame = model3dtest::QuadWriter(1, 5, 0);
    std::vector<uint8> cut = model3dtest::QuadWriter().Bytes();
    cut.resize(cut.size() / 2);
    const struct {
        const char* name;
        std::vector<uint8> bytes;
    } records[] = {{"empty blocks", emptyBlocks.Bytes()}, {"no mesh", noMesh.Bytes()},
                   {"no frame", noFrame.Bytes()}, {"cut short", cut}};
    properties->SetFloatValue(kRPRenderModelThreshold, 0.0f);
    properties->SetFloatValue(kRPShadowModelThreshold, 0.0f);
    StartMaker();
    uint32 instance = 0x3001;
    for (const auto& r : records) {
        SCOPED_TRACE(r.name);
        const cKWPersistResourceKey key(kVX9ModelResourceType, kStarterGroup, ++instance);
        cJNAutoRefCount<cY3DResModel> model = model3dtest::ReadModel(r.bytes, kStarterGroup, instance);
        if (model)
            ASSERT_TRUE(rm->RegisterResource(key, *model));
        else
            EXPECT_STREQ(r.name, "cut short");
        for (const int32 quality : {3, 4, 5}) {
            properties->SetIntValue(kRPShadowQuality, quality);
            cVX9BuildingOccupant* b = Building(240, 0, 240);
            AddWords(*b, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, instance});
            Place(b);
            cIVX93DPlaceableObject* p = b->GetPlaceableObject();
            if (!model)
                EXPECT_TRUE(p == nullptr || p->GetModelCount() == 0);
            maker->DoOccupantMoved(b, true, b->GetType());
            view.rotation = (view.rotation + 1) % 4;
            maker->DoOccupantChanged(b, true, b->GetType());
            maker->DoOccupantDestroyed(b, true, b->GetType());
            EXPECT_TRUE(b->GetPlaceableObject() == nullptr || b->GetPlaceableObject()->GetModelCount() == 0);
        }
        if (model)
            rm->UnregisterResource(key);
    }
}

} // namespace shadowtest
