// Registers the 3D driver under its class id in the 3D driver director, and the graphics
// configuration rule manager in the game's director, in place of the placeholders those directors
// were filled with, so that the graphic system and start-up make them by id.
#pragma once

// True when the directors took the classes over.
bool VX9RegisterGDriverClasses();
