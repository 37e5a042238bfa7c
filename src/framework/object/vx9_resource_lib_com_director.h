// The resource library's director: exemplars and resource scripts. Besides its classes it starts
// the exemplar cache, and as a framework hook it has the resource manager make the exemplar and
// exemplar-cohort resource factories before the application starts.
#pragma once

#include "framework/object/game_directors.h"
#include "persist/interfaces/resource_manager_ids.h"

inline constexpr uint32 kExemplarResourceType = 0x6534284a;
inline constexpr uint32 kExemplarCohortResourceType = 0x05342861;

class cVX9ResourceLibCOMDirector : public tFixedIdCOMDirector<kVX9ResourceLibCOMDirectorID> {
public:
    // Adds the exemplar cache as a system service (asked of this director's own registry) and
    // registers this director as a framework hook. Always true.
    bool OnStart(cIKWCOM* com) override;

    // False when the framework has no resource manager; otherwise asks it, through its interface,
    // to make the exemplar factory and then the exemplar-cohort factory from their class ids
    // (RegisterObjectFactory without a factory object) and returns true.
    bool PreAppInit() override;
    bool PostAppInit() override;
    bool PreFrameWorkInit() override { return true; }
    bool PreAppShutdown() override { return true; }
    bool PostAppShutdown() override { return true; }
    bool PostSystemServiceShutdown() override { return true; }
    bool AbortiveQuit() override { return true; }
    bool OnInstall() override { return true; }

    // The standard exemplars need no loading step here.
    void LoadStandardExemplars() {}
};
