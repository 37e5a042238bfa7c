// Puts the standard controls of this folder into the window class director, in place of the
// entries that make no object, so that the control manager's makers, its table of control kinds
// and UI scripts make them by class id. The application calls it with the other subsystems'
// registrations, before the directors start; tests call it before making controls.
#pragma once

// True when every class was taken over.
bool KWRegisterControlClasses();
