// The network manager as the rest of the city sees it: the city component that owns one network
// tool per network type and removes network pieces through them.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Occupant;
class cVX9NetworkTool;

inline constexpr uint32 kIVX9NetworkManagerIID = 0xA9764C8C;
inline constexpr uint32 kVX9NetworkManagerClassID = 0xC990BD46;

class cIVX9NetworkManager : public cIKWUnknown {
public:
    enum eNetworkType : uint32 {
        Road, Rail, Highway, Street, Pipe, PowerLine, Avenue, Subway, LightRail, Monorail, OneWayRoad, DirtRoad,
        GroundHighway
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // The tool of the type (no reference added); null for a type of 13 or more, and for the types
    // whose tools are not built (pipe, power line, subway). With `create`, a new tool the caller
    // owns (one reference), not initialised.
    virtual cVX9NetworkTool* GetNetworkTool(uint32 type, bool create) = 0;
    // Removes network pieces (other occupants are ignored) and solves their neighbours again; only
    // queued while queueing is on.
    virtual void DestroyNetworkOccupants(const std::vector<cIVX9Occupant*>& occupants) = 0;
    virtual void QueueRemovals(bool on) = 0;
    // "Road", "Rail" ... for types 0 to 12; null otherwise.
    virtual const char* GetEnglishNetworkName(uint32 type) const = 0;

protected:
    ~cIVX9NetworkManager() = default;
};
