// The simulators' classes and their registration with the game's director.
#pragma once

bool VX9RegisterSimClasses();
