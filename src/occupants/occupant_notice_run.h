// Runs of occupant notices posted as one message. The close of a whole city posts two or three
// notices an occupant (removed, destroyed, a building's own removal), some million in a large city,
// and making, queueing and freeing a message each cost more than what the listeners do with them.
//
// While a run is open on a thread, each notice posted there (not one sent at once) joins a carrier
// posted in the queue where the run's first notice would have gone. When the server delivers the
// carrier, its notices are sent one after another to the listeners of their types on one message
// made again for each (a listener that keeps it keeps its notice; the next takes a new one), with
// the content its own message would have had: every listener, a plug-in's or a script's as much as
// the game's, hears the same notices in the same order. A notice cannot join a carrier once
// anything else has been posted after it, or once it has been delivered: it starts a new one
// behind. Out of memory the run ends, and the notices after are posted one by one as before.
#pragma once

#include "ground/types.h"

class cIVX9Occupant;

// Opens a run on this thread for its lifetime (runs nest: the outermost ends it).
class cVX9OccupantNoticeRun {
public:
    cVX9OccupantNoticeRun();
    ~cVX9OccupantNoticeRun();
    cVX9OccupantNoticeRun(const cVX9OccupantNoticeRun&) = delete;
    cVX9OccupantNoticeRun& operator=(const cVX9OccupantNoticeRun&) = delete;
};

// Puts the notice in this thread's open run (with a reference to the occupant, as its message
// would hold); false when no run is open or it could not take the notice: the caller posts it.
bool VX9AddOccupantNoticeToRun(cIVX9Occupant* occupant, uint32 type, bool visible, uint32 occupantType,
                               uint32 extra);
