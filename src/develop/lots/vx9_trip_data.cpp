#include "develop/lots/vx9_trip_data.h"

#include "util/io/kw_stream.h"

bool cVX9TripData::Write(cIKWOStream& stream) const {
    if (route.size() > kMaxRouteBytes)
        return false;
    stream.SetUint16(kVersion);
    stream.SetUint32(count);
    stream.SetUint8(travelType);
    stream.SetUint8(travelStrategy);
    stream.SetUint8(flags);
    stream.SetUint8(routeState);
    stream.SetUint32(static_cast<uint32>(route.size()));
    if (!route.empty())
        stream.SetVoid(route.data(), static_cast<uint32>(route.size()));
    return !stream.GetError();
}

bool cVX9TripData::Read(cIKWIStream& stream) {
    uint16 version = 0;
    cVX9TripData read;
    uint32 routeBytes = 0;
    if (!stream.GetUint16(version) || version != kVersion || !stream.GetUint32(read.count) ||
        !stream.GetUint8(read.travelType) || !stream.GetUint8(read.travelStrategy) || !stream.GetUint8(read.flags) ||
        !stream.GetUint8(read.routeState) || !stream.GetUint32(routeBytes) || routeBytes > kMaxRouteBytes ||
        !stream.CheckCount(routeBytes, 1))
        return false;
    read.route.resize(routeBytes);
    if (routeBytes != 0 && !stream.GetVoid(read.route.data(), routeBytes))
        return false;
    *this = std::move(read);
    return true;
}
