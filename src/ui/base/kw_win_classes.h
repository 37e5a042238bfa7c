// Puts the window toolkit's classes into the class directors, in place of the entries that make no
// object: the base window, the window manager, the window control manager, drag and drop, the key
// accelerator and its table's resource factory, and the input-method server and proxy. UI scripts
// and the application make them by class id. The application calls it with the other subsystems'
// registrations, before the directors start; tests call it before making these classes.
#pragma once

// True when every class was taken over.
bool KWRegisterWinClasses();
