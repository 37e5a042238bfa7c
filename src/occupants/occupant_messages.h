// Building and delivering the messages that carry an occupant, on message server 2 as it is at the
// time (nothing is delivered while there is no server).
#pragma once

#include "ground/types.h"

class cIKWUnknown;
class cIVX9Occupant;
class cJNMessage2Standard;

// The occupant layout: type, first pointer and object = the occupant (the message holds a
// reference), word 2 = visible, word 3 = occupant type, word 4 = extra. Sent at once when `sendNow`,
// else posted for the server's next tick.
// A posted one joins the thread's open run of notices, if any (occupants/occupant_notice_run.h).
void VX9DeliverOccupantMessage(cIVX9Occupant* occupant, uint32 type, bool visible, uint32 occupantType,
                               uint32 extra, bool sendNow);

// Fills a message in that layout.
void VX9FillOccupantMessage(cJNMessage2Standard& message, cIVX9Occupant* occupant, uint32 type, bool visible,
                            uint32 occupantType, uint32 extra);

// The highlight message 0xE6E85114: the occupant, word 2 the previous level, word 3 the new one;
// posted.
void VX9PostOccupantHighlight(cIVX9Occupant* occupant, uint32 previous, uint32 level);

// A message of the type whose only content is the object (the message holds a reference); posted.
void VX9PostObjectMessage(uint32 type, cIKWUnknown* object);
