// The object model's registration of the occupant manager and the lot occupants filed through it
// (buildings, foundations).
#pragma once

// Registers the classes with the game's director. Safe to call more than once; true when every
// class was taken over.
bool VX9RegisterOccupantManagerClasses();
