// Installed and free memory as the model maker and its background loader size their load areas
// by it: the system's figures by default, replaceable so that a test can state the machine it
// pretends to run on.
#pragma once

#include "ground/types.h"

// Total and free memory in megabytes; false when the system does not say.
using tVX9SystemMemorySource = bool (*)(uint32& totalMegabytes, uint32& freeMegabytes);

bool VX9GetSystemMemory(uint32& totalMegabytes, uint32& freeMegabytes);
// Null restores the system's figures.
void VX9SetSystemMemorySource(tVX9SystemMemorySource source);
