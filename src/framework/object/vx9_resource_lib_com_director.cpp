#include "framework/object/vx9_resource_lib_com_director.h"

#include "framework/core/kw_framework_interface.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_class_tables.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"

bool cVX9ResourceLibCOMDirector::OnStart(cIKWCOM*) {
    // The exemplar cache is asked of this director's own registry, not the one passed in.
    AddSystemServiceFromClass(KWCOM(), kVXExemplarCacheCLSID);
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->AddHook(static_cast<cIKWFrameWorkHooks*>(this));
    return true;
}

bool cVX9ResourceLibCOMDirector::PreAppInit() {
    cIKWFrameWork* fw = JNGetFramework();
    cJNAutoRefCount<cIKWPersistResourceManager> manager;
    if (fw == nullptr ||
        !fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                              manager.AsPPVoidParam()) ||
        !manager)
        return false;
    // The manager makes each factory from its class id; what it answers is not looked at, as a
    // missing factory only means that resource type cannot be read.
    manager->RegisterObjectFactory(kVXResExemplarFactoryCLSID, kExemplarResourceType, nullptr);
    manager->RegisterObjectFactory(kVXResExemplarCohortFactoryCLSID, kExemplarCohortResourceType, nullptr);
    return true;
}

bool cVX9ResourceLibCOMDirector::PostAppInit() {
    LoadStandardExemplars();
    return true;
}

cJNCOMDllDirector* GetVX9ResourceLibCOMDirector() {
    static cVX9ResourceLibCOMDirector director;
    static bool built = false;
    if (!built) {
        built = true;
        AddUnavailableGameClasses(director, director.GetDirectorID());
    }
    return &director;
}
