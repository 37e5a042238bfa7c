// Reading a resource key's instance and group from the hexadecimal fields of a file name: eight
// hexadecimal digits for the instance, optionally eight more for the group, at the start of the name
// or at its end.
#pragma once

#include "ground/types.h"

struct cKWFileNameKeyFields {
    bool found = false;    // an instance field was found
    bool hasGroup = false; // a group field followed it
    uint32 instance = 0;
    uint32 group = 0;
};

// `name` is the file name without its extension. With atStart, at least 8 hexadecimal digits among
// the first 16 characters give the instance (the first 8), and 16 give the group too (the next 8).
// Failing that and with atEnd, at least 8 among the last 16 give the instance (the last 8), and 16
// give the instance (the 8 before the last 8) and the group (the last 8). Names shorter than 8
// characters have no fields.
cKWFileNameKeyFields KWReadFileNameKeyFields(const char* name, uint32 length, bool atStart, bool atEnd);
