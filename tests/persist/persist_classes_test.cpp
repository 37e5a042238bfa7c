#include <gtest/gtest.h>

#include "framework/core/framework_fixture.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/packed/kw_db_segment_directory_files.h"
#include "persist/packed/multi_packed_file_segment.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/record_as_file.h"
#include "persist/resources/jn_string_resource.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/resources/vx_res_key_table.h"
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
    ASSERT_TRUE(
        KWCOM()->GetClassObject(kKWPersistResourceKeyListCLSID, kIKWUnknownIID, list.AsPPVoidParam()));
    void* face = nullptr;
    ASSERT_TRUE(list->QueryInterface(kKeyListInterface, &face));
    static_cast<cIKWUnknown*>(face)->Release();

    cJNAutoRefCount<cIKWPersistResourceFactory> factory;
    ASSERT_TRUE(KWCOM()->GetClassObject(kJNStringResourceFactoryCLSID, kIKWPersistResourceFactoryIID,
                                        factory.AsPPVoidParam()));
    cJNAutoRefCount<cIKWPersistResource> text;
    ASSERT_TRUE(factory->CreateInstance(kJNStringResourceType, kIKWPersistResourceIID, text.AsPPVoidParam(),
                                        0, nullptr));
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

TEST_F(PersistClassesTest, ObjectModelMakesTheSegmentsTheAdapterAndTheKeyTable) {
    ASSERT_TRUE(VX9RegisterPersistClasses());
    const struct {
        uint32 clsid;
        uint32 iid;
    } rows[] = {
        {kKWDBSegmentPackedFileCLSID, kIKWDBSegmentPackedFileIID},
        {kKWDBSegmentDirectoryFilesCLSID, kIKWPersistDBSegmentDirectoryFilesIID},
        {kKWPersistDBSegmentMultiPackedFilesCLSID, kIKWDBSegmentMultiPackedFilesIID},
        {kKWDBSerialRecordAsIKWFileCLSID, kIKWFileIID},
        {kVXResKeyTableCLSID, kIVXResKeyTableIID},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.clsid);
        cJNAutoRefCount<cIKWUnknown> object;
        ASSERT_TRUE(KWCOM()->GetClassObject(row.clsid, row.iid, object.AsPPVoidParam()));
    }
    // The segments all answer the segment interface too.
    for (uint32 clsid : {kKWDBSegmentPackedFileCLSID, kKWDBSegmentDirectoryFilesCLSID,
                         kKWPersistDBSegmentMultiPackedFilesCLSID}) {
        cJNAutoRefCount<cIKWPersistDBSegment> segment;
        EXPECT_TRUE(KWCOM()->GetClassObject(clsid, kIKWPersistDBSegmentIID, segment.AsPPVoidParam()))
            << clsid;
    }
}

TEST_F(PersistClassesTest, ResourceManagerDirectorStartAddsTheManagerAsAnIdleService) {
    ASSERT_TRUE(VX9RegisterPersistClasses());
    EXPECT_TRUE(GetKWResManCOMDirector()->OnStart(KWCOM()));

    cJNAutoRefCount<cIKWSystemService> service;
    ASSERT_TRUE(fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWSystemServiceIID,
                                     service.AsPPVoidParam()));
    EXPECT_TRUE(fw->RemoveFromOnIdle(service)) << "the manager was on the idle list";
    EXPECT_TRUE(fw->RemoveSystemService(service));
}

TEST_F(PersistClassesTest, ResourceManagerDirectorStartWithoutAManagerClassAddsNothing) {
    ASSERT_TRUE(GetKWResManCOMDirector()->ReplaceCls(kKWPersistResourceManagerCLSID,
                                                     []() -> cIKWUnknown* { return nullptr; }));
    EXPECT_TRUE(GetKWResManCOMDirector()->OnStart(KWCOM()));
    cJNAutoRefCount<cIKWSystemService> service;
    EXPECT_FALSE(fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWSystemServiceIID,
                                      service.AsPPVoidParam()));
    EXPECT_TRUE(VX9RegisterPersistClasses()) << "puts the real class back";
}
