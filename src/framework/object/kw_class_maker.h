// cKWClassMaker: makes object after object of one class id exactly as the class registry's
// GetClassObject (KWCOM()) does, but finds the class's factories once instead of once per object:
// no registry lock, map look-up or director cache look-up per object. What it found holds only
// while the class tables keep their generation (any change of a director's table or tree, or of
// the registry's libraries, moves it on) and the registry stays the same one; then it looks again.
// A class that the registry routes elsewhere (a code library's class, the framework's own id) is
// asked of the registry for each object, as before.
#pragma once

#include "framework/object/jn_com_dll_director.h"

class cIKWCOM;

class cKWClassMaker {
public:
    explicit cKWClassMaker(uint32 clsid = 0) : mClsid(clsid) {}

    uint32 GetClassID() const { return mClsid; }
    // As KWCOM()->GetClassObject(class id, iid, out); false when there is no registry.
    bool Make(uint32 iid, void** out);
    // Makes up to `count` objects into out[0], out[1], ... as that many calls of Make would, one
    // after the other, and stops at the first that it cannot make (or that comes back null); how
    // many it made. The slot it stopped at holds what that Make left there (null, unless a factory
    // failed and still handed something out), for the caller to let go of as after Make. The
    // registry and the class tables' generation are still looked at for each object, without a
    // call each.
    uint32 MakeMany(uint32 iid, void** out, uint32 count);

private:
    uint32 mClsid;
    cIKWCOM* mCOM = nullptr;
    uint64 mGeneration = 0; // the generations start at 1: nothing found yet
    bool mDirect = false;   // the factories below are the ones to call
    cJNCOMDllDirector::tCachedClass mFactories;
};
