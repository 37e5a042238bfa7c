// A framework test with the services the graphic system works with (message server 2 and the draw
// system, both started) and the graphic system and canvas added but not started: each test world
// sets the graphic system up for its screen and starts it, then the canvas. The framework holds the
// four services; the stop shuts them down in the reverse of the framework's order.
#pragma once

#include "framework/core/framework_fixture.h"
#include "framework/messages/kw_message_server2.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/system/kw_canvas.h"
#include "gfx2d/system/kw_graphic_system.h"

namespace gfx2dtest {

class GraphicServicesTest : public fwtest::FrameworkTest {
protected:
    void AddGraphicServices() {
        ms2 = new cKWMessageServer2;
        fw->AddSystemService(ms2);
        ms2->Init();
        draw = new cKWDrawSystem;
        fw->AddSystemService(draw);
        draw->Init();
        gs = new cKWGraphicSystem;
        fw->AddSystemService(gs);
        canvas = new cKWCanvas;
        fw->AddSystemService(canvas);
    }
    void ShutdownGraphicServices() {
        canvas->Shutdown();
        gs->Shutdown();
        draw->Shutdown();
        ms2->Shutdown();
    }

    cKWMessageServer2* ms2;
    cKWDrawSystem* draw;
    cKWGraphicSystem* gs; // each held by the framework
    cKWCanvas* canvas;
};

} // namespace gfx2dtest
