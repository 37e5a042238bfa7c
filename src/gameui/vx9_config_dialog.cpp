#include "gameui/vx9_config_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework_interface.h"
#include "gameui/gameui_ids.h"
#include "gameui/vx9_screen_support.h"
#include "gdriver/gl/mac_display.h"
#include "os/alerts.h"
#include "os/preferences_store.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/list_box.h"
#include "ui/controls/text/line_input.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

using namespace nVX9ConfigIDs;

constexpr const char* kPrefCustomResolution = "custom-resolution";
constexpr const char* kPrefDepthBuffer32 = "32-bit-z-buffer";
constexpr const char* kPrefWindowMode = "window-mode";
constexpr const char* kPrefFullScreen = "fullscreen-mode";
constexpr const char* kPrefVertexArrays = "vertex-array";
constexpr const char* kPrefFrequency = "display.frequency";
constexpr const char* kPrefCustomWidth = "custom-width";
constexpr const char* kPrefCustomHeight = "custom-height";

constexpr uint32 kKeyReturn = 0x0d;
constexpr uint32 kKeyEscape = 0x1b;
constexpr uint32 kKeyQ = 'Q';

const struct {
    uint32 id;
    const char* key;
} kCheckBoxes[] = {{kCustomResolution, kPrefCustomResolution},
                   {kDepthBuffer32, kPrefDepthBuffer32},
                   {kWindowMode, kPrefWindowMode},
                   {kVertexArrays, kPrefVertexArrays}};

// Whether the game plays in a window: the command line's screen-mode switch when it has one (-w
// wins over -f), else the stored choice. The line holds the stored choice's switch too, but the
// player's own switches have the last word, and the box shows what the game started with.
bool StartedInAWindow(bool stored) {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    if (cmd == nullptr)
        return stored;
    if (cmd->IsSwitchPresent(cJNString("w")))
        return true;
    if (cmd->IsSwitchPresent(cJNString("f")))
        return false;
    return stored;
}

} // namespace

std::vector<std::string> VX9ConfigResolutions(const std::vector<tVX9DisplayMode>& modes, int32 depth,
                                              int32 wantedWidth, int32 wantedHeight, int32& selected) {
    // The display lists its own modes and then the standard sizes it fits, so its order is none a
    // player can read: the list goes from the smallest size to the largest.
    std::vector<tVX9DisplayMode> listed;
    for (const tVX9DisplayMode& mode : modes)
        if (mode.depth == depth)
            listed.push_back(mode);
    std::stable_sort(listed.begin(), listed.end(), [](const tVX9DisplayMode& a, const tVX9DisplayMode& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    std::vector<std::string> texts;
    selected = -1;
    for (const tVX9DisplayMode& mode : listed) {
        char text[48];
        std::snprintf(text, sizeof text, "%d x %d", int(mode.width), int(mode.height));
        if (mode.width == wantedWidth && mode.height == wantedHeight)
            selected = int32(texts.size());
        texts.emplace_back(text);
    }
    return texts;
}

bool VX9ParseResolution(const std::string& text, int32& width, int32& height) {
    int w = 0, h = 0, used = 0;
    if (std::sscanf(text.c_str(), "%d x %d%n", &w, &h, &used) != 2 || used != int(text.size()) || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

cVX9ConfigDialog::cVX9ConfigDialog() {
    SetID(nVX9GameUI::kConfigDialogWindowID + 0x100);
}

bool cVX9ConfigDialog::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    return nVX9GameUI::SetAreaKeepingChildrenCentred(*this, left, top, right, bottom);
}

cIKWWin* cVX9ConfigDialog::Control(uint32 id) {
    return GetChildWindowFromIDRecursive(id);
}

bool cVX9ConfigDialog::Build(cIKWWin* parent) {
    if (parent == nullptr)
        return false;
    parent->ChildAdd(this);
    SetArea(0, 0, parent->GetW(), parent->GetH());
    cIKWWin* dialog =
        nVX9GameUI::CreateCentredScriptWindow(this, nVX9GameUI::kConfigDialogScript, nVX9GameUI::kConfigDialogWindowID);
    if (dialog == nullptr)
        return false;
    dialog->Release(); // the dialog holds it as a child
    // The buttons and boxes report to the dialog.
    for (uint32 id : {kCustomResolution, kDepthBuffer32, kWindowMode, kVertexArrays, kOK, kQuit})
        if (cIKWWin* control = Control(id))
            control->SetNotificationTarget(this);
    Fill();
    return true;
}

void cVX9ConfigDialog::SetHeading(const std::string& text) {
    if (cIKWWin* heading = Control(kHeading); heading != nullptr && !text.empty()) {
        heading->SetCaption(cJNString(text.c_str()));
        heading->InvalidateSelfAndParents();
    }
}

void cVX9ConfigDialog::Fill() {
    for (const auto& box : kCheckBoxes)
        if (auto* button = dynamic_cast<cKWWinBtn*>(Control(box.id)))
            button->SetBtnFlag(cKWWinBtn::kFlagOn, box.id == kWindowMode
                                                       ? StartedInAWindow(MacPreferences::GetBoolean(box.key, false))
                                                       : MacPreferences::GetBoolean(box.key, false));

    if (auto* field = dynamic_cast<cKWWinLineInput*>(Control(kRefreshRate))) {
        const float frequency = MacPreferences::GetFloat(kPrefFrequency, 0.0f);
        char text[32] = "";
        if (frequency != 0.0f)
            std::snprintf(text, sizeof text, "%g", double(frequency));
        field->SetText(text);
        field->SetSelection(0, 0x7fff);
    }

    if (auto* list = dynamic_cast<cKWWinListBox*>(Control(kResolutions))) {
        int32 width = 0, height = 0, depth = 0;
        MacDisplay::GetCurrentMode(width, height, depth);
        const int32 wantedWidth = MacPreferences::GetInteger(kPrefCustomWidth, width);
        const int32 wantedHeight = MacPreferences::GetInteger(kPrefCustomHeight, height);
        std::vector<tVX9DisplayMode> modes;
        for (int32 i = 0, n = MacDisplay::GetNumModes(); i < n; ++i) {
            tVX9DisplayMode mode{};
            if (MacDisplay::GetNthMode(i, mode.width, mode.height, mode.depth))
                modes.push_back(mode);
        }
        int32 selected = -1;
        const std::vector<std::string> texts = VX9ConfigResolutions(modes, depth, wantedWidth, wantedHeight, selected);
        list->RemoveAllStrings();
        for (size_t i = 0; i < texts.size(); ++i)
            list->InsertString(cJNString(texts[i].c_str()), -2, uint32(i + 1));
        if (selected >= 0)
            list->SetSelection(selected, false);
    }
    EnableResolutions();
}

void cVX9ConfigDialog::EnableResolutions() {
    cIKWWin* list = Control(kResolutions);
    auto* custom = dynamic_cast<cKWWinBtn*>(Control(kCustomResolution));
    const bool enabled = custom != nullptr && custom->IsOn();
    if (list == nullptr || list->IsEnabled() == enabled)
        return;
    list->SetFlag(kWinFlagEnabled, enabled);
    // The list draws its entries grey while it is off; the flag alone does not paint it again.
    list->InvalidateSelfAndParents();
}

platform::PreferencesSave cVX9ConfigDialog::WritePreferences() {
    for (const auto& box : kCheckBoxes)
        if (auto* button = dynamic_cast<cKWWinBtn*>(Control(box.id))) {
            MacPreferences::PutBoolean(box.key, button->IsOn());
            if (box.id == kWindowMode)
                MacPreferences::PutBoolean(kPrefFullScreen, !button->IsOn());
        }
    if (auto* field = dynamic_cast<cKWWinLineInput*>(Control(kRefreshRate))) {
        cJNString text;
        field->GetText(text);
        // Text that is no number gives 0, and so do "nan", "inf" and numbers past what a float
        // holds: the file would keep the word, which no start reads as a rate.
        std::string value = text.str().substr(0, 256);
        char* end = nullptr;
        const float frequency = std::strtof(value.c_str(), &end);
        MacPreferences::PutFloat(kPrefFrequency,
                                 end != value.c_str() && std::isfinite(frequency) ? frequency : 0.0f);
    }
    if (auto* list = dynamic_cast<cKWWinListBox*>(Control(kResolutions))) {
        cJNString text;
        int32 width = 0, height = 0;
        const int32 index = list->GetSelection();
        if (index >= 0 && list->GetStringFromIndex(index, text) && VX9ParseResolution(text.str(), width, height)) {
            MacPreferences::PutInteger(kPrefCustomWidth, width);
            MacPreferences::PutInteger(kPrefCustomHeight, height);
        }
    }
    return platform::SynchronizePreferences();
}

bool cVX9ConfigDialog::KWOnSetFocus(cIKWWin* previous) {
    // The keyboard given to the dialog (as the modal loop does when it starts) goes on to the
    // refresh-rate field, whose text is selected whole.
    cIKWWin* field = Control(kRefreshRate);
    if (field != nullptr && field->IsVisible() && field->IsEnabled() && SetFocusTo(field))
        return true;
    return cKWWin::KWOnSetFocus(previous);
}

bool cVX9ConfigDialog::KWOnCommand(uint32 code, uintptr_t data) {
    // The buttons also tell of the pointer coming over them and of a press begun: only a click
    // (or Return or space on them) counts.
    if (code != cKWWinBtn::kActivated)
        return true;
    cIKWWinMgr* manager = GetWindowManager();
    switch (uint32(data)) {
    case kOK:
        if (manager != nullptr)
            manager->EndModal(this, kVX9ConfigOK);
        return true;
    case kQuit:
        if (manager != nullptr)
            manager->EndModal(this, kVX9ConfigQuit);
        return true;
    case kCustomResolution:
        EnableResolutions();
        return true;
    default:
        return true;
    }
}

bool cVX9ConfigDialog::DoMessage(cKWMessage& message) {
    // Return confirms and Escape quits whichever control has the keyboard, as in any dialog; the
    // dialog sees each key before the control does. The controls use neither (a check box takes
    // Return as a click that changes nothing, the refresh-rate field as the end of its input), and
    // a check box or the list kept Escape to itself. Return on the Quit button is that button's.
    // Control-Q, the game's key for quitting, quits here too: the dialog's loop keeps every key
    // from the game window, whose table would have quit.
    if (message.type == nKWWinMsg::kKeyPreview && message.data2 == nKWWinMsg::kKeyDown && message.data3 != 0 &&
        GetFlag(kWinFlagModal)) {
        const auto* key = reinterpret_cast<const cKWMessage*>(message.data3);
        const uint32 code = uint32(key->data1);
        const uint32 modifiers =
            uint32(key->data2) & (nKWWinMsg::kFlagShift | nKWWinMsg::kFlagControl | nKWWinMsg::kFlagAlt);
        const auto* target = reinterpret_cast<cIKWWin*>(message.data1);
        const bool quitKey = code == kKeyEscape || (code == kKeyQ && modifiers == nKWWinMsg::kFlagControl);
        cIKWWinMgr* manager = GetWindowManager();
        if (manager != nullptr && (quitKey || (code == kKeyReturn && target != Control(kQuit)))) {
            manager->EndModal(this, quitKey ? kVX9ConfigQuit : kVX9ConfigOK);
            return true;
        }
    }
    // The framed panel of the script asks its parent to delete it when the player closes it; the
    // modal loop would then run on with nothing left to end it.
    if (message.type == nKWWinMsg::kChildDelete && GetFlag(kWinFlagModal)) {
        auto* child = reinterpret_cast<cIKWWin*>(message.data1);
        if (child != nullptr && child == Control(nVX9GameUI::kConfigDialogWindowID)) {
            if (cIKWWinMgr* manager = GetWindowManager())
                manager->EndModal(this, kVX9ConfigQuit);
            return true;
        }
    }
    return cKWWin::DoMessage(message);
}

bool VX9DoConfiguration(bool* shown, const std::string& heading) {
    if (shown != nullptr)
        *shown = false;
    cIKWWinMgr* manager = JN::WM();
    cIKWWin* main = manager != nullptr ? manager->GetMainWindow() : nullptr;
    if (main == nullptr)
        return false;
    auto* dialog = new cVX9ConfigDialog();
    dialog->AddRef();
    bool confirmed = false;
    if (dialog->Build(main)) {
        dialog->SetHeading(heading);
        if (shown != nullptr)
            *shown = true;
        confirmed = manager->DoModalWin(dialog) == kVX9ConfigOK;
        // The choices are in the preferences for this run even when the file cannot be written;
        // start-up goes on with them. A file written whose rename the disk did not confirm is
        // saved as far as anyone can tell, and is written again at the next save.
        const platform::PreferencesSave saved =
            confirmed ? dialog->WritePreferences() : platform::PreferencesSave::kSaved;
        if (saved == platform::PreferencesSave::kNotSaved)
            MacDebug::MessageToConsole("The configuration could not be saved; it holds for this run only.");
        else if (saved == platform::PreferencesSave::kUnconfirmed)
            MacDebug::MessageToConsole("The configuration was saved, but the disk has not confirmed it yet.");
    }
    main->ChildDelete(dialog);
    dialog->Release();
    return confirmed;
}
