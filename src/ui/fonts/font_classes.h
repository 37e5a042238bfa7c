// Puts the font classes into their directors, in place of the entries that make no object: the
// font system, fonts and the buffer font renderer into the font director, and the draw font
// renderer into the drawing director. The application calls it with the other subsystems'
// registrations, before the directors start; tests call it before making these classes through
// the object model.
#pragma once

// True when every class was taken over.
bool KWRegisterFontClasses();

class cIKWUnknown;

// The font director's three makers: one new object of the class each (no reference added), null
// when it cannot be made.
cIKWUnknown* CreateFontSys();
cIKWUnknown* CreateFontA();
cIKWUnknown* CreateBufferFontRenderer();
