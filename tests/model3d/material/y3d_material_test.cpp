// Materials from records through the material manager, materials copied with their bindings, and
// the library's classes made by class id.
#include <gtest/gtest.h>

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/material/y3d_material.h"
#include "model3d/material/y3d_material_manager.h"
#include "model3d/material/y3d_res_material.h"
#include "model3d/model3d_classes.h"
#include "model3d/model3d_fakes.h"
#include "util/text/jn_string.h"

namespace {

cY3DResMaterial Record(uint32 flags, uint16 alphaRef, uint32 stages) {
    cY3DResMaterial r;
    r.renderFlags = flags;
    r.alphaFunc = kGDTestGreater;
    r.depthFunc = kGDTestLessEqual;
    r.blendSource = kGDBlendSrcAlpha;
    r.blendDest = kGDBlendOneMinusSrcAlpha;
    r.alphaRef = alphaRef;
    r.stageCount = stages;
    r.stages[0] = {0x1234, "ground", 7, 7, kGDTexClamp, kGDTexRepeat, kGDTexNearest, kGDTexLinearMipmapLinear};
    r.stages[1] = {0x5678, "lights", 0, 0, kGDTexRepeat, kGDTexClamp, kGDTexLinear, kGDTexNearest};
    return r;
}

TEST(Y3DMaterialManager, MaterialsFromRecords) {
    cJNAutoRefCount<cY3DMaterialManager> manager(new cY3DMaterialManager());
    struct Case {
        uint32 flags;
        uint16 alphaRef;
        uint32 stages;
        uint16 renderFlags;
        uint8 reference;
    };
    const Case cases[] = {
        {0x33, 0x8000, 1, 0x1B3, 128},
        {0x12340002, 0xFFFF, 2, 0x0182, 255},
        {0, 0x00FF, 0, 0x0180, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        cY3DMaterial* m = nullptr;
        ASSERT_TRUE(manager->CreateMaterial(Record(c.flags, c.alphaRef, c.stages), &m));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->RefCount(), 1u);
        EXPECT_EQ(m->valid, 1);
        EXPECT_EQ(m->renderFlags, c.renderFlags) << "depth and colour writes always on";
        EXPECT_EQ(m->alphaRef, c.reference) << "the high byte of the record's value";
        EXPECT_EQ(m->alphaFunc, kGDTestGreater);
        EXPECT_EQ(m->depthFunc, kGDTestLessEqual);
        EXPECT_EQ(m->blendSource, kGDBlendSrcAlpha);
        EXPECT_EQ(m->blendDest, kGDBlendOneMinusSrcAlpha);
        EXPECT_EQ(m->stageCount, c.stages);
        EXPECT_EQ(m->IsTextured(), c.stages != 0);
        for (uint32 i = 0; i < 2; ++i) {
            const cY3DTexStageInfo& s = m->stages[i];
            if (i < c.stages) {
                EXPECT_EQ(s.textureId, Record(0, 0, 0).stages[i].textureId);
                EXPECT_EQ(s.envMode, kGDTexEnvModulate) << "the default mode";
                EXPECT_EQ(s.coordSource, 0);
                EXPECT_EQ(s.flags, 0);
                EXPECT_EQ(s.scale, 1.0f);
            } else {
                EXPECT_EQ(s.envMode, 0xFF) << "a stage past the count";
                EXPECT_EQ(s.wrapS, kGDTexRepeat) << "keeps the new stage's values";
            }
            EXPECT_EQ(s.GetBinding(), nullptr);
        }
        if (c.stages >= 1) {
            EXPECT_EQ(m->stages[0].wrapS, kGDTexClamp);
            EXPECT_EQ(m->stages[0].magFilter, kGDTexNearest);
            EXPECT_EQ(m->stages[0].minFilter, kGDTexLinearMipmapLinear);
        }
        EXPECT_EQ(m->Release(), 0u);
    }

    // A record claiming more stages than a material holds keeps two.
    cY3DMaterial* m = nullptr;
    ASSERT_TRUE(manager->CreateMaterial(Record(0, 0, 5), &m));
    EXPECT_EQ(m->stageCount, 2);
    m->Release();

    cY3DMaterial* variant = reinterpret_cast<cY3DMaterial*>(0x1);
    EXPECT_FALSE(manager->CreateMaterialVariant(nullptr, 3, &variant));
    EXPECT_EQ(variant, nullptr);
    cY3DMaterialInstance* instance = nullptr;
    EXPECT_FALSE(manager->CreateMaterialInstance(7u, &instance));
    EXPECT_FALSE(manager->CreateMaterialInstance("brick", &instance));
    cJNString stats;
    EXPECT_TRUE(manager->GetStatsString(stats));
    EXPECT_STREQ(stats.ToChar(), "Nothing to report");

    void* face = nullptr;
    EXPECT_TRUE(manager->QueryInterface(kIY3DMaterialManagerIID, &face));
    EXPECT_EQ(face, static_cast<cIY3DMaterialManager*>(manager.get()));
    manager->Release();
    EXPECT_TRUE(manager->QueryInterface(kIKWSystemServiceIID, &face));
    EXPECT_EQ(static_cast<cIKWSystemService*>(face)->GetServiceID(), kY3DMaterialManagerServiceID);
    EXPECT_EQ(static_cast<cIKWSystemService*>(face)->GetServicePriority(), 1249000);
    manager->Release();
}

TEST(Y3DMaterial, CopiesHoldTheirOwnBindingReferences) {
    model3dtest::FakeBinding ground(11), lights(22);
    {
        cY3DMaterial a;
        a.stageCount = 2;
        a.stages[0].SetBinding(&ground);
        a.stages[1].SetBinding(&lights);
        EXPECT_EQ(ground.refs, 1u);
        {
            cY3DMaterial b = a;
            EXPECT_EQ(ground.refs, 2u);
            EXPECT_EQ(lights.refs, 2u);
            EXPECT_EQ(b.stages[1].GetBinding(), &lights);
            EXPECT_EQ(b.RefCount(), 0u) << "a copy counts its own references";
            b.stages[0].SetBinding(&lights);
            EXPECT_EQ(ground.refs, 1u);
            EXPECT_EQ(lights.refs, 3u);
        }
        EXPECT_EQ(lights.refs, 1u);
    }
    EXPECT_EQ(ground.refs, 0u);
    EXPECT_EQ(lights.refs, 0u);
}

} // namespace

namespace {

TEST(Y3DModelClasses, TheDirectorMakesTheCameraAndTheMaterialManagerByClassId) {
    ASSERT_TRUE(VX9RegisterModel3DClasses());
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    cIY3DMaterialManager* manager = nullptr;
    ASSERT_TRUE(director->GetClassObject(kY3DMaterialManagerCLSID, kIY3DMaterialManagerIID,
                                         reinterpret_cast<void**>(&manager)));
    cY3DMaterial* m = nullptr;
    EXPECT_TRUE(manager->CreateMaterial(cY3DResMaterial(), &m));
    m->Release();
    manager->Release();
    cIKWUnknown* camera = nullptr;
    ASSERT_TRUE(director->GetClassObject(kY3DCameraCLSID, kIY3DCameraIID, reinterpret_cast<void**>(&camera)));
    EXPECT_EQ(static_cast<cY3DCamera*>(camera)->GetProjectionState(), 1u);
    camera->Release();
}

} // namespace
