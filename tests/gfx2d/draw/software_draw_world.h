// A framework with a draw system whose engine is the software one, and a draw context to draw with
// (its target is each test's own).
#pragma once

#include "framework/core/framework_fixture.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "ground/auto_ref_count.h"

namespace gfx2dtest {

class SoftwareDrawWorld : public fwtest::FrameworkTest {
protected:
    SoftwareDrawWorld() {
        system = new cKWDrawSystem;
        fw->AddSystemService(system);
        system->Init();
        context = new cKWDrawContext;
    }
    ~SoftwareDrawWorld() override {
        context = nullptr;
        system->Shutdown();
    }

    cKWDrawSystem* system; // held by the framework
    cJNAutoRefCount<cKWDrawContext> context;
};

} // namespace gfx2dtest
