// Puts the simulators built so far into the game's class director, so that the city makes them by
// class id like its other components.
#pragma once

bool VX9RegisterSimClasses();
