#include "city/city_clock_classes.h"

#include "city/city/vx9_city.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/vx9_simulator.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"

uint32 cVX9Simulator::GetKWCLSID() const { return kVX9SimulatorCLSID; }
uint32 cVX924HourClock::GetKWCLSID() const { return kVX924HourClockCLSID; }
uint32 cVX9HistoryWarehouse::GetKWCLSID() const { return kVX9HistoryWarehouseCLSID; }
uint32 cVX9City::GetKWCLSID() const { return kVX9CityCLSID; }

namespace {

cIKWUnknown* MakeSimulator() { return static_cast<cIVX9Simulator*>(new cVX9Simulator); }
cIKWUnknown* MakeClock() { return static_cast<cIVX924HourClock*>(new cVX924HourClock); }
cIKWUnknown* MakeHistory() { return static_cast<cIVX9HistoryWarehouse*>(new cVX9HistoryWarehouse); }

} // namespace

cIKWUnknown* KWCOM_CreatecVX9City() { return static_cast<cIVX9City*>(new cVX9City); }
uint32 KWCOM_cVX9CityCLSID() { return kVX9CityCLSID; }
uint32 KWCOM_cVX9SimulatorCLSID() { return kVX9SimulatorCLSID; }
uint32 KWCOM_cVX924HourClockCLSID() { return kVX924HourClockCLSID; }
uint32 KWCOM_cVX9HistoryWarehouseCLSID() { return kVX9HistoryWarehouseCLSID; }

bool VX9RegisterCityClockClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kVX9SimulatorCLSID, &MakeSimulator);
    all &= director->ReplaceCls(kVX924HourClockCLSID, &MakeClock);
    all &= director->ReplaceCls(kVX9HistoryWarehouseCLSID, &MakeHistory);
    all &= director->ReplaceCls(kVX9CityCLSID, &KWCOM_CreatecVX9City);
    return all;
}
