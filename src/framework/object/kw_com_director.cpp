#include "framework/object/kw_com_director.h"

#include "framework/core/kw_framework_interface.h"

bool cKWCOMDirector::InitializeFrameWork() {
    mpFrameWork = JNGetFramework();
    return mpFrameWork != nullptr;
}

cKWCOMDirector* JNGetCOMDllDirector() {
    static cKWCOMDirector root;
    if (root.KWCOM() == nullptr) {
        // Connect to the framework's registry as soon as there is one.
        if (cIKWFrameWork* fw = JNGetFramework())
            if (cIKWCOM* com = fw->GetCOMObject())
                root.InitializeCOM(com, cJNString());
    }
    return &root;
}

cIKWCOM* KWCOM() {
    return JNGetCOMDllDirector()->KWCOM();
}
