// Where the default detokenizer's game tokens get their values: the city's and mayor's names, the
// year of the simulation date, the residential population and the active region's name. The city,
// the simulators and the region view live in subsystems above this one; each installs its source
// here when it starts and removes it (null) when it goes. A source that is absent, or that answers
// false (no city open, no simulator, no active region), leaves its token unresolved.
#pragma once

#include "ground/types.h"

class cIKWString;

struct tVXDetokenizerGameSources {
    bool (*cityName)(cIKWString& out) = nullptr;
    bool (*mayorName)(cIKWString& out) = nullptr;
    bool (*simulationYear)(int64& year) = nullptr;
    bool (*residentialPopulation)(int64& population) = nullptr;
    bool (*activeRegionName)(cIKWString& out) = nullptr;
};

// The sources in force; all null until their owners install them.
tVXDetokenizerGameSources& VXDetokenizerGameSources();
