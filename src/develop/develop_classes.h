// The classes of zoning and development, put into the game's director so that a city makes them by
// class id and a saved city reads them back.
#pragma once

// True when every class was taken over. Safe to call more than once.
bool VX9RegisterDevelopClasses();
