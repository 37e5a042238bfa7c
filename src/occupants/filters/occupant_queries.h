// The small questions the filters ask of an occupant: does it answer an interface, does it belong to
// a group, does its property holder have a marker or a set boolean. Every interface obtained is
// released at once.
#pragma once

#include "ground/types.h"

class cIVX9Occupant;
class cIVXPropertyHolder;

namespace vx9occupantquery {

inline constexpr uint32 kIVX9UndergroundOccupantIID = 0x4a10afc2;
inline constexpr uint32 kIVX9UndergroundConnectionOccupantIID = 0x8a139184;
inline constexpr uint32 kIVX9PipeOccupantIID = 0x49c05b9f;
inline constexpr uint32 kIVX9PipeConnectionOccupantIID = 0xea0a5acf;
inline constexpr uint32 kIVX9SubwayOccupantIID = 0xca16374f;
inline constexpr uint32 kIVX9SubwayConnectionOccupantIID = 0xca15ed6b;
inline constexpr uint32 kIVX9SignpostOccupantIID = 0x4b44fbe2;
inline constexpr uint32 kIVX9TextDecalOccupantIID = 0x2b3b7d86;

inline constexpr uint32 kPropertyPlumbingObject = 0x49512a09;
inline constexpr uint32 kPropertySubwayObject = 0x8a15f1bd;
inline constexpr uint32 kPropertyUnderground = 0xcaa45670;
inline constexpr uint32 kPropertyUndergroundSubway = 0xcaa45671;
inline constexpr uint32 kPropertyUndergroundPlumbing = 0xcaa45672;

// Groups of the subway level, and the group hidden in the realistic view.
inline constexpr uint32 kGroupSubway[3] = {0x4217, 0x4208, 0x421d};
inline constexpr uint32 kGroupHiddenInRealisticView = 0x5001;

bool Answers(cIVX9Occupant* occupant, uint32 iid);
bool InSubwayGroup(cIVX9Occupant* occupant);
bool HasProperty(const cIVXPropertyHolder* holder, uint32 id);
// Absent counts as false.
bool BoolProperty(const cIVXPropertyHolder* holder, uint32 id);

} // namespace vx9occupantquery
