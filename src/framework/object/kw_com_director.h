// The root of the director tree and the global entries that reach it.
#pragma once

#include "framework/object/jn_com_dll_director.h"

inline constexpr uint32 kKWCOMDirectorID = 0xa3cad79a;

// The framework's own director, the root every module director is attached to. It registers no
// classes of its own.
class cKWCOMDirector : public cJNCOMDllDirector {
public:
    uint32 GetDirectorID() const override { return kKWCOMDirectorID; }
    // Stores the framework; true when there is one.
    bool InitializeFrameWork();
};

// The root director, built on first use and kept for the life of the process.
cKWCOMDirector* JNGetCOMDllDirector();

// The class registry every object of the system is made through.
cIKWCOM* KWCOM();
