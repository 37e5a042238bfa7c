// The coverage rings: around every police station, fire station, health or education building of
// the categories switched on, a ring effect (made by name by the effects manager) centred on the
// building's lot and scaled to the building's coverage radius. The lot placement tool switches on
// the categories of the building being placed, the query tool those of the queried building; the
// city view window owns one helper and initialises and shuts it down with itself.
//
// SetCategories removes every ring; RecalcCoverage brings the rings up to date with the categories
// and the buildings the simulators list: a building keeps its ring (re-scaled when its radius
// changed), a new one gets a ring, and a building no longer listed loses its ring (stopped,
// released and forgotten, so that a building listed again later gets a new one). A missing
// simulator skips its category; a building the simulator gives no coverage gets a radius of 32; a
// building without a lot, or a ring effect that cannot be made, gets no ring.
//
// Main thread only.
#pragma once

#include <unordered_map>

#include "ground/types.h"

class cIVX9Occupant;
class cIVX9VisualEffect;

class cVX9CoverageRadiusEffectHelper {
public:
    enum : uint32 {
        kPolice = 0x1,
        kFire = 0x2,
        kHealth = 0x4,
        kEducation = 0x8,
    };
    // The radius of a building the simulator gives no coverage.
    static constexpr float kDefaultRadius = 32.0f;

    struct RingEffectState {
        RingEffectState() = default;
        RingEffectState(const RingEffectState&) = delete;
        RingEffectState& operator=(const RingEffectState&) = delete;
        ~RingEffectState();

        cIVX9VisualEffect* effect = nullptr; // one reference held
        float radius = 0.0f;
        bool seen = false;
    };

    cVX9CoverageRadiusEffectHelper() = default;
    cVX9CoverageRadiusEffectHelper(const cVX9CoverageRadiusEffectHelper&) = delete;
    cVX9CoverageRadiusEffectHelper& operator=(const cVX9CoverageRadiusEffectHelper&) = delete;
    ~cVX9CoverageRadiusEffectHelper() = default;

    bool Init() { return RecalcCoverage(); }
    // Stops every ring and forgets them all.
    bool Shutdown();
    // Stops and forgets every ring; RecalcCoverage shows the new categories.
    void SetCategories(uint32 categories);
    uint32 GetCategories() const { return mCategories; }
    bool RecalcCoverage();
    // The categories a building provides (any combination).
    static uint32 GetCategoriesForOccupant(cIVX9Occupant* occupant);
    // Creates or re-scales the ring of one building.
    void UpdateEffectForOccupant(cIVX9Occupant* building, float radius, const char* effectName);

    // The rings by building.
    const std::unordered_map<cIVX9Occupant*, RingEffectState>& Rings() const { return mRings; }

private:
    void StopAll();

    std::unordered_map<cIVX9Occupant*, RingEffectState> mRings;
    uint32 mCategories = 0;
};
