// Memory figures of the running process, for diagnostics.
#pragma once

#include "util/base/types.h"

struct cProcessMemInfo {
    uint32 pageFaultCount = 0;
    uint32 peakResident = 0;
    uint32 resident = 0;
    uint32 swapUse = 0;
    uint32 peakSwapUse = 0;
};

// This platform supplies no figures: every field is set to 0. False for a null record.
bool GetProcessMemInfo(cProcessMemInfo* info);
