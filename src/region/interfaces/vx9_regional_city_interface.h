// What the saved-city helpers need of a regional city: the summary of one city that the region view
// shows without loading the city. The region subsystem provides the class (kVX9RegionalCityCLSID,
// reached through the object model); its record in a saved city is written and read with the
// object's serialisable face.
#pragma once

#include "ground/kw_unknown.h"

class cIKWString;

inline constexpr uint32 kIVX9RegionalCityIID = 0x69D2BE1D;

class cIVX9RegionalCity : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Ties the saved file to its tile of the region; 0 when unknown.
    virtual uint32 GetCitySerialNumber() const = 0;
    virtual bool GetCitySaveFilePath(cIKWString& path) const = 0;

protected:
    ~cIVX9RegionalCity() = default;
};
