// The class ids of the city, the scheduler, the 24-hour clock and the history warehouse, and their
// registration with the game's director, which takes the four ids over from the placeholders it was filled with.
// The ids come from the class-id catalogue, which only this file includes (the catalogue and the
// message headers cannot share a translation unit).
#pragma once

bool VX9RegisterCityClockClasses();
