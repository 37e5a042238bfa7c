// Registers the model library's creatable classes (the camera and the material manager) in the
// game's director, in place of the placeholders it was filled with, so that start-up makes the
// material manager service by class id.
#pragma once

// True when the director took every class over.
bool VX9RegisterModel3DClasses();
