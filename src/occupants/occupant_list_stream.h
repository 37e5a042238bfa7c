// A list of occupants on a stream, as the saved city's components store one: a u32 count, then each
// occupant as an object reference of the saved-city streams (null for a null entry). Only those
// streams carry object references: on any other the count alone is written, with no error the
// stream could report, and every reference reads as null without consuming anything.
#pragma once

#include "ground/types.h"
#include "util/data/jn_containers.h"

class cIKWIStream;
class cIKWOStream;
class cIVX9Occupant;

// Counts of this many occupants or more are not read.
inline constexpr uint32 kVX9MaxStoredOccupantCount = 10000000;

// Each returns the stream; on a saved city's stream its GetError tells whether the list went through.
cIKWOStream& operator<<(cIKWOStream& stream, const ilist<cIVX9Occupant*>& list);
// Empties the list (its entries are let go of, not released), then reads the count; a count of
// kVX9MaxStoredOccupantCount or more, or one the stream cannot hold, reads nothing more. Every
// reference read is appended in order, null when it is null or cannot be read; each entry holds the
// reference the read handed out, which the caller releases.
cIKWIStream& operator>>(cIKWIStream& stream, ilist<cIVX9Occupant*>& list);
