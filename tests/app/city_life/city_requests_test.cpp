// The city requests of the real application object: what they ask, what they save, and that
// unsaved work is never dropped behind the player's back.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/box_player.h"
#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_file_replacement.h"
#include "app/city_life/city_life_fakes.h"
#include "app/city_life/city_life_ids.h"
#include "app/game/vx9_game_utilities.h"
#include "app/unowned_target2.h"
#include "app_interface/vx9_new_city_specification.h"
#include "city/city_clock_classes.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "os/city_save_folder_lock.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "persist/savegame/vx9_save_game.h"

using namespace citylife;

namespace {

class CityRequests : public CityAppTest {
protected:
    void SetUp() override {
        CityAppTest::SetUp();
        RegisterTestRegionalCity();
    }
    // Delivers what was posted to the application (the deferred quit among it): a frame.
    void Deliver() { Run(1); }
    // Ends this run of the game and starts another on the same folders, the test's region with it.
    void Restart() {
        StartGameAgain();
        RegisterTestRegionalCity();
    }

};

bool FailMove(eVX9CityFileStep step) {
    return step != eVX9CityFileStep::kMoveNewFile;
}

struct FileHook {
    explicit FileHook(VX9CityFileStepHook hook) { VX9SetCityFileStepHook(hook); }
    ~FileHook() { VX9SetCityFileStepHook(nullptr); }
};

cIKWUnknown* NoCity() {
    return nullptr;
}

TEST_F(CityRequests, ANewCityWhoseObjectCannotBeMadeLeavesNoViewRunning) {
    // The city's class gives no object (a plug-in that replaced it failed): nothing is founded, and
    // the view started for it stops again, as after any founding that fails.
    ASSERT_TRUE(VX9GetCOMDirector()->ReplaceCls(kVX9CityCLSID, &NoCity));
    const bool founded = app->NewCity();
    VX9GetCOMDirector()->ReplaceCls(kVX9CityCLSID, &KWCOM_CreatecVX9City);
    EXPECT_FALSE(founded);
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_EQ(QP::spRenderer, nullptr) << "the city's view runs without a city";
    ASSERT_TRUE(app->NewCity()) << "the next founding";
    EXPECT_NE(QP::spRenderer, nullptr);
    EXPECT_TRUE(app->CloseCity());
}

TEST_F(CityRequests, WithoutPopUpsACloseSavesTheCityFirstAndKeepsItOpenWhenThatFails) {
    cIVX9City* city = MakeCity();
    {
        FileHook hook(&FailMove);
        EXPECT_FALSE(app->RequestCloseCity(true));
    }
    EXPECT_EQ(app->GetCity(), city) << "the unsaved city stays open";
    EXPECT_TRUE(FilesIn(regionsFolder).empty());

    ASSERT_TRUE(app->RequestCloseCity(true));
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    EXPECT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
}

TEST_F(CityRequests, WithoutPopUpsANewCitySavesTheOpenOneFirst) {
    cIVX9City* old = MakeCity();
    RunDays(3);
    const CityState before = StateOf(old);
    ASSERT_TRUE(app->RequestNewCity(nullptr));
    EXPECT_NE(app->GetCity(), nullptr);
    EXPECT_LT(StateOf(app->GetCity()).date, before.date) << "a new city starts again";
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()), before);
}

TEST_F(CityRequests, TheCloseQuestionSavesOnYesAndClosesWithoutSavingOnNo) {
    FakeWindows windows;
    app->SetPopupDialogsEnabled(true);
    MakeCity();
    windows.yes = false;
    ASSERT_TRUE(app->RequestCloseCity(true));
    EXPECT_TRUE(FilesIn(regionsFolder).empty());
    EXPECT_EQ(windows.Dialogs(), std::vector<std::string>{"question"});

    windows.shown.clear();
    MakeCity();
    windows.yes = true;
    ASSERT_TRUE(app->RequestCloseCity(true));
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    EXPECT_EQ(windows.Dialogs(), (std::vector<std::string>{"question", "notice  (City - Lakeside.vx9)"}));
}

// A new city asked for while one is open: "no" to the close question drops the open one unsaved and
// founds the new one; "yes" with a save that fails keeps the open city and founds nothing.
TEST_F(CityRequests, ANewCityAfterTheCloseQuestion) {
    FakeWindows windows;
    app->SetPopupDialogsEnabled(true);
    cIVX9City* old = MakeCity();
    windows.yes = false;
    ASSERT_TRUE(app->RequestNewCity(nullptr));
    EXPECT_NE(app->GetCity(), nullptr);
    EXPECT_NE(app->GetCity(), old);
    EXPECT_TRUE(FilesIn(regionsFolder).empty());
    EXPECT_EQ(windows.Dialogs(), std::vector<std::string>{"question"});

    old = app->GetCity();
    windows.yes = true;
    windows.shown.clear();
    {
        FileHook hook(&FailMove);
        EXPECT_FALSE(app->RequestNewCity(nullptr));
    }
    EXPECT_EQ(app->GetCity(), old) << "the unsaved city stays open";
    EXPECT_TRUE(FilesIn(regionsFolder).empty());
    ASSERT_EQ(windows.Dialogs().size(), 2u) << "the question and the notice of the failed save";
    EXPECT_EQ(windows.Dialogs()[0], "question");
}

TEST_F(CityRequests, ASaveTellsOfFailureAlwaysAndOfSuccessOnlyWhenAsked) {
    FakeWindows windows;
    app->SetPopupDialogsEnabled(true);
    MakeCity();
    // The failure of a city's first save names the file it tried to write, which the city had not
    // had before.
    {
        FileHook hook(&FailMove);
        EXPECT_FALSE(app->RequestSaveCity(false, false));
    }
    EXPECT_EQ(windows.Dialogs(), std::vector<std::string>{"notice  (City - Lakeside.vx9)"});
    EXPECT_EQ(SavePathOfCity(), "") << "the city still has no file";
    windows.shown.clear();
    EXPECT_TRUE(app->RequestSaveCity(false, false));
    EXPECT_TRUE(windows.Dialogs().empty());
    {
        FileHook hook(&FailMove);
        EXPECT_FALSE(app->RequestSaveCity(false, false));
    }
    EXPECT_EQ(windows.Dialogs(), std::vector<std::string>{"notice  (City - Lakeside.vx9)"});

    // A city whose saving is disabled is not saved; the player is told.
    windows.shown.clear();
    app->GetCity()->DisableSave();
    EXPECT_FALSE(app->RequestSaveCity(true, false));
    EXPECT_EQ(windows.Dialogs(), std::vector<std::string>{"notice "});
}

// A city whose folder and name make a path longer than a path may be cannot be saved: the notice
// names the folder and says why, where it named the folder alone, as if that could not be made.
// The folders the save made for the file go again, and a folder it found stays.
TEST_F(CityRequests, ASaveWhosePathWouldBeTooLongSaysSo) {
    FakeWindows windows;
    app->SetPopupDialogsEnabled(true);
    MakeCity();
    const std::string outer = regionsFolder + std::string(240, 'd');
    const std::string deep = outer + "/" + std::string(240, 'e') + "/";
    app->GetCity()->SetCitySaveFilePath(cJNString((deep + "City - Old.vx9").c_str()));
    const bool regionsThere = std::filesystem::is_directory(regionsFolder);
    EXPECT_FALSE(app->RequestSaveCity(true, false));
    EXPECT_EQ(windows.Dialogs(),
              std::vector<std::string>{"notice  (" + deep + "): " + std::strerror(ENAMETOOLONG)});
    EXPECT_EQ(SavePathOfCity(), deep + "City - Old.vx9") << "the city keeps its file";
    EXPECT_FALSE(std::filesystem::exists(outer)) << "the folders made for the file went";
    EXPECT_EQ(std::filesystem::is_directory(regionsFolder), regionsThere);

    // A folder of the path that was there before the save is left as it was, empty or not.
    ASSERT_TRUE(std::filesystem::create_directories(outer));
    EXPECT_FALSE(app->RequestSaveCity(true, false));
    EXPECT_TRUE(std::filesystem::is_directory(outer));
    EXPECT_FALSE(std::filesystem::exists(deep));
    std::filesystem::remove_all(outer);

    // A path short enough whose deepest folder cannot be made (a name longer than a folder's name
    // may be): the folder above it, made by this save, goes too.
    const std::string valley = regionsFolder + "Valley";
    const std::string unmade = valley + "/" + std::string(300, 'f') + "/";
    app->GetCity()->SetCitySaveFilePath(cJNString((unmade + "City - Old.vx9").c_str()));
    EXPECT_FALSE(app->RequestSaveCity(true, false));
    EXPECT_FALSE(std::filesystem::exists(valley)) << "the folder made above the one that could not be";
}

TEST_F(CityRequests, QuitWithSaveSavesAndQuitsWithCodeZeroOnce) {
    MakeCity();
    RunDays(2);
    ASSERT_TRUE(app->RequestQuit(false, true));
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    EXPECT_FALSE(fw->IsQuitRequested()) << "the quit is deferred";
    Deliver();
    EXPECT_TRUE(fw->IsQuitRequested());
    EXPECT_EQ(fw->GetExitCode(), 0);
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_FALSE(app->Quit()) << "a second quit does nothing";
}

// A save delivers what was posted before it first, but a quit waiting there waits on: the city is
// saved whole, and the quit comes after.
TEST_F(CityRequests, AQuitWaitingWhenASaveBeginsComesAfterTheSave) {
    MakeCity();
    RunDays(2);
    const CityState state = StateOf(app->GetCity());
    ASSERT_TRUE(app->RequestQuit(false, false));
    EXPECT_TRUE(app->RequestSaveCity(false, false));
    EXPECT_NE(app->GetCity(), nullptr);
    EXPECT_FALSE(fw->IsQuitRequested());
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    Deliver();
    EXPECT_TRUE(fw->IsQuitRequested());
    EXPECT_EQ(app->GetCity(), nullptr);
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()), state);
}

TEST_F(CityRequests, QuitWithoutSaveWritesNothing) {
    MakeCity();
    ASSERT_TRUE(app->RequestQuit(false, false));
    Deliver();
    EXPECT_TRUE(fw->IsQuitRequested());
    EXPECT_TRUE(FilesIn(regionsFolder).empty());
}

TEST_F(CityRequests, AFailedSaveStopsTheQuit) {
    MakeCity();
    {
        FileHook hook(&FailMove);
        EXPECT_FALSE(app->RequestQuit(false, true));
    }
    Deliver();
    EXPECT_FALSE(fw->IsQuitRequested());
    EXPECT_NE(app->GetCity(), nullptr);
}

// Closing the window (or SIGTERM) when the city cannot be saved: the first quit keeps the game and
// the city, and tells the player; from then on each quit asks whether to save first, where "go on
// without saving" quits, so a city that cannot be saved never leaves the game without a way out.
// Nobody to ask (pop-ups off): the quit that follows a failed one tries the save once more and goes
// on whether or not it worked.
TEST_F(CityRequests, AfterASaveForAQuitFailsTheNextQuitMayGoOnWithoutSaving) {
    for (const bool popUps : {true, false}) {
        SCOPED_TRACE(popUps ? "pop-ups" : "no pop-ups");
        FakeWindows windows;
        app->SetPopupDialogsEnabled(popUps);
        cIVX9City* city = MakeCity();
        // The dialogs asked, and "notice" for each notice shown.
        const auto asked = [&windows] {
            std::vector<std::string> out;
            for (const std::string& d : windows.Dialogs())
                out.push_back(d.rfind("notice", 0) == 0 ? "notice" : d);
            windows.shown.clear();
            return out;
        };
        const std::string quitQuestion = "dialog " + FakeWindows::Hex(kVX9DialogQuitFromRegion);
        const std::string saveFirst = "dialog " + FakeWindows::Hex(kVX9DialogSaveBeforeQuit);
        {
            FileHook hook(&FailMove);
            EXPECT_FALSE(app->RequestQuitFromRegion(true));
            Deliver();
            EXPECT_FALSE(fw->IsQuitRequested());
            EXPECT_EQ(app->GetCity(), city) << "the city that could not be saved stays open";
            if (popUps) {
                EXPECT_EQ(asked(), (std::vector<std::string>{quitQuestion, "notice"}));
                windows.answers[kVX9DialogSaveBeforeQuit] = kVX9AnswerCancelQuit;
                EXPECT_FALSE(app->RequestQuitFromRegion(true)) << "cancelled";
                windows.answers[kVX9DialogSaveBeforeQuit] = kVX9AnswerSave;
                EXPECT_FALSE(app->RequestQuitFromRegion(true)) << "the save fails again";
                EXPECT_EQ(asked(), (std::vector<std::string>{saveFirst, saveFirst, "notice"}));
                windows.answers[kVX9DialogSaveBeforeQuit] = kVX9AnswerDontSave;
            }
            EXPECT_TRUE(app->RequestQuitFromRegion(true));
        }
        if (popUps)
            EXPECT_EQ(asked(), std::vector<std::string>{saveFirst});
        Deliver();
        EXPECT_TRUE(fw->IsQuitRequested());
        EXPECT_EQ(app->GetCity(), nullptr);
        EXPECT_TRUE(FilesIn(regionsFolder).empty()) << "the player chose to go on without saving";
        Restart();
    }
}

// The game as it ships: pop-ups are on, its scripted questions are not shown (each answers 0, no
// button), but the notice of a failed save is. A close box or SIGTERM after a failed save must
// still end the game; the player is shown why the save failed each time, and the console says at
// the first refusal why the game went on and what the next quit does.
TEST_F(CityRequests, WhenNoQuestionCanBeShownTheQuitAfterAFailedSaveStillEnds) {
    app->SetPopupDialogsEnabled(true);
    ASSERT_TRUE(VX9GetPopupModalDialogsEnabled());
    cIVX9City* city = MakeCity();
    BoxPlayer player({SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN});
    {
        FileHook hook(&FailMove);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app->RequestQuitFromRegion(true));
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_NE(console.find("Quit again"), std::string::npos) << console;
        ASSERT_EQ(player.seen.size(), 1u) << "the failed save is shown";
        EXPECT_NE(player.seen[0].text.find("(City - Lakeside.vx9)"), std::string::npos)
            << "the file the save tried: " << player.seen[0].text;
        EXPECT_EQ(player.seen[0].buttons, std::vector<uint32>{cKWWinMsgBox::kOK});
        Deliver();
        EXPECT_FALSE(fw->IsQuitRequested());
        EXPECT_EQ(app->GetCity(), city) << "the first quit keeps the city that could not be saved";
        EXPECT_TRUE(app->RequestQuitFromRegion(true)) << "the second quit goes on";
        EXPECT_EQ(player.seen.size(), 2u) << "its save failed too, and was shown";
    }
    Deliver();
    EXPECT_TRUE(fw->IsQuitRequested());
    EXPECT_EQ(app->GetCity(), nullptr);
}

// The window closed again (or SIGTERM again) while the notice of the failed save is still up is the
// quit after the failed one: it tries the save once more and, that failing too, goes on without
// saving, as it would once the notice was answered. The first quit then says nothing of staying.
TEST_F(CityRequests, AQuitWhileTheNoticeOfTheFailedSaveIsUpIsTheQuitAfterIt) {
    app->SetPopupDialogsEnabled(true);
    MakeCity();
    BoxPlayer player({BoxPlayer::kCloseWindow, SDL_SCANCODE_RETURN});
    player.quit = [this] {
        const bool quits = app->RequestQuitFromRegion(true);
        // The notice of the first failure, if the quit left it up, is answered as the player would.
        if (BoxPlayer::Box() != nullptr)
            BoxPlayer::Press(SDL_SCANCODE_RETURN);
        return quits;
    };
    {
        FileHook hook(&FailMove);
        testing::internal::CaptureStderr();
        app->RequestQuitFromRegion(true);
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(console.find("Quit again"), std::string::npos) << console;
        EXPECT_EQ(player.seen.size(), 2u) << "both failed saves are shown";
        EXPECT_TRUE(player.keys.empty());
    }
    Deliver();
    EXPECT_TRUE(fw->IsQuitRequested()) << "the second quit goes on";
    EXPECT_EQ(app->GetCity(), nullptr);
}

// With nobody to ask, the quit after a failed one still saves what it can: the disk that was full
// may have room again, and the days played since are not dropped when the save would work.
TEST_F(CityRequests, WithoutPopUpsTheQuitAfterAFailedOneStillSavesTheCityWhenItCan) {
    MakeCity();
    {
        FileHook hook(&FailMove);
        EXPECT_FALSE(app->RequestQuitFromRegion(true));
    }
    RunDays(2);
    const CityState state = StateOf(app->GetCity());
    ASSERT_TRUE(app->RequestQuitFromRegion(true));
    Deliver();
    EXPECT_TRUE(fw->IsQuitRequested());
    Restart();
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr)) << "the city was not saved";
    EXPECT_EQ(StateOf(app->GetCity()), state);
}

// A quit whose save failed leaves no mark on a later city: its quit saves it as before.
TEST_F(CityRequests, AFailedSaveForAQuitIsForgottenWhenTheCityCloses) {
    MakeCity();
    {
        FileHook hook(&FailMove);
        EXPECT_FALSE(app->RequestQuitFromRegion(true));
    }
    ASSERT_TRUE(app->CloseCity());
    MakeCity();
    ASSERT_TRUE(app->RequestQuitFromRegion(true));
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
}

// A quit still waiting in the queue is delivered while a new-city or load request runs (the save of
// the close holds it back, so it may come only with the messages of the city just opened): the
// request ends with no city open and answers that none was opened. The city was saved before it
// closed (nobody could be asked).
class CityRequestsWithAWaitingQuit : public CityRequests, public ::testing::WithParamInterface<bool> {};

TEST_P(CityRequestsWithAWaitingQuit, EndTheRequestWithNoCityOpen) {
    const bool load = GetParam();
    MakeCity();
    RunDays(2);
    const CityState state = StateOf(app->GetCity());
    ASSERT_TRUE(app->RequestQuit(false, false));
    EXPECT_FALSE(load ? app->RequestLoadCity() : app->RequestNewCity(nullptr));
    EXPECT_TRUE(fw->IsQuitRequested());
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_EQ(app->GetCityDBSegment(), nullptr);
    Deliver();
    EXPECT_EQ(app->GetCity(), nullptr);
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()), state);
}

INSTANTIATE_TEST_SUITE_P(NewCityAndLoad, CityRequestsWithAWaitingQuit, ::testing::Bool());

// So does the close of an obliteration: the quit closes the city there, and no rebuilt city is
// opened after it or saved over the file the quit's save wrote.
TEST_F(CityRequests, AnObliterationWithAWaitingQuitEndsWithNoCityOpenAndTheSavedFileWhole) {
    MakeCity()->SetEstablished(true);
    RunDays(2);
    const CityState state = StateOf(app->GetCity());
    ASSERT_TRUE(app->RequestQuit(false, true));
    EXPECT_FALSE(app->DoCityObliteration());
    EXPECT_TRUE(fw->IsQuitRequested());
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_EQ(app->GetCityDBSegment(), nullptr);
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"}) << "no snapshot is left";
    Deliver();
    EXPECT_EQ(app->GetCity(), nullptr);
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()), state);
    EXPECT_TRUE(app->GetCity()->GetEstablished());
}

// Asks to quit, without saving, when the news that a city has shut down arrives: a quit that comes
// while an obliteration rebuilds the city.
class QuitWhenACityHasShutDown final : public UnownedTarget2 {
public:
    explicit QuitWhenACityHasShutDown(cVX9App* app) : mApp(app) {
        QP::spMS2->AddNotification(this, kVX9MsgCityShutDown);
    }
    ~QuitWhenACityHasShutDown() { QP::spMS2->RemoveNotification(this, kVX9MsgCityShutDown); }
    bool DoMessage(cIKWMessage2*) override {
        if (!mAsked)
            mAsked = mApp->RequestQuit(false, false);
        return true;
    }

private:
    cVX9App* mApp;
    bool mAsked = false;
};

// A quit that comes while the rebuilt city starts closes it there: the obliteration ends with no
// city open and the file as the last save left it.
TEST_F(CityRequests, AQuitDuringTheRebuildOfAnObliterationEndsItWithNoCityOpen) {
    MakeCity()->SetEstablished(true);
    RunDays(2);
    ASSERT_TRUE(app->SaveCity(false));
    const CityState state = StateOf(app->GetCity());
    {
        QuitWhenACityHasShutDown quitter(app);
        EXPECT_FALSE(app->DoCityObliteration());
    }
    EXPECT_TRUE(fw->IsQuitRequested());
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"}) << "no snapshot is left";
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()), state);
}

TEST_F(CityRequests, TheQuitQuestionDecides) {
    FakeWindows windows;
    app->SetPopupDialogsEnabled(true);
    struct Case {
        bool saveDisabled;
        uint32 answer;
        bool quits;
        bool saves;
    };
    const Case cases[] = {
        {false, kVX9AnswerSave, true, true},
        {false, kVX9AnswerDontSave, true, false},
        {false, 0, false, false},
        {true, kVX9AnswerLeaveWithoutSaving, true, false},
        {true, kVX9AnswerSave, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saveDisabled << " " << FakeWindows::Hex(c.answer));
        std::filesystem::remove(CityPath());
        MakeCity();
        if (c.saveDisabled)
            app->GetCity()->DisableSave();
        windows.answers[c.saveDisabled ? kVX9DialogSaveDisabled : kVX9DialogSaveBeforeQuit] = c.answer;
        EXPECT_EQ(app->RequestQuit(true, true), c.quits);
        EXPECT_EQ(std::filesystem::exists(CityPath()), c.saves);
        // Take back a posted quit before the next case.
        QP::spMS2->CancelGeneralMessagePostsToTarget(static_cast<cIKWMessageTarget2*>(app));
        app->CloseCity();
    }
}

TEST_F(CityRequests, WithoutPopUpsTheQuitQuestionCancelsButAQuitFromTheRegionSavesTheOpenCity) {
    MakeCity();
    EXPECT_FALSE(app->RequestQuit(true, true));
    EXPECT_FALSE(app->RequestGoToRegionView(true));
    EXPECT_NE(app->GetCity(), nullptr);
    EXPECT_TRUE(FilesIn(regionsFolder).empty());

    ASSERT_TRUE(app->RequestQuitFromRegion(true));
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    Deliver();
    EXPECT_TRUE(fw->IsQuitRequested());
}

// The old quit message (a key or button of the data may send it) quits as the window's close box
// does: it asks when the game may ask, and the open city is saved before the game ends.
TEST_F(CityRequests, TheLegacyQuitMessageQuitsAsTheCloseBoxDoes) {
    cIKWMessageServer* legacy = JN::MS();
    ASSERT_NE(legacy, nullptr);
    MakeCity();
    {
        FakeWindows windows;
        app->SetPopupDialogsEnabled(true);
        windows.answers[kVX9DialogQuitFromRegion] = kVX9AnswerCancelQuit;
        legacy->MessageSend(cKWMessage{kMsgVX9LegacyQuit, 0, 0, 0});
        app->SetPopupDialogsEnabled(false);
        EXPECT_EQ(windows.Dialogs(),
                  std::vector<std::string>{"dialog " + FakeWindows::Hex(kVX9DialogQuitFromRegion)})
            << "the player was not asked";
    }
    Deliver();
    EXPECT_FALSE(fw->IsQuitRequested()) << "the player said no";
    EXPECT_NE(app->GetCity(), nullptr);

    legacy->MessageSend(cKWMessage{kMsgVX9LegacyQuit, 0, 0, 0});
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"})
        << "the city was not saved";
    Deliver();
    EXPECT_TRUE(fw->IsQuitRequested());
}

TEST_F(CityRequests, GoingToTheRegionSavesOnRequestAndShowsTheRegionScreen) {
    FakeWindows windows;
    app->SetPopupDialogsEnabled(true);
    MakeCity();
    windows.answers[kVX9DialogSaveBeforeRegion] = kVX9AnswerSave;
    windows.shown.clear();
    ASSERT_TRUE(app->RequestGoToRegionView(true));
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(CityPath()));
    EXPECT_EQ(windows.shown.back(), "region screen");
}

// Each answer to the question before the region view: the city is closed and the region screen made
// only when the player went on; a save asked for that fails keeps the city open, as the quit does.
TEST_F(CityRequests, TheRegionQuestionDecidesWhetherTheCityIsSavedAndClosed) {
    FakeWindows windows;
    app->SetPopupDialogsEnabled(true);
    struct Case {
        bool confirm, saveDisabled, saveFails;
        uint32 answer;
        bool reached, saves;
    };
    const Case cases[] = {
        {true, false, false, kVX9AnswerSave, true, true},
        {true, false, false, kVX9AnswerDontSave, true, false},
        {true, false, false, 0, false, false},
        {true, false, true, kVX9AnswerSave, false, false},
        {true, true, false, kVX9AnswerLeaveWithoutSaving, true, false},
        {true, true, false, kVX9AnswerSave, false, false},
        {false, false, false, 0, true, false}, // not asked: closed as it stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.confirm << c.saveDisabled << c.saveFails << " "
                                        << FakeWindows::Hex(c.answer));
        std::filesystem::remove(CityPath());
        cIVX9City* city = MakeCity();
        if (c.saveDisabled)
            city->DisableSave();
        windows.answers.clear();
        windows.answers[c.saveDisabled ? kVX9DialogSaveDisabled : kVX9DialogSaveBeforeRegion] = c.answer;
        windows.shown.clear();
        {
            FileHook hook(c.saveFails ? &FailMove : nullptr);
            EXPECT_EQ(app->RequestGoToRegionView(c.confirm), c.reached);
        }
        EXPECT_EQ(std::filesystem::exists(CityPath()), c.saves);
        EXPECT_EQ(app->GetCity() == nullptr, c.reached);
        const bool regionShown = std::find(windows.shown.begin(), windows.shown.end(), "region screen") !=
                                 windows.shown.end();
        EXPECT_EQ(regionShown, c.reached);
        EXPECT_EQ(windows.Dialogs().size(), c.confirm ? 1u + c.saveFails : 0u)
            << "the question, and the notice of a failed save";
        app->CloseCity();
    }
}

TEST_F(CityRequests, ARenamedCityMovesToItsNewFileAndTheOldOneGoes) {
    cIVX9City* city = MakeCity();
    ASSERT_TRUE(app->SaveCity(false));
    city->SetCityName(cJNString("Hill/view"));
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Hillview.vx9"});
    EXPECT_EQ(SavePathOfCity(), CityPath("Hillview"));
}

// A city loaded from a file the player named otherwise (a copy kept aside, a file renamed by hand) is
// saved under its own name, and the player's file stays, also when the city is given the name it
// has. Renamed after that load, the city moves and the file it was loaded from goes.
TEST_F(CityRequests, ASaveKeepsThePlayersFileUnlessTheCityWasRenamedSinceItsLoad) {
    MakeCity();
    ASSERT_TRUE(app->SaveCity(false));
    const CityState saved = StateOf(app->GetCity());
    const std::string backup = regionsFolder + "backup.vx9";
    std::filesystem::rename(CityPath(), backup);

    ASSERT_TRUE(app->LoadCity(cJNString(backup.c_str()), nullptr));
    app->GetCity()->SetCityName(cJNString("Lakeside"));
    ASSERT_TRUE(app->RequestSaveCity(false, false));
    EXPECT_EQ(SavePathOfCity(), CityPath());
    EXPECT_EQ(FilesIn(regionsFolder), (std::vector<std::string>{"City - Lakeside.vx9", "backup.vx9"}));
    ASSERT_TRUE(app->LoadCity(cJNString(backup.c_str()), nullptr)) << "the player's file is whole";
    EXPECT_EQ(StateOf(app->GetCity()).name, saved.name);

    app->GetCity()->SetCityName(cJNString("Hillview"));
    ASSERT_TRUE(app->RequestSaveCity(false, false));
    EXPECT_EQ(SavePathOfCity(), CityPath("Hillview"));
    EXPECT_EQ(FilesIn(regionsFolder),
              (std::vector<std::string>{"City - Hillview.vx9", "City - Lakeside.vx9"}));
}

TEST_F(CityRequests, ACityBesideAnotherOfTheSameNameKeepsItsNumberedFile) {
    std::filesystem::create_directories(regionsFolder);
    std::ofstream(CityPath()) << "another city's file";
    MakeCity();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(app->SaveCity(false));
        EXPECT_EQ(SavePathOfCity(), regionsFolder + "City - Lakeside (2).vx9");
    }
    EXPECT_EQ(FilesIn(regionsFolder), (std::vector<std::string>{"City - Lakeside (2).vx9", "City - Lakeside.vx9"}));
}

TEST_F(CityRequests, ClosingReloadsTheTilesTouchingTheCityOrRemovesANeverSavedOne) {
    FakeRegion region;
    // The city's tile at (10, 10), 4 x 4 cells, and tiles around it.
    tVX9RegionalCitySlot* own = region.Add("own", 10, 10, 4, 4, 7, "");
    region.Add("left edge", 6, 10, 4, 4, 1, "x");
    region.Add("corner", 14, 14, 2, 2, 2, "x");
    region.Add("two cells away", 16, 10, 4, 4, 3, "x");
    region.Add("above, one cell gap", 10, 5, 4, 4, 4, "x");
    region.Add("below", 11, 14, 1, 1, 5, "x");
    // A tile at the far end of the coordinates is far from the city, however the sums wrap.
    region.Add("far end", INT32_MAX - 2, 10, 4, 4, 6, "x");

    ASSERT_TRUE(app->RequestNewCity(own));
    EXPECT_EQ(region.journal, std::vector<std::string>{"setup own"});
    region.journal.clear();
    ASSERT_TRUE(app->CloseCity());
    EXPECT_EQ(region.journal, std::vector<std::string>{"remove own"});

    region.journal.clear();
    AsTest(own->get())->savePath = "somewhere.vx9";
    ASSERT_TRUE(app->RequestNewCity(own));
    region.journal.clear();
    ASSERT_TRUE(app->CloseCity());
    EXPECT_EQ(region.journal, (std::vector<std::string>{"reload own", "reload left edge", "reload corner", "reload below"}));
}

TEST_F(CityRequests, ASaveWritesTheRegionalCityAndUpdatesOnlyTheNeighboursOwnFiles) {
    FakeRegion region;
    region.directory = regionsFolder + "Plains/";
    tVX9RegionalCitySlot* own = region.Add("own", 0, 0, 4, 4, 7, "");
    const std::string plains = regionsFolder + "Plains/";
    std::filesystem::create_directories(plains);
    // Neighbours: one with its own saved file, one whose file is something else, one whose file
    // holds another city, one never saved.
    auto neighbour = [&](const char* name, uint32 serial, const std::string& path) {
        tVX9RegionalCitySlot* slot = region.Add(name, 4, 0, 4, 4, serial, path);
        region.adjacent.push_back(*slot);
        return AsTest(slot->get());
    };
    TestRegionalCity* mine = neighbour("mine", 11, plains + "City - Mine.vx9");
    TestRegionalCity* text = neighbour("text", 12, plains + "notes.vx9");
    TestRegionalCity* other = neighbour("other", 13, plains + "City - Other.vx9");
    neighbour("unsaved", 14, "");
    ASSERT_TRUE(VX9WriteRegionalCity(cJNString(mine->savePath.c_str()), mine));
    std::ofstream(text->savePath) << "notes";
    TestRegionalCity stranger;
    stranger.AddRef();
    stranger.serial = 99;
    ASSERT_TRUE(VX9WriteRegionalCity(cJNString(other->savePath.c_str()), &stranger));
    mine->note = other->note = "deal made";

    ASSERT_TRUE(app->RequestNewCity(own));
    app->GetCity()->SetCityName(cJNString("Lakeside"));
    AsTest(own->get())->note = "own summary";
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(SavePathOfCity(), plains + "City - Lakeside.vx9") << "a new city is saved in its region's folder";

    auto read = [](const std::string& path) {
        cIVX9RegionalCity* city = nullptr;
        std::string note = "(none)";
        if (VX9ReadRegionalCity(cJNString(path.c_str()), city)) {
            note = AsTest(city)->note;
            city->Release();
        }
        return note;
    };
    EXPECT_EQ(read(SavePathOfCity()), "own summary");
    EXPECT_EQ(read(mine->savePath), "deal made");
    EXPECT_EQ(read(other->savePath), "") << "another city's file is left alone";
    std::ifstream notes(text->savePath);
    std::string content;
    std::getline(notes, content);
    EXPECT_EQ(content, "notes");

    // Loading through the tile's slot puts the file's regional city into it.
    ASSERT_TRUE(app->CloseCity());
    tVX9RegionalCitySlot* slot = own;
    cIVX9RegionalCity* before = slot->get();
    ASSERT_TRUE(app->LoadCity(cJNString((plains + "City - Lakeside.vx9").c_str()), slot));
    EXPECT_NE(slot->get(), before);
    EXPECT_EQ(AsTest(slot->get())->note, "own summary");
    EXPECT_EQ(app->GetCity()->GetCitySerialNumber(), 7u);
}

// A save rewrites a neighbour's file through a new file beside it: while that new file lies there,
// another copy of the game that loads the neighbour (and clears its leftovers) must not take it
// for one, as it does not take the city's own new file for one.
TEST_F(CityRequests, ANeighboursFileRewrittenBySaveIsNoLeftoverToAnotherCopysLoad) {
    FakeRegion region;
    const std::string plains = regionsFolder + "Plains/";
    region.directory = plains;
    std::filesystem::create_directories(plains);
    tVX9RegionalCitySlot* own = region.Add("own", 0, 0, 4, 4, 7, "");
    tVX9RegionalCitySlot* slot = region.Add("mine", 4, 0, 4, 4, 11, plains + "City - Mine.vx9");
    region.adjacent.push_back(*slot);
    TestRegionalCity* mine = AsTest(slot->get());
    ASSERT_TRUE(VX9WriteRegionalCity(cJNString(mine->savePath.c_str()), mine));
    int writes = 0;
    mine->onWrite = [&] {
        ++writes;
        EXPECT_FALSE(cVX9CitySaveFolderLock(plains, cVX9CitySaveFolderLock::eMode::kClearing).Held())
            << "another copy's load would clear the neighbour's new file";
    };
    mine->note = "deal made";
    ASSERT_TRUE(app->RequestNewCity(own));
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(writes, 1);
    mine->onWrite = nullptr;
    cIVX9RegionalCity* read = nullptr;
    ASSERT_TRUE(VX9ReadRegionalCity(cJNString(mine->savePath.c_str()), read));
    EXPECT_EQ(AsTest(read)->note, "deal made");
    read->Release();
}

// A file without a regional-city record loads through a tile's slot: the slot keeps its regional
// city, whose serial number the city takes.
TEST_F(CityRequests, AFileWithoutARegionalRecordLeavesTheSlotItsCity) {
    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    cIVX9RegionalCity* regional = nullptr;
    ASSERT_FALSE(VX9ReadRegionalCity(cJNString(CityPath().c_str()), regional)) << "saved outside a region";

    FakeRegion region;
    tVX9RegionalCitySlot* slot = region.Add("tile", 0, 0, 4, 4, 21, CityPath());
    cIVX9RegionalCity* before = slot->get();
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), slot));
    EXPECT_EQ(slot->get(), before);
    EXPECT_EQ(app->GetCity()->GetCitySerialNumber(), 21u);
}

// A slot of the region that holds no regional city (a tile whose city is gone) is no city to set
// up, save, reload or take a serial number from: each step goes on without it.
TEST_F(CityRequests, AnEmptySlotIsNoRegionalCityForAnyStep) {
    FakeRegion region;
    tVX9RegionalCitySlot empty;
    ASSERT_TRUE(app->RequestNewCity(&empty));
    ASSERT_NE(app->GetCity(), nullptr);
    app->GetCity()->SetCityName(cJNString("Lakeside"));
    EXPECT_TRUE(app->SaveCity(false));
    EXPECT_TRUE(app->CloseCity());
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_TRUE(region.journal.empty()) << testing::PrintToString(region.journal);

    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), &empty));
    EXPECT_EQ(empty.get(), nullptr) << "the file has no regional record to fill it";
    EXPECT_TRUE(app->RequestGoToRegionView(false));
    EXPECT_EQ(app->GetCity(), nullptr);

    // A file that has a regional record fills the empty slot.
    tVX9RegionalCitySlot* tile = region.Add("tile", 0, 0, 4, 4, 33, "");
    ASSERT_TRUE(app->RequestNewCity(tile));
    app->GetCity()->SetCityName(cJNString("Hillside"));
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath("Hillside").c_str()), &empty));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty->GetCitySerialNumber(), 33u);
    EXPECT_EQ(app->GetCity()->GetCitySerialNumber(), 33u);
    EXPECT_TRUE(app->CloseCity());
}

TEST_F(CityRequests, TheNewCityDialogTakesTheChosenTerrainFile) {
    FakeWindows windows;
    windows.windowId = kVX9NewCityDialogWindow;
    windows.pickerResult = 1;
    windows.pickerFolder = "/pictures/";
    windows.pickerChoice = "/pictures/" + std::string(600, 'h') + ".png";
    auto* window = reinterpret_cast<cIKWWin*>(&windows);
    cKWMessage message{3, kVX9ControlNotification, kVX9NewCityImportTerrain, 0};
    EXPECT_TRUE(app->DoMessage(window, message));
    const std::string field = app->GetNewCitySpecification()->terrainFilePath;
    EXPECT_EQ(field, windows.pickerChoice.substr(0, 511));

    // The picker starts where the player left it last time.
    windows.pickerChoice.clear();
    EXPECT_TRUE(app->DoMessage(window, message));
    EXPECT_EQ(windows.startFolder, "/pictures/");
    EXPECT_EQ(std::string(app->GetNewCitySpecification()->terrainFilePath), field) << "nothing chosen, nothing changed";

    message.data2 = kVX9NewCityClose;
    EXPECT_TRUE(app->DoMessage(window, message));
    EXPECT_EQ(windows.shown.back(), "window message 15 00000020");

    windows.windowId = 1;
    EXPECT_FALSE(app->DoMessage(window, message)) << "other windows' messages are not taken";
}

TEST_F(CityRequests, AnObliteratedCityIsRebuiltInItsFileOnlyOnceTheNewCityIsSaved) {
    FakeWindows windows;
    cIVX9City* old = MakeCity();
    old->SetEstablished(true);
    RunDays(5);
    ASSERT_TRUE(app->SaveCity(false));
    const CityState saved = StateOf(old);

    // A rebuild whose save fails leaves the old file as it was.
    {
        FileHook hook(&FailMove);
        EXPECT_FALSE(app->DoCityObliteration());
    }
    ASSERT_NE(app->GetCity(), nullptr);
    EXPECT_NE(app->GetCity(), old);
    EXPECT_FALSE(app->GetCity()->GetEstablished());
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()), saved);

    // The rebuilt city takes the file once it is saved whole.
    cIVX9City* loaded = app->GetCity();
    windows.zoom = windows.rotation = 1;
    ASSERT_TRUE(app->DoCityObliteration());
    EXPECT_NE(app->GetCity(), loaded);
    EXPECT_EQ(windows.zoom, 1) << "the view keeps its zoom and rotation";
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    EXPECT_EQ(SavePathOfCity(), CityPath());
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_FALSE(app->GetCity()->GetEstablished());
    EXPECT_LT(StateOf(app->GetCity()).date, saved.date) << "the rebuilt city starts again";

    // The region's obliteration asks for it with its message.
    cIVX9City* before = app->GetCity();
    before->AddRef();
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(kMsgVX9ObliterateCity);
    QP::spMS2->MessageSend(message);
    EXPECT_NE(app->GetCity(), before);
    before->Release();
}

// A snapshot cut off on the disk between its writing and its reading back: it does not open.
cIKWPersistDBSegment* ReadCutOffSnapshot(const cJNString& path) {
    std::filesystem::resize_file(path.str(), 0);
    return VX9OpenSaveGame(path, false, false);
}

// An obliteration whose snapshot cannot be written or read back touches nothing: the city stays
// open as it was, established, and its file stays whole (a city never saved keeps having none).
TEST_F(CityRequests, AnObliterationWhoseSnapshotFailsKeepsTheCity) {
    cIVX9City* old = MakeCity();
    old->SetEstablished(true);
    RunDays(3);
    ASSERT_TRUE(app->SaveCity(false));
    const CityState saved = StateOf(old);
    {
        // The file-size limit cuts the snapshot off, as a full disk would.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        rlimit small = limit;
        small.rlim_cur = 64;
        auto handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool obliterated = app->DoCityObliteration();
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, handler);
        EXPECT_FALSE(obliterated);
    }
    EXPECT_EQ(app->GetCity(), old);
    EXPECT_TRUE(old->GetEstablished());
    EXPECT_EQ(SavePathOfCity(), CityPath());
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"}) << "no snapshot is left";

    EXPECT_FALSE(app->DoCityObliteration(&ReadCutOffSnapshot));
    ASSERT_EQ(app->GetCity(), old) << "the city did not close";
    EXPECT_TRUE(old->GetEstablished());
    EXPECT_EQ(StateOf(old), saved);
    EXPECT_EQ(SavePathOfCity(), CityPath());
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});

    // A city never saved, whose ground only the snapshot could bring back.
    ASSERT_TRUE(app->CloseCity());
    std::filesystem::remove(CityPath());
    cIVX9City* unsaved = MakeCity("Hillside");
    ASSERT_NE(unsaved, nullptr);
    unsaved->SetEstablished(true);
    RunDays(3);
    const CityState before = StateOf(unsaved);
    EXPECT_FALSE(app->DoCityObliteration(&ReadCutOffSnapshot));
    ASSERT_EQ(app->GetCity(), unsaved) << "the city did not close";
    EXPECT_TRUE(unsaved->GetEstablished());
    EXPECT_EQ(StateOf(unsaved), before);
    EXPECT_EQ(SavePathOfCity(), "");
    EXPECT_TRUE(FilesIn(regionsFolder).empty());
    EXPECT_TRUE(FilesIn(folder.UserDirectory() + "temp").empty()) << "no snapshot is left";

    // A city never saved whose temporary folder cannot be made has no snapshot either.
    ASSERT_TRUE(app->CloseCity());
    cIVX9City* fresh = MakeCity("Hillside");
    ASSERT_NE(fresh, nullptr);
    std::filesystem::remove_all(folder.UserDirectory() + "temp");
    std::ofstream(folder.UserDirectory() + "temp") << "a file";
    EXPECT_FALSE(app->DoCityObliteration());
    EXPECT_EQ(app->GetCity(), fresh);
    EXPECT_EQ(SavePathOfCity(), "");
}

// A city never saved is obliterated through a temporary snapshot: the rebuilt city is saved under
// the name the old one had, and the snapshot does not stay behind in the regions folder.
TEST_F(CityRequests, AnObliteratedCityThatWasNeverSavedIsRebuiltAndSavedUnderItsName) {
    cIVX9City* old = MakeCity();
    old->SetEstablished(true);
    RunDays(3);
    const CityState before = StateOf(old);
    ASSERT_TRUE(app->DoCityObliteration());
    ASSERT_NE(app->GetCity(), nullptr);
    EXPECT_NE(app->GetCity(), old);
    EXPECT_FALSE(app->GetCity()->GetEstablished());
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    EXPECT_EQ(SavePathOfCity(), CityPath());
    EXPECT_LT(StateOf(app->GetCity()).date, before.date) << "the rebuilt city starts again";
}

// Before anything was saved in this run, the load request reads the fixed file of the regions
// folder.
TEST_F(CityRequests, TheLoadRequestReadsTheFixedFileOfTheRegionsFolderOrSaysItFailed) {
    FakeWindows windows;
    app->SetPopupDialogsEnabled(true);
    EXPECT_FALSE(app->RequestLoadCity());
    EXPECT_EQ(windows.Dialogs(), std::vector<std::string>{"notice  (SavedCity.vx9)"}) << "the notice names the file";

    MakeCity();
    ASSERT_TRUE(app->SaveCity(false));
    const CityState saved = StateOf(app->GetCity());
    std::filesystem::rename(CityPath(), regionsFolder + "SavedCity.vx9");
    Restart();
    app->SetPopupDialogsEnabled(true);
    MakeCity("Elsewhere");
    windows.yes = false;
    windows.shown.clear();
    ASSERT_TRUE(app->RequestLoadCity());
    EXPECT_EQ(windows.Dialogs(), std::vector<std::string>{"question"}) << "the open city was closed first";
    EXPECT_EQ(StateOf(app->GetCity()), saved);
    EXPECT_EQ(SavePathOfCity(), regionsFolder + "SavedCity.vx9");
}

// A city loaded from the fixed file is saved under its own name, and the fixed file stays as it
// was: the next load request reads the city the player saved, not the older one. A save that
// fails (here under a new name) changes nothing about which city that is.
TEST_F(CityRequests, TheLoadRequestReadsTheCityThePlayerSavedLast) {
    MakeCity();
    ASSERT_TRUE(app->SaveCity(false));
    std::filesystem::rename(CityPath(), regionsFolder + "SavedCity.vx9");
    Restart();

    ASSERT_TRUE(app->RequestLoadCity());
    RunDays(3);
    ASSERT_TRUE(app->RequestSaveCity(false, false));
    const CityState saved = StateOf(app->GetCity());
    RunDays(2);
    app->GetCity()->SetCityName(cJNString("Hillview"));
    {
        FileHook hook(&FailMove);
        EXPECT_FALSE(app->RequestSaveCity(false, false));
    }
    ASSERT_TRUE(app->CloseCity());
    EXPECT_EQ(FilesIn(regionsFolder), (std::vector<std::string>{"City - Lakeside.vx9", "SavedCity.vx9"}));

    ASSERT_TRUE(app->RequestLoadCity());
    EXPECT_EQ(SavePathOfCity(), CityPath());
    EXPECT_EQ(StateOf(app->GetCity()), saved);
}

TEST_F(CityRequests, ACityOutsideARegionTakesTheSizeTheSpecificationAsks) {
    // Without a size the city stays as the region leaves it: none.
    ASSERT_TRUE(app->NewCity());
    EXPECT_EQ(app->GetCity()->SizeX(), 0.0f);
    ASSERT_TRUE(app->CloseCity());

    app->GetNewCitySpecification()->citySize = 1024.0f;
    ASSERT_TRUE(app->NewCity());
    EXPECT_EQ(app->GetCity()->SizeX(), 1024.0f);
    EXPECT_EQ(app->GetCity()->SizeZ(), 1024.0f);
    ASSERT_TRUE(app->CloseCity());

    // A city the region places keeps the region's word.
    FakeRegion region;
    tVX9RegionalCitySlot* own = region.Add("own", 0, 0, 4, 4, 7, "");
    ASSERT_TRUE(app->RequestNewCity(own));
    EXPECT_EQ(app->GetCity()->SizeX(), 0.0f) << "the fake region sets no size";
    app->GetNewCitySpecification()->citySize = 0.0f;
}

} // namespace

// An obliteration saves the rebuilt city as a save would: the file the city was loaded from (a copy
// the player kept aside) stays, unless the city was renamed since its load, when that file goes.
// Before, naming the rebuilt city counted as a rename and the player's file was removed.
TEST_F(CityRequests, AnObliterationKeepsThePlayersFileUnlessTheCityWasRenamed) {
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed before the obliteration" : "not renamed");
        std::filesystem::remove_all(regionsFolder);
        MakeCity()->SetEstablished(true);
        ASSERT_TRUE(app->SaveCity(false));
        const std::string backup = regionsFolder + "backup.vx9";
        std::filesystem::rename(CityPath(), backup);
        ASSERT_TRUE(app->LoadCity(cJNString(backup.c_str()), nullptr));
        if (renamed)
            app->GetCity()->SetCityName(cJNString("Hillview"));

        ASSERT_TRUE(app->DoCityObliteration());
        const char* name = renamed ? "Hillview" : "Lakeside";
        EXPECT_EQ(SavePathOfCity(), CityPath(name));
        EXPECT_FALSE(app->GetCity()->GetEstablished());
        const std::string city = std::string("City - ") + name + ".vx9";
        std::vector<std::string> files{city};
        if (!renamed)
            files.push_back("backup.vx9");
        EXPECT_EQ(FilesIn(regionsFolder), files);
        if (!renamed) {
            ASSERT_TRUE(app->LoadCity(cJNString(backup.c_str()), nullptr)) << "the player's file is whole";
            EXPECT_TRUE(app->GetCity()->GetEstablished()) << "the copy holds the city before its obliteration";
        }
        app->CloseCity();
    }
}

// A city's name goes into its file and its file name byte for byte, whatever the script: letters of
// any script, a character past U+FFFF joined to another, a byte-order mark, bytes that are no UTF-8
// (a name a script gave). Only what a file name cannot hold leaves the file name: a NUL inside the
// name went with everything after it.
TEST_F(CityRequests, ANameOfAnyTextIsSavedWholeAndNamesItsFile) {
    struct Case {
        const char* what;
        std::string name;
        std::string fileName;
    };
    const Case cases[] = {
        {"Greek and CJK", "\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1 \xe6\x9d\xb1\xe4\xba\xac",
         "\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1 \xe6\x9d\xb1\xe4\xba\xac"},
        {"emoji joined, Hebrew with a mark",
         "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9 \xd7\xa2\xd6\xb4\xd7\x99\xd7\xa8",
         "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9 \xd7\xa2\xd6\xb4\xd7\x99\xd7\xa8"},
        {"byte-order mark", "\xef\xbb\xbfTown", "\xef\xbb\xbfTown"},
        {"no UTF-8", "a\x80z\xc0\xaf", "a\x80z\xc0\xaf"},
        {"NUL inside", std::string("Nul\0Town", 8), "NulTown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cIVX9City* city = MakeCity();
        city->SetCityName(cJNString(c.name.data(), uint32(c.name.size())));
        ASSERT_TRUE(app->SaveCity(false));
        EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - " + c.fileName + ".vx9"});
        ASSERT_TRUE(app->LoadCity(cJNString(CityPath(c.fileName.c_str()).c_str()), nullptr));
        EXPECT_EQ(StateOf(app->GetCity()).name, c.name);
        ASSERT_TRUE(app->RequestCloseCity(false));
        std::filesystem::remove_all(regionsFolder);
    }
}
