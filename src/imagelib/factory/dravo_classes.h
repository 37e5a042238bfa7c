// Puts the image factory (0xA2FFB5D3), reader (0x2A316C02) and writer (0xCA316C55) into the image
// director, in place of the entries that make no object. The application calls it with the other
// subsystems' registrations, before the directors start; the resource manager then finds the
// factory as the one registered for image resources (type 0x856DDBAC).
#pragma once

// True when every class was taken over.
bool KWRegisterDravoClasses();
