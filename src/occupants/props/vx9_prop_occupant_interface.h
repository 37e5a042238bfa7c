// The prop occupant interface: a small object placed in the city for its look or a small function
// (street furniture, lights, signs, lot decorations, rubble, effects, decals). A prop keeps its
// placement (box, orientation, owning lot), a state that chooses what the renderer shows, and a
// timer machine that switches that state from up to four conditions (timer bits 0x1-0x8 below),
// with a random chance rolled each time all four come true.
//
// The occupant type of every prop kind is kVX9OccupantTypeProp (0xA823821E, in
// occupants/filters/vx9_occupant_filter.h); the class ids of the prop kinds are those of
// framework/object/game_class_ids.h, included here.
//
// The variants add their own faces: the terrain decal, the visual effect and the automata
// controller. The burnt building has no face of its own.
#pragma once

#include "framework/object/game_class_ids.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIKWDate;
class cIVX9Occupant;
class cKWPersistResourceKey;
class cVX9PropPlacementProperties;

inline constexpr uint32 kIVX9PropOccupantIID = 0xE9793A65;
inline constexpr uint32 kIVX9PropOccupantTerrainDecalIID = 0xE982078A;
inline constexpr uint32 kIVX9PropOccupantVisualEffectIID = 0x09820792;
inline constexpr uint32 kIVX9PropOccupantAutomataControllerIID = 0x8A401788;

// Posted through message server 2 when an initialised prop's state changes: first pointer and
// object = the prop face, data word 2 = the new state.
inline constexpr uint32 kVX9MsgPropStateChanged = 0xE9C86DDB;

// Prop states: 0 shows the prop "on", 1 "off"; other values are stored and passed on unchanged.
inline constexpr uint32 kVX9PropStateOn = 0;
inline constexpr uint32 kVX9PropStateOff = 1;

// The exemplar property that holds a prop's size (three floats; width, height, depth).
inline constexpr uint32 kVX9PropertyPropSize = 0x27812810;

class cIVX9PropOccupant : public cIKWUnknown {
public:
    // The four timer conditions; the prop turns on (after its random roll) when all are set.
    enum tPropTimerMask : uint32 {
        kPropTimerTimeOfDay = 0x1, // the time of day lies in the prop's window
        kPropTimerDate = 0x2,      // the simulation date lies in the prop's date window
        kPropTimerTrigger = 0x4,   // the prop's effect trigger is asserted in the city view
        kPropTimerPower = 0x8,     // the prop's place has power
        kPropTimerAll = 0xF,
    };

    // What the prop manager keeps per prop type from the type's exemplar (every field 0 when its
    // property is absent, except the class id).
    struct PropProfile {
        uint32 mOccupantClassId = kVX9PropOccupantCLSID; // property 0xA977A86B
        float mSize[3] = {0.0f, 0.0f, 0.0f};             // property 0x27812810
        uint32 mRequesterSatisfactionId = 0;             // property 0x49A1E05A
        uint8 mWealth = 0;                               // property 0xE9A316EB
        uint32 mCrimeValue = 0;                          // property 0x8AA864D5
    };

    // The occupant face (no reference added).
    virtual cIVX9Occupant* AsOccupant() = 0;
    // Stores both corners unchanged (world units).
    virtual void SetBoundingBox(const float min[3], const float max[3]) = 0;
    // Props keep no placement properties: always null, and setting does nothing.
    virtual cVX9PropPlacementProperties* GetPropPlacementProperties() = 0;
    virtual void SetPropPlacementProperties(cVX9PropPlacementProperties* properties) = 0;
    virtual uint32 GetPropType() const = 0;
    virtual void SetPropType(uint32 type) = 0;
    // Quarter turns, 0-3.
    virtual int32 GetOrientation() const = 0;
    // Clamped to 0-3; true.
    virtual bool SetOrientation(int32 orientation) = 0;
    virtual void SetState(uint32 state) = 0;
    virtual uint8 GetState() const = 0;
    // Hours of the day; a start after the end makes a window that passes midnight. Equal or
    // negative bounds store the window but leave timer bit 0x1 alone.
    virtual void SetTimeOfDayRange(float start, float end) = 0;
    virtual void GetTimeOfDayRange(float& start, float& end) const = 0;
    // A recurring date window: every `period` days (365: the same calendar day each year) for
    // `duration` days (at least 1) from (month, day). A period of 0 removes the window.
    virtual void SetSimulatorDateRange(uint32 period, uint32 duration, uint8 month, uint8 day) = 0;
    // Called once a day with the simulation date for props with a date window.
    virtual void TickSimulatorDate(const cIKWDate& today) = 0;
    // Percent chance (0-100) that the prop turns on when all timer conditions come true.
    virtual void SetRandomChance(uint8 percent) = 0;
    virtual uint8 GetRandomChance() const = 0;
    virtual uint8 GetPropTimerBitfield() const = 0;
    // True when any bit of the mask is set.
    virtual bool GetPropTimerState(tPropTimerMask mask) const = 0;
    virtual void SetPropTimerState(tPropTimerMask mask, bool on) = 0;
    virtual uint8 GetPropUsage() const = 0;
    virtual void SetPropUsage(uint8 usage) = 0;

    // Keeps the prop's centre and base and gives its box this size.
    virtual void SetSize(const float size[3]) = 0;
    // Files the prop in (or takes it out of) the city's occupant manager; false without one or
    // when the manager refuses.
    virtual bool PlaceInOccupantManager(bool place) = 0;
    // Shows or hides the prop's models; false without a placeable object.
    virtual bool PlaceInRenderer(bool show) = 0;

protected:
    ~cIVX9PropOccupant() = default;
};

// A decal painted on the terrain that can fade in or out.
class cIVX9PropOccupantTerrainDecal : public cIKWUnknown {
public:
    // What happens when a fade reaches its target: 0 the decal stays at its last opacity, 1 its
    // overlay is removed (the prop stays), 2 the decal takes itself out of the city.
    enum tCompletionAction : int8 {
        kCompletionKeep = 0,
        kCompletionRemoveOverlay = 1,
        kCompletionRemoveProp = 2,
    };

    virtual cIVX9Occupant* AsOccupant() = 0;
    virtual cIVX9PropOccupant* AsPropOccupant() = 0;
    // Stores the texture and size, and sets the prop's box to a square of that size around the
    // origin (the owner positions it afterwards).
    virtual void SetDecalTexture(const cKWPersistResourceKey& texture, float size) = 0;
    virtual void SetOpacity(float alpha) = 0;
    // Fades from `from` to `to` over `duration` seconds, then does `action`.
    virtual void SetOpacityFade(float duration, tCompletionAction action, float from, float to) = 0;
    virtual void SetDecalSize(float size) = 0;

protected:
    ~cIVX9PropOccupantTerrainDecal() = default;
};

// A prop that shows a visual effect, one per state when its exemplar names them.
class cIVX9PropOccupantVisualEffect : public cIKWUnknown {
public:
    virtual cIVX9Occupant* AsOccupant() = 0;
    virtual cIVX9PropOccupant* AsPropOccupant() = 0;
    virtual void SetEffectType(const char* name) = 0;
    virtual void SetEffectType(uint32 id) = 0;
    // `immediate` picks the transition: true 0, false 1.
    virtual bool StartEffect(bool immediate) = 0;
    virtual bool StopEffect(bool immediate) = 0;

protected:
    ~cIVX9PropOccupantVisualEffect() = default;
};

// A prop that runs an automata controller made from a template (one per state).
class cIVX9PropOccupantAutomataController : public cIKWUnknown {
public:
    virtual cIVX9Occupant* AsOccupant() = 0;
    virtual cIVX9PropOccupant* AsPropOccupant() = 0;
    virtual void SetControllerTemplate(const char* name) = 0;
    virtual bool ActivateController(bool active) = 0;

protected:
    ~cIVX9PropOccupantAutomataController() = default;
};
