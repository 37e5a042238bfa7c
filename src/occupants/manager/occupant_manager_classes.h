// The object model's registration of the occupant manager and the lot occupants filed through it
// (buildings, foundations), and the hooks through which the city sizes, starts and stops its
// occupant manager.
#pragma once

// Registers the classes with the game's director and installs the city's hooks for the manager.
// Safe to call more than once; true when every class was taken over.
bool VX9RegisterOccupantManagerClasses();
