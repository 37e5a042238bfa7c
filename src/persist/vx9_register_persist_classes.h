// Makes the classes of this subsystem creatable through the object model: the resource manager's
// director and the resource library's director take them over from the placeholders they were
// filled with, and the resource library's director gets the way to register factories with the
// resource manager.
#pragma once

// The resource manager (0x656B8F27), the key list (0x656B8F2D), the string (0x00436EB4), binary
// (0x0A63DF8C) and token (0x02AE197F) resource factories, the packed file (0x086D4A89), folder
// (0xA079CE1B) and multi-file (0x090F8619) segments, the record-as-file adapter (0x0A32C0DA), the
// object-graph surveyor (0xBB194C78), binary writer (0xBB100367), binary reader (0x5B101E6B) and
// text writer (0x3B0AB2B4), and the resource key table (0x67336285).
// Safe to call more than once; true when every class was taken over.
bool VX9RegisterPersistClasses();
