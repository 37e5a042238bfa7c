#include "sim/sim_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/budget/vx9_department_budget.h"
#include "sim/budget/vx9_line_item.h"
#include "sim/demand/vx9_demand.h"
#include "sim/demand/vx9_demand_simulator.h"
#include "sim/flora/vx9_flora_simulator.h"
#include "sim/land_value/vx9_land_value_simulator.h"
#include "sim/ordinance/vx9_ordinance_simulator.h"
#include "sim/weather/vx9_weather_simulator.h"

bool VX9RegisterSimClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    if (!director)
        return false;
    bool all = director->ReplaceCls(kVX9BudgetSimulatorCLSID, &KWCOM_CreatecVX9BudgetSimulator);
    all &= director->ReplaceCls(kVX9DepartmentBudgetCLSID, &KWCOM_CreatecVX9DepartmentBudget);
    all &= director->ReplaceCls(kVX9LineItemCLSID, &KWCOM_CreatecVX9LineItem);
    all &= director->ReplaceCls(kVX9DemandCLSID, &KWCOM_CreatecVX9Demand);
    all &= director->ReplaceCls(kVX9DemandSimulatorCLSID, &KWCOM_CreatecVX9DemandSimulator);
    all &= director->ReplaceCls(kVX9OrdinanceSimulatorCLSID, &KWCOM_CreatecVX9OrdinanceSimulator);
    all &= director->ReplaceCls(KWCOM_cVX9WeatherSimulatorCLSID(), &KWCOM_CreatecVX9WeatherSimulator);
    all &= director->ReplaceCls(KWCOM_cVX9LandValueSimulatorCLSID(), &KWCOM_CreatecVX9LandValueSimulator);
    all &= director->ReplaceCls(KWCOM_cVX9FloraSimulatorCLSID(), &KWCOM_CreatecVX9FloraSimulator);
    return all;
}
