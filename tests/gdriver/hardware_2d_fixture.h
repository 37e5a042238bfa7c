// The graphic services on the GL driver, drawing offscreen at 800 x 600 in 32 bits: what the tests
// of the 2D engine's hardware road start from.
#pragma once

#include <gtest/gtest.h>

#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/gdriver_classes.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/offscreen_drawing.h"
#include "gfx2d/system/graphic_services_fixture.h"
#include "gfx2d/system/kw_graphic_system.h"

namespace gdrivertest {

class Hardware2DFixture : public gfx2dtest::GraphicServicesTest {
protected:
    // `config` names the offscreen drawing's own settings file.
    void StartHardware2D(const char* config) {
        ASSERT_TRUE(StartOffscreenDrawing(config));
        ASSERT_TRUE(VX9RegisterGDriverClasses());
        JNGetCOMDllDirector()->AddDirector(GetVX9GDriversCOMDirector());
        cKWGraphicSystem::ResetPreInitSettings();
        AddGraphicServices();
        gs->SetDriverSettingsIniFilePath("");
        gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{800, 600, 32, {}});
        gs->PreInitSetWindowedMode(true);
        ASSERT_TRUE(gs->Init());
        ASSERT_TRUE(canvas->Init()) << MacDisplay::LastError();
    }
    void TearDown() override {
        ShutdownGraphicServices();
        cKWGraphicSystem::ResetPreInitSettings();
        StopOffscreenDrawing();
    }
};

} // namespace gdrivertest
