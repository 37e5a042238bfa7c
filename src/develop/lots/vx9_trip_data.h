// One trip record of a traffic source: how many trips of a travel type and strategy leave it, and
// the route state the traffic simulation keeps for them (the route data itself belongs to the
// traffic simulation; a lot leaves it empty).
//
// Stored form, version 2 (little-endian): u16 version, u32 count, u8 travel type, u8 strategy,
// u8 flags, u8 route state, u32 route byte count (at most kMaxRouteBytes), the route bytes.
#pragma once

#include <vector>

#include "ground/types.h"

class cIKWIStream;
class cIKWOStream;

class cVX9TripData {
public:
    static constexpr uint16 kVersion = 2;
    static constexpr uint8 kFlagPlaceholder = 0x02;
    static constexpr uint32 kMaxRouteBytes = 65536;

    uint32 count = 0;
    uint8 travelType = 0;
    uint8 travelStrategy = 0;
    uint8 flags = 0;
    uint8 routeState = 0;
    std::vector<uint8> route;

    bool IsPlaceholder() const { return (flags & kFlagPlaceholder) != 0; }
    // Route states 4 and 5 take added trips.
    bool TakesAddedTrips() const { return routeState == 4 || routeState == 5; }

    bool Write(cIKWOStream& stream) const;
    // False, with the record unchanged, for another version, a route longer than the stream or the
    // limit, or a short stream.
    bool Read(cIKWIStream& stream);
    bool operator==(const cVX9TripData&) const = default;
};
