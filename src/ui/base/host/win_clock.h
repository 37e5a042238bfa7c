// The toolkit's clock in milliseconds: fades, double clicks and repeats are timed with it. It is the
// monotonic clock of the platform (a fade lasts its period of real time, whatever the processor
// does meanwhile); tests replace it.
#pragma once

#include "ground/types.h"

namespace nKWWinHost {

using tClock = uint32 (*)();

// Milliseconds of the installed clock (wrapping at 2^32).
uint32 NowMilliseconds();
// Installs a clock; null puts the platform's back.
void SetClock(tClock clock);

} // namespace nKWWinHost
