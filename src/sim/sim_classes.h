// The simulators' classes and their registration with the game's director, so that the city makes
// them by class id like its other components.
#pragma once

bool VX9RegisterSimClasses();
