// Model instances: basic instances of objects with their own geometry, full instances of a
// resource model (transform copies, lazy bounds, transparent models, sort values, drawing and
// picking through the renderer's side), and their object-model faces.
#include <gtest/gtest.h>

#include "model3d/instance/y3d_instance_renderer.h"
#include "model3d/interfaces/y3d_model_instance_basic.h"
#include "model3d/model3d_fakes.h"

namespace {

using model3dtest::FakeBinding;
using model3dtest::FakeBindingFactory;
using model3dtest::FakeResModel;

class CountedOwner final : public cJNUnknown {};

class Wall final : public cY3DModelInstanceBasic {
public:
    void GetWorldBounds(cY3DBoundingBox& box) const override { box = {0, 0, 0, 16, 4, 1}; }
    void GetSortValue(uint32& value) const override { value = 99; }
};

TEST(Y3DModelInstanceBasic, OwnGeometryInWorldSpace) {
    cJNAutoRefCount<Wall> wall(new Wall());
    EXPECT_EQ(wall->GetProperties(), 2);
    EXPECT_EQ(wall->GetDrawAttributes(), VX9DrawAttributes());
    cY3DBoundingBox box;
    wall->GetBounds(box);
    EXPECT_EQ(box, cY3DBoundingBox(0, 0, 0, 16, 4, 1)) << "model bounds are the world bounds";

    cY3DTransform moved;
    moved.SetTranslation({5, 5, 5});
    wall->SetTransform(moved);
    cY3DTransform t;
    t.SetScale(3);
    wall->GetTransform(t);
    EXPECT_TRUE(t.IsIdentity()) << "always the identity, whatever was set";
    EXPECT_FALSE(wall->Pick(nullptr));
    EXPECT_TRUE(wall->Draw(nullptr, false));
    EXPECT_EQ(wall->GetResModel(), nullptr);

    cJNAutoRefCount<CountedOwner> owner(new CountedOwner());
    wall->SetOwner(owner.get());
    EXPECT_EQ(owner->RefCount(), 2u);
    wall->SetOwner(owner.get());
    EXPECT_EQ(owner->RefCount(), 2u) << "the same owner again changes no count";
    EXPECT_EQ(wall->GetOwner(), owner.get());

    cIY3DModelInstance* face = nullptr;
    ASSERT_TRUE(wall->QueryInterface(kIY3DModelInstanceIID, reinterpret_cast<void**>(&face)));
    EXPECT_EQ(face, static_cast<cIY3DModelInstance*>(wall.get()));
    uint32 sort = 0;
    face->GetSortValue(sort);
    EXPECT_EQ(sort, 99u);
    face->Release();
    wall = nullptr;
    EXPECT_EQ(owner->RefCount(), 1u) << "the owner is released with the instance";
}

// An owner that holds the one reference to its instance and lets go of it when it goes itself.
class HoldingOwner final : public cJNUnknown {
public:
    explicit HoldingOwner(cIY3DModelInstance* held) : mHeld(held) {}
    ~HoldingOwner() override { mHeld->Release(); }

private:
    cIY3DModelInstance* mHeld;
};

// Handing the instance to a new owner while the old one holds the last reference to it: the old
// owner goes, taking the instance with it, and nothing may be written to the instance after that.
TEST(Y3DModelInstanceBasic, ANewOwnerIsStoredBeforeTheOldOneIsReleased) {
    auto* wall = new Wall();
    wall->AddRef();                       // the one reference to the wall, the owner's
    wall->SetOwner(new HoldingOwner(wall)); // the one reference to the owner, the wall's
    cJNAutoRefCount<CountedOwner> next(new CountedOwner());
    wall->SetOwner(next.get()); // the old owner goes, and the wall with it
    EXPECT_EQ(next->RefCount(), 1u) << "the wall that went released its new owner";
}

// Records what the instances ask of the renderer.
class RecordingRenderer final : public cIY3DInstanceRenderer {
public:
    RecordingRenderer() { Y3DSetInstanceRenderer(this); }
    ~RecordingRenderer() { Y3DSetInstanceRenderer(nullptr); }
    void RenderModelInstance(VX9DrawContext* c, cIY3DModelInstance* i, cIY3DMeshAndMaterial* m,
                             VX9DrawAttributes* a, bool highlight) override {
        context = c;
        instance = i;
        meshes = m;
        attributes = *a;
        highlightPass = highlight;
        ++draws;
    }
    bool ModelPick(cVX9PickContext*, const cIY3DModelInstance* i, const cIY3DMeshAndMaterial* m) override {
        picked = i;
        pickedMeshes = m;
        return true;
    }
    VX9DrawContext* context = nullptr;
    cIY3DModelInstance* instance = nullptr;
    cIY3DMeshAndMaterial* meshes = nullptr;
    VX9DrawAttributes attributes;
    bool highlightPass = false;
    int draws = 0;
    const cIY3DModelInstance* picked = nullptr;
    const cIY3DMeshAndMaterial* pickedMeshes = nullptr;
};

class FullInstance : public testing::Test {
protected:
    FullInstance() : model(new FakeResModel(3)), instance(new cY3DModelInstance()) {}
    void Fill() {
        ASSERT_TRUE(model->GetModelFrame(0, &instance->ModelData()));
        instance->SetModelResource(model.get());
    }
    cJNAutoRefCount<FakeResModel> model;
    cJNAutoRefCount<cY3DModelInstance> instance;
};

TEST_F(FullInstance, TransformsAreCopiedWithTheirCounters) {
    cY3DTransform t;
    t.SetOrientation(cY3DMatrix3({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}));
    t.SetTranslation({16, 0, 32});
    t.SetScale(2);
    const uint8 before = t.GetCounter();
    instance->SetTransform(t);
    cY3DTransform back;
    const uint8 backBefore = back.GetCounter();
    instance->GetTransform(back);
    EXPECT_EQ(back.GetRotation(), t.GetRotation());
    EXPECT_EQ(back.GetTranslation(), t.GetTranslation());
    EXPECT_EQ(back.GetScale(), 2.0f);
    EXPECT_EQ(back.GetFlags(), 7);
    EXPECT_EQ(t.GetCounter(), before) << "the source is only read";
    EXPECT_EQ(uint8(back.GetCounter() - backBefore), 1);
    EXPECT_EQ(instance->Transform().GetCounter(), 1) << "the instance's own counter rose by one";
}

TEST_F(FullInstance, BoundsComeLazilyFromTheResourceModel) {
    // Without a resource model: no bounds, in model or world space, and the flag stays set.
    cY3DTransform t;
    t.SetTranslation({100, 0, 0});
    instance->SetTransform(t);
    cY3DBoundingBox box;
    instance->GetWorldBounds(box);
    EXPECT_TRUE(box.IsEmpty());
    EXPECT_TRUE(instance->AreBoundsDirty());

    Fill();
    EXPECT_EQ(model->boundsAsked, 0) << "not until asked";
    instance->GetBounds(box);
    EXPECT_EQ(box, model->bounds);
    instance->GetWorldBounds(box);
    EXPECT_EQ(box, cY3DBoundingBox(99, 0, -2, 101, 3, 2));
    EXPECT_EQ(model->boundsAsked, 1) << "asked once";
    EXPECT_FALSE(instance->AreBoundsDirty());
    EXPECT_EQ(instance->GetResModel(), model.get());
    EXPECT_EQ(model->GetRefCount(), 2u) << "the instance holds the model";
}

TEST_F(FullInstance, TransparentModelsAreMarkedWhenTheirResourceIsRecorded) {
    struct Case {
        uint8 source, dest;
        uint16 flags;
        int32 properties;
        uint8 drawFlags;
        uint16 renderFlags;
        uint8 envMode;
    };
    const Case cases[] = {
        // Additive: properties 4, draw flags 0x0E, depth writes off, stage 0 replaces.
        {kGDBlendDstColor, kGDBlendOne, 0x1B2, 4, 0x0E, 0x132, 0},
        // Blended: only the properties.
        {kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha, 0x192, 4, 0, 0x192, 1},
        // Opaque: nothing.
        {kGDBlendOne, kGDBlendZero, 0x182, 2, 0, 0x182, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        model->material.blendSource = c.source;
        model->material.blendDest = c.dest;
        model->material.renderFlags = c.flags;
        model->material.stageCount = 1;
        cJNAutoRefCount<cY3DModelInstance> i(new cY3DModelInstance());
        ASSERT_TRUE(model->GetModelFrame(0, &i->ModelData()));
        i->SetModelResource(model.get());
        EXPECT_EQ(i->GetProperties(), c.properties);
        EXPECT_EQ(i->GetDrawAttributes().flags, c.drawFlags);
        EXPECT_EQ(i->Material(0).renderFlags, c.renderFlags);
        EXPECT_EQ(i->Material(0).stages[0].envMode, c.envMode);
        EXPECT_EQ(model->material.renderFlags, c.flags) << "the instance changes its own copy";
    }
}

TEST_F(FullInstance, SortValuesComeFromTheFirstStagesTexture) {
    uint32 sort = 7;
    instance->GetSortValue(sort);
    EXPECT_EQ(sort, 0u) << "no materials";
    Fill();
    FakeBinding binding(0xBEEF);
    instance->Material(0).stages[0].SetBinding(&binding);
    instance->GetSortValue(sort);
    EXPECT_EQ(sort, 0u) << "no binding factory: nothing to ask";
    {
        FakeBindingFactory factory;
        instance->GetSortValue(sort);
        EXPECT_EQ(sort, 0xBEEFu);
    }
    instance->Material(0).stages[0].SetBinding(nullptr);
    EXPECT_EQ(binding.refs, 0u);
}

TEST_F(FullInstance, DrawsAndIsPickedThroughTheRenderersSide) {
    Fill();
    auto* context = reinterpret_cast<VX9DrawContext*>(0x40);
    EXPECT_FALSE(instance->Draw(context, false)) << "no renderer: nothing drawn";
    EXPECT_FALSE(instance->Pick(nullptr));
    RecordingRenderer renderer;
    instance->DrawAttributes().flags = VX9DrawAttributes::kHighlighted;
    EXPECT_TRUE(instance->Draw(context, true));
    EXPECT_EQ(renderer.draws, 1);
    EXPECT_EQ(renderer.context, context);
    EXPECT_EQ(renderer.instance, static_cast<cIY3DModelInstance*>(instance.get()));
    EXPECT_EQ(renderer.meshes->MeshCount(), 1u);
    EXPECT_EQ(renderer.attributes.flags, VX9DrawAttributes::kHighlighted);
    EXPECT_TRUE(renderer.highlightPass);
    EXPECT_TRUE(instance->Pick(nullptr));
    EXPECT_EQ(renderer.pickedMeshes, static_cast<cIY3DMeshAndMaterial*>(instance.get()));
}

TEST_F(FullInstance, AnswersItsFacesAndReleasesWhatItHolds) {
    Fill();
    cJNAutoRefCount<CountedOwner> owner(new CountedOwner());
    instance->SetOwner(owner.get());
    void* face = nullptr;
    ASSERT_TRUE(instance->QueryInterface(kIY3DModelInstanceIID, &face));
    EXPECT_EQ(face, static_cast<cIY3DModelInstance*>(instance.get()));
    ASSERT_TRUE(instance->QueryInterface(kIY3DMeshAndMaterialIID, &face));
    EXPECT_EQ(face, static_cast<cIY3DMeshAndMaterial*>(instance.get()));
    EXPECT_FALSE(instance->QueryInterface(kIY3DModelInstanceAnimatedIID, &face));
    EXPECT_EQ(instance->Release(), 2u);
    EXPECT_EQ(instance->Release(), 1u);
    cY3DVertexArray* vertices = instance->Mesh(0).GetVertexArray();
    vertices->AddRef();
    instance = nullptr;
    EXPECT_EQ(owner->RefCount(), 1u);
    EXPECT_EQ(model->GetRefCount(), 1u);
    EXPECT_EQ(vertices->RefCount(), 1u) << "the frame's arrays were let go";
    vertices->Release();
}

} // namespace
