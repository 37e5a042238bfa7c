// Puts the image resource factories into the resource class director, in place of the entries that
// make no object: the image buffer resource factory (0x22B9DA43) and the bitmap and Targa image
// resource factory (0x656DDC30). The application calls it with the other subsystems'
// registrations, before the directors start.
#pragma once

// True when both classes were taken over.
bool KWRegisterImageResourceClasses();
