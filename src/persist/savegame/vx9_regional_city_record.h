// The regional-city record of a saved city (key 0xCA027EDB, 0xCA027EE1, 0: a version word 1, then
// what the regional city's Write produced), which lets the region view show a city without loading
// it; the rule that names a city's saved file; and the city serial number that ties a saved file to
// its tile of the region.
//
// Writing the record into another city's file (a neighbour's) is all-or-nothing and refuses files it
// cannot parse and files whose regional city belongs to another city.
#pragma once

#include "persist/interfaces/kw_persist_resource_key.h"

class cIKWPersistDBSegment;
class cIKWString;
class cIVX9RegionalCity;
class cJNString;

inline constexpr cKWPersistResourceKey kVX9RegionalCityKey{0xCA027EDB, 0xCA027EE1, 0};
inline constexpr uint16 kVX9RegionalCityRecordVersion = 1;

// Makes a regional city through the object model and reads it from the record; on success `out`
// receives it (initialised, one reference). On failure `out` is unchanged.
bool VX9ReadRegionalCity(cIKWPersistDBSegment* segment, cIVX9RegionalCity*& out);
bool VX9ReadRegionalCity(const cIKWString& path, cIVX9RegionalCity*& out);
bool VX9WriteRegionalCity(cIKWPersistDBSegment* segment, const cIVX9RegionalCity* city);
// Into the file at the path (made when missing), through a copy renamed over it. Refused when a file
// there is not a saved city, or holds the regional city of another serial number (or one that cannot
// be read), or when the city's record would carry object references into a file that has objects.
bool VX9WriteRegionalCity(const cIKWString& path, const cIVX9RegionalCity* city);

// The extension of a saved city's file.
inline constexpr const char kFileExtensionVX9[] = ".vx9";

// "City - <name>.vx9" in the folder (which ends in '/'), the name made fit for a file name; when that
// file exists and is not this city's own (same non-zero serial number), " (2)", " (3)" ... goes
// before the extension until a free name or the city's own file is found. Files whose owner is
// unknown (serial number 0, or no readable regional city) are never reused. A name too long for a
// file name is cut (never inside a character) to leave room for the number and the extension, so a
// numbered name may hold less of it than the plain one.
void VX9CreateSavePathForCity(const cIKWString& folder, const cIKWString& cityName, uint32 serialNumber,
                              cJNString& out);
// The path of the city's file of that copy number (1: the plain name, 2: " (2)" ...), as
// VX9CreateSavePathForCity makes it, whether or not the file exists; empty when the folder and the
// name make a path longer than a path may be (then VX9CreateSavePathForCity gives an empty path too).
void VX9CreateSavePathForCityCopy(const cIKWString& folder, const cIKWString& cityName, uint32 copy,
                                  cJNString& out);

// Bits 31..4: local seconds since 31 January 2000 00:00:00, modulo 2^28; bits 3..0: random bits.
uint32 VX9MakeCitySerialNumber(int64 localSecondsSinceEpoch, uint32 randomBits);
// The serial to hand out after lastMade (0: none yet): made, unless made is not after lastMade
// (two cities in one second), then the one after lastMade, so that no two serials repeat.
uint32 VX9NextCitySerialNumber(uint32 made, uint32 lastMade);
// From the local clock and four bits of the system's entropy; never one this program made before.
uint32 VX9CreateCitySerialNumber();
