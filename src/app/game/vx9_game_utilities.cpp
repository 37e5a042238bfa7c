#include "app/game/vx9_game_utilities.h"

#include <utility>

#include "app/game/game_delay_window.h"
#include "app_interface/vx9_app_interface.h"
#include "city/city/vx9_city_interface.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/kw_app.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "os/frame_log.h"
#include "os/key_state.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/records/record_as_file.h"
#include "props/vx_property.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/script/service/ui_script_interfaces.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"
#include "util/system/language/jn_language_utility.h"
#include "util/system/language/kw_language_manager.h"
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kRecordAsFileCLSID = 0x0a32c0da;

// The currency symbol of the game's money, "§".
const cJNString& CurrencySymbol() {
    static const cJNString symbol("\xC2\xA7");
    return symbol;
}

cIKWLanguageUtility* CurrentLanguageUtility() {
    cIKWLanguageManager* lm = JN::LM();
    return lm != nullptr ? lm->GetLanguageUtility(0) : nullptr;
}

bool DeliverMessage2(bool post, uint32 type, uint32 data1, uint32 data2, uint32 data3, uint32 data4,
                     cIKWUnknown* object, const cIKWString* text) {
    cIKWMessageServer2* ms2 = JN::MS2();
    if (ms2 == nullptr)
        return false;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(type);
    message->SetData1(data1);
    message->SetData2(data2);
    message->SetData3(data3);
    message->SetData4(data4);
    if (object != nullptr)
        message->SetIKWUnknown(object);
    if (text != nullptr) {
        cJNAutoRefCount<cJNString> copy(new cJNString(*text));
        message->SetString(copy);
    }
    return post ? ms2->MessagePost(message, false) : ms2->MessageSend(message);
}

// The length in bytes of the longest prefix of `text` (at most `maxBytes`) that ends on a
// character boundary.
uint32 FittingPrefixLength(const char* text, uint32 length, uint32 maxBytes) {
    const uint32 limit = length < maxBytes ? length : maxBytes;
    uint32 at = 0;
    while (at < length) {
        const uint32 step = GetCharLength(text + at, length - at, -2);
        if (step == 0 || at + step > limit)
            break;
        at += step;
    }
    return at;
}

} // namespace

void VX9SetupFPU() {}
void VX9DisableOSMessageBoxAlerts() {}

bool VX9GetPopupModalDialogsEnabled() {
    return QP::spVX9 != nullptr && QP::spVX9->GetPopupDialogsEnabled();
}

void VX9SetPopupModalDialogsEnabled(bool enabled) {
    if (QP::spVX9 != nullptr)
        QP::spVX9->SetPopupDialogsEnabled(enabled);
}

bool VX9GetPopupModalDialogsSafe() {
    for (int key : {1, 4, 2}) {
        if (GetKeyState(key) < 0)
            return false;
    }
    // Not inside a modal run, and only over an open city whose interface is not locked.
    cIKWWinMgr* wm = JN::WM();
    if (wm == nullptr || wm->IsModal())
        return false;
    cIVX9City* city = QP::spCity;
    return city != nullptr && city->UIGetLockCount() == 0;
}

void VX9FlushInputMessageQueue() {
    // The window manager owns the input queue; without it there is nothing to discard.
    if (cIKWWinMgr* wm = JN::WM())
        wm->FlushInputMessageQueue();
}

cVX9AutoFlushInputMessageQueue::cVX9AutoFlushInputMessageQueue(uint32 intervalMs) : mInterval(intervalMs) {
    mTimer.Start();
}

cVX9AutoFlushInputMessageQueue::~cVX9AutoFlushInputMessageQueue() {
    Flush();
}

bool cVX9AutoFlushInputMessageQueue::Flush() {
    if (mTimer.GetElapsedTime() < mInterval)
        return false;
    VX9FlushInputMessageQueue();
    mTimer.Restart();
    return true;
}

void VX9AppGamePause(bool pause, bool graphics, bool animation, bool simulation, bool clock) {
    cIKWFrameWork* fw = JNGetFramework();
    if (fw == nullptr)
        return;
    if (graphics) {
        if (nJNSysServ::tGraphicSystem gs; gs) {
            if (pause)
                gs->PauseDraw();
            else
                gs->UnpauseDraw();
        }
    }
    // The animation tick manager is a service while a city view runs.
    if (animation) {
        if (nJNSysServ::tAnimationTickManager ticks; ticks)
            ticks->PauseAnimationSystem(pause);
    }
    if (simulation) {
        cJNAutoRefCount<cIVX9Simulator> simulator;
        if (fw->GetSystemService(kVX9SimulatorServiceID, kIVX9SimulatorIID, simulator.AsPPVoidParam()) && simulator) {
            if (pause)
                simulator->HiddenPause();
            else
                simulator->HiddenResume();
        }
    }
    if (clock) {
        cJNAutoRefCount<cIVX9App> app;
        if (fw->GetSystemService(kKWAppServiceID, kIVX9AppIID, app.AsPPVoidParam()) && app)
            if (cIVX9City* city = app->GetCity())
                if (cIVX924HourClock* hours = city->Get24HourClock())
                    hours->HiddenPause(pause);
    }
}

namespace {
bool TakeSnapshotToFile(const cIKWString& path, int32 x, int32 y, uint32 width, uint32 height);
} // namespace

void VX9InstallAppGameShellCalls() {
    platform::GameShellCalls calls;
    calls.gamePause = &VX9AppGamePause;
    calls.gameDelay = &VX9RunGameDelay;
    calls.takeSnapshot = &TakeSnapshotToFile;
    calls.createWindowFromScript = [](const cKWPersistResourceKey& key, cIKWWin* parent,
                                      uint32 id) -> cIKWWin* {
        nJNSysServ::tUIScriptService scripts;
        return scripts ? scripts->CreateWindowFromScript(key, parent, id) : nullptr;
    };
    platform::SetGameShellCalls(std::move(calls));
}

bool VX9CreateWindowFromScript(const cKWPersistResourceKey& key, cIKWWin* parent, uint32 id, uint32 iid,
                               void** out) {
    if (out == nullptr)
        return false;
    *out = nullptr;
    nJNSysServ::tUIScriptService scripts;
    return scripts && scripts->CreateWindowFromScript(key, parent, id, iid, out);
}

bool VX9CreateWindowFromScript(uint32 scriptInstance, cIKWWin* parent, uint32 id, uint32 iid, void** out) {
    return VX9CreateWindowFromScript(cKWPersistResourceKey(0, kKWUIScriptResourceGroup, scriptInstance), parent, id,
                                     iid, out);
}

cVX9AutoGamePause::cVX9AutoGamePause(bool graphics, bool animation, bool simulation, bool clock)
    : mGraphics(graphics), mAnimation(animation), mSimulation(simulation), mClock(clock) {
    VX9GamePause(true, mGraphics, mAnimation, mSimulation, mClock);
}

cVX9AutoGamePause::~cVX9AutoGamePause() {
    VX9GamePause(false, mGraphics, mAnimation, mSimulation, mClock);
}

void VX9EnableAppSwitching(bool) {}

bool VX9MakeMoneyString(int64 amount, cIKWString& out) {
    cIKWLanguageUtility* utility = CurrentLanguageUtility();
    return utility != nullptr && utility->MakeMoneyString(amount, out, &CurrencySymbol());
}

bool VX9MakeFormattedMoneyString(double amount, cIKWString& out, const cIKWString& format) {
    cIKWLanguageUtility* utility = CurrentLanguageUtility();
    return utility != nullptr && utility->MakeFormattedMoneyString(amount, out, format, &CurrencySymbol());
}

bool VX9LimitStringLength(cIKWString& text, uint32 maxBytes) {
    const uint32 length = text.Strlen();
    const uint32 keep = FittingPrefixLength(text.Data(), length, maxBytes);
    if (keep >= length)
        return false;
    text.Resize(keep);
    return true;
}

void VX9LimitStringLength(const cIKWString& source, cIKWString& destination, uint32 maxBytes) {
    const uint32 keep = FittingPrefixLength(source.Data(), source.Strlen(), maxBytes);
    if (&source == &destination) {
        if (keep < destination.Strlen())
            destination.Resize(keep);
        return;
    }
    destination.FromChar(source.Data(), keep);
}

void VX9SanitizeFileName(const cIKWString& in, cIKWString& out) {
    cJNString name;
    MakeFileNameValid(cJNString(in), name, nullptr);
    // '/' and NUL can never be part of a file name here.
    std::string text;
    for (char c : name.str()) {
        if (c != '/' && c != '\0')
            text.push_back(c);
    }
    for (size_t at = text.find("  "); at != std::string::npos; at = text.find("  "))
        text.erase(at, 1);
    cJNString result(text);
    result.Trim();
    out.Copy(result);
}

bool VX9GetSystemFontsDirectory(cIKWString&) {
    return false;
}

cIKWBuffer* VX9TakeSnapshot(int32 x, int32 y, uint32 width, uint32 height) {
    cIKWGDriver* driver = QP::spGDriver;
    cJNAutoRefCount<cIKWGSnapshotExtension> snapshot;
    if (driver == nullptr || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu ||
        !driver->QueryInterface(kIKWGSnapshotExtensionIID, snapshot.AsPPVoidParam()) || !snapshot)
        return nullptr;
    // Once a frame is presented the graphic system clears the colour buffer for the next one: the
    // picture on the screen is painted again, unpresented, for the copy (a snapshot taken within a
    // frame copies that frame as it stands). While it draws nothing (its drawing paused) there is no
    // picture to copy, only that background.
    if (cIKWGraphicSystem2* graphics = QP::spGS2;
        graphics != nullptr && graphics->GetGDriver() == driver && !graphics->PaintFrameForCopy())
        return nullptr;
    return snapshot->CopyColorBuffer(x, y, static_cast<int32>(width), static_cast<int32>(height), nullptr);
}

namespace {

// The snapshot saved to a file by the image factory; false without a snapshot or a factory.
bool TakeSnapshotToFile(const cIKWString& path, int32 x, int32 y, uint32 width, uint32 height) {
    const platform::FrameWorkTimer logged("snapshot");
    cIKWDravoFactory* factory = QP::spGF;
    if (factory == nullptr)
        return false;
    cIKWBuffer* shot = VX9TakeSnapshot(x, y, width, height);
    if (shot == nullptr)
        return false;
    const bool saved = factory->SaveToFile(path, shot, 100);
    shot->Release();
    return saved;
}

} // namespace

cIKWVariant* VX9GetExemplarProperty(uint32 group, uint32 instance, uint32 propertyId) {
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (rm == nullptr ||
        !rm->GetResource(cKWPersistResourceKey(kExemplarTypeID, group, instance), kIVXResExemplarIID,
                         exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar)
        return nullptr;
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
    cIVXProperty* property = holder != nullptr ? holder->GetProperty(propertyId) : nullptr;
    return property != nullptr ? property->GetPropertyValue() : nullptr;
}

bool VX9GetResourceAsFile(const cKWPersistResourceKey& key, cIKWFile** out, bool forWriting) {
    if (out == nullptr)
        return false;
    *out = nullptr;
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIKWPersistResourceManager> fetched;
    if (rm == nullptr) {
        cIKWFrameWork* fw = JNGetFramework();
        if (fw == nullptr || !fw->GetSystemService(kKWPersistResourceManagerServiceID,
                                                   kIKWPersistResourceManagerIID, fetched.AsPPVoidParam()))
            return false;
        rm = fetched;
    }
    cIKWPersistDBRecord* record = nullptr;
    if (!rm->OpenDBRecord(key, &record, forWriting) || record == nullptr)
        return false;

    bool ok = false;
    cJNAutoRefCount<cIKWPersistDBSerialRecord> serial;
    cJNAutoRefCount<cIKWDBSerialRecordAsIKWFile> adapter;
    // The adaptor comes from the object model; without one there is no adaptor and so no file.
    cIKWCOM* com = KWCOM();
    if (com != nullptr && record->QueryInterface(kIKWPersistDBSerialRecordIID, serial.AsPPVoidParam()) &&
        com->GetClassObject(kRecordAsFileCLSID, kIKWDBSerialRecordAsIKWFileIID, adapter.AsPPVoidParam()) &&
        adapter->QueryInterface(kIKWFileIID, reinterpret_cast<void**>(out))) {
        adapter->SetDBSerialRecord(serial);
        ok = true;
    }
    if (ok) {
        // The adapter holds the record from here on.
        record->Release();
    } else {
        if (*out != nullptr) {
            (*out)->Release();
            *out = nullptr;
        }
        rm->CloseDBRecord(key, &record);
    }
    return ok;
}

bool VX9GetInstalledLanguageAndCountryIDs(uint32& language, uint32& country) {
    language = 0;
    country = 0;
    return false;
}

int32 VX9SetCPUUsageCount(int32) {
    return 0;
}

bool VX9SendProgressMessage(uint32 value, const cIKWString& text) {
    return DeliverMessage2(false, kMsgVX9Progress, value, 0, 0, 0, nullptr, &text);
}
