// The renderer's side of the prebuilt pieces' models: the model the occupant's key names, fetched
// by key, placed, bent or cut, made translucent and owned by the occupant; nothing for a key that
// names nothing or a model that is missing.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/math/y3d_transform.h"
#include "occupants/vx9_occupant.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/vx_property_help.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/networks/square_model.h"
#include "render/networks/vx9_network_model_source.h"
#include "render/networks/vx9_network_occupant_model_instance.h"

namespace {

using rendernettest::SquareModel;

constexpr uint32 kGroup = 0x6B0D4A00;

struct SourceWorld {
    SourceWorld() {
        QP::spRM = rm.get();
        model->SetKey(cKWPersistResourceKey(kVX9ModelResourceType, kGroup, 0x10));
        rm->RegisterResource(static_cast<cIKWPersistResource*>(model.get()));
        support->SetKey(cKWPersistResourceKey(kVX9ModelResourceType, 0xBADB57F1, 0x77));
        rm->RegisterResource(static_cast<cIKWPersistResource*>(support.get()));
        const uint32 key[3] = {kVX9ModelResourceType, kGroup, 0x10};
        cVXPropertyHelp::SetPropertyValue(occupant->AsPropertyHolder(), kVX9ModelKeySingle,
                                          std::vector<uint32>(key, key + 3));
    }
    ~SourceWorld() { QP::spRM = nullptr; }
    cJNAutoRefCount<cKWPersistResourceManager> rm{new cKWPersistResourceManager};
    cJNAutoRefCount<SquareModel> model{new SquareModel}, support{new SquareModel};
    cJNAutoRefCount<cVX9Occupant> occupant{new cVX9Occupant};
    cVX9NetworkModelSource source;
};

// The lowest y of the copy's vertices.
float LowestY(cIY3DModelInstance* made) {
    auto* copy = dynamic_cast<cVX9NetworkOccupantModelInstance*>(made);
    EXPECT_NE(copy, nullptr);
    float lo = 1e30f;
    const cY3DVertexArray* v = copy->Mesh(0).GetVertexArray();
    for (uint32 k = 0; k < v->GetCount(); ++k)
        lo = std::min(lo, v->GetPosition(k).y);
    return lo;
}

TEST(NetworkModelSource, TheKeysModelIsPlacedBentAndOwnedByThePiece) {
    SourceWorld world;
    tVX9NetworkModelRequest r;
    r.occupant = world.occupant.get();
    r.angle = -1.5707964f;
    r.translation[0] = 40, r.translation[1] = 16, r.translation[2] = 56;
    r.bend = true;
    r.planeA[2] = r.planeB[2] = -2.0f; // two lower everywhere
    r.light = false;
    r.alpha = 51;
    cIY3DModelInstance* made = world.source.MakeModel(r);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetOwner(), static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(world.occupant.get())));
    EXPECT_EQ(made->GetResModel(), static_cast<cIY3DResModel*>(world.model.get()));
    cY3DTransform t;
    made->GetTransform(t);
    EXPECT_EQ(t.GetTranslation().x, 40.0f);
    EXPECT_EQ(t.GetTranslation().z, 56.0f);
    EXPECT_NEAR(t.GetRotation().m[0][0], 0.0f, 1e-6f) << "a quarter turn";
    EXPECT_FLOAT_EQ(LowestY(made), -6.0f);
    EXPECT_TRUE(made->GetDrawAttributes().flags & VX9DrawAttributes::kTranslucent);
    EXPECT_FLOAT_EQ(made->GetDrawAttributes().alpha, 0.2f);
    made->Release();
}

TEST(NetworkModelSource, BridgesAreCutSupportsFoundByIdAndMissingModelsGiveNone) {
    SourceWorld world;
    tVX9NetworkModelRequest r;
    r.occupant = world.occupant.get();
    r.clip = true;
    r.clipBelow = 1.0f;
    r.mirrored = true;
    cIY3DModelInstance* cut = world.source.MakeModel(r);
    ASSERT_NE(cut, nullptr);
    EXPECT_GE(LowestY(cut), 1.0f - 1e-4f);
    cY3DTransform t;
    cut->GetTransform(t);
    EXPECT_EQ(t.GetRotation().m[0][0], -1.0f) << "mirrored across x";
    cut->Release();

    r.clip = false;
    r.instance = 0x77; // a support, in the prebuilt models' own group
    cIY3DModelInstance* support = world.source.MakeModel(r);
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->GetResModel(), static_cast<cIY3DResModel*>(world.support.get()));
    support->Release();

    r.instance = 0x78;
    EXPECT_EQ(world.source.MakeModel(r), nullptr) << "no such model";
    r.instance = 0;
    cJNAutoRefCount<cVX9Occupant> keyless(new cVX9Occupant);
    r.occupant = keyless.get();
    EXPECT_EQ(world.source.MakeModel(r), nullptr) << "no key";
    r.occupant = nullptr;
    EXPECT_EQ(world.source.MakeModel(r), nullptr);
}

} // namespace
