// The model maker's occupant events and view handling without the worker: the deferral queue and
// its folding, zoom and rotation notices, highlights, moves, construction, the load radius and the
// exclusion rectangles, place-holders and the models the view would show too small; and, with the
// worker, a view changed during a save.
#include <array>
#include <cmath>
#include <utility>

#include "city/simulator/vx9_simulator.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/jn_message2_standard.h"
#include "maker_world.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "occupants/filters/occupant_type_filters.h"
#include "render/maker/vx9_model_maker.h"
#include "render/properties/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/text/jn_cmd_line.h"

namespace {

using namespace makertest;

// Records what the model maker asks of the model services.
class RecordingServices final : public cIVX9ModelMakerServices {
public:
    bool CreateOccupantShadow(cIVX9Occupant*, int32, int32) override {
        ++shadows;
        return false;
    }
    bool DoTerrainHidingForOccupantCells(cIVX9Occupant*, uint32, bool) override { return false; }
    bool DoTerrainHidingForCells(const VX9Rect<int32>&, bool) override { return false; }
    bool ApplyLotStateEffect(cIVX9Occupant*, uint32, uint32) override { return false; }
    void DropDynamicTextures() override { ++drops; }
    bool LoadFoundationModel(cIVX9Occupant*) override { return false; }
    void SetOccupantAnimation(cIVX9Occupant*, bool on) override { animations.push_back(on); }

    int shadows = 0, drops = 0;
    std::vector<bool> animations;
};

class MakerEvents : public StarterModelWorld {
protected:
    MakerEvents() {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(64 * 16.0f, 64 * 16.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        VX9SetModelMakerServices(&services);
        house = KindProperties(kHouse);
        sign = KindProperties(kSignPost);
        view.cells = VX9Rect<int32>(10, 10, 30, 30);
        maker = new cVX9ModelMaker;
        maker->AddRef();
        maker->SetView(&view);
        maker->SetBackgroundLoading(false);
        maker->SetCityCells(64, 64);
        maker->Init();
        maker->DoPostCityInit();
    }
    ~MakerEvents() override {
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
        house->Release();
        sign->Release();
    }

    MakerOccupant* Add(uint32 type, cVXPropertyHolder* kind, float x, float z, bool file = true) {
        auto* o = new MakerOccupant(type, kind, x, z, 4);
        o->AddRef();
        if (file)
            manager->InsertOccupant(o, 0);
        occupants.push_back(o);
        return o;
    }
    static uint32 Models(MakerOccupant* o) { return o->placeable() ? o->placeable()->GetModelCount() : 0; }
    static cJNAutoRefCount<cIY3DModelInstance> First(MakerOccupant* o) {
        cJNAutoRefCount<cIY3DModelInstance> m;
        if (o->placeable() && !o->placeable()->models.empty())
            o->placeable()->models[0]->QueryInterface(kIY3DModelInstanceIID, m.AsPPVoidParam());
        return m;
    }
    void Send(uint32 type, void* first, void* second) {
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(type);
        m->SetVoid1(first);
        m->SetVoid2(second);
        maker->DoMessage(m.get());
    }

    cVX9OccupantManager* manager = nullptr;
    RecordingServices services;
    cVXPropertyHolder* house = nullptr;
    cVXPropertyHolder* sign = nullptr;
    std::vector<MakerOccupant*> occupants;
    MakerView view;
    cVX9ModelMaker* maker = nullptr;
};

TEST_F(MakerEvents, DeferredOperationsFoldCreateDestroyAndInsertChange) {
    MakerOccupant* gone = Add(kVX9OccupantTypeBuilding, house, 320, 320);
    MakerOccupant* kept = Add(kVX9OccupantTypeProp, sign, 340, 340);
    maker->EnableDeferredOccupantOperations(true);
    maker->EnableDeferredOccupantOperations(true); // nested
    maker->DoOccupantCreated(gone, true, gone->GetType());
    maker->DoOccupantDestroyed(gone, true, gone->GetType());
    maker->DoOccupantInserted(kept, true, kept->GetType());
    maker->DoOccupantChanged(kept, true, kept->GetType());
    maker->EnableDeferredOccupantOperations(false);
    EXPECT_EQ(maker->DeferredOperationCount(), 4u) << "still one level deep";
    EXPECT_EQ(Models(gone), 0u);
    maker->EnableDeferredOccupantOperations(false);
    EXPECT_EQ(maker->DeferredOperationCount(), 0u);
    EXPECT_EQ(gone->placeable(), nullptr) << "created and destroyed within the batch: nothing made";
    // Inserted then changed: only the insertion replays, which shows but makes no model.
    EXPECT_EQ(Models(kept), 0u);
    EXPECT_EQ(services.animations, std::vector<bool>{true});
    EXPECT_TRUE(kept->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
}

TEST_F(MakerEvents, AnOccupantRemovedAndDestroyedWithinABatchStopsAnimating) {
    // The zone developer pulls a building down inside its bracket: removed, then destroyed. The
    // destruction folds the removal away, and what replays must still take the occupant out of the
    // animation coordinator, which would otherwise keep it (and tick it) after it is gone.
    MakerOccupant* o = Add(kVX9OccupantTypeProp, sign, 320, 320);
    maker->DoOccupantCreated(o, true, o->GetType());
    maker->DoOccupantShown(o, true, o->GetType());
    ASSERT_EQ(services.animations, std::vector<bool>{true});
    maker->EnableDeferredOccupantOperations(true);
    maker->DoOccupantRemoved(o, true, o->GetType());
    maker->DoOccupantDestroyed(o, true, o->GetType());
    maker->EnableDeferredOccupantOperations(false);
    EXPECT_EQ(Models(o), 0u);
    ASSERT_FALSE(services.animations.empty());
    EXPECT_FALSE(services.animations.back());
    EXPECT_FALSE(o->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
}

// Inside the zone developer's bracket every kind of occupant event waits, in order, and replays at
// the end as the same calls made at once would have done (a show also starts the occupant's
// animation when it is queued).
TEST_F(MakerEvents, DeferredHighlightsShowsMovesAndRemovalsReplayInOrder) {
    MakerOccupant* prop = Add(kVX9OccupantTypeProp, sign, 320, 320);
    maker->DoOccupantCreated(prop, true, prop->GetType());
    services.animations.clear();
    maker->EnableDeferredOccupantOperations(true);
    maker->DoOccupantHilighted(prop, 0, 3);
    const float to[3] = {330, 0, 336};
    prop->SetPosition(to);
    maker->DoOccupantShown(prop, true, prop->GetType());
    maker->DoOccupantMoved(prop, true, prop->GetType());
    EXPECT_EQ(maker->DeferredOperationCount(), 3u);
    EXPECT_EQ(First(prop)->GetDrawAttributes().flags & VX9DrawAttributes::kHighlighted, 0) << "not yet";
    EXPECT_EQ(services.animations, std::vector<bool>{true}) << "a show starts the animation at once";
    maker->EnableDeferredOccupantOperations(false);
    EXPECT_EQ(maker->DeferredOperationCount(), 0u);
    EXPECT_NE(First(prop)->GetDrawAttributes().flags & VX9DrawAttributes::kHighlighted, 0);
    EXPECT_EQ(First(prop)->GetDrawAttributes().highlight, 3);
    cY3DTransform t;
    First(prop)->GetTransform(t);
    EXPECT_EQ(t.GetTranslation().x, 330.0f);
    EXPECT_EQ(t.GetTranslation().z, 336.0f);
    EXPECT_TRUE(prop->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    ASSERT_FALSE(services.animations.empty());
    EXPECT_TRUE(services.animations.back());

    maker->EnableDeferredOccupantOperations(true);
    maker->DoOccupantRemoved(prop, true, prop->GetType());
    EXPECT_TRUE(prop->IsFlagSet(kVX9OccupantFlagModelsInRenderer)) << "not yet";
    maker->EnableDeferredOccupantOperations(false);
    EXPECT_FALSE(prop->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    EXPECT_FALSE(services.animations.back());
}

TEST_F(MakerEvents, ZoomAndRotationNotices) {
    MakerOccupant* o = Add(kVX9OccupantTypeBuilding, house, 320, 320);
    maker->DoOccupantCreated(o, true, o->GetType());
    ASSERT_EQ(Models(o), 1u);
    int32 same[2] = {2, 0};
    Send(kVX9MsgZoomRotationChanged, same, same);
    EXPECT_FALSE(maker->HasViewChanged()) << "an unchanged view changes nothing";
    EXPECT_EQ(services.drops, 0);
    int32 turned[2] = {2, 1};
    Send(kVX9MsgZoomRotationChanged, same, turned);
    EXPECT_TRUE(maker->HasViewChanged());
    EXPECT_EQ(services.drops, 0) << "a rotation keeps the condition textures";
    EXPECT_EQ(o->placeable()->GetRotationsCreatedFor(), 1u << 1) << "turned in place: same model ids";
    // The model now faces the new rotation, as one made for it would: RotateY(-pi/2).
    cY3DTransform t;
    First(o)->GetTransform(t);
    cY3DMatrix3 want(nY3D::kIdentity);
    want.RotateY(-1.5707964f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(t.GetRotation().m[r][c], want.m[r][c], 1e-6f);
    EXPECT_NEAR(t.GetRotation().m[0][2], -1.0f, 1e-6f);
    int32 zoomed[2] = {3, 1};
    Send(kVX9MsgZoomRotationChanged, turned, zoomed);
    EXPECT_EQ(services.drops, 1) << "a zoom change drops them";
    // The maker's own pair follows only once the view has settled.
    EXPECT_EQ(maker->GetZoom(), 2);
    Send(kVX9MsgZoomRotationSettled, turned, zoomed);
    EXPECT_EQ(maker->GetZoom(), 3);
    EXPECT_EQ(maker->GetRotation(), 1);
}

TEST_F(MakerEvents, HighlightsMovesAndChanges) {
    MakerOccupant* prop = Add(kVX9OccupantTypeProp, sign, 320, 320);
    MakerOccupant* building = Add(kVX9OccupantTypeBuilding, house, 400, 400);
    for (MakerOccupant* o : {prop, building})
        maker->DoOccupantCreated(o, true, o->GetType());
    maker->DoOccupantHilighted(prop, 2, 2);
    EXPECT_EQ(First(prop)->GetDrawAttributes().flags & VX9DrawAttributes::kHighlighted, 0);
    maker->DoOccupantHilighted(prop, 0, 3);
    EXPECT_NE(First(prop)->GetDrawAttributes().flags & VX9DrawAttributes::kHighlighted, 0);
    EXPECT_EQ(First(prop)->GetDrawAttributes().highlight, 3);
    maker->DoOccupantHilighted(prop, 3, 0);
    EXPECT_EQ(First(prop)->GetDrawAttributes().flags & VX9DrawAttributes::kHighlighted, 0);

    const float to[3] = {330, 0, 336};
    prop->SetPosition(to);
    building->SetPosition(to);
    maker->DoOccupantShown(prop, true, prop->GetType());
    services.animations.clear();
    maker->DoOccupantMoved(prop, true, prop->GetType());
    EXPECT_EQ(services.animations, std::vector<bool>{true}) << "a shown prop is filed again where it stands";
    maker->DoOccupantMoved(building, true, building->GetType());
    EXPECT_EQ(services.animations.size(), 1u);
    cY3DTransform t;
    First(prop)->GetTransform(t);
    EXPECT_EQ(t.GetTranslation().x, 330.0f);
    EXPECT_EQ(t.GetTranslation().z, 336.0f);
    First(building)->GetTransform(t);
    EXPECT_EQ(t.GetTranslation().x, 400.0f) << "only flora and props follow a move";

    // A change of an occupant outside the manager does nothing; inside, its models are made anew.
    MakerOccupant* loose = Add(kVX9OccupantTypeBuilding, house, 420, 420, false);
    maker->DoOccupantChanged(loose, true, loose->GetType());
    EXPECT_EQ(loose->placeable(), nullptr);
    const uint32 madeBefore = building->placeable()->made;
    maker->DoOccupantChanged(building, true, building->GetType());
    EXPECT_EQ(building->placeable()->made, madeBefore + 1);
    EXPECT_EQ(Models(building), 1u);
    maker->DoOccupantChanged(building, false, building->GetType());
    EXPECT_FALSE(building->placeable()->visible);
}

TEST_F(MakerEvents, ABuildingUnderConstructionSinksByItsMissingShare) {
    MakerOccupant* b = Add(kVX9OccupantTypeBuilding, house, 320, 320);
    b->SetCompletion(0.25f);
    maker->DoOccupantCreated(b, true, b->GetType());
    cJNAutoRefCount<cIY3DModelInstance> m = First(b);
    ASSERT_TRUE(m);
    cY3DBoundingBox box;
    m->GetWorldBounds(box);
    const float height = box.max.y - box.min.y;
    EXPECT_NEAR(height, 3.6f, 1e-4f) << "the box house's ridge";
    cY3DTransform t;
    m->GetTransform(t);
    EXPECT_NEAR(t.GetTranslation().y, -1.05f * height * 0.75f, 1e-4f);
    EXPECT_NE(m->GetProperties() & kVX9ModelUnderConstruction, 0);
    EXPECT_NE(m->GetProperties() & kVX9ModelFirstOfBuilding, 0);
    // The construction site posts each new share with its building's own face in pointer 1 and as
    // the message's object.
    cJNAutoRefCount<cIVX9BuildingOccupant> face;
    ASSERT_TRUE(b->QueryInterface(kIVX9BuildingOccupantIID, face.AsPPVoidParam()));
    b->SetCompletion(0.5f);
    {
        cJNAutoRefCount<cJNMessage2Standard> posted(new cJNMessage2Standard);
        posted->SetType(kVX9MsgBuildingCompletionChanged);
        posted->SetVoid1(face.get());
        posted->SetIKWUnknown(face.get());
        maker->DoMessage(posted.get());
    }
    m->GetTransform(t);
    EXPECT_NEAR(t.GetTranslation().y, -1.05f * height * 0.5f, 1e-4f);
    EXPECT_NE(m->GetProperties() & kVX9ModelUnderConstruction, 0);
    b->SetCompletion(1.0f);
    maker->DoBuildingCompletionChanged(b);
    m->GetTransform(t);
    EXPECT_EQ(t.GetTranslation().y, 0.0f);
    EXPECT_EQ(m->GetProperties() & kVX9ModelUnderConstruction, 0);
    EXPECT_EQ(services.shadows, 1) << "a building's shadow is asked for once its model exists";
}

TEST_F(MakerEvents, KindsWithoutModelsGetNoPlaceableObject) {
    // The loader hands over every occupant of a cell; a vehicle among them is left alone.
    MakerOccupant* car = Add(kVX9OccupantTypeVehicle, sign, 330, 330);
    maker->LoadOccupantModelsForZoomAndRotation(car, 2, 0);
    EXPECT_EQ(car->placeable(), nullptr);
    MakerOccupant* post = Add(kVX9OccupantTypeProp, sign, 340, 340);
    maker->LoadOccupantModelsForZoomAndRotation(post, 2, 0);
    EXPECT_EQ(Models(post), 1u);
}

TEST_F(MakerEvents, LoadRadiusAndExclusionRectangles) {
    for (auto [total, radii] : {std::pair{2048u, std::vector<int32>{1024, 512, 256, 128, 64}},
                               std::pair{64u, std::vector<int32>{32, 16, 8, 6, 6}}}) {
        MakerMemory::total = total;
        maker->DetermineLoadRadiusAroundVisibleArea();
        for (int32 z = 0; z < 5; ++z)
            EXPECT_EQ(maker->GetLoadRadius(z), radii[z]) << total << " MB, zoom " << z;
    }
    VX9Rect<int32> four[4];
    maker->ComputeCityExclusionRects(VX9Rect<int32>(0, 5, 20, 63), four);
    EXPECT_EQ(four[0], VX9Rect<int32>(0, 0, 63, 4));
    EXPECT_GT(four[1].top, four[1].bottom) << "touches the far edge: empty";
    EXPECT_GT(four[2].left, four[2].right) << "touches the near edge: empty";
    EXPECT_EQ(four[3], VX9Rect<int32>(21, 5, 63, 63));
}

TEST_F(MakerEvents, OutsideTheLoadRectangleNoModelsAreMade) {
    // Zoom 2 with 64 MB: 8 cells around the visible 10..31 gives 2..39.
    EXPECT_EQ(maker->GetModelLoadRect(), VX9Rect<int32>(2, 2, 39, 39));
    MakerOccupant* far = Add(kVX9OccupantTypeBuilding, house, 50 * 16, 50 * 16);
    EXPECT_FALSE(maker->AddModels(far, 2, 0, far->GetType(), true));
    EXPECT_EQ(Models(far), 0u);
    // Scrolling there without the worker loads it at once.
    view.cells = VX9Rect<int32>(45, 45, 55, 55);
    Send(kVX9MsgViewScrolled, nullptr, nullptr);
    EXPECT_EQ(Models(far), 1u);
}

TEST_F(MakerEvents, MissingModelsFallBackToPlaceHoldersOrNothing) {
    cJNAutoRefCount<cVXPropertyHolder> missing(KindProperties(0x7777));
    missing->Release();
    MakerOccupant* o = Add(kVX9OccupantTypeBuilding, missing.get(), 320, 320);
    // No place-holder model exists in the starter models: the occupant stays without one.
    maker->DoOccupantCreated(o, true, o->GetType());
    EXPECT_EQ(Models(o), 0u);
    // A place-holder in the fallback group for a one-cell occupant at zoom 2, variant 0.
    const uint32 placeHolder = cVX9ModelMakerUtility::GetModelProperty1Instance(0x2A0E0000, 2, 0);
    cJNAutoRefCount<cIY3DResModel> tree;
    ASSERT_TRUE(rm->GetResource(cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, kTree), kIY3DResModelIID,
                                tree.AsPPVoidParam(), 0, nullptr));
    cIKWPersistResource* resource = nullptr;
    ASSERT_TRUE(tree->QueryInterface(kIKWPersistResourceIID, reinterpret_cast<void**>(&resource)));
    // Cache the tree's resource under the place-holder's key as well.
    cKWPersistResourceKey key(kVX9ModelResourceType, kVX9FallbackModelGroup, placeHolder);
    ASSERT_TRUE(rm->RegisterResource(key, *resource));
    resource->Release();
    maker->DoOccupantChanged(o, true, o->GetType());
    EXPECT_EQ(Models(o), 1u) << "the place-holder stands in";
    maker->SetIgnoreMissingModelData(true);
    maker->DoOccupantChanged(o, true, o->GetType());
    EXPECT_EQ(Models(o), 0u) << "ignored without property 0x6A871B82";
    o->AsPropertyHolder()->AddProperty(0x6A871B82, 1u, false);
    maker->DoOccupantChanged(o, true, o->GetType());
    EXPECT_EQ(Models(o), 1u);
}

TEST_F(MakerEvents, AModelMissingFromItsGroupIsTakenFromTheFallbackGroupUnlessTooSmallToShow) {
    cJNAutoRefCount<cVXPropertyHolder> elsewhere(new cVXPropertyHolder);
    AddWords(*elsewhere, kVX9ModelKeySingle, {kVX9ModelResourceType, 0x12340000, 0x7778});
    MakerOccupant* o = Add(kVX9OccupantTypeBuilding, elsewhere.get(), 320, 320);
    maker->DoOccupantCreated(o, true, o->GetType());
    EXPECT_EQ(Models(o), 0u) << "in neither group, and no place-holder exists";
    cJNAutoRefCount<cIY3DResModel> tree;
    ASSERT_TRUE(rm->GetResource(cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, kTree), kIY3DResModelIID,
                                tree.AsPPVoidParam(), 0, nullptr));
    cIKWPersistResource* resource = nullptr;
    ASSERT_TRUE(tree->QueryInterface(kIKWPersistResourceIID, reinterpret_cast<void**>(&resource)));
    ASSERT_TRUE(rm->RegisterResource(cKWPersistResourceKey(kVX9ModelResourceType, kVX9FallbackModelGroup, 0x7778),
                                     *resource));
    resource->Release();
    maker->DoOccupantChanged(o, true, o->GetType());
    EXPECT_EQ(Models(o), 1u) << "the same instance in the fallback group";

    // A model whose largest extent times the view's scale lies below the threshold is not made,
    // and no place-holder stands in for it.
    cJNAutoRefCount<cVX9RenderProperties> properties(new cVX9RenderProperties);
    properties->SetFloatValue(kRPRenderModelThreshold, 1e9f);
    QP::spRenderProperties = properties;
    maker->DoOccupantChanged(o, true, o->GetType());
    EXPECT_EQ(Models(o), 0u);
    QP::spRenderProperties = nullptr;
}

TEST_F(MakerEvents, AViewFilterShowsAndHidesOccupantsAndMakesMissingModels) {
    MakerOccupant* building = Add(kVX9OccupantTypeBuilding, house, 320, 320);
    MakerOccupant* prop = Add(kVX9OccupantTypeProp, sign, 360, 360);
    for (MakerOccupant* o : {building, prop}) {
        maker->DoOccupantCreated(o, true, o->GetType());
        maker->DoOccupantShown(o, true, o->GetType());
        ASSERT_TRUE(o->placeable()->visible);
    }
    prop->placeable()->RemoveAll(); // unloaded while the view was elsewhere
    cJNAutoRefCount<cVX9OccupantTypesFilterHashed> propsOnly(new cVX9OccupantTypesFilterHashed);
    propsOnly->mTypes.insert(kVX9OccupantTypeProp);
    cIVX9OccupantFilter* information[1] = {propsOnly.get()}; // the filter is the first member
    Send(kVX9MsgViewFilterChanged, nullptr, information);
    EXPECT_FALSE(building->placeable()->visible);
    EXPECT_FALSE(building->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    EXPECT_EQ(Models(building), 1u) << "hidden, not dropped";
    EXPECT_TRUE(prop->placeable()->visible);
    EXPECT_TRUE(prop->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    EXPECT_EQ(Models(prop), 1u) << "an admitted occupant without models gets them";
    // Shown again later only while the filter admits it.
    maker->DoOccupantShown(building, true, building->GetType());
    EXPECT_FALSE(building->placeable()->visible);
}

TEST_F(MakerEvents, CommandLineSwitchesTurnTheWorkerAndPlaceHoldersOnAndOff) {
    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    for (const char* line : {"game -backgroundLoader:OFF", "game -backgroundLoader:on", "game -backgroundLoader:maybe"}) {
        SCOPED_TRACE(line);
        fw->SetCommandLine(cJNCmdLine(line));
        cJNAutoRefCount<cVX9ModelMaker> m(new cVX9ModelMaker);
        m->SetView(&view);
        m->SetCityCells(64, 64);
        m->Init();
        m->DoPostCityInit();
        // Off, on, and a value that is neither leaves the default (on).
        EXPECT_EQ(m->GetBackgroundLoader() != nullptr, std::string(line).find("OFF") == std::string::npos);
        m->Shutdown();
    }
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
}

// An occupant message as the occupants send it: the occupant, its visible flag and its type, or
// the highlight's old and new value in place of the last two.
void SendOccupantMessage(cVX9ModelMaker* maker, uint32 type, cIVX9Occupant* o, uint32 data2, uint32 data3) {
    cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
    m->SetType(type);
    m->SetVoid1(o);
    m->SetData2(data2);
    m->SetData3(data3);
    maker->DoMessage(m.get());
}

TEST_F(MakerEvents, OccupantAndLoadingMessagesReachTheirHandlers) {
    MakerOccupant* prop = Add(kVX9OccupantTypeProp, sign, 320, 320);
    maker->DoOccupantCreated(prop, true, prop->GetType());
    ASSERT_EQ(Models(prop), 1u);
    SendOccupantMessage(maker, kVX9MsgOccupantShown, prop, 1, prop->GetType());
    EXPECT_TRUE(prop->placeable()->visible);
    EXPECT_TRUE(prop->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    SendOccupantMessage(maker, kVX9MsgOccupantHighlighted, prop, 0, 5);
    EXPECT_EQ(First(prop)->GetDrawAttributes().highlight, 5);
    const float to[3] = {328, 0, 332};
    prop->SetPosition(to);
    SendOccupantMessage(maker, kVX9MsgOccupantMoved, prop, 1, prop->GetType());
    cY3DTransform t;
    First(prop)->GetTransform(t);
    EXPECT_EQ(t.GetTranslation().x, 328.0f);
    SendOccupantMessage(maker, kVX9MsgOccupantChanged, prop, 0, prop->GetType());
    EXPECT_FALSE(prop->placeable()->visible) << "changed and not visible: hidden";

    // The zone developer's bracket defers events until it closes.
    cJNAutoRefCount<cJNMessage2Standard> defer(new cJNMessage2Standard);
    defer->SetType(kVX9MsgDeferOccupantOperations);
    defer->SetData1(1);
    maker->DoMessage(defer.get());
    MakerOccupant* later = Add(kVX9OccupantTypeBuilding, house, 360, 360);
    SendOccupantMessage(maker, kVX9MsgOccupantInitialized, later, 1, later->GetType());
    EXPECT_EQ(maker->DeferredOperationCount(), 1u);
    EXPECT_EQ(later->placeable(), nullptr);
    defer->SetData1(0);
    maker->DoMessage(defer.get());
    EXPECT_EQ(maker->DeferredOperationCount(), 0u);
    EXPECT_EQ(Models(later), 1u);

    // The level-of-detail offset follows the render properties, kept within 0..2.
    cJNAutoRefCount<cVX9RenderProperties> properties(new cVX9RenderProperties);
    QP::spRenderProperties = properties;
    for (auto [offset, kept] : {std::pair{7, 2}, {-3, 0}, {1, 1}}) {
        properties->SetIntValue(kRPModelLODOffset, offset);
        Send(0xC9F775BB, nullptr, nullptr);
        EXPECT_EQ(cVX9ModelMakerUtility::nModelLODOffset.load(), kept) << offset;
    }
    QP::spRenderProperties = nullptr;
    cVX9ModelMakerUtility::nModelLODOffset = 0;

    // A scroll while loading is suspended leaves the view as it was; resuming loads it.
    Send(kVX9MsgApplicationTimer, nullptr, nullptr);
    ASSERT_FALSE(maker->HasViewChanged()) << "the timer's unloading clears the view-changed flag";
    Send(kVX9MsgSuspendModelLoading, nullptr, nullptr);
    Send(kVX9MsgViewScrolled, nullptr, nullptr);
    EXPECT_FALSE(maker->HasViewChanged());
    Send(kVX9MsgResumeModelLoading, nullptr, nullptr);
    EXPECT_TRUE(maker->HasViewChanged());
}

// Ground that records what it is asked to redraw.
class RecordingGround final : public cILNDTerrain {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    int32 CellCountX() const override { return 64; }
    int32 CellCountZ() const override { return 64; }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    void RedisplayTerrain(bool, bool, const LNDRect& r, uint32) override { redrawn.push_back({r.x0, r.z0, r.x1, r.z1}); }
    std::vector<std::array<int32, 4>> redrawn;
};

TEST_F(MakerEvents, AZoomMadeAtOnceRedrawsTheWholeCitysGround) {
    RecordingGround ground;
    QP::spTerrain = &ground;
    MakerOccupant* o = Add(kVX9OccupantTypeBuilding, house, 320, 320);
    maker->DoOccupantCreated(o, true, o->GetType());
    int32 from[2] = {2, 0}, to[2] = {3, 0};
    Send(kVX9MsgZoomRotationChanged, from, to);
    // The terrain's rectangle is of vertices: 0 to 64 takes in the last row and column of cells.
    const std::vector<std::array<int32, 4>> city{{0, 0, 64, 64}};
    EXPECT_EQ(ground.redrawn, city) << "once, after the whole city's terrain hiding";
    // So does the redraw after a change of the view filter.
    ground.redrawn.clear();
    maker->DoViewFilterChange(nullptr);
    EXPECT_EQ(ground.redrawn, city);
    QP::spTerrain = nullptr;
}

// Ground that slopes the same way everywhere.
class SlopedGround final : public cILNDTerrain {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    void GetFaceNormal(float, float, tLNDVector3& n) const override { n = normal; }
    bool IsPointHidden(float, float) const override { return hidden; }
    tLNDVector3 normal{0.6f, 0.8f, 0.0f};
    bool hidden = false;
};

TEST_F(MakerEvents, ModelsThatFollowTheSlopeLeanAtMostThirtyDegrees) {
    SlopedGround ground;
    QP::spTerrain = &ground;
    cJNAutoRefCount<cVXPropertyHolder> leaning(KindProperties(kSignPost));
    leaning->Release();
    leaning->AddProperty(0x69F14D33, 1u, false);
    MakerOccupant* o = Add(kVX9OccupantTypeProp, leaning.get(), 320, 320);
    maker->DoOccupantCreated(o, true, o->GetType());
    cY3DTransform t;
    ASSERT_TRUE(First(o));
    First(o)->GetTransform(t);
    // (0.6, 0.8, 0) is steeper than 30 degrees: x is cut to 0.5 and the normal made whole again,
    // and the model's up axis is that normal.
    const float len = std::sqrt(0.5f * 0.5f + 0.8f * 0.8f);
    const cY3DMatrix3& m = t.GetRotation();
    EXPECT_NEAR(m.m[0][1], 0.5f / len, 1e-5f);
    EXPECT_NEAR(m.m[1][1], 0.8f / len, 1e-5f);
    EXPECT_NEAR(m.m[2][1], 0.0f, 1e-6f);
    // Its forward axis stays horizontal-facing: at right angles to the up axis.
    EXPECT_NEAR(m.m[0][1] * m.m[0][2] + m.m[1][1] * m.m[1][2] + m.m[2][1] * m.m[2][2], 0.0f, 1e-5f);
    // Where the terrain is hidden (under a network) the model stands upright.
    ground.hidden = true;
    maker->DoOccupantChanged(o, true, o->GetType());
    First(o)->GetTransform(t);
    EXPECT_EQ(t.GetRotation().m[1][1], 1.0f);
    QP::spTerrain = nullptr;
}

} // namespace

namespace {

TEST_F(MakerEvents, AModelResourceWithNothingInItMakesNoModelAndNoPlaceHolderStandsIn) {
    // A model resource that holds no frame at all (made but never filled) under the occupant's key,
    // at every zoom and rotation of the view.
    cY3DResModelFactory factory;
    cIKWPersistResource* empty = nullptr;
    ASSERT_TRUE(factory.CreateInstance(kY3DResModelType, kIKWPersistResourceIID, reinterpret_cast<void**>(&empty)));
    const cKWPersistResourceKey key(kVX9ModelResourceType, kStarterGroup, 0x7779);
    empty->SetKey(key);
    ASSERT_TRUE(rm->RegisterResource(key, *empty));
    empty->Release();
    cJNAutoRefCount<cIY3DResModel> found;
    ASSERT_TRUE(rm->GetResource(key, kIY3DResModelIID, found.AsPPVoidParam(), 0, nullptr)) << "the maker finds it";
    found = nullptr;
    cJNAutoRefCount<cVXPropertyHolder> kind(KindProperties(0x7779));
    kind->Release();
    MakerOccupant* o = Add(kVX9OccupantTypeBuilding, kind.get(), 320, 320);
    maker->DoOccupantCreated(o, true, o->GetType());
    EXPECT_EQ(Models(o), 0u);
    for (int32 zoom = 0; zoom < 5; ++zoom)
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            view.zoom = zoom;
            view.rotation = rotation;
            maker->DoOccupantChanged(o, true, o->GetType());
            EXPECT_EQ(Models(o), 0u) << zoom << "," << rotation;
        }
}

} // namespace

// A view turned while the city is saved is made at once, cancelling the load a turn just before
// had started: the simulation, paused for that load, runs again once the save is over.
TEST_F(MakerEvents, AViewChangedDuringASaveLeavesTheSimulationRunning) {
    cJNAutoRefCount<cVX9Simulator> simulator(new cVX9Simulator);
    QP::spSimulator = simulator;
    Add(kVX9OccupantTypeBuilding, house, 320, 320);
    cJNAutoRefCount<cVX9ModelMaker> m(new cVX9ModelMaker);
    m->SetView(&view);
    m->SetCityCells(64, 64);
    m->Init();
    m->DoPostCityInit();
    ASSERT_NE(m->GetBackgroundLoader(), nullptr);
    m->GetBackgroundLoader()->SuspendLoading(); // the load stays unwalked
    auto send = [&](uint32 type, void* first, void* second) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(type);
        message->SetVoid1(first);
        message->SetVoid2(second);
        m->DoMessage(message.get());
    };
    int32 before[2] = {2, 0}, turned[2] = {2, 1}, back[2] = {2, 0};
    send(kVX9MsgZoomRotationChanged, before, turned);
    m->DoAnimationTick(1);
    ASSERT_TRUE(simulator->IsHiddenPaused()) << "paused while the load runs";
    send(kVX9MsgCitySaveBegins, nullptr, nullptr);
    send(kVX9MsgZoomRotationChanged, turned, back);
    send(kVX9MsgCitySaveEnds, nullptr, nullptr);
    m->DoAnimationTick(1);
    EXPECT_FALSE(simulator->IsHiddenPaused());
    m->Shutdown();
    QP::spSimulator = nullptr;
}

// A turn made while the city has no view replaces the load a turn just before had started, and no
// load is queued in its place (there is no view to load for): the simulation, paused for the load
// that was dropped, runs again rather than waiting for a load that never comes.
TEST_F(MakerEvents, ALoadReplacedWhileThereIsNoViewLeavesTheSimulationRunning) {
    cJNAutoRefCount<cVX9Simulator> simulator(new cVX9Simulator);
    QP::spSimulator = simulator;
    Add(kVX9OccupantTypeBuilding, house, 320, 320);
    cJNAutoRefCount<cVX9ModelMaker> m(new cVX9ModelMaker);
    m->SetView(&view);
    m->SetCityCells(64, 64);
    m->Init();
    m->DoPostCityInit();
    ASSERT_NE(m->GetBackgroundLoader(), nullptr);
    m->GetBackgroundLoader()->SuspendLoading(); // the load stays unwalked
    auto send = [&](uint32 type, void* first, void* second) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(type);
        message->SetVoid1(first);
        message->SetVoid2(second);
        m->DoMessage(message.get());
    };
    int32 before[2] = {2, 0}, turned[2] = {2, 1}, back[2] = {2, 0};
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "the pause taken before the view went" : "the pause still queued");
        view.available = true;
        send(kVX9MsgZoomRotationChanged, before, turned);
        if (taken) {
            m->DoAnimationTick(1);
            ASSERT_TRUE(simulator->IsHiddenPaused()) << "paused while the load runs";
        }
        view.available = false;
        send(kVX9MsgZoomRotationChanged, turned, back);
        EXPECT_FALSE(m->GetBackgroundLoader()->HasTasks()) << "no load is queued without a view";
        for (int tick = 0; tick < 3; ++tick)
            m->DoAnimationTick(1);
        EXPECT_FALSE(simulator->IsHiddenPaused());
    }
    view.available = true;
    m->Shutdown();
    QP::spSimulator = nullptr;
}
