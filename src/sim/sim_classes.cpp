#include "sim/sim_classes.h"

#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "sim/land_value/vx9_land_value_simulator.h"
#include "sim/weather/vx9_weather_simulator.h"

bool VX9RegisterSimClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    if (!director)
        return false;
    bool all = director->ReplaceCls(KWCOM_cVX9WeatherSimulatorCLSID(), &KWCOM_CreatecVX9WeatherSimulator);
    all &= director->ReplaceCls(KWCOM_cVX9LandValueSimulatorCLSID(), &KWCOM_CreatecVX9LandValueSimulator);
    return all;
}
