// What the saved-city helpers, the terrain, the simulators and the region screen need of a regional
// city: the summary of one city that the region shows without loading the city. The region
// subsystem provides the class (kVX9RegionalCityCLSID, reached through the object model); its record
// in a saved city is written and read with the object's serialisable face.
//
// The operations past the first four answer "nothing known" by default, so that a stand-in made for
// a test need only give what it is asked.
#pragma once

#include "ground/kw_unknown.h"

class cIKWString;
class cIVX9City;

inline constexpr uint32 kIVX9RegionalCityIID = 0x69D2BE1D;

// The tutorial id of a city that is no tutorial city.
inline constexpr uint32 kVX9NoTutorial = 0xFFFFFFFFu;

class cIVX9RegionalCity : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Ties the saved file to its tile of the region; 0 when unknown.
    virtual uint32 GetCitySerialNumber() const = 0;
    virtual bool GetCitySaveFilePath(cIKWString& path) const = 0;

    // The city's place and size in region tiles.
    virtual bool GetPosition(int32& x, int32& z) const { return false; }
    virtual bool GetCitySize(int32& width, int32& depth) const { return false; }
    // Prepares a newly created city for this tile: its size, serial number and flat ground.
    virtual bool SetupCity(cIVX9City* city) { return false; }
    // The saved file of the city, as a save that reached it names it.
    virtual bool SetCitySaveFilePath(const cIKWString& path) { return false; }
    // Takes the open city's summary (names, populations, connections) into this record.
    virtual bool UpdateCityCache(cIVX9City* city) { return false; }
    virtual bool GetCityName(cIKWString& name) const { return false; }
    virtual bool GetMayorName(cIKWString& name) const { return false; }
    virtual bool GetEstablished() const { return false; }
    virtual uint32 GetTutorialGUID() const { return kVX9NoTutorial; }
    // The recorded population of a demand id; 0 when none is recorded.
    virtual uint32 GetPopulation(uint32 demandId) const { return 0; }

protected:
    ~cIVX9RegionalCity() = default;
};
