// Puts the 2D drawing classes that exist into the drawing director, in place of the entries that
// make no object. The application calls it with the other subsystems' registrations, before the
// directors start; tests call it before making these classes through the object model.
#pragma once

// True when every class was taken over.
bool KWRegisterDrawClasses();
