// The notice and the question of the started game: each is a box on the screen with its title and
// text that waits for the player and answers the button pressed, with the game's keys reaching it
// through SDL and the platform's input; while pop-ups are off nothing is shown and a question
// answers no. A close of the city that asks whether to save goes by the answer, and the notice of
// a quit's failed save says, in the game's texts, what the quit does, whether or not it could ask.
#include "app/game/game_window_calls.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/box_player.h"
#include "app/city_life/city_file_replacement.h"
#include "app/city_life/city_life_fakes.h"
#include "app/city_life/city_life_ids.h"
#include "app/game/vx9_game_utilities.h"
#include "app/game_folder.h"
#include "app/seams/vx9_game_window_seam.h"
#include "app/started_app.h"
#include "city/city/vx9_city_interface.h"
#include "framework/core/jn_service_accessors.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/dialogs/message_box.h"
#include "util/text/jn_string.h"

namespace {

using B = cKWWinMsgBox;

class GameWindowDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.started);
        manager = JN::WM();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(VX9GetGameWindowSeam(), nullptr);
    }

    GameFolder folder;
    StartedApp game{folder, "-AllowMultipleInstances -intro:off", VELDRANE_DATA_FOLDER "/"};
    cIKWWinMgr* manager = nullptr;
    BoxPlayer player;
    std::vector<SDL_Scancode>& keys = player.keys;
    std::vector<BoxPlayer::Seen>& seen = player.seen;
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
    EXPECT_FALSE((BoxPlayer::Box() != nullptr)) << "answered, the box is gone";
    EXPECT_EQ(manager->KWGetFocus(), focus) << "the keyboard goes back where it was";

    // Return answers yes, Escape no; a box ended by anything but its yes button answers no.
    const struct {
        std::vector<SDL_Scancode> keys;
        bool yes;
    } answers[] = {{{SDL_SCANCODE_RETURN}, true}, {{SDL_SCANCODE_ESCAPE}, false}, {{}, false}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.keys.empty() ? "no key" : SDL_GetScancodeName(a.keys[0]));
        seen.clear();
        keys = a.keys;
        EXPECT_EQ(nVX9UI::GenericConfirmationDialog(cJNString("Quit"), cJNString("Save the city first?")),
                  a.yes);
        ASSERT_EQ(seen.size(), 1u) << "the question is shown";
        EXPECT_EQ(seen[0].title, "Quit");
        if (!a.keys.empty()) {
            EXPECT_EQ(seen[0].text, "Save the city first?");
            EXPECT_EQ(seen[0].buttons, (std::vector<uint32>{B::kNo, B::kYes}));
        }
        EXPECT_FALSE((BoxPlayer::Box() != nullptr));
    }

    // Off the main thread nothing is shown: the box's modal run would drive the windows and the
    // event queue from two threads at once.
    seen.clear();
    keys = {SDL_SCANCODE_RETURN};
    bool yesOffThread = true;
    std::thread([&] {
        nVX9UI::GenericNotificationDialog(title, text);
        yesOffThread = nVX9UI::GenericConfirmationDialog(title, text);
    }).join();
    EXPECT_FALSE(yesOffThread);
    EXPECT_TRUE(seen.empty());

    // With pop-ups off nothing comes up, and the key meant for a box is still waiting.
    VX9SetPopupModalDialogsEnabled(false);
    seen.clear();
    keys.clear();
    BoxPlayer::Press(SDL_SCANCODE_RETURN);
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

// The game as it ships asks nothing at a quit (its scripted questions have no UI script): a quit
// whose save fails stays, and the next one saves once more and quits whether or not that works.
// Each notice names the file the save tried (the city never had one) and the system's reason, and
// says what the quit does: the first, that the game stays and what quitting again will do; the
// second, that the game now quits without the city.
TEST_F(GameWindowDialogs, TheNoticesOfAQuitsFailedSavesSayWhatWasTriedAndWhatTheQuitDoes) {
    ASSERT_TRUE(game.app->NewCity());
    game.app->GetCity()->SetCityName(cJNString("Rivers"));
    VX9SetCityFileStepHook([](eVX9CityFileStep step) { return step != eVX9CityFileStep::kMoveNewFile; });
    keys = {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER};
    EXPECT_FALSE(game.app->RequestQuitFromRegion(true)) << "the first quit stays";
    EXPECT_TRUE(game.app->RequestQuitFromRegion(true)) << "the second goes on";
    VX9SetCityFileStepHook(nullptr);
    ASSERT_EQ(seen.size(), 2u) << "each failed save is shown, and answered by Return or the keypad's Enter";
    EXPECT_TRUE(keys.empty());
    const std::string failed = "The city could not be saved (City - Rivers.vx9)";
    EXPECT_EQ(seen[0].text.rfind(failed, 0), 0u) << seen[0].text;
    EXPECT_NE(seen[0].text.find(". The game has not quit, so that the city is not lost. If you quit again, the game "
                                "tries once more to save it, and quits without saving it should that fail too."),
              std::string::npos)
        << seen[0].text;
    EXPECT_EQ(seen[1].text.rfind(failed, 0), 0u) << seen[1].text;
    EXPECT_NE(seen[1].text.find(". The game now quits without saving the city."), std::string::npos) << seen[1].text;
    EXPECT_EQ(seen[1].text.find("has not quit"), std::string::npos) << seen[1].text;
}

// Where the quit asked its question, the notice of its failed save says that quitting again lets
// the player choose, and the next quit asks whether to save first: "don't save" quits.
TEST_F(GameWindowDialogs, TheNoticeOfAFailedSaveAfterTheQuitsQuestionSaysTheNextQuitAsks) {
    ASSERT_TRUE(game.app->NewCity());
    game.app->GetCity()->SetCityName(cJNString("Rivers"));
    cIVX9GameWindowSeam* const shown = VX9GetGameWindowSeam();
    std::vector<std::string> dialogs;
    {
        citylife::FakeWindows windows;
        constexpr uint32 kQuitButton = 1; // any button of the quit's question but its cancel
        windows.answers[kVX9DialogQuitFromRegion] = kQuitButton;
        windows.answers[kVX9DialogSaveBeforeQuit] = kVX9AnswerDontSave;
        VX9SetCityFileStepHook([](eVX9CityFileStep step) { return step != eVX9CityFileStep::kMoveNewFile; });
        EXPECT_FALSE(game.app->RequestQuitFromRegion(true)) << "the first quit stays";
        EXPECT_TRUE(game.app->RequestQuitFromRegion(true)) << "the second goes on without saving";
        VX9SetCityFileStepHook(nullptr);
        dialogs = windows.Dialogs();
    }
    VX9SetGameWindowSeam(shown);
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0], "dialog " + citylife::FakeWindows::Hex(kVX9DialogQuitFromRegion));
    EXPECT_EQ(dialogs[1].rfind("notice The city could not be saved (City - Rivers.vx9)", 0), 0u)
        << dialogs[1];
    EXPECT_NE(
        dialogs[1].find(". The game has not quit, so that the city is not lost. If you quit again, you can "
                        "choose to quit without saving it."),
        std::string::npos)
        << dialogs[1];
    EXPECT_EQ(dialogs[2], "dialog " + citylife::FakeWindows::Hex(kVX9DialogSaveBeforeQuit));
}

} // namespace
