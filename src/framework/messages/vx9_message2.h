// Posting and sending a standard message on message server 2 in one call.
#pragma once

#include "ground/types.h"

class cIKWUnknown;

// Make a standard message of the type with the four data words and the object (null: none), then
// post it at the back of message server 2's queue / send it at once. False when there is no
// message server 2. The words are numbers: a receiver asking for one of them as a pointer gets
// null, so numbers taken from a script or a command line are never dereferenced.
bool VX9PostMessage2(uint32 type, uint32 d1, uint32 d2, uint32 d3, uint32 d4, cIKWUnknown* object);
bool VX9SendMessage2(uint32 type, uint32 d1, uint32 d2, uint32 d3, uint32 d4, cIKWUnknown* object);
