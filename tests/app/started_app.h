// The real application started by the framework's start-up phases (no frame loop) over the data
// folder of an GameFolder, and shut down again when the object goes away.
#pragma once

#include <gtest/gtest.h>

#include "app/game_folder.h"
#include "app/offscreen_display.h"
#include "app/vx9_app.h"
#include "framework/core/kw_framework.h"
#include "util/text/jn_cmd_line.h"

// The game's window opens on the offscreen display. A data folder given (ending in '/') is used in
// place of the folder's own, whose player folders stay.
class StartedApp {
public:
    explicit StartedApp(GameFolder& folder, const char* commandLine = "-AllowMultipleInstances",
                        const char* dataDirectory = nullptr) {
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        app = new cVX9App("Veldrane 4");
        app->SetStartupDataDirectory(
            cJNString(dataDirectory != nullptr ? dataDirectory : folder.DataDirectory().c_str()));
        cKWFramework::sSetApplication(app);
        started = cKWFramework::sInit(cJNCmdLine(commandLine), false);
    }
    ~StartedApp() {
        cKWFramework::sShutdown();
        cKWFramework::sSetApplication(nullptr);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
        delete app;
    }
    StartedApp(const StartedApp&) = delete;
    StartedApp& operator=(const StartedApp&) = delete;

    OffscreenDisplay display; // made first, gone last
    cKWFramework* fw = nullptr;
    cVX9App* app = nullptr;
    bool started = false;
};
