// The city detail manager: a city component that remembers the graphic-detail setting the city was
// last saved under, and when the city is loaded under another setting brings the decorative content
// of its lots in line with the current one. At a lower setting it removes the props and flora whose
// lot configuration objects no longer stand in their lot's configuration; at a higher setting it
// places those that the configurations now hold and the lot lacks (matched by lot tag within the
// lot's cells), each with an exemplar drawn at random among the object's candidates. In both
// directions every network lot is laid out again. Which objects a configuration holds at a detail is
// decided when configurations are read; this component only reconciles the lots already in the city.
//
// Saved with the city: u32 version 0, u32 setting (0xFFFFFFFF before the first Init or Read).
//
// The random generator's seed is a seam (by default from the clock). Main thread only, during city
// initialisation.
#pragma once

#include "city/city/vx9_city_component.h"
#include "ground/kw_unknown.h"
#include "util/io/kw_stream.h"

class cIVX9Occupant;

inline constexpr uint32 kVX9CityDetailManagerClassID = 0xEAD4BA36;
inline constexpr uint32 kIVX9CityDetailManagerIID = 0x6AD4B9F1;
inline constexpr uint32 kVX9DetailSettingUnset = 0xFFFFFFFF;

cIKWUnknown* KWCOM_CreatecVX9CityDetailManager();
uint32 KWCOM_cVX9CityDetailManagerCLSID();

class cIVX9CityDetailManager : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual uint32 GetDetailSetting() const = 0;

protected:
    ~cIVX9CityDetailManager() = default;
};

class cVX9CityDetailManager final : public cIVX9CityDetailManager,
                                    public cIVX9CityComponent,
                                    public cIKWSerializable {
public:
    static constexpr uint32 kSavedVersion = 0;

    cVX9CityDetailManager() = default;
    cVX9CityDetailManager(const cVX9CityDetailManager&) = delete;
    cVX9CityDetailManager& operator=(const cVX9CityDetailManager&) = delete;

    // Ids 0x6AD4B9F1, 0xE4FDA3D4, 1 and the city-component face (started and stopped by the city).
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // With a setting saved, reduces or increases the city's detail to the current preference; then
    // keeps the preference.
    bool Init() override;
    bool Shutdown() override { return true; }
    uint32 GetDetailSetting() const override { return mSetting; }

    bool Write(cIKWOStream& stream) const override;
    // Version 0 only; anything else (or a short record) changes nothing.
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9CityDetailManagerClassID; }

    void ReduceCityDetail();
    void IncreaseCityDetail();

    // ---- Seams ----
    // The current graphic detail (by default the preference; 0 without preferences).
    void SetCurrentDetailForTest(int32 detail) { mDetailOverride = detail; }
    void SetSeed(uint32 seed) { mSeed = seed; }

private:
    ~cVX9CityDetailManager() = default;
    uint32 CurrentDetail() const;
    void RedevelopNetworkLots();

    uint32 mSetting = kVX9DetailSettingUnset;
    uint32 mRefCount = 0;
    int32 mDetailOverride = -1;
    uint32 mSeed = 0xFFFFFFFF; // the clock
};
