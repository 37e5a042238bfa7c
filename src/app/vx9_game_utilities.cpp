#include "app/vx9_game_utilities.h"

#include "app/vx9_app_interface.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/auto_ref_count.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "persist/kw_persist_db_record.h"
#include "persist/kw_persist_db_serial_record.h"
#include "persist/kw_persist_resource_key.h"
#include "persist/kw_persist_resource_manager.h"
#include "persist/record_as_file.h"
#include "platform/alerts.h"
#include "platform/key_state.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"
#include "util/system/jn_language_utility.h"
#include "util/system/kw_language_manager.h"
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

int32 VX9OSMessageBoxAlert(const cIKWString& message, const cIKWString& caption) {
    return MacDebug::MessageToAlert("%s\n\n%s", caption.ToChar(), message.ToChar());
}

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
    // The window manager's modal state and the city's interface lock belong to subsystems that are
    // not part of this program yet: without a city a pop-up is never safe.
    return false;
}

void VX9FlushInputMessageQueue() {
    // The window manager owns the input queue; without it there is nothing to discard.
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

void VX9GamePause(bool, bool, bool, bool, bool) {
    // The graphic system, the animation tick manager, the simulator and the city's clock each
    // pause through their own service; none of them is part of this program yet, so there is
    // nothing to pause.
}

cVX9AutoGamePause::cVX9AutoGamePause(bool graphics, bool animation, bool simulation, bool clock)
    : mGraphics(graphics), mAnimation(animation), mSimulation(simulation), mClock(clock) {
    VX9GamePause(true, mGraphics, mAnimation, mSimulation, mClock);
}

cVX9AutoGamePause::~cVX9AutoGamePause() {
    VX9GamePause(false, mGraphics, mAnimation, mSimulation, mClock);
}

void VX9EnableAppSwitching(bool) {}

void VX9GameDelay(uint32, bool) {
    // The delay runs as a modal window; without the window toolkit there is no frame to wait for.
}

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

int32 VX9DoPopupStringListMenu(cIKWWin*, int32, int32, const std::list<cJNString>&, cJNString* chosen,
                               uint32) {
    if (chosen != nullptr)
        chosen->FromChar("");
    return -1;
}

cIKWUnknown* VX9TakeSnapshot(int32, int32, uint32, uint32) {
    return nullptr;
}

bool VX9TakeSnapshot(const cIKWString&, int32, int32, uint32, uint32) {
    return false;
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
    if (record->QueryInterface(kIKWPersistDBSerialRecordIID, serial.AsPPVoidParam()) &&
        KWCOM()->GetClassObject(kRecordAsFileCLSID, kIKWDBSerialRecordAsIKWFileIID,
                                adapter.AsPPVoidParam()) &&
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

bool VX9PostMessage2(uint32 type, uint32 data1, uint32 data2, uint32 data3, uint32 data4,
                     cIKWUnknown* object) {
    return DeliverMessage2(true, type, data1, data2, data3, data4, object, nullptr);
}

bool VX9SendMessage2(uint32 type, uint32 data1, uint32 data2, uint32 data3, uint32 data4,
                     cIKWUnknown* object) {
    return DeliverMessage2(false, type, data1, data2, data3, data4, object, nullptr);
}

bool VX9SendProgressMessage(uint32 value, const cIKWString& text) {
    return DeliverMessage2(false, kMsgVX9Progress, value, 0, 0, 0, nullptr, &text);
}

const char* VX9ResourceErrorText(uint32 languageId) {
    // Kept as UTF-8, which is what the platform alert shows.
    static const char* const kTexts[21] = {
        nullptr,
        nullptr,
        nullptr,
        "Données du jeu introuvables. Il s'agit peut-être d'un problème d'installation ou de système "
        "d'exploitation.",
        "Es können keine Spieldateien gefunden werden. Dies ist wahrscheinlich ein des System- oder "
        "Installationsproblem.",
        "Impossibile trovare i dati del gioco. Probabilmente si tratta di un problema di installazione o del "
        "sistema operativo.",
        "No se encuentran los datos del juego. Puede deberse a un problema de la instalación o del sistema "
        "operativo",
        "Geen spelgegevens gevonden. Dit probleem houdt waarschijnlijk verband met de installatie of met het "
        "besturingssysteem.",
        "Kan ikke finde spil-data. Dette er formentlig et problem med installationen eller operativ "
        "systemet.",
        "Kan inte hitta speldata. Felet orsakades antagligen av ett installationsproblem eller ett problem "
        "med "
        "operativsystemet.",
        "Kan ikke finne spilldata. Dette er sannsynligvis et problem med installasjonen eller "
        "operativsystemet.",
        "Pelitiedostoja ei löydy. Kyseessä on todennäköisesti joko asennusongelma tai käyttöjärjestelmän "
        "toimintaan liittyvä ongelma.",
        nullptr,
        nullptr,
        "Não foi possível encontrar os dados do jogo. Provavelmente ocorreu um erro durante a instalação, ou "
        "com seu sistema operacional.",
        "ゲームデータを発見できません。インストールもしくはＯＳに問題が発生したようです。",
        "Nie można odnaleźć zainstalowanej gry. Powodem może być niepoprawna instalacja gry bądź błąd "
        "systemu "
        "operacyjnego.",
        "无法找到游戏档案夹，似乎发生安装问题或作业系统的问题。",
        "找不到遊戲檔案夾，似乎發生安裝問題或作業系統的問題。",
        "ไม่พบข้อมูลเกม ปัญหาอาจเกิดจากการติดตั้งไม่ถูกต้อง หรือระบบปฏิบัติการมีปัญหา",
        "게임 데이터를 찾을 수 없습니다. 설치가 잘못되었거나 OS와 관련된 문제가 있습니다.",
    };
    static const char* const kEnglish =
        "Unable to find game data. This is likely an installation problem or operating system problem.";
    if (languageId < 21 && kTexts[languageId] != nullptr)
        return kTexts[languageId];
    return kEnglish;
}

void VX9DisplayResourceError(uint32 languageId) {
    VX9OSMessageBoxAlert(cJNString(VX9ResourceErrorText(languageId)), cJNString("Veldrane 4"));
}
