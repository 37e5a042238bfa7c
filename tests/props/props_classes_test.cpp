#include <gtest/gtest.h>

#include "framework/core/framework_fixture.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource.h"
#include "persist/resources/kw_persist_resource_factory.h"
#include "persist/vx9_register_persist_classes.h"
#include "props/vx9_register_props_classes.h"
#include "props/vx_exemplar_cache.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

class PropsClassesTest : public fwtest::FrameworkTest {
protected:
    PropsClassesTest() {
        JNGetCOMDllDirector()->AddDirector(GetKWResManCOMDirector());
        JNGetCOMDllDirector()->AddDirector(GetVX9ResourceLibCOMDirector());
    }
};

TEST_F(PropsClassesTest, DirectorStartsTheCacheAndRegistersWorkingFactories) {
    ASSERT_TRUE(VX9RegisterPersistClasses());
    EXPECT_TRUE(VX9RegisterPropsClasses());
    EXPECT_TRUE(VX9RegisterPropsClasses()) << "registering again is harmless";

    cIKWSystemService* service = nullptr;
    ASSERT_TRUE(KWCOM()->GetClassObject(kKWPersistResourceManagerCLSID, kIKWSystemServiceIID,
                                        reinterpret_cast<void**>(&service)));
    ASSERT_TRUE(fw->AddSystemService(service));
    service->Release();

    auto* lib = static_cast<cVX9ResourceLibCOMDirector*>(GetVX9ResourceLibCOMDirector());
    ASSERT_TRUE(lib->OnStart(KWCOM()));
    cJNAutoRefCount<cIVXExemplarCache> cache;
    ASSERT_TRUE(fw->GetSystemService(kVXExemplarCacheServiceID, kIVXExemplarCacheIID, cache.AsPPVoidParam()));

    ASSERT_TRUE(lib->PreAppInit());
    cJNAutoRefCount<cIKWPersistResourceManager> manager;
    ASSERT_TRUE(fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                                     manager.AsPPVoidParam()));
    for (uint32 type : {kExemplarTypeID, kExemplarCohortTypeID}) {
        cJNAutoRefCount<cIKWPersistResourceFactory> factory;
        ASSERT_TRUE(manager->FindObjectFactory(type, factory.AsPPTypeParam()));
        cJNAutoRefCount<cIKWPersistResource> made;
        EXPECT_TRUE(factory->CreateInstance(type, kIKWPersistResourceIID, made.AsPPVoidParam(), 0, nullptr));
        EXPECT_FALSE(factory->CreateInstance(type ^ 1, kIKWPersistResourceIID, made.AsPPVoidParam(), 0, nullptr));
    }
    fw->RemoveHook(static_cast<cIKWFrameWorkHooks*>(lib));
}

} // namespace
