#include "app/city_life/city_message_pumps.h"

#include "app/vx9_app.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "os/frame_log.h"
#include "persist/interfaces/kw_persist_resource_manager.h"

namespace {

// A pump runs at least this many rounds, and stops after the most rounds or the longest time.
constexpr uint32 kPumpMinRounds = 100;
constexpr uint32 kPumpMaxRounds = 500;
constexpr uint32 kPumpMaxMilliseconds = 5000;

} // namespace

void VX9PumpCityMessages() {
    cJNAutoRefCount<cIVX9App> app(QP::spVX9);
    if (!app)
        return;
    app->RunMessageServerPump(kPumpMinRounds, kPumpMaxRounds, kPumpMaxMilliseconds);
    app->RunMessageServer2Pump(kPumpMinRounds, kPumpMaxRounds, kPumpMaxMilliseconds);
}

void VX9ForceResourceCollection() {
    const platform::FrameWorkTimer logged("collect-resources");
    if (QP::spRM != nullptr)
        QP::spRM->ForceGarbageCollection();
}
