// The prop developer's own queued lot update (a separate file: the standard message's header and
// the class-id catalogue cannot share a translation unit).
#pragma once

#include "ground/types.h"

class cIKWMessageServer2;

// Posts message 0xCA5E5027 with data words 1 and 2 = the lot's cell.
void VX9PostLotUpdate(cIKWMessageServer2* server, int32 x, int32 z);
