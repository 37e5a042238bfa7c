// The class ids of the city, the scheduler, the 24-hour clock and the history warehouse, and their
// registration with the game's director, which takes the four ids over from the placeholders it was filled with.
// The ids come from the class-id catalogue, which only this file includes (the catalogue and the
// message headers cannot share a translation unit).
#pragma once

#include "ground/types.h"

bool VX9RegisterCityClockClasses();

// The object model's names of the four classes: the city's creator (the object starts with no
// reference) and each class id.
class cIKWUnknown;
cIKWUnknown* KWCOM_CreatecVX9City();
uint32 KWCOM_cVX9CityCLSID();
uint32 KWCOM_cVX9SimulatorCLSID();
uint32 KWCOM_cVX924HourClockCLSID();
uint32 KWCOM_cVX9HistoryWarehouseCLSID();
