#include "app/qp_hooks.h"

#include "app/vx9_app.h"
#include "app/vx9_feature_manager.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"

namespace {

// Fetches a framework service into a holder that gives its reference back at once: the cached
// pointers hold none.
template <class T> bool FetchService(uint32 serviceId, uint32 iid, T*& out) {
    cIKWFrameWork* fw = JNGetFramework();
    if (fw == nullptr)
        return false;
    void* raw = nullptr;
    if (!fw->GetSystemService(serviceId, iid, &raw) || raw == nullptr)
        return false;
    // Every interface derives from cIKWUnknown first, so the reference goes back through it.
    static_cast<cIKWUnknown*>(raw)->Release();
    out = static_cast<T*>(raw);
    return true;
}

} // namespace

namespace QP {

bool OnAppCreate(cIVX9App* app) {
    spVX9 = app;
    return true;
}

bool OnAppDestroy(cIVX9App* app) {
    if (spVX9 != app)
        return true;
    // The services and managers go with the application; nothing may reach them afterwards.
    spVX9 = nullptr;
    spCCM = nullptr;
    spCommandServer = nullptr;
    spRenderProperties = nullptr;
    spGF = nullptr;
    spPreferences = nullptr;
    spStringDetokenizer = nullptr;
    spWinLocationSaver = nullptr;
    spGlyphTextureManager = nullptr;
    spLua = nullptr;
    spGS = nullptr;
    spGS2 = nullptr;
    spGDriver = nullptr;
    spRM = nullptr;
    spFeatureManager = nullptr;
    spRDD = nullptr;
    spSS = nullptr;
    spMS = nullptr;
    spMS2 = nullptr;
    spTextureBindingFactory = nullptr;
    spWinVX9App = nullptr;
    spWinVX9AppWin = nullptr;
    return true;
}

bool OnAppInit1() {
    if (spVX9 == nullptr)
        return false;
    spCCM = spVX9->GetCheatCodeManager();
    spCommandServer = nullptr;
    FetchService(kKWCommandServerServiceID, kIKWCommandServerIID, spCommandServer);
    spRenderProperties = spVX9->GetRenderProperties();
    spGF = spVX9->GetDravoFactory();
    spPreferences = spVX9->GetPreferences();
    spStringDetokenizer = spVX9->GetStringDetokenizer();
    spWinLocationSaver = spVX9->GetWinLocationSaver();
    spGlyphTextureManager = spVX9->GetGlyphTextureManager();
    spLua = spVX9->GetLuaInterpreter();
    spGS = nullptr;
    FetchService(0xc416025c, 0x0073283c, spGS);
    spGS2 = nullptr;
    spGDriver = nullptr;
    if (FetchService(0xc416025c, 0xc47b747c, spGS2))
        spGDriver = spGS2->GetGDriver();
    FetchService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID, spRM);
    if (cVX9FeatureManager* features = spVX9->GetFeatureManager())
        spFeatureManager = features;
    FetchService(0x8414a2c2, 0x6054a2fb, spRDD);
    FetchService(0x23cecba0, 0x106077d2, spSS);
    FetchService(0x64063387, 0xc1085722, spMS);
    FetchService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, spMS2);
    FetchService(0x1ac0e11a, 0xfac0e219, spTextureBindingFactory);
    return true;
}

bool OnAppInit2() {
    auto* app = dynamic_cast<cVX9App*>(spVX9);
    spWinVX9App = app != nullptr ? app->GetGameWindow() : nullptr;
    spWinVX9AppWin = spWinVX9App;
    return true;
}

void AppDirectory(cIKWString& out) {
    if (spVX9 != nullptr)
        spVX9->GetAppDirectory(out);
}

void DataDirectory(cIKWString& out) {
    if (spVX9 != nullptr)
        spVX9->GetDataDirectory(out, -1);
}

void PluginDirectory(cIKWString& out) {
    if (spVX9 != nullptr)
        spVX9->GetPluginDirectory(out);
}

void UserDataDirectory(cIKWString& out) {
    if (spVX9 != nullptr)
        spVX9->GetUserDataDirectory(out);
}

cIKWUnknown* ATM() {
    cIKWUnknown* out = nullptr;
    return FetchService(0x86ad10ec, 0x86ad10ed, out) ? out : nullptr;
}

cIKWUnknown* ORVU() {
    cIKWUnknown* out = nullptr;
    return FetchService(0xac1fae31, 0x8c1faeb7, out) ? out : nullptr;
}

} // namespace QP
