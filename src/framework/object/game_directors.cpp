#include "framework/object/game_directors.h"

#include "framework/core/jn_system_service.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_class_tables.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "util/data/jn_fast_compression3.h"

namespace {

// The director function pattern: a function-local static, filled on the first call only. The
// flag is set before the filling so that a director function reached again while its director
// is being filled returns the director instead of filling it twice.
template <typename tDirector, typename tFill> tDirector* BuildOnce(tFill fill) {
    static tDirector director;
    static bool built = false;
    if (!built) {
        built = true;
        fill(director);
    }
    return &director;
}

// Registers the classes of the director's table that have no code here yet.
void AddTableClasses(cJNCOMDllDirector& director) {
    AddUnavailableGameClasses(director, director.GetDirectorID());
}

cIKWUnknown* CreatecJNFastCompression3() {
    return new cJNFastCompression3;
}

} // namespace

bool AddSystemServiceFromClass(cIKWCOM* com, uint32 clsid) {
    cIKWFrameWork* fw = JNGetFramework();
    if (com == nullptr || fw == nullptr)
        return false;
    void* out = nullptr;
    if (!com->GetClassObject(clsid, kIKWSystemServiceIID, &out))
        return false;
    auto* service = static_cast<cIKWSystemService*>(out);
    const bool added = fw->AddSystemService(service);
    service->Release();
    return added;
}

cIKWUnknown* cVX9ScriptedWindowCOMDirector::CreateVX9WinBuildingFamilyChooser() {
    ReportUnavailableGameClass(kVX9ScriptedWindowCOMDirectorID, "cVX9ScriptedWindowCOMDirector",
                               kVX9WinBuildingFamilyChooserCLSID, "VX9WinBuildingFamilyChooser");
    return nullptr;
}

cIKWUnknown* cVX9ScriptedWindowCOMDirector::CreateVX9WinBuildingChooser() {
    ReportUnavailableGameClass(kVX9ScriptedWindowCOMDirectorID, "cVX9ScriptedWindowCOMDirector",
                               kVX9WinBuildingChooserCLSID, "VX9WinBuildingChooser");
    return nullptr;
}

bool cFontCOMDirector::OnStart(cIKWCOM* com) {
    AddSystemServiceFromClass(com, kFontSystemCLSID);
    return true;
}

bool cKWDrawCOMDirector::OnStart(cIKWCOM* com) {
    AddSystemServiceFromClass(com, kKWDrawSystemCLSID);
    return true;
}

bool cKWResManCOMDirector::OnStart(cIKWCOM* com) {
    cIKWFrameWork* fw = JNGetFramework();
    void* out = nullptr;
    if (com == nullptr || fw == nullptr ||
        !com->GetClassObject(kKWPersistResourceManagerCLSID, kIKWSystemServiceIID, &out))
        return true;
    auto* service = static_cast<cIKWSystemService*>(out);
    fw->AddSystemService(service);
    fw->AddToOnIdle(service);
    service->Release();
    return true;
}

bool cKWWinCOMDirector::OnStart(cIKWCOM* com) {
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->AddHook(static_cast<cIKWFrameWorkHooks*>(this));
    AddSystemServiceFromClass(com, kKWWinMgrCLSID);
    AddSystemServiceFromClass(com, kKWWinCtrlMgrCLSID);
    return true;
}

bool cKWUIScriptCOMDirector::OnStart(cIKWCOM*) {
    AddSystemServiceFromClass(::KWCOM(), kKWUIScriptServiceCLSID);
    return true;
}

bool cVX9AudioCOMDirector::OnStart(cIKWCOM* com) {
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->AddHook(static_cast<cIKWFrameWorkHooks*>(this));
    cKWCOMDirector* root = JNGetCOMDllDirector();
    for (cJNCOMDllDirector* module : {GetKWSoundCOMDirector(), GetKWSndSysMacCOMDirector(),
                                      GetQuavManCOMDirector(), GetFreshnessCOMDirector()}) {
        root->AddDirector(module);
        module->OnStart(com);
    }
    return true;
}

cFreshnessCOMDirector::cFreshnessCOMDirector() {
    AddTableClasses(*this);
}

cFreshnessCOMDirector* cFreshnessCOMDirector::GetDirector() {
    static cFreshnessCOMDirector director;
    return &director;
}

bool cKWToolsCOMDirector::PostAppInit() {
    RunKWMiscTests();
    return true;
}

cKWToolsCOMDirector* cKWToolsCOMDirector::Get() {
    static cKWToolsCOMDirector director;
    return &director;
}

void RunKWMiscTests() {}

cJNCOMDllDirector* VX9GetCOMDirector() {
    return BuildOnce<cVX9COMDirector>([](cVX9COMDirector& game) {
        // The modules hang under the root, not under the game's director. Four of them are not
        // started: their start would make the font, graphic, resource-manager and window services,
        // which the application makes itself.
        if (cKWCOMDirector* root = JNGetCOMDllDirector()) {
            cIKWCOM* com = ::KWCOM();
            const struct {
                cJNCOMDllDirector* director;
                bool start;
            } modules[] = {
                {VX9GetVX9ScriptedWindowCOMDirector(), true},
                {GetVX9GDriversCOMDirector(), true},
                {GetFontComDirector(), false},
                {GetKWDrawCOMDllDirector(), true},
                {GetKWGraphicCOMDllDirector(), false},
                {GetKWResManCOMDirector(), false},
                {GetKWResourceCOMDirectorW32(), true},
                {GetKWWinCOMDllDirector(), false},
                {GetDravoCOMDllDirector(), true},
                {GetVX9ResourceLibCOMDirector(), true},
                {GetKWScriptCOMDirector(), true},
                {GetKWUIScriptCOMDirector(), true},
                {VX9AutomataGetCOMDirector(), true},
                {GetVXLuaCOMDirector(), true},
            };
            for (const auto& module : modules) {
                root->AddDirector(module.director);
                if (module.start)
                    module.director->OnStart(com);
            }
        }
        AddTableClasses(game);
    });
}

cJNCOMDllDirector* VX9GetVX9ScriptedWindowCOMDirector() {
    return BuildOnce<cVX9ScriptedWindowCOMDirector>([](cVX9ScriptedWindowCOMDirector& d) {
        d.AddCls(kVX9WinBuildingFamilyChooserCLSID,
                 &cVX9ScriptedWindowCOMDirector::CreateVX9WinBuildingFamilyChooser);
        d.AddCls(kVX9WinBuildingChooserCLSID, &cVX9ScriptedWindowCOMDirector::CreateVX9WinBuildingChooser);
        AddTableClasses(d);
    });
}

cJNCOMDllDirector* GetVX9GDriversCOMDirector() {
    return BuildOnce<cVX9GDriversCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetFontComDirector() {
    return BuildOnce<cFontCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetKWDrawCOMDllDirector() {
    return BuildOnce<cKWDrawCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetKWGraphicCOMDllDirector() {
    return BuildOnce<cKWGraphicCOMDirector>([](cKWGraphicCOMDirector& d) {
        d.AddDirector(GetKWGraphicWin32COMDllDirector());
        AddTableClasses(d);
    });
}

cJNCOMDllDirector* GetKWGraphicWin32COMDllDirector() {
    return BuildOnce<cKWGraphicWin32COMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetKWResManCOMDirector() {
    return BuildOnce<cKWResManCOMDirector>([](cKWResManCOMDirector& d) {
        d.AddCls(kJNFastCompression3CLSID, &CreatecJNFastCompression3);
        AddTableClasses(d);
    });
}

cJNCOMDllDirector* GetKWResourceCOMDirectorW32() {
    return BuildOnce<cKWResourceCOMDirectorW32>(AddTableClasses);
}

cJNCOMDllDirector* GetKWWinCOMDllDirector() {
    return BuildOnce<cKWWinCOMDirector>([](cKWWinCOMDirector& d) {
        d.AddDirector(GetKWWin32COMDllDirector());
        AddTableClasses(d);
    });
}

cJNCOMDllDirector* GetKWWin32COMDllDirector() {
    return BuildOnce<cKWWin32COMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetDravoCOMDllDirector() {
    return BuildOnce<cDravoCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetKWScriptCOMDirector() {
    return BuildOnce<cKWScriptCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetKWUIScriptCOMDirector() {
    return BuildOnce<cKWUIScriptCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* VX9AutomataGetCOMDirector() {
    return BuildOnce<cVX9AutomataCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetVXLuaCOMDirector() {
    return BuildOnce<cVXLuaCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetKWWWWCOMDllDirector() {
    return BuildOnce<cKWWWWCOMDirector>([](cKWWWWCOMDirector& d) {
        d.AddDirector(GetKWWWWWin32COMDllDirector());
        AddTableClasses(d);
    });
}

cJNCOMDllDirector* GetKWWWWWin32COMDllDirector() {
    return BuildOnce<cKWWWWWin32COMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetVX9AudioCOMDirector() {
    return BuildOnce<cVX9AudioCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetKWSoundCOMDirector() {
    return BuildOnce<cKWSoundCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetKWSndSysMacCOMDirector() {
    return BuildOnce<KWSndSysMacCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetQuavManCOMDirector() {
    return BuildOnce<cQuavManCOMDirector>(AddTableClasses);
}

cJNCOMDllDirector* GetFreshnessCOMDirector() {
    return cFreshnessCOMDirector::GetDirector();
}
