// What the application keeps when the display goes away under it: the open city saved as it stands
// between two frames, but no second save started inside a save, and no save of a city still being
// founded, nor of one the player has chosen to leave unsaved; the preferences in every case.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_life_fakes.h"
#include "app/city_life/city_life_ids.h"
#include "app/unowned_target2.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"

using namespace citylife;

namespace {

class CityDisplayLoss : public CityAppTest {};

// Loses the display when it hears its message: the work of the loss runs inside the operation that
// sent it.
struct LossDuring : UnownedTarget2 {
    cVX9App* app = nullptr;
    int heard = 0;
    bool DoMessage(cIKWMessage2*) override {
        if (++heard == 1)
            app->KeepWorkAtDisplayLoss();
        return true;
    }
};

TEST_F(CityDisplayLoss, TheOpenCityIsSavedUnlessItIsInTheMiddleOfASaveOrItsFounding) {
    const std::string preferences = folder.UserDirectory() + "Veldrane 4.cfg";

    // Between two frames: the city is saved under its name.
    MakeCity("Harbour");
    RunDays(3);
    std::filesystem::remove(preferences);
    app->KeepWorkAtDisplayLoss();
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Harbour.vx9"});
    EXPECT_EQ(SavePathOfCity(), CityPath("Harbour"));
    EXPECT_TRUE(std::filesystem::exists(preferences));

    // In the middle of a save: no second save is started inside it (the process ends there, and the
    // file the save would replace stays as it was).
    LossDuring during;
    during.app = app;
    QP::spMS2->AddNotification(&during, kVX9MsgSaveBegin);
    EXPECT_TRUE(app->SaveCity(false));
    QP::spMS2->RemoveNotification(&during, kVX9MsgSaveBegin);
    EXPECT_EQ(during.heard, 1) << "one save began, none inside it";
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Harbour.vx9"});
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath("Harbour").c_str()), nullptr));
    ASSERT_TRUE(app->CloseCity());

    // While a city is founded: nothing of it is saved.
    std::filesystem::remove_all(regionsFolder);
    LossDuring founding;
    founding.app = app;
    QP::spMS2->AddNotification(&founding, kVX9MsgCityPreInit);
    EXPECT_TRUE(app->NewCity());
    QP::spMS2->RemoveNotification(&founding, kVX9MsgCityPreInit);
    EXPECT_EQ(founding.heard, 1);
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{});
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Once the player has said what becomes of the city (here: not saved) and the quit or the return to
// the region is on its way, a loss of the display before the city is closed leaves the file the
// player chose to keep as it was: before the quit is delivered, in the quit's last frames, and in
// those of the return to the region.
TEST_F(CityDisplayLoss, ACityLeftUnsavedAsThePlayerAnsweredIsNotSavedByALossBeforeItCloses) {
    enum class When { kQuitPosted, kRegionFrames, kQuitFrames };
    const struct {
        const char* what;
        When when;
    } cases[] = {{"a quit without saving, posted", When::kQuitPosted},
                 {"the frames of the return to the region without saving", When::kRegionFrames},
                 {"the frames of the quit", When::kQuitFrames}}; // last: the application has quit
    FakeWindows windows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(regionsFolder);
        MakeCity("Harbour");
        ASSERT_TRUE(app->SaveCity(false));
        const std::string kept = FileBytes(CityPath("Harbour"));
        ASSERT_FALSE(kept.empty());
        RunDays(3);
        int losses = 0;
        windows.onDraw = [&] {
            if (++losses == 1)
                app->KeepWorkAtDisplayLoss();
        };
        switch (c.when) {
        case When::kQuitPosted:
            ASSERT_TRUE(app->RequestQuit(false, false));
            windows.onDraw = nullptr;
            ++losses;
            app->KeepWorkAtDisplayLoss();
            QP::spMS2->CancelGeneralMessagePostsToTarget(static_cast<cIKWMessageTarget2*>(app));
            break;
        case When::kRegionFrames:
            app->SetPopupDialogsEnabled(true);
            windows.answers[kVX9DialogSaveBeforeRegion] = kVX9AnswerDontSave;
            EXPECT_TRUE(app->RequestGoToRegionView(true));
            app->SetPopupDialogsEnabled(false);
            break;
        case When::kQuitFrames:
            EXPECT_TRUE(app->Quit());
            break;
        }
        windows.onDraw = nullptr;
        EXPECT_GE(losses, 1) << "the display was lost";
        EXPECT_TRUE(FileBytes(CityPath("Harbour")) == kept) << "the file is the one the player kept";
        EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Harbour.vx9"});
        app->CloseCity();
    }
}

} // namespace
