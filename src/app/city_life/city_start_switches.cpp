#include "app/city_life/city_start_switches.h"

#include <string>

#include "city/city/vx9_city_interface.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/kw_framework_interface.h"
#include "os/alerts.h"
#include "util/text/jn_string.h"

namespace {

cIKWCmdLine* CityStartCommandLine() {
    cIKWFrameWork* fw = JNGetFramework();
    return fw != nullptr ? fw->CommandLine() : nullptr;
}

} // namespace

int32 VX9StartSpeedSwitch() {
    cIKWCmdLine* cmd = CityStartCommandLine();
    cJNString value;
    if (cmd == nullptr || !cmd->IsSwitchPresent(cJNString("SimSpeed"), value, true))
        return -1;
    const std::string& text = value.str();
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '2')
        return text[0] - '0';
    MacDebug::MessageToConsole("SimSpeed: \"%s\" is no speed (0 to 2); the city keeps its own.", text.c_str());
    return -1;
}

bool VX9EstablishSwitch() {
    cIKWCmdLine* cmd = CityStartCommandLine();
    return cmd != nullptr && cmd->IsSwitchPresent(cJNString("Establish"));
}

void VX9ApplyCityStartSwitches(cIVX9City* city) {
    if (city == nullptr)
        return;
    if (VX9EstablishSwitch())
        city->SetEstablished(true);
    if (const int32 speed = VX9StartSpeedSwitch(); speed >= 0)
        if (cIVX9Simulator* simulator = city->GetSimulator())
            simulator->SetSimSpeed(speed);
}
