// The class-factory directors and the built-in system services, created in a fixed order. For each
// service the object model is asked first for its class id; the built-in class is constructed only
// when nothing answers. Code plug-ins load after the services exist; a plug-in that offers one of
// the service classes then takes the built-in service's place before any service starts.
#include <set>

#include "app/platform/platform_preference_keys.h"
#include "app/vx9_app.h"
#include "app_interface/vx9_preferences.h"
#include "city/city_clock_classes.h"
#include "city/grid/sim_grid_classes.h"
#include "framework/commands/kw_command_server_service.h"
#include "framework/commands/log/kw_log_service.h"
#include "framework/core/jn_language_manager.h"
#include "framework/core/kw_allocator_service.h"
#include "framework/core/kw_file_system.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/messages/kw_clipboard_manager.h"
#include "framework/messages/kw_message_server.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/messages/kw_string_registry.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/kw_com_library.h"
#include "develop/develop_classes.h"
#include "gdriver/gdriver_classes.h"
#include "gfx2d/images/image_resource_classes.h"
#include "gfx2d/kw_draw_classes.h"
#include "gfx2d/system/graphic_classes.h"
#include "ground/auto_ref_count.h"
#include "imagelib/factory/dravo_classes.h"
#include "model3d/model3d_classes.h"
#include "networks/pieces/network_piece_classes.h"
#include "occupants/developer/prop_developer_classes.h"
#include "occupants/filters/occupant_filter_classes.h"
#include "occupants/props/prop_occupant_classes.h"
#include "os/alerts.h"
#include "os/preferences_store.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "persist/vx9_register_persist_classes.h"
#include "props/rules/vx9_register_rules_classes.h"
#include "props/vx9_register_props_classes.h"
#include "region/region_classes.h"
#include "render/render_classes.h"
#include "script/registry/vx9_game_data_registry.h"
#include "sim/sim_classes.h"
#include "script/vx9_register_script_classes.h"
#include "sim/sim_classes.h"
#include "terrain/terrain_classes.h"
#include "terrain/view/terrain_view_classes.h"
#include "ui/base/kw_win_classes.h"
#include "ui/controls/control_classes.h"
#include "ui/fonts/font_classes.h"
#include "ui/script/ui_script_classes.h"
#include "util/io/jn_null_stream.h"

namespace {

// What a row does besides registering its service.
enum class eExtra { kNone, kFileSystem, kMessageServer, kMessageServer2, kLog, kResourceManager };

struct tServiceRow {
    const char* name;
    uint32 clsid; // 0: always the built-in class
    uint32 iid;
    cIKWUnknown* (*builtIn)(); // null: only the object model can make it
    eExtra extra;
    enum { kAlways, kInputMethod } condition;
};

template <class T> cIKWUnknown* Make() {
    return static_cast<cIKWSystemService*>(new T());
}

constexpr tServiceRow kServiceRows[] = {
    {"allocator", 0xa9a1db23, 0x3ae4beaa, &Make<cKWAllocatorService>, eExtra::kNone, tServiceRow::kAlways},
    {"file system", 0x2073215d, 0xe0203660, &Make<cKWFileSystem>, eExtra::kFileSystem, tServiceRow::kAlways},
    {"message server", 0x04063236, 0xc1085722, &Make<cKWMessageServer>, eExtra::kMessageServer,
     tServiceRow::kAlways},
    {"message server 2", 0x252294e9, 0x652294c7, &Make<cKWMessageServer2>, eExtra::kMessageServer2,
     tServiceRow::kAlways},
    {"log service", 0, 0, &Make<nKWLog::cService>, eExtra::kLog, tServiceRow::kAlways},
    {"command server", 0x8b985476, 0xcb90253a, &Make<cKWCommandServer>, eExtra::kNone, tServiceRow::kAlways},
    {"game-data registry", 0x8898ed08, 0xe898ed03, &Make<cVX9GameDataRegistry>, eExtra::kNone,
     tServiceRow::kAlways},
    {"Lua script server", 0xcbd101a9, 0x4bd10129, nullptr, eExtra::kNone, tServiceRow::kAlways},
    {"language manager", 0xa3024279, 0x0054b7d5, &Make<cJNLanguageManager>, eExtra::kNone,
     tServiceRow::kAlways},
    {"graphic system", 0xa499932c, 0x0073283c, nullptr, eExtra::kNone, tServiceRow::kAlways},
    {"canvas", 0x445fabbb, 0x66b217a1, nullptr, eExtra::kNone, tServiceRow::kAlways},
    {"font system", 0x20673960, 0x00673960, nullptr, eExtra::kNone, tServiceRow::kAlways},
    {"window manager", 0x84174448, 0x000005a4, nullptr, eExtra::kNone, tServiceRow::kAlways},
    {"window control manager", 0xc2c2eb0f, 0x22c2eb1f, nullptr, eExtra::kNone, tServiceRow::kAlways},
    // The UI script service: the game's screens and dialogs are made from UI scripts.
    {"UI script service", 0xfa3562fb, 0xfa3562fa, nullptr, eExtra::kNone, tServiceRow::kAlways},
    {"clipboard", 0xc7ec0014, 0x07ec0010, &Make<cKWClipboardManager>, eExtra::kNone, tServiceRow::kAlways},
    {"input-method server", 0x2ac4516b, 0x2ac44ae7, nullptr, eExtra::kNone, tServiceRow::kInputMethod},
    {"input-method proxy", 0x2ac4516d, 0x2ac44ae9, nullptr, eExtra::kNone, tServiceRow::kInputMethod},
    {"resource manager", 0x656b8f27, 0x656b8efc, &Make<cKWPersistResourceManager>, eExtra::kResourceManager,
     tServiceRow::kAlways},
    {"registry", 0, 0, &Make<cKWRegistry>, eExtra::kNone, tServiceRow::kAlways},
    {"texture binding factory", 0x9ac0e23c, 0xfac0e219, nullptr, eExtra::kNone, tServiceRow::kAlways},
    {"material manager", 0x9ac0e23d, 0xfac0e21a, nullptr, eExtra::kNone, tServiceRow::kAlways},
    {"web access", 0x849b190a, 0x449b1912, nullptr, eExtra::kNone, tServiceRow::kAlways},
};

bool RowApplies(const tServiceRow& row, const VX9Preferences& prefs) {
    return row.condition == tServiceRow::kAlways || prefs.app.inputMethodEnabled != 0;
}

// Registers the service of a row with the framework and does the row's extra steps. Takes over the
// caller's reference on `object`.
bool RegisterRowService(cVX9App& app, const tServiceRow& row, cIKWUnknown* object,
                        const cJNString& dataDirectory) {
    cIKWFrameWork* fw = JNGetFramework();
    cJNAutoRefCount<cIKWUnknown> held;
    held = object;
    object->Release();
    cJNAutoRefCount<cIKWSystemService> service;
    if (fw == nullptr || !object->QueryInterface(kIKWSystemServiceIID, service.AsPPVoidParam())) {
        MacDebug::MessageToConsole("The %s is not a system service; it was not registered.", row.name);
        return false;
    }
    fw->AddSystemService(service);

    switch (row.extra) {
    case eExtra::kFileSystem: {
        cJNAutoRefCount<cIKWFileSystem> fs;
        if (!dataDirectory.empty() && object->QueryInterface(kIKWFileSystemIID, fs.AsPPVoidParam()))
            fs->SetDataDirectory(dataDirectory);
        app.FindAndPossiblyFixIniFiles();
        break;
    }
    case eExtra::kMessageServer: {
        cJNAutoRefCount<cIKWMessageServer> ms;
        if (object->QueryInterface(kIKWMessageServerIID, ms.AsPPVoidParam()))
            ms->SetAlwaysClearQueueOnTick(false);
        break;
    }
    case eExtra::kMessageServer2: {
        cJNAutoRefCount<cIKWMessageServer2> ms2;
        if (object->QueryInterface(kIKWMessageServer2IID, ms2.AsPPVoidParam()))
            ms2->SetAlwaysClearQueueOnTick(false);
        break;
    }
    case eExtra::kLog: {
        cJNAutoRefCount<cJNNullOStream> nothing(new cJNNullOStream());
        fw->SetStream(0, static_cast<cIKWOStream*>(nothing.operator->()));
        fw->SetStream(1, static_cast<cIKWOStream*>(nothing.operator->()));
        break;
    }
    case eExtra::kResourceManager:
        // On the idle list, so that the caches' idle collection runs.
        fw->AddToOnIdle(service);
        break;
    case eExtra::kNone:
        break;
    }
    return true;
}

cIKWUnknown* MakeRowObject(const tServiceRow& row) {
    cIKWUnknown* object = nullptr;
    if (row.clsid != 0) {
        void* out = nullptr;
        if (KWCOM()->GetClassObject(row.clsid, row.iid, &out) && out != nullptr)
            return static_cast<cIKWUnknown*>(out);
    }
    if (row.builtIn != nullptr) {
        object = row.builtIn();
        object->AddRef();
    }
    return object;
}

bool CollectLibraryClasses(cIKWCOMLibrary* library, void* context) {
    if (library == nullptr || !library->IsLoaded() || library->GetDirector() == nullptr)
        return true;
    library->GetDirector()->EnumClassObjects(
        [](uint32 clsid, uint32, void* set) { static_cast<std::set<uint32>*>(set)->insert(clsid); }, context);
    return true;
}

} // namespace

void cVX9App::AddCOMDirectors() {
    cJNCOMDllDirector* root = JNGetCOMDllDirector();
    cIKWCOM* com = KWCOM();
    // Each built subsystem puts its classes into the directors before they start. The draw classes
    // go first: the game's director, built by the first registration that asks for it, starts the
    // draw module's director, whose start makes the draw system from its class.
    KWRegisterDrawClasses();
    KWRegisterUIScriptClasses();
    VX9RegisterPersistClasses();
    VX9RegisterPropsClasses();
    VX9RegisterRulesClasses();
    VX9RegisterScriptClasses();
    VX9RegisterCityClockClasses();
    VX9RegisterSimGridClasses();
    VX9RegisterOccupantClasses();
    VX9RegisterPropOccupantClasses();
    VX9RegisterPropManagerClass();
    VX9RegisterPropDeveloperClasses();
    VX9RegisterNetworkPieceClasses();
    VX9RegisterSimClasses();
    VX9RegisterDevelopClasses();
    VX9RegisterTerrainClasses();
    VX9RegisterRegionClasses();
    VX9RegisterSimClasses();
    KWRegisterGraphicClasses();
    KWRegisterImageResourceClasses();
    KWRegisterDravoClasses();
    VX9RegisterGDriverClasses();
    VX9RegisterModel3DClasses();
    VX9RegisterRenderClasses();
    VX9RegisterTerrainViewClasses();
    KWRegisterWinClasses();
    KWRegisterFontClasses();
    KWRegisterControlClasses();
    // Message server 2 is a class of the game's director: the service rows ask for it by class id
    // before they make the built-in one.
    VX9GetCOMDirector()->ReplaceCls(KWCOM_cKWMessageServer2CLSID(), &KWCOM_CreatecKWMessageServer2);
    cJNCOMDllDirector* directors[] = {
        VX9GetCOMDirector(),
        mpPreferences->audio.audioSystemOn != 0 ? GetVX9AudioCOMDirector() : nullptr,
        // The developer tools, only with the platform's frame-rate display on.
        MacPreferences::GetBoolean(kShowFps, false) ? cKWToolsCOMDirector::Get() : nullptr,
        GetKWWWWCOMDllDirector(),
    };
    for (cJNCOMDllDirector* director : directors) {
        if (director == nullptr)
            continue;
        root->AddDirector(director);
        director->OnStart(com);
    }
}

void cVX9App::AddSystemServices() {
    for (const tServiceRow& row : kServiceRows) {
        if (!RowApplies(row, *mpPreferences))
            continue;
        cIKWUnknown* object = MakeRowObject(row);
        if (object == nullptr)
            continue; // the object model has already said on the console why
        RegisterRowService(*this, row, object, mStartupDataDirectory);
    }
    // The audio event system has no class of its own yet; the game runs without sound events.
}

uint32 cVX9App::ReplaceServicesFromPlugins() {
    cIKWFrameWork* fw = JNGetFramework();
    if (fw == nullptr)
        return 0;
    std::set<uint32> offered;
    KWCOM()->EnumerateLibraries(&CollectLibraryClasses, &offered);
    uint32 replaced = 0;
    for (const tServiceRow& row : kServiceRows) {
        if (row.clsid == 0 || offered.count(row.clsid) == 0 || !RowApplies(row, *mpPreferences))
            continue;
        void* out = nullptr;
        if (!KWCOM()->GetClassObject(row.clsid, row.iid, &out) || out == nullptr)
            continue;
        auto* object = static_cast<cIKWUnknown*>(out);
        cJNAutoRefCount<cIKWSystemService> incoming;
        if (!object->QueryInterface(kIKWSystemServiceIID, incoming.AsPPVoidParam())) {
            object->Release();
            continue;
        }
        cJNAutoRefCount<cIKWSystemService> existing;
        if (fw->GetSystemService(incoming->GetServiceID(), kIKWSystemServiceIID, existing.AsPPVoidParam())) {
            fw->RemoveFromOnIdle(existing);
            fw->RemoveSystemService(existing);
        }
        MacDebug::MessageToConsole("A code plug-in replaces the %s.", row.name);
        if (RegisterRowService(*this, row, object, mStartupDataDirectory))
            ++replaced;
    }
    return replaced;
}
