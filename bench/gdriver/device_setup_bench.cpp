// What the 3D driver's device costs the game's start, on Mesa through SDL's offscreen video driver:
// the driver made and its 800-pixel-wide window mode set (the window, the context, the surfaces,
// up to the frame the first screen draws into), and the same followed by the device's first copy
// of the frame (a buffer region saved, as the city view does when it opens), which times the two
// frame-buffer copy methods first. Each pass makes a new device, as a start does.
#include <benchmark/benchmark.h>

#include <string>

#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gdriver/offscreen_gl_driver.h"
#include "platform/desktop/display.h"

namespace {

void SetUpDevice(benchmark::State& state, bool firstCopy) {
    for (auto _ : state) {
        std::string error;
        cIKWGDriver* driver = benchgl::StartOffscreenDriver(error);
        if (!error.empty()) {
            if (driver)
                driver->Release();
            state.SkipWithError(error.c_str());
            break;
        }
        if (firstCopy) {
            cIKWGBufferRegionExtension* regions = nullptr;
            if (driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions))) {
                const uint32 region = regions->NewBufferRegion(cIKWGBufferRegionExtension::kDepth);
                if (region == 0 || !regions->ReadBufferRegion(region, 0, 0, 64, 64, 0, 0))
                    state.SkipWithError("the first copy was not made");
                regions->DeleteBufferRegion(region);
                regions->Release();
            }
        }
        GL().Finish();
        state.PauseTiming();
        driver->Shutdown();
        driver->Release();
        platform::StopDisplay();
        state.ResumeTiming();
    }
}

void BM_DeviceSetUp(benchmark::State& state) {
    SetUpDevice(state, false);
}
BENCHMARK(BM_DeviceSetUp)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DeviceSetUpAndFirstCopy(benchmark::State& state) {
    SetUpDevice(state, true);
}
BENCHMARK(BM_DeviceSetUpAndFirstCopy)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
