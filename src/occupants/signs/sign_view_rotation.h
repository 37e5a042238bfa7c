// The city view's rotation (0-3) as signs and ground labels turn to it. The view installs the
// source once; while none is installed the rotation is 0.
#pragma once

#include "util/base/types.h"

using tVX9ViewRotationSource = uint32 (*)();

void VX9SetSignViewRotationSource(tVX9ViewRotationSource source);
// 0 to 3.
uint32 VX9SignViewRotation();
