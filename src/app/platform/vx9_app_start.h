// Creating and running the game: the framework, the application object, the framework's main
// routine with the platform run loop, and the report of a failed resource set-up afterwards.
#pragma once

#include "ground/types.h"

class cJNCmdLine;

// Runs the game until the player quits; returns the framework's exit code (the code given to the
// quit, 1 when start-up failed).
int32 VX9AppStart(const cJNCmdLine& commandLine, bool consoleMode);
