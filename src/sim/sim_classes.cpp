#include "sim/sim_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "sim/budget/vx9_budget_simulator.h"
#include "sim/budget/vx9_department_budget.h"
#include "sim/budget/vx9_line_item.h"
#include "sim/demand/vx9_demand.h"
#include "sim/demand/vx9_demand_simulator.h"
#include "sim/ordinance/vx9_ordinance_simulator.h"

bool VX9RegisterSimClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kVX9BudgetSimulatorCLSID, &KWCOM_CreatecVX9BudgetSimulator);
    all &= director->ReplaceCls(kVX9DepartmentBudgetCLSID, &KWCOM_CreatecVX9DepartmentBudget);
    all &= director->ReplaceCls(kVX9LineItemCLSID, &KWCOM_CreatecVX9LineItem);
    all &= director->ReplaceCls(kVX9DemandCLSID, &KWCOM_CreatecVX9Demand);
    all &= director->ReplaceCls(kVX9DemandSimulatorCLSID, &KWCOM_CreatecVX9DemandSimulator);
    all &= director->ReplaceCls(kVX9OrdinanceSimulatorCLSID, &KWCOM_CreatecVX9OrdinanceSimulator);
    return all;
}
