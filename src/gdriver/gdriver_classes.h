// Registers the 3D driver under its class id in the 3D driver director, in place of the placeholder
// that director was filled with, so that the graphic system and start-up make it by id.
#pragma once

// True when the director took the class over.
bool VX9RegisterGDriverClasses();
