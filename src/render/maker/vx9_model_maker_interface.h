// The model maker as the rest of the game sees it (QP::spModelMaker while the city view runs): the
// view filter that decides which occupants are shown, and the deferral of occupant events while a
// batch of changes is made.
#pragma once

class cIVX9OccupantFilter;

class cIVX9ModelMaker {
public:
    // A change of filter shows and hides every occupant with models and makes the missing ones; a
    // null filter shows all.
    virtual void DoViewFilterChange(cIVX9OccupantFilter* filter) = 0;
    // While enabled (the calls nest), occupant events are queued and folded; the commit applies them.
    virtual void EnableDeferredOccupantOperations(bool on) = 0;
    virtual void CommitDeferredOccupantOperations() = 0;

protected:
    ~cIVX9ModelMaker() = default;
};
