#include "framework/object/vx9_resource_lib_com_director.h"

#include <atomic>

#include "framework/core/kw_framework_interface.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_class_tables.h"
#include "framework/object/kw_com_interface.h"
#include "platform/desktop/alerts.h"

namespace {

std::atomic<cVX9ResourceLibCOMDirector::tRegisterObjectFactory> gRegisterObjectFactory{nullptr};

} // namespace

void cVX9ResourceLibCOMDirector::SetRegisterObjectFactory(tRegisterObjectFactory registrar) {
    gRegisterObjectFactory.store(registrar);
}

bool cVX9ResourceLibCOMDirector::OnStart(cIKWCOM*) {
    // The exemplar cache is asked of this director's own registry, not the one passed in.
    AddSystemServiceFromClass(KWCOM(), kVXExemplarCacheCLSID);
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->AddHook(static_cast<cIKWFrameWorkHooks*>(this));
    return true;
}

bool cVX9ResourceLibCOMDirector::PreAppInit() {
    cIKWFrameWork* fw = JNGetFramework();
    void* manager = nullptr;
    if (fw == nullptr ||
        !fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID, &manager))
        return false;
    if (tRegisterObjectFactory registrar = gRegisterObjectFactory.load()) {
        // The resource manager makes each factory from its class id; what it answers is not
        // looked at, as a missing factory only means that resource type cannot be read.
        registrar(manager, kVXResExemplarFactoryCLSID, kExemplarResourceType);
        registrar(manager, kVXResExemplarCohortFactoryCLSID, kExemplarCohortResourceType);
    } else {
        MacDebug::MessageToConsole("cVX9ResourceLibCOMDirector: the resource manager takes no factory "
                                   "registrations; exemplars cannot be read");
    }
    // Every face of an object begins with its cIKWUnknown part.
    static_cast<cIKWUnknown*>(manager)->Release();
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
