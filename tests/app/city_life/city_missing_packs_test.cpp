// A city with buildings or props from plug-in packs whose models cannot be found tells the player
// which packs, once the city is ready: one line a pack in the missing-packs dialog, which the
// player's OK ends (or Return, as any dialog's). Props whose models are there, and props of no pack,
// are not listed.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/box_player.h"
#include "app/city_life/plugin_pack_city.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server.h"
#include "ground/auto_ref_count.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "persist/savegame/missing_plugin_data_reporter.h"
#include "props/vx_property.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/list_box.h"

using namespace citylife;

namespace {

// Plays the missing-packs dialog at the start of each of its modal runs, told by the window
// manager's notice of a modal run beginning; other windows' runs are left alone.
class PacksDialogPlayer : public cIKWMessageTarget, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cKWMessage& m) override {
        auto* window = reinterpret_cast<cIKWWin*>(m.data2);
        if (window == nullptr || window->GetID() != kVX9MissingPacksDialogWindowID)
            return false;
        Play(window);
        return true;
    }

protected:
    virtual void Play(cIKWWin* window) = 0;
};

// At the start of each modal run of the missing-packs dialog: notes the lines of its list and
// clicks its OK button, as the player would.
class ClickOkOnThePacksDialog : public PacksDialogPlayer {
public:
    void Play(cIKWWin* window) override {
        std::vector<std::string> lines;
        if (auto* list = dynamic_cast<cKWWinListBox*>(window->GetChildWindowFromIDRecursive(kVX9MissingPacksListBoxID)))
            for (int32 i = 0; i < list->GetLineCount(); ++i) {
                cJNString line;
                list->GetStringFromIndex(i, line);
                lines.push_back(line.str());
            }
        shown.push_back(lines);
        // The click's command, sent where the button posts it: the test's clock stands still, and
        // the modal loop delivers posted window messages only on the frames it paces by that clock.
        if (auto* ok = dynamic_cast<cKWWinBtn*>(window->GetChildWindowFromIDRecursive(kVX9MissingPacksDialogOkButton)))
            ok->SendMsg(ok->GetNotificationTarget(), nKWWinMsg::kCommand, cKWWinBtn::kActivated, ok->GetID(), 0);
        // Should the click not end it, this ends it with no button, rather than leave the test
        // waiting; an end that comes after the click's is dropped with the window.
        JN::WM()->EndModal(window, 0);
    }
    std::vector<std::vector<std::string>> shown;
};

// At the start of each modal run of the missing-packs dialog: clicks the close box in its title
// bar, as the player would, then ends the run with no button should the click not end it (an end
// that comes after the click's is dropped with the window).
class ClickCloseBoxOfThePacksDialog : public PacksDialogPlayer {
public:
    void Play(cIKWWin* window) override {
        auto* close = dynamic_cast<cKWWinBtn*>(window->GetChildWindowFromIDRecursive(cKWWinGen::kCloseBtnID));
        found = close != nullptr && close->GetFlag(cIKWWin::kWinFlagVisible);
        // The manager marks the window modal just after this notice; marked now, the click comes as
        // it does from the player during the run (a frame ends a modal run, and closes otherwise).
        window->SetFlag(cIKWWin::kWinFlagModal, true);
        if (close != nullptr)
            close->SendMsg(close->GetNotificationTarget(), nKWWinMsg::kCommand, cKWWinBtn::kActivated,
                           close->GetID(), 0);
        JN::WM()->EndModal(window, 0);
    }
    bool found = false;
};

// Notes each key about to reach the list of the missing-packs dialog, that is each key pressed
// while the list has the keyboard; it takes none.
class KeysOnTheList : public cIKWWinMessageFilter, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin* window, cKWMessage& m) override {
        if (m.type == nKWWinMsg::kKeyPreview && m.data1 == nKWWinMsg::Word(window) &&
            uint32(m.data2) == nKWWinMsg::kKeyDown && m.data3 != 0)
            keys.push_back(uint32(reinterpret_cast<const cKWMessage*>(m.data3)->data1));
        return false;
    }
    std::vector<uint32> keys;
};

// At the start of each modal run of the missing-packs dialog: presses its keys through SDL's queue
// and the platform's input, as the player's keyboard would (Tab hands the keyboard on from the
// dialog, to its list first). The player's routing of keys is the box player's.
class PressKeysOnThePacksDialog : public PacksDialogPlayer {
public:
    explicit PressKeysOnThePacksDialog(std::vector<SDL_Scancode> pressed) : keys(std::move(pressed)) {}
    void Play(cIKWWin* window) override {
        if (cIKWWin* list = window->GetChildWindowFromIDRecursive(kVX9MissingPacksListBoxID))
            list->AddMessageFilter(onTheList.get());
        for (SDL_Scancode key : keys)
            BoxPlayer::Press(key);
    }
    std::vector<SDL_Scancode> keys;
    cJNAutoRefCount<KeysOnTheList> onTheList{new KeysOnTheList};
};

using CityMissingPacks = PluginPackCityTest;

// Return and the keypad's Enter answer the dialog's OK, as in any dialog, whether the dialog, its
// list (the first Tab) or its OK (the second) has the keyboard: the list took Return for a double
// click on its line, which the dialog swallowed. Escape answers its close box. The keys after the
// ones that should end it are left unread (a key that did nothing leaves the run to Escape, not
// hang it).
TEST_F(CityMissingPacks, ReturnOrEnterIsTheDialogsOkAndEscapeItsCloseBox) {
    ASSERT_NE(MakeCity(), nullptr);
    const auto runDialog = VX9MissingPluginServices().runPacksDialog;
    ASSERT_NE(runDialog, nullptr);
    BoxPlayer routing;
    constexpr uint32 kReturnKey = 0x0d;
    const struct {
        std::vector<SDL_Scancode> keys;
        bool returnOnTheList;
        uint32 end;
    } cases[] = {
        {{SDL_SCANCODE_RETURN}, false, kVX9MissingPacksDialogOkButton},
        {{SDL_SCANCODE_KP_ENTER}, false, kVX9MissingPacksDialogOkButton},
        {{SDL_SCANCODE_TAB, SDL_SCANCODE_RETURN}, true, kVX9MissingPacksDialogOkButton},
        {{SDL_SCANCODE_TAB, SDL_SCANCODE_KP_ENTER}, true, kVX9MissingPacksDialogOkButton},
        {{SDL_SCANCODE_TAB, SDL_SCANCODE_TAB, SDL_SCANCODE_RETURN}, false, kVX9MissingPacksDialogOkButton},
        {{SDL_SCANCODE_ESCAPE}, false, cKWWinGen::kCloseBtnID},
    };
    for (const auto& c : cases) {
        std::string keys;
        for (SDL_Scancode key : c.keys)
            keys += std::string(SDL_GetScancodeName(key)) + " ";
        SCOPED_TRACE(keys);
        std::vector<SDL_Scancode> pressed = c.keys;
        pressed.push_back(SDL_SCANCODE_ESCAPE);
        cJNAutoRefCount<PressKeysOnThePacksDialog> player(new PressKeysOnThePacksDialog(pressed));
        ASSERT_TRUE(JN::MS()->AddNotification(player, kKWModalBeginMessage));
        uint32 endValue = 0;
        const bool ran = runDialog({cJNString("Pack 7")}, endValue);
        JN::MS()->RemoveNotification(player, kKWModalBeginMessage);
        ASSERT_TRUE(ran);
        const std::vector<uint32>& onTheList = player->onTheList->keys;
        EXPECT_EQ(std::count(onTheList.begin(), onTheList.end(), kReturnKey), c.returnOnTheList ? 1 : 0)
            << "whether the list had the keyboard when Return came";
        EXPECT_EQ(endValue, c.end);
        EXPECT_EQ(JN::WM()->GetMainWindow()->GetChildWindowFromIDRecursive(kVX9MissingPacksDialogWindowID),
                  nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

TEST_F(CityMissingPacks, TheLoadedCityListsEachPackWhoseModelsAreMissingOnceAndTheOkEndsTheDialog) {
    cVX9MissingPluginDataReporter* reporter = app->GetMissingPluginReporter();
    ASSERT_NE(reporter, nullptr) << "the game starts without the reporter";
    app->GetNewCitySpecification()->citySize = 1024.0f;
    ASSERT_NE(MakeCity(), nullptr);
    PlaceProp(7, kNoSuchModel, 100);
    PlaceProp(7, kNoSuchModel, 200);
    PlaceProp(9, kNoSuchModel, 300);
    PlaceProp(3, kHouseModel, 400); // its pack is installed
    PlaceProp(0, kNoSuchModel, 500); // of no pack
    ASSERT_TRUE(app->SaveCity(false));

    cJNAutoRefCount<ClickOkOnThePacksDialog> player(new ClickOkOnThePacksDialog);
    ASSERT_TRUE(JN::MS()->AddNotification(player, kKWModalBeginMessage));
    app->SetPopupDialogsEnabled(true);
    const bool loaded = app->LoadCity(cJNString(CityPath().c_str()), nullptr);
    app->SetPopupDialogsEnabled(false);
    JN::MS()->RemoveNotification(player, kKWModalBeginMessage);
    ASSERT_TRUE(loaded);

    EXPECT_EQ(reporter->LastPacks(), (std::set<uint32>{7, 9}));
    ASSERT_EQ(player->shown.size(), 1u) << "the dialog shows once, and OK ends it";
    // Each line is the game's pack label and the pack's number, in no order of their own: a line
    // reads as the pack it names, not as the game's name followed by a number.
    EXPECT_EQ(std::multiset<std::string>(player->shown[0].begin(), player->shown[0].end()),
              (std::multiset<std::string>{"Pack 7", "Pack 9"}));
    EXPECT_EQ(JN::WM()->GetMainWindow()->GetChildWindowFromIDRecursive(kVX9MissingPacksDialogWindowID), nullptr)
        << "the dialog is gone";

    // The report answers whether the player closed the dialog with its OK.
    app->SetPopupDialogsEnabled(true);
    ASSERT_TRUE(JN::MS()->AddNotification(player, kKWModalBeginMessage));
    EXPECT_TRUE(reporter->DoPostCityInit()) << "the dialog did not end with its OK";
    JN::MS()->RemoveNotification(player, kKWModalBeginMessage);
    app->SetPopupDialogsEnabled(false);
    EXPECT_EQ(player->shown.size(), 2u);

    // With pop-ups off the packs are found, and nothing is shown.
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_EQ(reporter->LastPacks(), (std::set<uint32>{7, 9}));
    EXPECT_EQ(player->shown.size(), 2u);
}

// The dialog's title bar shows a close box; a click on it ends the dialog as Escape does (not with
// OK), rather than being swallowed with the dialog's other commands and leaving a close box that
// does nothing.
TEST_F(CityMissingPacks, TheCloseBoxInTheTitleBarEndsTheDialog) {
    cVX9MissingPluginDataReporter* reporter = app->GetMissingPluginReporter();
    ASSERT_NE(reporter, nullptr);
    ASSERT_NE(MakeCity(), nullptr);
    const auto runDialog = VX9MissingPluginServices().runPacksDialog;
    ASSERT_NE(runDialog, nullptr);

    cJNAutoRefCount<ClickCloseBoxOfThePacksDialog> player(new ClickCloseBoxOfThePacksDialog);
    ASSERT_TRUE(JN::MS()->AddNotification(player, kKWModalBeginMessage));
    uint32 endValue = 0;
    const bool ran = runDialog({cJNString("Pack 7")}, endValue);
    JN::MS()->RemoveNotification(player, kKWModalBeginMessage);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(player->found) << "the dialog has no close box";
    EXPECT_EQ(endValue, cKWWinGen::kCloseBtnID) << "the click on the close box did not end the dialog";
    EXPECT_EQ(JN::WM()->GetMainWindow()->GetChildWindowFromIDRecursive(kVX9MissingPacksDialogWindowID),
              nullptr);
}

} // namespace
