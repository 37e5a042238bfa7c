// What the city and its clock ask of the application that hosts them: whether debug functions are
// on, the saved city being rebuilt from its landscape, and delivery of message server 2's queue.
// The application installs its host with VX9SetCityHost while it runs and removes it (null) before
// it goes. Without a host the answers are: debug functions off, no city being rebuilt, and the
// queue pumped through QP::spMS2 directly with the same limits.
#pragma once

#include "ground/kw_unknown.h"

class cIKWPersistDBSegment;

class cIVX9CityHost {
public:
    virtual bool GetDebugFunctionalityEnabled() = 0;
    // The segment of the city that is being obliterated (rebuilt from its landscape) while the
    // application makes its new city; null otherwise. No reference is handed out.
    virtual cIKWPersistDBSegment* GetObliteratedCitySegment() = 0;
    // Runs message server 2's tick until its queue is empty, at most maxRounds times, stopping after
    // minRounds rounds once maxMilliseconds have passed.
    virtual bool RunMessageServer2Pump(uint32 minRounds, uint32 maxRounds, uint32 maxMilliseconds) = 0;

protected:
    ~cIVX9CityHost() = default;
};

// The host (not reference counted: the application outlives every city it makes).
void VX9SetCityHost(cIVX9CityHost* host);
cIVX9CityHost* VX9GetCityHost();

// The three questions, answered by the host or by the fallbacks above.
bool VX9CityDebugFunctionalityEnabled();
cIKWPersistDBSegment* VX9CityObliteratedSegment();
bool VX9CityRunMessageServer2Pump(uint32 minRounds, uint32 maxRounds, uint32 maxMilliseconds);

class cIKWMessageServer2;
// Makes `held` the message server a city component posts to (null: none), moving the reference from
// the old one to the new one; `set` tells Init whether one was chosen before it looks at QP::spMS2.
void VX9HoldMessageServer(cIKWMessageServer2*& held, bool& set, cIKWMessageServer2* server);
