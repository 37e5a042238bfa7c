// Puts the graphic system and the canvas into the platform graphics director, and the cursor and
// the cursor-resource factory into the 2D resource director, in place of the entries that make no
// object, so that the application makes them by class id. The
// application calls it with the other subsystems' registrations, before the directors start.
#pragma once

// True when every class was taken over.
bool KWRegisterGraphicClasses();
