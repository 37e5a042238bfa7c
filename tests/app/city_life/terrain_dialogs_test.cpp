// The terrain's dialogs in the started game, from the starter data's UI scripts: each is played by
// a scripted player at the start of its modal run (set the option, tick the box, click a button, as
// the player would), and the answers, the terrain type, the reconcile-at-start preference and the
// keyboard focus afterwards are checked. A game without the scripts shows nothing and answers "no"
// (the no-mismatch notice "shown"); a new city outside any region shows no dialog at all.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "app/settings/preferences_file.h"
#include "app_interface/vx9_preferences.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server.h"
#include "gameui/lnd_terrain_dialogs.h"
#include "ground/auto_ref_count.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/lnd_terrain_seams.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/buttons/option_group.h"
#include "ui/controls/framed_window.h"

using namespace citylife;
namespace ids = nLNDTerrainDialogIDs;

namespace {

// Plays every modal run that begins while it listens: notes the window's id, runs `play` on it and
// then ends the run with 0 should what it did not end it (an end after the first is dropped with the
// window).
class DialogPlayer : public cIKWMessageTarget, public cJNRefCount {
public:
    explicit DialogPlayer(std::function<void(cIKWWin*)> action) : play(std::move(action)) {
        JN::MS()->AddNotification(this, kKWModalBeginMessage);
    }
    void Stop() { JN::MS()->RemoveNotification(this, kKWModalBeginMessage); }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cKWMessage& m) override {
        auto* window = reinterpret_cast<cIKWWin*>(m.data2);
        if (window == nullptr)
            return false;
        shown.push_back(window->GetID());
        // The manager marks the window modal just after this notice; the frame ends only a modal run.
        window->SetFlag(cIKWWin::kWinFlagModal, true);
        if (play)
            play(window);
        JN::WM()->EndModal(window, 0);
        return true;
    }
    std::function<void(cIKWWin*)> play;
    std::vector<uint32> shown;
};

// A click on the button `id` of the window, sent where the button tells of it.
void Click(cIKWWin* window, uint32 id) {
    auto* button = dynamic_cast<cKWWinBtn*>(window->GetChildWindowFromIDRecursive(id));
    ASSERT_NE(button, nullptr) << std::hex << id;
    button->SendMsg(button->GetNotificationTarget(), nKWWinMsg::kCommand, cKWWinBtn::kActivated,
                    button->GetID(), 0);
}

cIKWWinOptGrpControl* Options(cIKWWin* window) {
    return dynamic_cast<cIKWWinOptGrpControl*>(
        window->GetChildWindowFromIDRecursive(ids::kChangeTerrainOptions));
}

class TerrainDialogs : public CityAppTest {
protected:
    void SetUp() override {
        // The option group makes its buttons only with a font to give them.
        const std::string data = std::string(VELDRANE_DATA_FOLDER) + "/";
        for (const auto& font : std::filesystem::directory_iterator(data + "Fonts"))
            folder.CopyFile(font.path().string(),
                            folder.DataDirectory() + "Fonts/" + font.path().filename().string());
        folder.CopyFile(data + "FontStyle.ini", folder.DataDirectory() + "FontStyle.ini");
        if (WithScripts())
            for (const char* name : {"UI.dat", "Skin.dat", "English/Strings English.dat"})
                folder.CopyFile(data + name, folder.DataDirectory() + name);
        CityAppTest::SetUp();
        dialogs = LNDGetTerrainDialogs();
        ASSERT_NE(dialogs, nullptr) << "the game does not install the terrain's dialogs";
    }
    virtual bool WithScripts() const { return true; }

    // Runs `ask` with a player doing `action` on the dialogs; the ids of the windows it was shown.
    std::vector<uint32> Play(const std::function<void(cIKWWin*)>& action, const std::function<void()>& ask) {
        cJNAutoRefCount<DialogPlayer> player(new DialogPlayer(action));
        ask();
        player->Stop();
        EXPECT_EQ(JN::WM()->GetMainWindow()->GetChildWindowFromIDRecursive(ids::kReconcileWindowID), nullptr);
        EXPECT_EQ(JN::WM()->GetMainWindow()->GetChildWindowFromIDRecursive(ids::kChangeTerrainWindowID),
                  nullptr);
        return player->shown;
    }
    std::string PreferencesPath() const { return folder.UserDirectory() + "Veldrane 4.cfg"; }

    cILNDTerrainDialogs* dialogs = nullptr;
};

TEST_F(TerrainDialogs, TheChangeTerrainDialogShowsTheTypeAndOnlyOkWithTheFirstOptionChangesIt) {
    constexpr int32 kNone = -1;
    const struct {
        const char* what;
        int32 type;
        int32 choose; // the option the player picks, or kNone
        uint32 button;
        int32 shownOption;
        bool answer;
        int32 typeAfter;
    } cases[] = {
        {"option 4 with type 0 keeps 0", 0, ids::kOptionKeepType, ids::kChangeTerrainOK, 1, true, 0},
        {"option 1 with type 1 gives 0", 1, ids::kOptionFirstType, ids::kChangeTerrainOK, 4, true, 0},
        {"OK as shown with type 1 keeps 1", 1, kNone, ids::kChangeTerrainOK, 4, true, 1},
        {"Cancel keeps the type", 1, ids::kOptionFirstType, cKWWinGen::kEndBtnID, 4, false, 1},
        {"the close box is Cancel", 1, ids::kOptionFirstType, cKWWinGen::kCloseBtnID, 4, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32 shownOption = 0;
        bool foundCloseBox = false;
        int32 type = c.type;
        bool answer = !c.answer;
        const auto shown = Play(
            [&](cIKWWin* window) {
                cIKWWinOptGrpControl* options = Options(window);
                ASSERT_NE(options, nullptr) << "no option group 16";
                shownOption = options->GetValue();
                if (c.choose != kNone)
                    options->SetValue(c.choose);
                foundCloseBox = window->GetChildWindowFromIDRecursive(cKWWinGen::kCloseBtnID) != nullptr;
                Click(window, c.button);
            },
            [&] { answer = dialogs->ChangeTerrainType(type); });
        EXPECT_EQ(shown, std::vector<uint32>{ids::kChangeTerrainWindowID});
        EXPECT_EQ(shownOption, c.shownOption);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(type, c.typeAfter);
        if (c.button == cKWWinGen::kCloseBtnID)
            EXPECT_TRUE(foundCloseBox);
    }
}

// The buttons that do not end a dialog (its check box, the other dialogs' buttons) are swallowed:
// the run goes on to the button that ends it.
TEST_F(TerrainDialogs, TheReconciliationDialogsAnswerTheirButtons) {
    const struct {
        const char* what;
        std::function<bool()> ask;
        uint32 script;
        std::vector<uint32> clicks;
        bool answer;
    } cases[] = {
        {"no mismatch, OK",
         [&] { return dialogs->InformNoMismatch(); },
         ids::kNoMismatchScript,
         {ids::kButtonYes},
         true},
        {"damage, go ahead",
         [&] { return dialogs->AskDamage(); },
         ids::kDamageScript,
         {ids::kButtonYes},
         true},
        {"damage, the second button",
         [&] { return dialogs->AskDamage(); },
         ids::kDamageScript,
         {ids::kButtonNo},
         false},
        {"damage, the close box",
         [&] { return dialogs->AskDamage(); },
         ids::kDamageScript,
         {cKWWinGen::kCloseBtnID},
         false},
        {"mismatch, match",
         [&] {
             bool b = false;
             return dialogs->AskMismatch(b);
         },
         ids::kMismatchScript,
         {ids::kDontAskAgain, ids::kButtonYes},
         true},
        {"mismatch, leave",
         [&] {
             bool b = false;
             return dialogs->AskMismatch(b);
         },
         ids::kMismatchScript,
         {ids::kButtonNo},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool answer = !c.answer;
        const auto shown = Play(
            [&](cIKWWin* window) {
                for (uint32 id : c.clicks)
                    Click(window, id);
            },
            [&] { answer = c.ask(); });
        EXPECT_EQ(shown, std::vector<uint32>{ids::kReconcileWindowID});
        EXPECT_EQ(answer, c.answer);
    }
}

// The mismatch dialog's box tells the terrain not to ask again; the preference it sets is saved when
// it changes, and only then.
TEST_F(TerrainDialogs, TheMismatchCheckBoxSetsThePreferenceWhichIsSavedOnlyOnAChange) {
    for (bool tick : {false, true}) {
        SCOPED_TRACE(tick ? "ticked" : "not ticked");
        bool dontAskAgain = !tick;
        Play(
            [&](cIKWWin* window) {
                auto* box =
                    dynamic_cast<cKWWinBtn*>(window->GetChildWindowFromIDRecursive(ids::kDontAskAgain));
                ASSERT_NE(box, nullptr);
                EXPECT_FALSE(box->IsChecked()) << "the box starts clear";
                box->SetChecked(tick);
                Click(window, ids::kButtonNo);
            },
            [&] { dialogs->AskMismatch(dontAskAgain); });
        EXPECT_EQ(dontAskAgain, tick);
    }

    ASSERT_TRUE(dialogs->GetReconcileEdgesAtStart()) << "on by default";
    std::remove(PreferencesPath().c_str());
    dialogs->SetReconcileEdgesAtStart(true);
    EXPECT_FALSE(std::filesystem::exists(PreferencesPath())) << "saved with nothing changed";
    dialogs->SetReconcileEdgesAtStart(false);
    EXPECT_FALSE(dialogs->GetReconcileEdgesAtStart());
    VX9Preferences read;
    std::string why;
    ASSERT_TRUE(ReadPreferencesFile(cJNString(PreferencesPath().c_str()), read, why)) << why;
    EXPECT_EQ(read.app.showEdgeMismatchNotice, 0);
    dialogs->SetReconcileEdgesAtStart(true);
    ASSERT_TRUE(ReadPreferencesFile(cJNString(PreferencesPath().c_str()), read, why)) << why;
    EXPECT_EQ(read.app.showEdgeMismatchNotice, 1);
}

TEST_F(TerrainDialogs, TheKeyboardGoesBackToTheWindowThatHadIt) {
    cIKWWin* main = JN::WM()->GetMainWindow();
    auto* field = new cKWWin;
    field->AddRef();
    field->SetID(0x7e570001);
    field->SetFlag(cIKWWin::kWinFlagEnabled, true);
    main->ChildAdd(field);
    field->ShowWindow();
    JN::WM()->KWSetFocus(field);
    ASSERT_EQ(JN::WM()->KWGetFocus(), field);
    cIKWWin* focusDuring = nullptr;
    Play(
        [&](cIKWWin* window) {
            JN::WM()->KWSetFocus(window);
            focusDuring = JN::WM()->KWGetFocus();
            Click(window, ids::kButtonYes);
        },
        [&] { dialogs->AskDamage(); });
    EXPECT_NE(focusDuring, field);
    EXPECT_EQ(JN::WM()->KWGetFocus(), field);
    main->ChildDelete(field);
    field->Release();
}

class TerrainDialogsWithoutScripts : public TerrainDialogs {
protected:
    bool WithScripts() const override { return false; }
};

TEST_F(TerrainDialogsWithoutScripts, ADialogThatCannotBeMadeAnswersNoButTheNoMismatchNotice) {
    int32 type = 1;
    bool dontAskAgain = true;
    bool noMismatch = false, mismatch = true, damage = true, change = true;
    const auto shown = Play(nullptr, [&] {
        noMismatch = dialogs->InformNoMismatch();
        mismatch = dialogs->AskMismatch(dontAskAgain);
        damage = dialogs->AskDamage();
        change = dialogs->ChangeTerrainType(type);
    });
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(noMismatch);
    EXPECT_FALSE(mismatch);
    EXPECT_TRUE(dontAskAgain) << "the box is not read from no dialog";
    EXPECT_FALSE(damage);
    EXPECT_FALSE(change);
    EXPECT_EQ(type, 1);
}

// With pop-ups allowed and the check at start on, a new city outside any region has no neighbours
// to match: the check the city's start runs shows nothing and does not stop in a modal run; the
// check the player asks for tells that the edges match.
TEST_F(TerrainDialogs, ANewCityOutsideARegionShowsNoDialogAtItsStart) {
    ASSERT_TRUE(dialogs->GetReconcileEdgesAtStart());
    app->GetNewCitySpecification()->citySize = 1024.0f;
    app->SetPopupDialogsEnabled(true);
    std::vector<uint32> shown = Play(nullptr, [&] {
        ASSERT_NE(MakeCity(), nullptr);
        Run(10);
        ASSERT_NE(QP::spTerrain, nullptr) << "the city has no terrain";
        QP::spTerrain->ReconcileEdgesWithNeighboringCities(false, true, true);
    });
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(dialogs->IsModalWindowUp());

    shown = Play([](cIKWWin* window) { Click(window, ids::kButtonYes); },
                 [&] { QP::spTerrain->ReconcileEdgesWithNeighboringCities(true, false, false); });
    EXPECT_EQ(shown, std::vector<uint32>{ids::kReconcileWindowID});
    app->SetPopupDialogsEnabled(false);
}

TEST_F(TerrainDialogs, TheDialogsAreTakenAwayWithTheGame) {
    started.reset();
    EXPECT_EQ(LNDGetTerrainDialogs(), nullptr);
}

} // namespace
