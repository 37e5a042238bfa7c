// The notice and the question of the started game: each is a box on the screen with its title and
// text that waits for the player and answers the button pressed, with the game's keys reaching it
// through SDL and the platform's input; while pop-ups are off nothing is shown and a question
// answers no. A close of the city that asks whether to save goes by the answer.
#include "app/game/game_window_calls.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/game/vx9_game_utilities.h"
#include "app/game_folder.h"
#include "app/platform/platform_input.h"
#include "app/seams/vx9_game_window_seam.h"
#include "app/started_app.h"
#include "framework/core/jn_service_accessors.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"
#include "platform/loop/main_thread_timers.h"
#include "platform/loop/system_lock.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/controls/dialogs/message_box.h"
#include "util/text/jn_string.h"

namespace {

using B = cKWWinMsgBox;

// What the player saw of a box.
struct Seen {
    std::string title;
    std::string text;
    std::vector<uint32> buttons;
};

class GameWindowDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.started);
        manager = JN::WM();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(VX9GetGameWindowSeam(), nullptr);
        platform::SetInputEventHandler([this](const platform::InputEvent& e) { input.HandleEvent(e); });
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // The player: looks at each box that comes up and answers it with the next key of `keys`.
        // A box left unanswered (no key left, or one the box does not take) is ended after a while
        // with a code of no button, so that a fault fails the test rather than hangs it.
        player = platform::AddMainThreadTimer(1, 1, [this] {
            cIKWWin* w = manager->GetMainWindow() != nullptr ? manager->GetMainWindow()->GetChildWindowFromID(B::kBoxID)
                                                            : nullptr;
            auto* box = w != nullptr ? dynamic_cast<cKWWinMsgBox*>(w) : nullptr;
            if (box == nullptr) {
                lastBox = nullptr;
                return;
            }
            if (box != lastBox) {
                lastBox = box;
                waited = 0;
                Seen s;
                s.title = box->GetCaption()->Data();
                if (box->GetMessageText() != nullptr)
                    s.text = box->GetMessageText()->AsIKWWin()->GetCaption()->Data();
                for (uint32 id : {B::kAbort, B::kCancel, B::kIgnore, B::kNo, B::kOK, B::kRetry, B::kYes})
                    if (box->GetChildWindowFromID(id) != nullptr)
                        s.buttons.push_back(id);
                seen.push_back(s);
                if (!keys.empty()) {
                    Key(keys.front());
                    keys.erase(keys.begin());
                }
            } else if (++waited == 3000) {
                nVX9UI::PostWindowMessage(15, box, kUnanswered);
            }
        });
    }
    void TearDown() override {
        platform::RemoveMainThreadTimer(player);
        platform::SetInputEventHandler(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        while (MacGlobals::IsSystemLocked())
            MacGlobals::UnlockSystem();
    }
    static void Key(SDL_Scancode scan) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = scan;
            e.key.keysym.sym = SDL_GetKeyFromScancode(scan);
            SDL_PushEvent(&e);
        }
    }
    bool BoxUp() { return manager->GetMainWindow()->GetChildWindowFromID(B::kBoxID) != nullptr; }

    static constexpr uint32 kUnanswered = 0x7e57;
    GameFolder folder;
    StartedApp game{folder, "-AllowMultipleInstances -intro:off", VELDRANE_DATA_FOLDER "/"};
    cVX9PlatformInput input{[] { return false; }};
    cIKWWinMgr* manager = nullptr;
    platform::TimerId player = 0;
    std::vector<SDL_Scancode> keys;
    std::vector<Seen> seen;
    cIKWWin* lastBox = nullptr;
    int waited = 0;
};

TEST_F(GameWindowDialogs, TheNoticeAndTheQuestionShowTheirTextsAndWaitForTheAnswer) {
    ASSERT_TRUE(VX9GetPopupModalDialogsEnabled()) << "the game starts with pop-ups on";
    const cJNString title("Save"), text("The city could not be saved (Rivers.vx4): Permission denied");
    cIKWWin* focus = manager->KWGetFocus();

    keys = {SDL_SCANCODE_RETURN};
    nVX9UI::GenericNotificationDialog(title, text);
    ASSERT_EQ(seen.size(), 1u) << "the notice is shown";
    EXPECT_EQ(seen[0].title, "Save");
    EXPECT_EQ(seen[0].text, text.str());
    EXPECT_EQ(seen[0].buttons, (std::vector<uint32>{B::kOK}));
    EXPECT_FALSE(BoxUp()) << "answered, the box is gone";
    EXPECT_EQ(manager->KWGetFocus(), focus) << "the keyboard goes back where it was";

    // Return answers yes, Escape no; a box nobody answers comes back as no.
    const struct {
        std::vector<SDL_Scancode> keys;
        bool yes;
    } answers[] = {{{SDL_SCANCODE_RETURN}, true}, {{SDL_SCANCODE_ESCAPE}, false}, {{}, false}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.keys.empty() ? "no key" : SDL_GetScancodeName(a.keys[0]));
        seen.clear();
        keys = a.keys;
        EXPECT_EQ(nVX9UI::GenericConfirmationDialog(cJNString("Quit"), cJNString("Save the city first?")), a.yes);
        ASSERT_EQ(seen.size(), 1u) << "the question is shown";
        EXPECT_EQ(seen[0].title, "Quit");
        EXPECT_EQ(seen[0].text, "Save the city first?");
        EXPECT_EQ(seen[0].buttons, (std::vector<uint32>{B::kNo, B::kYes}));
        EXPECT_FALSE(BoxUp());
    }

    // With pop-ups off nothing comes up, and the key meant for a box is still waiting.
    VX9SetPopupModalDialogsEnabled(false);
    seen.clear();
    keys.clear();
    Key(SDL_SCANCODE_RETURN);
    nVX9UI::GenericNotificationDialog(title, text);
    EXPECT_FALSE(nVX9UI::GenericConfirmationDialog(title, text));
    EXPECT_TRUE(seen.empty());
    SDL_PumpEvents();
    EXPECT_TRUE(SDL_HasEvent(SDL_KEYDOWN));
    VX9SetPopupModalDialogsEnabled(true);
}

// Closing the city asks whether to save it first: yes saves it (and the notice of the save is
// shown), no closes it without a file.
TEST_F(GameWindowDialogs, ACloseOfTheCityGoesByTheAnswerToItsQuestion) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ASSERT_TRUE(game.app->NewCity());
        ASSERT_NE(game.app->GetCity(), nullptr);
        seen.clear();
        keys = {yes ? SDL_SCANCODE_RETURN : SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN};
        EXPECT_TRUE(game.app->RequestCloseCity(true));
        EXPECT_EQ(game.app->GetCity(), nullptr);
        ASSERT_EQ(seen.size(), yes ? 2u : 1u);
        EXPECT_EQ(seen[0].buttons, (std::vector<uint32>{B::kNo, B::kYes}));
        if (yes) {
            EXPECT_EQ(seen[1].buttons, (std::vector<uint32>{B::kOK}));
            EXPECT_NE(seen[1].text.find(".vx9"), std::string::npos) << seen[1].text;
        }
        size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.UserDirectory()))
            files += entry.path().extension() == ".vx9";
        EXPECT_EQ(files, yes ? 1u : 0u);
    }
}

} // namespace
