// A rehearsal of the progress screen, for the "progress" command-line switch ("-progress:load" or
// "-progress:obliterate"): until the city view loads cities, nothing else shows it. The screen is
// made over the whole canvas with the default picture of a medium lowland city, runs through three
// loading stages (about two seconds each, refreshed four times a second so the tips move on), then
// goes, and the game's screens are painted again. Like a real load it holds the frame loop while
// it runs.
#pragma once

#include "ground/types.h"

namespace nVX9GameUI {

// The switch's value: "obliterate" (any letter case) for the obliteration variant, anything else
// for loading. False when no screen could be shown (no canvas, fonts or pictures).
bool RunProgressScreenPreview(bool obliteration, uint32 millisecondsPerStage = 2000);

} // namespace nVX9GameUI
