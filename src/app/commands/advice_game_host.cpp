#include "app/commands/advice_game_host.h"

#include <cmath>

#include "app/city_view/city_camera.h"
#include "city/city/vx9_city_interface.h"
#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/vx9_occupant_interface.h"
#include "render/camera/vx9_camera_control.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

cJNAutoRefCount<cIVX9Occupant> AsOccupant(cIKWUnknown* object) {
    cJNAutoRefCount<cIVX9Occupant> occupant;
    if (object != nullptr)
        object->QueryInterface(kIVX9OccupantIID, occupant.AsPPVoidParam());
    return occupant;
}

} // namespace

bool cVX9AdviceGameHost::GetToday(uint32& dayNumber) {
    if (QP::spSimulator == nullptr)
        return false;
    dayNumber = QP::spSimulator->GetSimDateNumber();
    return true;
}

bool cVX9AdviceGameHost::GetHistoryPoint(uint32 record, uint32 day, double& value) {
    float point = 0;
    if (QP::spHistoryWarehouse == nullptr || !QP::spHistoryWarehouse->GetPoint(record, day, point))
        return false;
    value = point;
    return true;
}

bool cVX9AdviceGameHost::GetHistoryTrend(uint32 record, uint32 startDay, uint32 endDay, double& slope) {
    float s = 0, intercept = 0;
    if (QP::spHistoryWarehouse == nullptr || !QP::spHistoryWarehouse->GetTrend(record, startDay, endDay, s, intercept) ||
        !std::isfinite(s))
        return false;
    slope = s;
    return true;
}

bool cVX9AdviceGameHost::GetHistoryCount(uint32 record, uint32 startDay, uint32 endDay, uint32& count) {
    float n = 0;
    if (QP::spHistoryWarehouse == nullptr || !QP::spHistoryWarehouse->GetCount(record, startDay, endDay, n) ||
        !(n >= 0))
        return false;
    count = n >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32>(n);
    return true;
}

bool cVX9AdviceGameHost::GetDifficultyLevel(int32& level) {
    if (QP::spCity == nullptr)
        return false;
    level = static_cast<int32>(QP::spCity->GetDifficultyLevel());
    return true;
}

bool cVX9AdviceGameHost::GetCellWidth(float& width) {
    if (QP::spTerrain == nullptr)
        return false;
    width = QP::spTerrain->CellWidth();
    return true;
}

bool cVX9AdviceGameHost::GetAltitude(float x, float z, float& altitude) {
    if (QP::spTerrain == nullptr)
        return false;
    altitude = QP::spTerrain->GetAltitude(x, z);
    return true;
}

bool cVX9AdviceGameHost::SetViewTargetPosition(float x, float y, float z) {
    cVX9CameraControl* control = VX9CityCameraControl();
    return control != nullptr && control->SetViewTargetPosition(cY3DVector3(x, y, z));
}

bool cVX9AdviceGameHost::SetZoom(int32 level) {
    cVX9CameraControl* control = VX9CityCameraControl();
    return control != nullptr &&
           (control->SetZoom(static_cast<float>(level)) || control->GetZoom() == level);
}

bool cVX9AdviceGameHost::GetOccupantPosition(cIKWUnknown* object, float& x, float& y, float& z) {
    cJNAutoRefCount<cIVX9Occupant> occupant = AsOccupant(object);
    if (!occupant)
        return false;
    float position[3] = {};
    occupant->GetPosition(position);
    x = position[0];
    y = position[1];
    z = position[2];
    return true;
}

bool cVX9AdviceGameHost::IsOccupantGroup(cIKWUnknown* object, uint32 group, bool& inGroup) {
    cJNAutoRefCount<cIVX9Occupant> occupant = AsOccupant(object);
    if (!occupant)
        return false;
    inGroup = occupant->IsOccupantGroup(group);
    return true;
}

void cVX9AdviceGameHost::Install() {
    VX9SetAdviceScriptHost(this);
}

void cVX9AdviceGameHost::Remove() {
    if (&VX9AdviceScriptHost() == this)
        VX9SetAdviceScriptHost(nullptr);
}
