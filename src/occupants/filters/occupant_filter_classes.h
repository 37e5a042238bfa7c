// The object model's makers of the filter classes (each a new filter with a reference count of 0),
// their class ids, and their registration with the game's director.
#pragma once

#include "ground/types.h"

class cIKWUnknown;

cIKWUnknown* KWCOM_CreatecVX9OccupantFilter();
cIKWUnknown* KWCOM_CreatecVX9DefaultOccupantFilter();
cIKWUnknown* KWCOM_CreatecVX9OccupantTypeFilter();
cIKWUnknown* KWCOM_CreatecVX9OccupantTypesFilter();
cIKWUnknown* KWCOM_CreatecVX9OccupantTypesFilterHashed();
cIKWUnknown* KWCOM_CreatecVX9RealisticOccupantFilter();
cIKWUnknown* KWCOM_CreatecVX9NetworkOccupantFilter();
cIKWUnknown* KWCOM_CreatecVX9ViewLevelOccupantFilter();
cIKWUnknown* KWCOM_CreatecVX9StringSpecificationOccupantFilter();
cIKWUnknown* KWCOM_CreatecVX9OccupantGroupOccupantFilter();

// Their class ids.
uint32 KWCOM_cVX9OccupantFilterCLSID();
uint32 KWCOM_cVX9DefaultOccupantFilterCLSID();
uint32 KWCOM_cVX9OccupantTypeFilterCLSID();
uint32 KWCOM_cVX9OccupantTypesFilterCLSID();
uint32 KWCOM_cVX9OccupantTypesFilterHashedCLSID();
uint32 KWCOM_cVX9RealisticOccupantFilterCLSID();
uint32 KWCOM_cVX9NetworkOccupantFilterCLSID();
uint32 KWCOM_cVX9ViewLevelOccupantFilterCLSID();
uint32 KWCOM_cVX9StringSpecificationOccupantFilterCLSID();
uint32 KWCOM_cVX9OccupantGroupOccupantFilterCLSID();

// Registers the occupant base, the flora, lot base texture and retaining wall occupants and every
// filter class with the game's director. Safe to call more
// than once; true when every class was taken over.
bool VX9RegisterOccupantClasses();
