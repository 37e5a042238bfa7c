#include "framework/core/kw_app.h"

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework_interface.h"
#include "util/io/jn_path.h"

namespace {

// Path objects of the utility library resolve relative paths against this.
bool FileSystemDataDirectory(cJNString& out) {
    JN::DDir(out);
    return !out.empty();
}

} // namespace

cKWApp::cKWApp(const char* moduleName)
    : cJNSystemService(kKWAppServiceID, kKWAppServicePriority), mModuleName(moduleName ? moduleName : "") {
    // The application starts the framework: from now on path objects find the game's data
    // directory through the file-system service.
    JNSetDataDirectoryResolver(&FileSystemDataDirectory);
}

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
