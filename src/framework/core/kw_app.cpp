#include "framework/core/kw_app.h"

#include "framework/core/kw_framework.h"

cKWApp::cKWApp(const char* moduleName)
    : cJNSystemService(kKWAppServiceID, kKWAppServicePriority), mModuleName(moduleName ? moduleName : "") {}

bool cKWApp::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWAppIID) {
        *out = static_cast<cIKWApp*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

cIKWFrameWork* cKWApp::FrameWork() {
    return JNGetFrameWork();
}

bool cKWApp::AddApplicationService(cIKWSystemService* service) {
    cIKWFrameWork* fw = FrameWork();
    return fw != nullptr && fw->AddSystemService(service);
}
