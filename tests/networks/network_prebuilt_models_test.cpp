// The prebuilt piece's models: what it asks the model source for at each view (placed, turned,
// bent, cut or as made; the support beside it), and what it keeps of them.
#include <gtest/gtest.h>

#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_model_instance_basic.h"
#include "networks/interfaces/vx9_network_model_source.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar.h"

namespace {

class MadeModel final : public cY3DModelInstanceBasic {
public:
    void GetWorldBounds(cY3DBoundingBox& box) const override { box = bounds; }
    void GetSortValue(uint32& value) const override { value = 0; }
    cY3DBoundingBox bounds;
};

// Records every request and answers each with a model of its own (or with none).
class RecordingSource final : public cIVX9NetworkModelSource {
public:
    RecordingSource() { VX9SetNetworkModelSource(this); }
    ~RecordingSource() { VX9SetNetworkModelSource(nullptr); }
    cIY3DModelInstance* MakeModel(const tVX9NetworkModelRequest& r) override {
        asked.push_back(r);
        if (!answers)
            return nullptr;
        auto* m = new MadeModel;
        m->bounds = madeBounds;
        m->AddRef(); // the list's
        m->AddRef(); // the caller's
        made.push_back(m);
        return m;
    }
    bool MeasureModel(const tVX9NetworkModelRequest& r, float min[3], float max[3]) override {
        measured.push_back(r);
        if (measure.IsEmpty())
            return false;
        for (int i = 0; i < 3; ++i)
            min[i] = measure.min[i], max[i] = measure.max[i];
        return true;
    }
    std::vector<tVX9NetworkModelRequest> asked, measured;
    std::vector<cIY3DModelInstance*> made; // one reference each, the test's to give back
    bool answers = true;
    cY3DBoundingBox measure, madeBounds; // empty: the source cannot tell, the model has no bounds
};

cJNAutoRefCount<cVX9NetworkOccupantWithPreBuiltModel> Prebuilt(cVXResExemplar* exemplar, uint8 turn,
                                                               uint32 flags = 0) {
    cJNAutoRefCount<cVX9NetworkOccupantWithPreBuiltModel> piece(new cVX9NetworkOccupantWithPreBuiltModel);
    const float corners[4][3] = {{32, 0, 48}, {32, 0, 64}, {48, 16, 64}, {48, 16, 48}};
    piece->SetNetworkFlag(flags);
    EXPECT_TRUE(piece->Init(corners));
    const float offset[3] = {1, 2, 3};
    if (exemplar)
        piece->AddModel(exemplar, offset, turn);
    return piece;
}

std::vector<cIY3DModelInstance*> Ask(cVX9NetworkOccupantWithPreBuiltModel& piece, int32 rotation) {
    cIY3DModelInstance* out[4] = {};
    int32 count = 0;
    piece.GetModelInstances(2, rotation, out, 4, count);
    std::vector<cIY3DModelInstance*> models(out, out + count);
    for (cIY3DModelInstance* m : models)
        m->Release();
    return models;
}

TEST(NetworkPrebuiltModels, ThePieceAsksForItsModelBentAndTurnedAtEveryView) {
    RecordingSource source;
    cJNAutoRefCount<cVXResExemplar> exemplar(new cVXResExemplar);
    for (const uint8 turn : {0x00, 0x01, 0x02, 0x03, 0x81}) {
        SCOPED_TRACE(int(turn));
        source.asked.clear();
        auto piece = Prebuilt(exemplar.get(), turn);
        for (int32 view = 0; view < 4; ++view) {
            const auto models = Ask(*piece, view);
            ASSERT_EQ(models.size(), 2u);
            EXPECT_EQ(models[0], piece->AsModelInstance());
            EXPECT_EQ(models[1], piece->GetModel()) << "the model made is kept";
            EXPECT_EQ(models[1], source.made.back());
        }
        ASSERT_EQ(source.asked.size(), 4u) << "asked again at each view, never turned";
        for (int32 view = 0; view < 4; ++view) {
            const tVX9NetworkModelRequest& r = source.asked[size_t(view)];
            EXPECT_EQ(r.occupant, static_cast<cIVX9Occupant*>(piece.get()));
            EXPECT_EQ(r.rotation, view);
            EXPECT_EQ(r.pieceRotation, turn & 3);
            EXPECT_FLOAT_EQ(r.angle, -float(turn & 3) * 1.5707964f) << "by the piece's turn, not the view's";
            EXPECT_EQ(r.mirrored, (turn & 0x80) != 0);
            EXPECT_EQ(r.translation[0], 40.0f + 1);
            EXPECT_EQ(r.translation[1], 16.0f + 2) << "from the highest corner";
            EXPECT_EQ(r.translation[2], 56.0f + 3);
            EXPECT_TRUE(r.bend && !r.clip && r.light);
            EXPECT_EQ(r.planeA[0], piece->GetShear()[0]);
            EXPECT_EQ(r.planeB[2], piece->GetShear()[5]);
            EXPECT_EQ(r.alpha, 255u);
        }
        EXPECT_TRUE(piece->HasProperty(kVX9PropertyPrebuiltModelAdded));
        ASSERT_TRUE(piece->Shutdown());
        EXPECT_EQ(piece->GetModel(), nullptr);
    }
    for (cIY3DModelInstance* m : source.made)
        m->Release();
}

TEST(NetworkPrebuiltModels, BridgesCutAtTheGroundModelsAsMadeStayAsTheyAreAndFacingOnesTurnWithTheView) {
    RecordingSource source;
    cJNAutoRefCount<cVXResExemplar> plain(new cVXResExemplar), asMade(new cVXResExemplar),
        facing(new cVXResExemplar);
    cVXPropertyHelp::SetPropertyValue(asMade->AsIVXPropertyHolder(), 0x6A845768u, true);
    cVXPropertyHelp::SetPropertyValue(facing->AsIVXPropertyHolder(), 0x27812821u, true);

    auto bridge = Prebuilt(plain.get(), 1, kVX9NetworkPieceBridge);
    Ask(*bridge, 0);
    ASSERT_EQ(source.asked.size(), 1u);
    EXPECT_TRUE(source.asked[0].clip);
    EXPECT_FALSE(source.asked[0].bend);
    EXPECT_EQ(source.asked[0].clipBelow, 0.0f - (16.0f + 2.0f)) << "the ground (none: 0) below the model";

    auto made = Prebuilt(asMade.get(), 0);
    Ask(*made, 0);
    EXPECT_FALSE(source.asked[1].bend);
    EXPECT_FALSE(source.asked[1].light);
    EXPECT_FALSE(made->HasProperty(kVX9PropertyPrebuiltModelAdded)) << "the same at every view";

    auto facer = Prebuilt(facing.get(), 2);
    Ask(*facer, 3);
    EXPECT_TRUE(source.asked[2].facing);
    EXPECT_FLOAT_EQ(source.asked[2].angle, -3 * 1.5707964f);

    // The support stands beside the model, turned further.
    const float offset[3] = {0, -5, 0};
    bridge->AddSupportModel(0x77, 0.5f, offset);
    const auto models = Ask(*bridge, 0);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[2], bridge->GetSupportModel());
    const tVX9NetworkModelRequest& support = source.asked.back();
    EXPECT_EQ(support.instance, 0x77u);
    EXPECT_FLOAT_EQ(support.angle, -1.5707964f + 0.5f);
    EXPECT_EQ(support.translation[1], 18.0f - 5.0f);
    EXPECT_FALSE(support.clip || support.bend);

    // Translucency reaches the models; a view with no model keeps none.
    bridge->SetTranslucency(true, 51);
    EXPECT_TRUE(bridge->GetModel()->GetDrawAttributes().flags & VX9DrawAttributes::kTranslucent);
    EXPECT_FLOAT_EQ(bridge->GetSupportModel()->GetDrawAttributes().alpha, 0.2f);
    Ask(*bridge, 1);
    EXPECT_EQ(source.asked.back().alpha, 51u);
    source.answers = false;
    EXPECT_EQ(Ask(*bridge, 2).size(), 1u);
    EXPECT_EQ(bridge->GetModel(), nullptr);
    for (auto* p : {bridge.get(), made.get(), facer.get()})
        ASSERT_TRUE(p->Shutdown());
    for (cIY3DModelInstance* m : source.made)
        m->Release();
}

TEST(NetworkPrebuiltModels, WithoutAnExemplarOrASourceOnlyThePieceIsHandedOut) {
    auto bare = Prebuilt(nullptr, 0);
    {
        RecordingSource source;
        EXPECT_EQ(Ask(*bare, 0).size(), 1u);
        EXPECT_TRUE(source.asked.empty());
    }
    cJNAutoRefCount<cVXResExemplar> exemplar(new cVXResExemplar);
    auto piece = Prebuilt(exemplar.get(), 0);
    EXPECT_EQ(Ask(*piece, 0).size(), 1u) << "no source installed";
    ASSERT_TRUE(bare->Shutdown());
    ASSERT_TRUE(piece->Shutdown());
}

TEST(NetworkPrebuiltModels, TheBoxCoversTheModelsKeptToTheCellWithoutMakingAny) {
    RecordingSource source;
    cJNAutoRefCount<cVXResExemplar> exemplar(new cVXResExemplar);
    float min[3], max[3];
    // A source that cannot measure: the quad's box (corners 0 to 16 high over x 32-48, z 48-64).
    auto quadOnly = Prebuilt(exemplar.get(), 0);
    quadOnly->GetBoundingBox(min, max);
    EXPECT_EQ(min[1], 0.0f);
    EXPECT_EQ(max[1], 16.0f);

    // Measured before any model is made: the model's height, held to the cell across; the support
    // is measured too, and nothing is made for the measure.
    source.measure = cY3DBoundingBox(20, -3, 40, 60, 25, 70);
    auto piece = Prebuilt(exemplar.get(), 1);
    piece->GetBoundingBox(min, max);
    EXPECT_EQ(min[0], 32.0f);
    EXPECT_EQ(max[0], 48.0f);
    EXPECT_EQ(min[2], 48.0f);
    EXPECT_EQ(max[2], 64.0f);
    EXPECT_EQ(min[1], -3.0f);
    EXPECT_EQ(max[1], 25.0f);
    EXPECT_TRUE(source.asked.empty()) << "no model made to measure";
    ASSERT_FALSE(source.measured.empty());
    EXPECT_EQ(source.measured.back().pieceRotation, 1);

    // Once models are made, the box is theirs.
    source.madeBounds = cY3DBoundingBox(35, 4, 50, 45, 30, 60);
    ASSERT_EQ(Ask(*piece, 0).size(), 2u);
    piece->GetBoundingBox(min, max);
    EXPECT_EQ(min[0], 32.0f) << "widened by the quad";
    EXPECT_EQ(max[0], 48.0f);
    EXPECT_EQ(min[1], 0.0f);
    EXPECT_EQ(max[1], 30.0f);
    for (auto* p : {quadOnly.get(), piece.get()})
        ASSERT_TRUE(p->Shutdown());
    for (cIY3DModelInstance* m : source.made)
        m->Release();
}

} // namespace
