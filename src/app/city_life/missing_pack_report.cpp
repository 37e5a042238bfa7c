#include "app/city_life/missing_pack_report.h"

#include "app/game/vx9_game_utilities.h"
#include "app/win_vx9_app.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "gameui/gameui_ids.h"
#include "gameui/vx9_screen_support.h"
#include "ground/auto_ref_count.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/savegame/missing_plugin_data_reporter.h"
#include "props/strings/qp_string.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/list_box.h"
#include "ui/controls/window_location_saver.h"

// The helpers have a namespace of their own: the application's files are compiled several to a unit.
namespace {
namespace missingpacks {

// The services hand the reporter occupants as the unknown face; each is asked for its occupant face
// again rather than taken to be one.
cJNAutoRefCount<cIVX9Occupant> AsOccupant(cIKWUnknown* object) {
    cJNAutoRefCount<cIVX9Occupant> occupant;
    if (object != nullptr)
        object->QueryInterface(kIVX9OccupantIID, occupant.AsPPVoidParam());
    return occupant;
}

cIVXPropertyHolder* HolderOf(cIVX9Occupant* occupant) {
    return occupant != nullptr ? occupant->AsPropertyHolder() : nullptr;
}

// The reporter's test of an occupant as an occupant filter of the manager's queries.
class cIncludeFilter final : public cVX9OccupantFilter {
public:
    cIncludeFilter(bool (*include)(cIKWUnknown*, void*), void* context) : mInclude(include), mContext(context) {}
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override {
        return occupant != nullptr && mInclude(occupant, mContext);
    }

private:
    bool (*mInclude)(cIKWUnknown*, void*);
    void* mContext;
};

bool ForEachOccupant(bool (*include)(cIKWUnknown*, void*), void (*visit)(cIKWUnknown*, void*), void* context) {
    cIVX9OccupantManager* manager = QP::spOccupantManager;
    if (manager == nullptr)
        return false;
    cJNAutoRefCount<cIncludeFilter> filter(new cIncludeFilter(include, context));
    tVX9OccupantList list;
    // A walk that failed (no memory for the list) is not a city without missing packs.
    const bool listed =
        manager->GetOccupantsByOccupantManagerCells(list, nullptr, nullptr, filter.get(), 0xFFFFFFFF);
    // Each listed occupant comes with a reference of its own, given back however the visits end.
    try {
        while (!list.empty()) {
            visit(list.front(), context);
            list.front()->Release();
            list.pop_front();
        }
    } catch (...) {
        manager->ReleaseOccupantList(list);
        throw;
    }
    return listed;
}

bool HasProperty(cIKWUnknown* object, uint32 id) {
    const cJNAutoRefCount<cIVX9Occupant> occupant = AsOccupant(object);
    const cIVXPropertyHolder* holder = HolderOf(occupant.get());
    return holder != nullptr && holder->HasProperty(id);
}

bool GetUint32Property(cIKWUnknown* object, uint32 id, uint32& value) {
    const cJNAutoRefCount<cIVX9Occupant> occupant = AsOccupant(object);
    const cIVXPropertyHolder* holder = HolderOf(occupant.get());
    return holder != nullptr && cVXPropertyHelp::GetPropertyValue(holder, id, value);
}

bool GetOrientationAndState(cIKWUnknown* object, int32& orientation, uint32& state) {
    const cJNAutoRefCount<cIVX9Occupant> occupant = AsOccupant(object);
    if (occupant.get() == nullptr)
        return false;
    cVX9ModelMakerUtility::GetOccupantOrientationAndState(occupant.get(), state, orientation);
    return true;
}

// The flag is whether the occupant ignores its orientation, as the model maker reads it.
bool GetAllModelInstanceIDs(std::vector<uint32>& ids, cIKWUnknown* object, int32 zoom, int32 rotation, uint32 state,
                            bool flag, int32 orientation, uint32& type, uint32& group) {
    ids.clear();
    const cJNAutoRefCount<cIVX9Occupant> occupant = AsOccupant(object);
    if (occupant.get() == nullptr)
        return false;
    cVX9ModelMakerUtility::GetAllModelInstanceIDs(ids, nullptr, occupant.get(), zoom, rotation, orientation, flag,
                                                  state, &type, &group);
    return true;
}

bool GetViewZoomAndRotation(int32& zoom, int32& rotation) {
    if (QP::spViewUtilities == nullptr)
        return false;
    QP::spViewUtilities->GetZoomAndRotation(zoom, rotation);
    return true;
}

bool LoadPackLabel(cIKWString& out) {
    const cQPString label(kVX9MissingPacksLabelGroup, kVX9MissingPacksLabelInstance, true);
    out = label;
    return label.Strlen() != 0;
}

// The click of the frame's own close box (or end button): the frame ends the modal run with it, as
// it does for Escape.
bool IsFrameCloseClick(const cKWMessage& message) {
    const uint32 control = uint32(message.data2);
    return message.type == nKWWinMsg::kCommand && uint32(message.data1) == cKWWinGen::kButtonClicked &&
           (control == cKWWinGen::kCloseBtnID || control == cKWWinGen::kEndBtnID);
}

// A key down of Return (the keypad's Enter gives the same key), told of by the window manager's
// note of a key (`kind`) that carries the key's own message.
bool IsReturnNote(const cKWMessage& message, uint32 kind) {
    constexpr uint32 kReturnKey = 0x0d;
    return message.type == kind && uint32(message.data2) == nKWWinMsg::kKeyDown && message.data3 != 0 &&
           uint32(reinterpret_cast<const cKWMessage*>(message.data3)->data1) == kReturnKey;
}

// Return that no control of the dialog took: its OK, as in any dialog, where Escape is its close
// box.
bool IsUntakenReturn(const cKWMessage& message) {
    return IsReturnNote(message, nKWWinMsg::kKeyNotHandled);
}

// Return about to reach the dialog's list (the first Tab gives it the keyboard), which would take
// it for a double click on its line: the lines are there to be read, and the key is the dialog's
// OK there as well.
bool IsReturnForTheList(cIKWWin* dialog, const cKWMessage& message) {
    if (!IsReturnNote(message, nKWWinMsg::kKeyPreview))
        return false;
    auto* target = reinterpret_cast<cIKWWin*>(message.data1);
    cIKWWin* list = dialog->GetChildWindowFromIDRecursive(kVX9MissingPacksListBoxID);
    return target != nullptr && list != nullptr && (target == list || target->IsWinInParentChain(list));
}

// Ends the dialog's modal run when its button is clicked, or on Return; the dialog's other commands
// are swallowed, but for the close box in its title bar, which is left to the frame: swallowed, the
// player would click a close box that does nothing.
class cPacksDialogFilter final : public cIKWWinMessageFilter, public cJNRefCount {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (out == nullptr || iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin* window, cKWMessage& message) override {
        if (window == nullptr || IsFrameCloseClick(message))
            return false;
        if (IsUntakenReturn(message) || IsReturnForTheList(window, message)) {
            if (cIKWWinMgr* manager = JN::WM())
                manager->EndModal(window, kVX9MissingPacksDialogOkButton);
            return true;
        }
        bool endModal = false;
        const bool handled =
            cVX9MissingPluginPacksDialog::FilterCommand(window->GetID(), message.type, uint32(message.data1),
                                                        uint32(message.data2), endModal);
        if (endModal)
            if (cIKWWinMgr* manager = JN::WM())
                manager->EndModal(window, uint32(message.data2));
        return handled;
    }
};

bool RunPacksDialog(const std::vector<cJNString>& lines, uint32& endValue) {
    cIKWWin* parent = QP::spWinVX9AppWin;
    cIKWWinMgr* manager = JN::WM();
    if (parent == nullptr || manager == nullptr)
        return false;
    cIKWWin* window = nVX9GameUI::CreateCentredScriptWindow(parent, kVX9MissingPacksScriptInstance,
                                                            kVX9MissingPacksDialogWindowID);
    if (window == nullptr)
        return false;
    cJNAutoRefCount<cPacksDialogFilter> filter(new cPacksDialogFilter);
    window->AddMessageFilter(filter.get());
    // The dialog is driven by the filter alone.
    if (auto* framed = dynamic_cast<cIKWWinGenControl*>(window))
        framed->SetWinProc(nullptr);
    if (auto* list = dynamic_cast<cKWWinListBox*>(window->GetChildWindowFromIDRecursive(kVX9MissingPacksListBoxID)))
        for (const cJNString& line : lines)
            list->InsertString(line, -2, 0);
    if (QP::spWinLocationSaver != nullptr)
        QP::spWinLocationSaver->RestoreWindowLocation(window, true);
    endValue = manager->DoModalWin(window);
    if (QP::spWinLocationSaver != nullptr)
        QP::spWinLocationSaver->SaveWindowLocation(window);
    window->RemoveMessageFilter(filter.get());
    manager->DestroyWindow(window);
    window->Release();
    return true;
}

} // namespace missingpacks
} // namespace

cVX9MissingPluginDataReporter* VX9StartMissingPluginReport() {
    using namespace missingpacks;
    tVX9MissingPluginServices& services = VX9MissingPluginServices();
    services.forEachOccupant = &ForEachOccupant;
    services.getUint32Property = &GetUint32Property;
    services.hasProperty = &HasProperty;
    services.getOrientationAndState = &GetOrientationAndState;
    services.getAllModelInstanceIDs = &GetAllModelInstanceIDs;
    services.getViewZoomAndRotation = &GetViewZoomAndRotation;
    services.popupModalDialogsEnabled = &VX9GetPopupModalDialogsEnabled;
    services.loadPackLabel = &LoadPackLabel;
    services.runPacksDialog = &RunPacksDialog;
    auto* reporter = new cVX9MissingPluginDataReporter;
    reporter->AddRef();
    reporter->Init();
    return reporter;
}

void VX9StopMissingPluginReport(cVX9MissingPluginDataReporter*& reporter) {
    if (reporter == nullptr)
        return;
    reporter->Shutdown();
    reporter->Release();
    reporter = nullptr;
    VX9MissingPluginServices() = tVX9MissingPluginServices{};
}
