#include "city/simulator/simulator_tuning.h"

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

constexpr cKWPersistResourceKey kTuningKey{kExemplarTypeID, 0xE7E2C2DB, 0xE9590E52};
constexpr uint32 kDayLengthsProperty = 0x89590E6D;
constexpr uint32 kTimeDilationProperty = 0x89590E6E;
constexpr uint32 kClockMagnificationProperty = 0x897E709F;
constexpr uint32 kNightStartProperty = 0x09B73421;
constexpr uint32 kNightEndProperty = 0x09B73422;

} // namespace

cVX9SimulatorTuning VX9ReadSimulatorTuning() {
    cVX9SimulatorTuning tuning;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (!QP::spRM || !QP::spRM->GetResource(kTuningKey, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar)
        return tuning;
    tuning.found = true;
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
    std::vector<uint32> days;
    if (cVXPropertyHelp::GetPropertyValue(holder, kDayLengthsProperty, days) && days.size() == 3)
        tuning.dayLengths = days;
    std::vector<float> dilation;
    if (cVXPropertyHelp::GetPropertyValue(holder, kTimeDilationProperty, dilation))
        tuning.timeDilation = dilation;
    float magnification = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kClockMagnificationProperty, magnification))
        tuning.clockMagnification = magnification;
    uint32 hour = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kNightStartProperty, hour))
        tuning.nightStartHour = hour;
    if (cVXPropertyHelp::GetPropertyValue(holder, kNightEndProperty, hour))
        tuning.nightEndHour = hour;
    return tuning;
}
