// A framework with the services the graphic system works with (message server 2, the draw system),
// the recording 3D driver registered under the hardware driver's class id, the graphic system and
// the canvas, started in the framework's order: the graphic system, then the canvas.
#pragma once

#include <functional>

#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/system/graphic_services_fixture.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "gfx2d/system/recording_gdriver.h"

namespace gfx2dtest {

// The drivers the object model makes for the hardware (and, when asked, software) driver's id.
struct DriverClasses {
    static RecordingDriver*& Last() {
        static RecordingDriver* last = nullptr;
        return last;
    }
    // Runs on each new driver before it is handed out.
    static std::function<void(RecordingDriver&)>& Setup() {
        static std::function<void(RecordingDriver&)> setup;
        return setup;
    }
    static bool& SoftwareToo() {
        static bool also = false;
        return also;
    }
    static cIKWUnknown* Make() {
        auto* driver = new RecordingDriver;
        if (Setup())
            Setup()(*driver);
        Last() = driver;
        return static_cast<cIKWGDriver*>(driver);
    }
    static cIKWUnknown* MakeSoftware() {
        if (!SoftwareToo())
            return nullptr;
        auto* driver = static_cast<RecordingDriver*>(static_cast<cIKWGDriver*>(Make()));
        driver->classId = kKWSoftwareDriverID;
        return static_cast<cIKWGDriver*>(driver);
    }
    static void Install() {
        static tFixedIdCOMDirector<0x6d6f636b> director;
        static bool added = false;
        if (!added) {
            director.AddCls(kKWHardwareDriverID, &Make);
            director.AddCls(kKWSoftwareDriverID, &MakeSoftware);
            JNGetCOMDllDirector()->AddDirector(&director);
            added = true;
        }
    }
};

class GraphicWorld : public GraphicServicesTest {
protected:
    GraphicWorld() {
        cKWGraphicSystem::ResetPreInitSettings();
        DriverClasses::Install();
        DriverClasses::Last() = nullptr;
        DriverClasses::Setup() = nullptr;
        DriverClasses::SoftwareToo() = false;
        AddGraphicServices();
    }
    ~GraphicWorld() override {
        ShutdownGraphicServices();
        cKWGraphicSystem::ResetPreInitSettings();
    }

    // Starts the graphic system in a window of that size (or full screen), then the canvas.
    bool Start(uint32 width = 800, uint32 height = 600, bool windowed = true) {
        gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{width, height, 32, {}});
        gs->PreInitSetWindowedMode(windowed);
        return gs->Init() && canvas->Init();
    }
    RecordingDriver& driver() { return *DriverClasses::Last(); }
};

} // namespace gfx2dtest
