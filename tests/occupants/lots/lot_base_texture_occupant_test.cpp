#include <gtest/gtest.h>

#include <vector>

#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "occupants/city_fakes.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/lots/vx9_cell_texture_model.h"
#include "occupants/lots/vx9_lot_base_texture_occupant.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "util/io/jn_mem_stream.h"
#include "util/system/random/jn_random.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

namespace {

using Entry = cIVX9LotBaseTextureOccupant::LotBaseTextureSpecification;

Entry E(uint8 x, uint8 z, uint32 texture = 0x100, uint8 alpha = 255, uint8 frame = 0) {
    Entry e;
    e.textureId = texture;
    e.x = x;
    e.z = z;
    e.alpha = alpha;
    e.frame = frame;
    return e;
}

class LotTextures : public occtest::CityWorld {
protected:
    LotTextures() { cVX9LotBaseTextureOccupant::ClearFrameCounts(); }
    ~LotTextures() override { cVX9LotBaseTextureOccupant::ClearFrameCounts(); }

    cJNAutoRefCount<cVX9LotBaseTextureOccupant> NewOccupant() {
        cJNAutoRefCount<cIVX9LotBaseTextureOccupant> face;
        EXPECT_TRUE(KWCOM()->GetClassObject(kVX9LotBaseTextureOccupantCLSID, kIVX9LotBaseTextureOccupantIID,
                                            face.AsPPVoidParam()));
        return static_cast<cVX9LotBaseTextureOccupant*>(face.get());
    }
    static void Set(cVX9LotBaseTextureOccupant& o, const std::vector<Entry>& entries,
                    bool* changed = nullptr) {
        o.SetTextureSpecification(entries.data(), static_cast<uint32>(entries.size()), changed);
    }
    // The occupant's cell texture models, in order.
    static std::vector<cVX9CellTextureModel*> Models(cVX9LotBaseTextureOccupant& o) {
        std::vector<cVX9CellTextureModel*> out;
        auto* placeable = static_cast<occtest::TestPlaceable*>(o.GetPlaceableObject());
        if (placeable)
            for (cIKWUnknown* m : placeable->models)
                out.push_back(dynamic_cast<cVX9CellTextureModel*>(m));
        return out;
    }
    static std::vector<float> Box(cIVX9Occupant& o) {
        float min[3], max[3];
        o.GetBoundingBox(min, max);
        return {min[0], min[1], min[2], max[0], max[1], max[2]};
    }
};

TEST_F(LotTextures, TheSameCellsUpdateTheirModelsInPlaceOtherCellsRebuildThem) {
    const struct {
        const char* what;
        std::vector<Entry> next;
        bool kept;
    } cases[] = {
        {"same cells, same order", {E(3, 4, 0x300), E(4, 4, 0x400)}, true},
        {"same cells, other order", {E(4, 4, 0x400), E(3, 4, 0x300)}, true},
        {"one cell", {E(3, 4, 0x300)}, false},
        {"a different cell", {E(3, 4, 0x300), E(5, 4, 0x400)}, false},
        {"one cell more", {E(3, 4), E(4, 4), E(5, 4)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto o = NewOccupant();
        Set(*o, {E(3, 4, 0x100), E(4, 4, 0x200)});
        o->SetFlag(kVX9OccupantFlagModelsInRenderer); // shown: the models are made
        auto* placeable = static_cast<occtest::TestPlaceable*>(o->GetPlaceableObject());
        ASSERT_EQ(placeable, nullptr) << "no placeable object yet: nothing to show";
        o->LoadModels(true);
        placeable = static_cast<occtest::TestPlaceable*>(o->GetPlaceableObject());
        ASSERT_NE(placeable, nullptr);
        EXPECT_TRUE(placeable->visible);
        const std::vector<cVX9CellTextureModel*> before = Models(*o);
        ASSERT_EQ(before.size(), 2u);
        ASSERT_EQ(placeable->added, 2u);

        Set(*o, c.next);
        const std::vector<cVX9CellTextureModel*> after = Models(*o);
        ASSERT_EQ(after.size(), o->GetEntries().size());
        if (c.kept)
            EXPECT_EQ(after, before);
        EXPECT_EQ(placeable->added, c.kept ? 2u : 2u + c.next.size());
        // Model i always shows entry i.
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i]->GetEntry(), o->GetEntries()[i]) << i;
        std::vector<VX9Point<int32>> cells;
        EXPECT_EQ(o->GetCellCoverage(cells, nullptr), static_cast<int32>(c.next.size()));
    }
}

// The city view's filter, as the occupant asks it.
class FilterView : public occtest::Static<cIVX9View3DWin> {
public:
    bool GetGlobalEffectTriggerState(uint32) const override { return false; }
    bool IsOccupantInViewFilter(cIVX9Occupant*) const override { return includes; }
    bool includes = true;
};

TEST_F(LotTextures, ShownModelsTellTheRendererOfEveryUpdateAsTheViewFilterAllows) {
    FilterView view;
    QP::spView3D = &view;
    auto o = NewOccupant();
    Set(*o, {E(3, 4, 0x100), E(4, 4, 0x200)});
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    o->GetOrCreatePlaceableObject();
    o->SetFlag(kVX9OccupantFlagModelsInRenderer);
    const std::vector<cVX9CellTextureModel*> models = Models(*o);
    ASSERT_EQ(models.size(), 2u);
    for (cVX9CellTextureModel* m : models)
        renderer.inserted.insert(static_cast<cY3DModelInstanceBasic*>(m));

    // Entries for the same cells: each model is changed in place.
    Set(*o, {E(4, 4, 0x201), E(3, 4, 0x101)});
    EXPECT_EQ(renderer.changes, 2);
    EXPECT_EQ(renderer.moves, 0);
    EXPECT_EQ(models[0]->GetEntry().textureId, 0x101u) << "model i shows entry i, which took its cell";

    // Terrain follow-ups move the models: forced, or refiled after the box changed; else nothing.
    o->UpdateVertexAltitudes(false, true, nullptr);
    EXPECT_EQ(renderer.moves, 2);
    o->UpdateVertexAltitudes(true, false, nullptr);
    EXPECT_EQ(renderer.moves, 2) << "the box did not change";
    terrain.vertices[{4, 4}] = 30;
    bool changed = false;
    o->UpdateVertexAltitudes(false, false, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(renderer.moves, 2) << "neither forced nor asked to refile";
    terrain.vertices[{4, 4}] = 60;
    o->UpdateVertexAltitudes(true, false, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(renderer.moves, 4);
    float min[3], max[3];
    models[0]->GetWorldBounds(min, max);
    EXPECT_EQ(max[1], 62.0f) << "the models follow the terrain too";

    // A view filter that leaves the occupant out takes its models out of the renderer.
    view.includes = false;
    Set(*o, {E(3, 4, 0x102), E(4, 4, 0x202)});
    EXPECT_TRUE(renderer.inserted.empty());
    EXPECT_EQ(renderer.changes, 2);

    // Models that are not shown are brought up to date without the renderer.
    view.includes = true;
    o->ClearFlag(kVX9OccupantFlagModelsInRenderer);
    Set(*o, {E(3, 4, 0x103), E(4, 4, 0x203)});
    EXPECT_EQ(renderer.changes, 2);
    EXPECT_EQ(models[0]->GetEntry().textureId, 0x103u);

    // Rebuilt models take their visibility from the view filter and the shown flag.
    auto* placeable = static_cast<occtest::TestPlaceable*>(o->GetPlaceableObject());
    o->SetFlag(kVX9OccupantFlagModelsInRenderer);
    placeable->visible = false;
    Set(*o, {E(3, 4), E(5, 4)});
    EXPECT_TRUE(placeable->visible);
    view.includes = false;
    placeable->visible = false;
    Set(*o, {E(6, 4)});
    EXPECT_FALSE(placeable->visible) << "left as it was: the filter leaves the occupant out";
    manager->RemoveOccupant(o.get(), true, 0);
    QP::spView3D = nullptr;
}

TEST_F(LotTextures, ShowingMakesTheModelsOnceAndMarksThemMadeForEveryRotationAndZoom) {
    auto o = NewOccupant();
    Set(*o, {E(1, 1), E(2, 1)});
    o->GetOrCreatePlaceableObject();
    o->SetFlag(kVX9OccupantFlagModelsInRenderer);
    auto* placeable = static_cast<occtest::TestPlaceable*>(o->GetPlaceableObject());
    EXPECT_EQ(placeable->models.size(), 2u);
    EXPECT_EQ(placeable->rotations, 0xFu);
    EXPECT_EQ(placeable->zooms, 0x1Fu);
    o->ClearFlag(kVX9OccupantFlagModelsInRenderer);
    o->SetFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_EQ(placeable->models.size(), 2u) << "made once";
    o->Init();
    o->Shutdown();
    EXPECT_TRUE(placeable->models.empty()) << "shutting down drops the models";
}

// The flags under which the renderer holds an occupant's models and the animation ticks reach it
// belong to this run only: a record that carries them (a damaged or edited city; the game never
// writes them) reads without them, so the loaded ground is still shown when the renderer asks.
TEST_F(LotTextures, ARecordCarryingRunTimeFlagsStillShowsItsGround) {
    auto o = NewOccupant();
    Set(*o, {E(1, 1), E(2, 1)});
    cJNMemOStream out;
    ASSERT_TRUE(o->Write(out));
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    // Its own version, then the occupant record: version, locks, highlight, flags.
    ASSERT_EQ(bytes[7], kVX9OccupantFlagVisible);
    bytes[7] |= kVX9OccupantFlagModelsInRenderer | kVX9OccupantFlagAnimated;

    auto back = NewOccupant();
    cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(back->GetFlags(), kVX9OccupantFlagVisible);
    back->GetOrCreatePlaceableObject();
    back->SetFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_EQ(Models(*back).size(), 2u) << "shown, its models made";
}

TEST_F(LotTextures, RandomFramesComeFromTheTexturesFrameCount) {
    textures.Add(0x500 + 4, 1); // one frame (found through the zoom-4 record)
    textures.Add(0x600, 8);     // eight frames (only the plain record)
    cVX9LotBaseTextureOccupant::Random().Seed(1234);
    auto o = NewOccupant();
    std::vector<Entry> entries;
    for (uint8 i = 0; i < 32; ++i)
        entries.push_back(E(i, 0, i % 2 ? 0x600 : 0x500, 255, Entry::kRandomFrame));
    entries.push_back(E(40, 0, 0x999, 255, Entry::kRandomFrame)); // no such texture: one frame
    entries.push_back(E(41, 0, 0x600, 255, 6));                   // a given frame is kept
    Set(*o, entries);
    std::vector<uint8> frames;
    for (const Entry& e : o->GetEntries())
        frames.push_back(e.frame);
    std::set<uint8> multi;
    for (size_t i = 0; i < 32; ++i) {
        if (i % 2)
            multi.insert(frames[i]);
        else
            EXPECT_EQ(frames[i], 0) << i;
    }
    EXPECT_GT(multi.size(), 2u);
    EXPECT_LT(*multi.rbegin(), 8);
    EXPECT_EQ(frames[32], 0);
    EXPECT_EQ(frames[33], 6);

    // The same seed gives the same frames.
    cVX9LotBaseTextureOccupant::Random().Seed(1234);
    auto again = NewOccupant();
    Set(*again, entries);
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(again->GetEntries()[i].frame, frames[i]) << i;
}

TEST_F(LotTextures, CoverageTellsOpaqueCells) {
    auto o = NewOccupant();
    Set(*o, {E(3, 4, 0x100, 128), E(3, 4, 0x200, 255), E(5, 5, 0x100, 200)});
    bool opaque = false;
    EXPECT_TRUE(o->IsCellCovered(3, 4, &opaque));
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(o->IsCellCovered(5, 5, &opaque));
    EXPECT_FALSE(opaque);
    EXPECT_FALSE(o->IsCellCovered(4, 4, &opaque));
    std::vector<VX9Point<int32>> cells;
    std::vector<bool> opaques;
    EXPECT_EQ(o->GetCellCoverage(cells, &opaques), 3);
    EXPECT_EQ(cells, (std::vector<VX9Point<int32>>{{3, 4}, {3, 4}, {5, 5}}));
    EXPECT_EQ(opaques, (std::vector<bool>{false, true, false}));
}

TEST_F(LotTextures, TextureCoordinatesFollowRotationAndMirror) {
    const struct {
        uint8 rotation, mirror;
        float uv[4][2];
    } cases[] = {
        {0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, {1, 0, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
        {2, 0, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}}, {3, 0, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        {1, 1, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}}, {0, 1, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
    };
    for (const auto& c : cases) {
        cJNAutoRefCount<cVX9CellTextureModel> model(new cVX9CellTextureModel);
        Entry e = E(2, 2);
        e.rotation = c.rotation;
        e.mirror = c.mirror;
        model->Init(e);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(model->GetVertex(i).uv[0], c.uv[i][0]) << int(c.rotation) << int(c.mirror) << i;
            EXPECT_EQ(model->GetVertex(i).uv[1], c.uv[i][1]) << int(c.rotation) << int(c.mirror) << i;
            EXPECT_EQ(model->GetCornerUV(i)[0], c.uv[i][0]);
        }
    }
}

TEST_F(LotTextures, AnInitialisedModelTellsTheRendererItsOwnLayerThroughTheModelInstance) {
    // The renderer reads the properties of every model through cIY3DModelInstance; bit 0x08 puts a
    // lot's ground in its own layer of the backing store.
    cJNAutoRefCount<cVX9CellTextureModel> model(new cVX9CellTextureModel);
    const cIY3DModelInstance* instance = model.get();
    EXPECT_EQ(instance->GetProperties(), kY3DModelPropertyOpaque);
    model->Init(E(1, 1));
    EXPECT_EQ(instance->GetProperties(), 10);
    EXPECT_EQ(model->GetModelInstanceProperties(), 10u);
}

TEST_F(LotTextures, DrawTypesFollowCombineModeAlphaAndTexture) {
    textures.Add(0x700, 1, true);  // a texture with alpha
    textures.Add(0x800, 1, false); // an opaque one
    const struct {
        uint32 texture;
        uint8 alpha, combine;
        cVX9CellTextureModel::DrawType type;
    } cases[] = {
        {0x800, 200, 255, cVX9CellTextureModel::kDrawTranslucent},
        {0x800, 255, 0, cVX9CellTextureModel::kDrawCombine},
        {0x800, 255, 255, cVX9CellTextureModel::kDrawOpaque},
        {0x700, 255, 255, cVX9CellTextureModel::kDrawTranslucent},
    };
    for (const auto& c : cases) {
        cJNAutoRefCount<cVX9CellTextureModel> model(new cVX9CellTextureModel);
        Entry e = E(1, 1, c.texture, c.alpha);
        e.combineMode = c.combine;
        model->Init(e);
        EXPECT_TRUE(model->LoadTextures(2)) << "falls back to the plain record";
        EXPECT_NE(model->GetTextureBinding(), nullptr);
        EXPECT_EQ(model->GetDrawType(), c.type) << c.texture << " " << int(c.alpha) << " " << int(c.combine);
    }
    cJNAutoRefCount<cVX9CellTextureModel> missing(new cVX9CellTextureModel);
    missing->Init(E(1, 1, 0x999));
    EXPECT_FALSE(missing->LoadTextures(0));
    EXPECT_EQ(missing->GetTextureBinding(), nullptr);
}

// The renderer as far as the cell texture models use it: packing render states.
class PackingServices : public occtest::FakeRenderer {
public:
    bool PackRenderState(const int32 arguments[14], uint64& packed) override {
        packs.emplace_back(arguments, arguments + 14);
        packed = 100 + packs.size(); // 101 opaque, 102 translucent, 103 combine
        return true;
    }
    std::vector<std::vector<int32>> packs;
};

TEST_F(LotTextures, RenderStatesArePackedOnceAndEachDrawTakesItsStateTextureAndColour) {
    cVX9CellTextureModel::ForgetRenderStates();
    cJNAutoRefCount<cVX9CellTextureModel> early(new cVX9CellTextureModel);
    early->Init(E(1, 1));
    EXPECT_FALSE(cVX9CellTextureModel::GetRenderStates().setUp) << "no services yet: nothing packed";

    PackingServices services;
    QP::spRenderer = &services;
    cJNAutoRefCount<cVX9CellTextureModel> first(new cVX9CellTextureModel);
    first->Init(E(1, 1));
    cJNAutoRefCount<cVX9CellTextureModel> second(new cVX9CellTextureModel);
    second->Init(E(2, 1));
    QP::spRenderer = nullptr;
    const std::vector<std::vector<int32>> arguments{
        {1, 1, 1, 0, 0, 1, 0, 3, -1, -1, -1, -1, 1, -1}, // opaque
        {1, 1, 1, 1, 1, 1, 0, 3, 4, 5, 4, 0, 1, -1},     // translucent
        {1, 0, 1, 0, 1, 1, 0, 1, 4, 5, -1, -1, -1, -1},  // combine
    };
    EXPECT_EQ(services.packs, arguments) << "packed once, for the first model";
    const auto& states = cVX9CellTextureModel::GetRenderStates();
    EXPECT_TRUE(states.setUp);
    EXPECT_EQ(std::vector<uint8>(states.combiner, states.combiner + 7),
              (std::vector<uint8>{0, 0, 2, 0x21, 1, 0, 3}));

    textures.Add(0x700, 1, true); // with alpha
    textures.Add(0x800 + 2, 4);   // four frames at zoom 2
    textures.Add(0x800, 1);       // the plain record
    const float light[3] = {0.5f, 1.0f, 1.0f};
    const struct {
        const char* what;
        uint32 texture;
        uint8 alpha, combine, frame;
        bool pass, translucency, halve;
        bool draws;
        cVX9CellTextureModel::DrawResult result;
        uint64 state;
        uint8 mode;
        float textureAlpha;
        uint32 frameDrawn;
    } cases[] = {
        {"opaque", 0x800, 255, 255, 2, false, false, false, true, cVX9CellTextureModel::kDrawn, 101, 0, 1, 2},
        {"a frame past the count", 0x800, 255, 255, 9, false, false, false, true,
         cVX9CellTextureModel::kDrawn, 101, 0, 1, 0},
        {"the other pass", 0x800, 255, 255, 0, true, true, false, false, cVX9CellTextureModel::kDrawn, 0, 0,
         1, 0},
        {"no texture", 0x999, 255, 255, 0, false, true, false, false, cVX9CellTextureModel::kDrawn, 0, 0, 1,
         0},
        {"translucent, waits", 0x800, 200, 255, 0, false, false, false, false,
         cVX9CellTextureModel::kDeferred, 0, 0, 1, 0},
        {"translucent", 0x800, 200, 255, 0, false, true, false, true, cVX9CellTextureModel::kDrawn, 102, 0, 1,
         0},
        {"texture alpha", 0x700, 255, 255, 0, false, true, false, true, cVX9CellTextureModel::kDrawn, 102, 0,
         1, 0},
        {"combine, waits", 0x800, 255, 0, 0, false, false, false, false, cVX9CellTextureModel::kDeferred, 0,
         0, 1, 0},
        {"combine", 0x800, 102, 3, 0, false, true, false, true, cVX9CellTextureModel::kDrawn, 103, 3, 0.4f,
         0},
        {"combine 3 on a driver without it", 0x800, 102, 3, 0, false, true, true, true,
         cVX9CellTextureModel::kDrawn, 103, 1, 0.2f, 0},
        {"combine 2 on that driver", 0x800, 102, 2, 0, false, true, true, true, cVX9CellTextureModel::kDrawn,
         103, 2, 0.4f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cJNAutoRefCount<cVX9CellTextureModel> model(new cVX9CellTextureModel);
        Entry e = E(1, 1, c.texture, c.alpha, c.frame);
        e.combineMode = c.combine;
        e.red = 255;
        e.green = 51;
        model->Init(e);
        cVX9CellTextureModel::DrawSetup setup;
        cVX9CellTextureModel::DrawResult result = cVX9CellTextureModel::kDeferred;
        EXPECT_EQ(model->PrepareDraw(2, 1, c.pass, c.translucency, light, c.halve, setup, result), c.draws);
        EXPECT_EQ(result, c.result);
        if (!c.pass) {
            EXPECT_EQ(model->GetCurrentZoom(), 2) << "the model follows the view";
            EXPECT_EQ(model->GetCurrentRotation(), 1);
        }
        if (!c.draws)
            continue;
        EXPECT_EQ(setup.binding, model->GetTextureBinding());
        EXPECT_EQ(setup.renderState, c.state);
        EXPECT_EQ(setup.frame, c.frameDrawn);
        EXPECT_FLOAT_EQ(setup.quadAlpha, c.alpha / 255.0f);
        EXPECT_EQ(setup.combine, c.combine != 255);
        if (setup.combine) {
            EXPECT_EQ(setup.combiner[0], c.mode);
            EXPECT_EQ(std::vector<uint8>(setup.combiner + 1, setup.combiner + 7),
                      (std::vector<uint8>{0, 2, 0x21, 1, 0, 3}));
            EXPECT_FLOAT_EQ(setup.textureColor[0], 0.5f) << "red x the light";
            EXPECT_FLOAT_EQ(setup.textureColor[1], 0.2f);
            EXPECT_FLOAT_EQ(setup.textureColor[3], c.textureAlpha);
        }
    }
    cVX9CellTextureModel::ForgetRenderStates();
}

TEST_F(LotTextures, AFlatLotLiesAtItsLevelOtherCellsFollowTheTerrain) {
    AddLot(3, 4, 4, 4, 50.0f, true);
    terrain.vertices[{3, 4}] = 40;
    terrain.vertices[{4, 5}] = 61;
    terrain.vertices[{6, 4}] = 70;
    auto o = NewOccupant();
    bool changed = false;
    Set(*o, {E(3, 4), E(4, 4)}, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Box(*o), (std::vector<float>{48.1f, 50.0f, 64.1f, 79.9f, 50.1f, 79.9f}));
    float centre[3];
    o->GetPosition(centre);
    EXPECT_FLOAT_EQ(centre[1], 50.05f);
    o->LoadModels(false);
    cVX9CellTextureModel* flat = Models(*o)[0];
    EXPECT_TRUE(flat->IsFlat());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(flat->GetVertex(i).position[1], 50.0f);
    float min[3], max[3];
    flat->GetWorldBounds(min, max);
    EXPECT_EQ(min[1], 48.0f);
    EXPECT_EQ(max[1], 52.0f);
    flat->SetupVertices(false, true, nullptr, nullptr);
    EXPECT_EQ(flat->GetVertex(0).color[0], 10) << "lit colour on a flat cell";
    EXPECT_EQ(flat->GetVertex(0).color[3], 255);

    // Beside the lot: the terrain of the cells.
    auto ground = NewOccupant();
    Set(*ground, {E(5, 4), E(5, 5)});
    EXPECT_EQ(Box(*ground), (std::vector<float>{80.1f, 0.0f, 64.1f, 95.9f, 70.0f, 95.9f}));
    ground->LoadModels(false);
    cVX9CellTextureModel* slope = Models(*ground)[0];
    EXPECT_FALSE(slope->IsFlat());
    EXPECT_EQ(slope->GetVertex(1).position[1], 70.0f) << "corner (6, 4)";
    slope->GetWorldBounds(min, max);
    EXPECT_EQ(min[1], -2.0f);
    EXPECT_EQ(max[1], 72.0f);

    // A change of the terrain under it.
    terrain.vertices[{6, 4}] = 90;
    ground->UpdateVertexAltitudes(false, false, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Box(*ground)[4], 90.0f);
    ground->UpdateVertexAltitudes(true, false, &changed);
    EXPECT_FALSE(changed);
}

TEST_F(LotTextures, NoEntriesChangeNothing) {
    auto o = NewOccupant();
    Set(*o, {E(3, 4)});
    const std::vector<float> box = Box(*o);
    bool changed = true;
    o->SetTextureSpecification(nullptr, 0, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(Box(*o), box);
    EXPECT_EQ(o->GetEntries().size(), 1u);
}

TEST_F(LotTextures, TheRecordKeepsEveryEntryAndADamagedOneIsRefused) {
    auto o = NewOccupant();
    o->SetUsage(-5);
    Entry odd = E(7, 9, 0xCAFE, 77, 3);
    odd.rotation = 2;
    odd.mirror = 1;
    odd.red = 1;
    odd.green = 2;
    odd.blue = 3;
    odd.combineMode = 4;
    Set(*o, {E(7, 8), odd});
    ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
    cJNMemOStream out;
    ASSERT_TRUE(o->Write(out));
    auto back = NewOccupant();
    cJNMemIStream in(out.GetData(), out.GetSize());
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(in.GetAvailable(), 0u);
    EXPECT_EQ(back->GetEntries(), o->GetEntries());
    EXPECT_EQ(back->GetUsage(), -5);
    EXPECT_EQ(Box(*back), Box(*o));
    EXPECT_EQ(back->GetType(), kVX9OccupantTypeLotBaseTexture);

    // The end of the record: usage, entry count, then per entry the texture id and ten bytes.
    const std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    const std::vector<uint8> tail{0xFB,                   // usage -5
                                  0x02, 0x00, 0x00, 0x00, // two entries
                                  0x00, 0x01, 0x00, 0x00, 7, 8, 0, 0, 255, 255, 255, 255, 255, 0,
                                  0xFE, 0xCA, 0x00, 0x00, 7, 9, 2, 1, 1,   2,   3,   77,  4,   3};
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    ASSERT_GT(bytes.size(), tail.size() + 24);
    EXPECT_EQ(std::vector<uint8>(bytes.end() - tail.size(), bytes.end()), tail);

    // Damaged: another version, a count the record cannot hold, a cut record.
    const size_t countAt = bytes.size() - 2 * cVX9LotBaseTextureOccupant::kStoredEntryBytes - 4;
    auto withCount = [&](uint32 n) {
        std::vector<uint8> b = bytes;
        for (int i = 0; i < 4; ++i)
            b[countAt + i] = static_cast<uint8>(n >> (8 * i));
        return b;
    };
    std::vector<uint8> v1 = bytes;
    v1[0] = 1;
    const std::vector<std::vector<uint8>> damaged = {v1, withCount(3), withCount(0xFFFFFFFF),
                                                     std::vector<uint8>(bytes.begin(), bytes.end() - 1)};
    for (const auto& record : damaged) {
        auto fresh = NewOccupant();
        Set(*fresh, {E(1, 1)});
        cJNMemIStream damagedIn(record.data(), static_cast<uint32>(record.size()));
        EXPECT_FALSE(fresh->Read(damagedIn));
        EXPECT_EQ(fresh->GetEntries().size(), 1u);
        EXPECT_EQ(fresh->GetEntries()[0].x, 1);
    }
    // A shorter count reads fewer entries and leaves bytes over: the record is whole, so it reads.
    auto one = NewOccupant();
    const std::vector<uint8> shorter = withCount(1);
    cJNMemIStream shortIn(shorter.data(), static_cast<uint32>(shorter.size()));
    EXPECT_TRUE(one->Read(shortIn));
    EXPECT_EQ(one->GetEntries().size(), 1u);
    manager->RemoveOccupant(o.get(), true, 0);
}

} // namespace

TEST_F(LotTextures, ACellWhoseNewTextureIsMissingDrawsNothingRatherThanItsOldOne) {
    textures.Add(0x700, 1, true); // the ground before, with alpha
    auto o = NewOccupant();
    Set(*o, {E(1, 1, 0x700)});
    o->LoadModels(false);
    cVX9CellTextureModel* model = Models(*o)[0];
    cVX9CellTextureModel::DrawSetup setup;
    cVX9CellTextureModel::DrawResult result = cVX9CellTextureModel::kDeferred;
    ASSERT_TRUE(model->PrepareDraw(0, 0, false, true, nullptr, false, setup, result));
    ASSERT_NE(model->GetTextureBinding(), nullptr);

    // The same cell, now given a texture that is not there: updated in place.
    Set(*o, {E(1, 1, 0x999)});
    ASSERT_EQ(Models(*o)[0], model);
    EXPECT_EQ(model->GetTextureBinding(), nullptr) << "the old texture is not the cell's any more";
    EXPECT_EQ(model->GetDrawType(), cVX9CellTextureModel::kDrawOpaque) << "nor is its alpha";
    EXPECT_FALSE(model->PrepareDraw(0, 0, false, true, nullptr, false, setup, result));
    EXPECT_EQ(result, cVX9CellTextureModel::kDrawn);

    // And at another zoom, where neither record is there either.
    EXPECT_FALSE(model->PrepareDraw(3, 0, false, true, nullptr, false, setup, result));
    EXPECT_EQ(model->GetTextureBinding(), nullptr);
}
