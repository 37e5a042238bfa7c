// What the application keeps when the display goes away under it: the open city saved as it stands
// between two frames, but no second save started inside a save, and no save of a city still being
// founded; the preferences in every case.
#include <filesystem>
#include <string>
#include <vector>

#include "app/city_life/city_app_fixture.h"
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

} // namespace
