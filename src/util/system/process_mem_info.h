// Memory figures of the running process, for diagnostics.
#pragma once

#include "ground/types.h"

struct cProcessMemInfo {
    uint32 pageFaultCount = 0;
    uint32 peakResident = 0;
    uint32 resident = 0;
    uint32 swapUse = 0;
    uint32 peakSwapUse = 0;
};

// The figures the kernel keeps of this process (/proc/self): memory in kibibytes (resident, its
// peak, swap; the peak swap use is the use now, of which the kernel keeps no peak) and the page
// faults so far. False for a null record, and with every field 0 when the figures cannot be read.
bool GetProcessMemInfo(cProcessMemInfo* info);
