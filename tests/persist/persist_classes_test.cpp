#include <gtest/gtest.h>

#include "framework/core/framework_fixture.h"
#include "framework/object/auto_ref_count.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "persist/jn_string_resource.h"
#include "persist/jn_string_resource_factory.h"
#include "persist/kw_persist_resource_manager.h"
#include "persist/vx9_register_persist_classes.h"

namespace {

constexpr uint32 kKeyListInterface = 0x656B8F12;

// Stands in for the exemplar factories, whose module does not exist yet.
cIKWUnknown* MakeStandInFactory() {
    return static_cast<cIKWPersistResourceFactory*>(new cJNStringResourceFactory);
}

class PersistClassesTest : public fwtest::FrameworkTest {
protected:
    PersistClassesTest() {
        JNGetCOMDllDirector()->AddDirector(GetKWResManCOMDirector());
        JNGetCOMDllDirector()->AddDirector(GetVX9ResourceLibCOMDirector());
    }
};

} // namespace

TEST_F(PersistClassesTest, ObjectModelMakesThePersistClassesOnceRegistered) {
    EXPECT_TRUE(VX9RegisterPersistClasses());
    EXPECT_TRUE(VX9RegisterPersistClasses()) << "registering again is harmless";

    cJNAutoRefCount<cIKWPersistResourceManager> manager;
    ASSERT_TRUE(KWCOM()->GetClassObject(kKWPersistResourceManagerCLSID, kIKWPersistResourceManagerIID,
                                        manager.AsPPVoidParam()));
    EXPECT_EQ(manager->GetFactoryCount(), 0u);
    cJNAutoRefCount<cIKWSystemService> service;
    ASSERT_TRUE(manager->QueryInterface(kIKWSystemServiceIID, service.AsPPVoidParam()));
    EXPECT_EQ(service->GetServiceID(), kKWPersistResourceManagerServiceID);
    EXPECT_EQ(service->GetServicePriority(), 1000000);

    cJNAutoRefCount<cIKWUnknown> list;
    ASSERT_TRUE(KWCOM()->GetClassObject(kKWPersistResourceKeyListCLSID, kIKWUnknownIID, list.AsPPVoidParam()));
    void* face = nullptr;
    ASSERT_TRUE(list->QueryInterface(kKeyListInterface, &face));
    static_cast<cIKWUnknown*>(face)->Release();

    cJNAutoRefCount<cIKWPersistResourceFactory> factory;
    ASSERT_TRUE(KWCOM()->GetClassObject(kJNStringResourceFactoryCLSID, kIKWPersistResourceFactoryIID,
                                        factory.AsPPVoidParam()));
    cJNAutoRefCount<cIKWPersistResource> text;
    ASSERT_TRUE(factory->CreateInstance(kJNStringResourceType, kIKWPersistResourceIID, text.AsPPVoidParam(), 0,
                                        nullptr));
}

TEST_F(PersistClassesTest, ResourceLibraryDirectorRegistersFactoriesWithTheFrameworksManager) {
    ASSERT_TRUE(VX9RegisterPersistClasses());
    auto* lib = static_cast<cVX9ResourceLibCOMDirector*>(GetVX9ResourceLibCOMDirector());
    ASSERT_TRUE(lib->ReplaceCls(kVXResExemplarFactoryCLSID, &MakeStandInFactory));
    ASSERT_TRUE(lib->ReplaceCls(kVXResExemplarCohortFactoryCLSID, &MakeStandInFactory));

    cIKWSystemService* service = nullptr;
    ASSERT_TRUE(KWCOM()->GetClassObject(kKWPersistResourceManagerCLSID, kIKWSystemServiceIID,
                                        reinterpret_cast<void**>(&service)));
    ASSERT_TRUE(fw->AddSystemService(service));
    service->Release();

    EXPECT_TRUE(lib->PreAppInit());
    cJNAutoRefCount<cIKWPersistResourceManager> manager;
    ASSERT_TRUE(fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                                     manager.AsPPVoidParam()));
    EXPECT_EQ(manager->GetFactoryCount(), 2u);
    cJNAutoRefCount<cIKWPersistResourceFactory> found;
    EXPECT_TRUE(manager->FindObjectFactory(kExemplarResourceType, found.AsPPTypeParam()));
    EXPECT_TRUE(manager->FindObjectFactory(kExemplarCohortResourceType, found.AsPPTypeParam()));
}
