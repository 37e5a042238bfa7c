#include "app/platform/vx9_app_start.h"

#include "app/game/vx9_game_utilities.h"
#include "app/platform/application_factory.h"
#include "app/platform/platform_framework.h"
#include "app/vx9_app.h"
#include "app_interface/vx9_app_interface.h"
#include "framework/core/qp_pointers.h"
#include "platform/desktop/display_loss.h"
#include "util/text/jn_cmd_line.h"

int32 VX9AppStart(const cJNCmdLine& commandLine, bool consoleMode) {
    auto* framework = new cVX9PlatformFramework();
    // The platform's quit (window close, SIGTERM) asks the application, which may ask "save first?"
    // and be told no; before the application exists the framework quits with code 0.
    framework->SetQuitRequest([framework] {
        if (QP::spVX9 != nullptr)
            return QP::spVX9->RequestQuitFromRegion(true);
        return framework->Quit(0);
    });
    cKWApp* app = VX9CreateApplication();
    app->AddRef();
    // The display lost under the game (its server ended): the city and the preferences are kept
    // before the process ends.
    platform::SetDisplayLostHandler([app] {
        if (auto* game = dynamic_cast<cVX9App*>(app))
            game->KeepWorkAtDisplayLoss();
    });
    cKWFramework::sSetFrameWork(framework);
    cKWFramework::sSetApplication(app);

    int32 result = cKWFramework::Main(commandLine, consoleMode);
    platform::SetDisplayLostHandler(nullptr);
    // A start-up that failed (no window, no resources) ends the program with 1.
    if (result < 0)
        result = 1;

    if (!gbAppResourcesInitializedOK)
        VX9DisplayResourceError(gbAppResourceErrorLanguage);

    // The framework has shut every service down; let go of both objects so the process ends clean.
    cKWFramework::sSetApplication(nullptr);
    cKWFramework::sSetFrameWork(nullptr);
    delete framework;
    delete app;
    return result;
}
