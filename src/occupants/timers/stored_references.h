// Object references in the prop developer's stored record: a reference is read as the interface a
// list holds; one that resolves to nothing (a null reference, or an object of another kind) reads as
// null, which the prop lists leave out and the requester list keeps as an empty place.
#pragma once

#include "ground/types.h"

class cIKWIStream;

// Reads one object reference of a saved-city stream. True with *out = the object under `iid` (one
// reference) or null when the reference is null or the object does not answer `iid`; false when the
// stream is not a saved-city stream or failed.
bool VX9ReadStoredReference(cIKWIStream& stream, uint32 iid, void** out);
