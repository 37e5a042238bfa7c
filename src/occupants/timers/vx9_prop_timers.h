// cVX9PropTimers: the prop developer's share that keeps prop occupants in step with the world
// outside them. It watches every prop that enters or leaves the city and keeps, per condition, the
// props that need it: props that light up at night while their cell has power (switched in random
// order over up to eight animation-tick steps), props with a time-of-day window, a date window, an
// effect trigger or a power dependency, and props whose look follows their lot's state. It also
// keeps the street signposts and street-name labels: shows or hides them all, re-seats signposts on
// the ground when the terrain changes and removes the labels of a street piece that goes.
//
// The prop developer owns one, hands it the messages below and stores its fields in its own record.
// Every list holds one reference per prop (the signs and labels too), and Shutdown empties them all.
#pragma once

#include <map>
#include <random>
#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIKWIStream;
class cIKWOStream;
class cIVX9LotManager;
class cIVX9Occupant;
class cIVX9PowerSimulator;
class cIVX9PropManager;
class cIVX9PropOccupant;

// Exemplar properties read from props.
inline constexpr uint32 kVX9PropertyPreviewMarker = 0x029244DB;
inline constexpr uint32 kVX9PropertyNightChange = 0x49C9C93C;
inline constexpr uint32 kVX9PropertyEffectTrigger = 0x6A3FCC37;
inline constexpr uint32 kVX9PropertyTimeOfDayWindow = 0x4A149631;
inline constexpr uint32 kVX9PropertyDateWindow = 0x0A751675;
inline constexpr uint32 kVX9PropertyDateDuration = 0x4A764564;
inline constexpr uint32 kVX9PropertyDateStart = 0xCA7515CC;
inline constexpr uint32 kVX9PropertyRandomChance = 0x4A751AD5;
inline constexpr uint32 kVX9PropertyPowerDependent = 0x6A959E71;
inline constexpr uint32 kVX9PropertyLotStateShown = 0x6A5E0727;

// Prop types of the street signposts and street-name labels.
inline constexpr uint32 kVX9PropTypeSignpost = 0xAB72FBB3;
inline constexpr uint32 kVX9PropTypeTextDecal = 0xCB79919B;

class cVX9PropTimers {
public:
    // The pending switch.
    enum : uint32 { kSwitchNone = 0, kSwitchToNight = 1, kSwitchToDay = 2 };
    // Milliseconds of animation ticks between two steps of a gradual switch (steps run once more
    // than this has passed).
    static constexpr uint32 kStepMs = 200;

    cVX9PropTimers();
    ~cVX9PropTimers();
    cVX9PropTimers(const cVX9PropTimers&) = delete;
    cVX9PropTimers& operator=(const cVX9PropTimers&) = delete;

    // The managers the developer holds (no references taken here; null when absent).
    void SetServices(cIVX9LotManager* lots, cIVX9PropManager* props, cIVX9PowerSimulator* power);
    // Seeds the generator of the night-switch shuffle.
    void Seed(uint32 seed) { mShuffle.seed(seed); }

    // ---- Props entering and leaving the city ----
    void OnPropInserted(cIVX9Occupant* occupant);
    void OnPropRemoved(cIVX9Occupant* occupant);
    // A network piece was removed: the street-name labels on its first cell go.
    void OnNetworkRemoved(cIVX9Occupant* occupant);

    // ---- Night and day ----
    // The light turned to night (true) or day: a gradual switch begins.
    void BeginSwitch(bool night);
    // One animation tick of `elapsedUs` microseconds; false when no switch is pending.
    bool OnAnimationTick(uint32 elapsedUs);
    // Switches every night-change prop at once.
    void SwitchNightChangeProps(bool night);
    // The city is fully initialised: take the night flag from the light and switch to it.
    void OnCityInitComplete();
    // The clock's visual day/night changed (day true); switches only in the fixed visual modes.
    void OnClockDayNight(bool day);

    // ---- Windows, triggers, power, lot states ----
    void OnTimeOfDay();
    void OnEffectTrigger(uint32 triggerId, bool asserted);
    void OnNewDay();
    void OnPowerChanged(const VX9Rect<int32>& cells);
    void OnLotStateChanged(int32 cellX, int32 cellZ);

    // ---- Signs and labels ----
    void ShowSignsAndLabels(bool visible);
    bool AreSignsAndLabelsVisible() const { return mSignsVisible; }
    void OnTerrainChanged();

    // Releases every held prop and empties every list.
    void ReleaseAll();

    // The fields of the developer's record from the switch progress on (fields 7 to 15); a record of
    // version 4 ends before the sign setting. Reading is whole or not at all: on failure nothing
    // changes. Unresolved references are left out.
    bool Write(cIKWOStream& stream) const;
    bool Read(cIKWIStream& stream, uint16 version);

    // For inspection.
    const std::vector<cIVX9PropOccupant*>& NightChangeProps() const { return mNightProps; }
    const std::vector<cIVX9PropOccupant*>& TimeOfDayProps() const { return mTimeOfDayProps; }
    const std::vector<cIVX9PropOccupant*>& DateProps() const { return mDateProps; }
    const std::vector<cIVX9PropOccupant*>& PowerProps() const { return mPowerProps; }
    const std::vector<cIVX9PropOccupant*>& SignsAndLabels() const { return mSigns; }
    const std::map<uint32, std::vector<cIVX9PropOccupant*>>& TriggerTable() const { return mTriggers; }
    uint32 PendingSwitch() const { return mPendingSwitch; }
    uint32 SwitchProgress() const { return mSwitchProgress; }
    uint32 BatchSize() const { return mBatchSize; }
    uint32 TickTime() const { return mTickTime; }
    bool IsNight() const { return mNight; }
    float LastHour() const { return mLastHour; }

private:
    using tPropList = std::vector<cIVX9PropOccupant*>;

    bool CellOf(cIVX9PropOccupant* prop, int32& x, int32& z) const;
    bool HasPower(cIVX9PropOccupant* prop) const;
    void SwitchForNight(cIVX9PropOccupant* prop, bool night) const;
    static void ReleaseList(tPropList& list);
    static bool TakeOut(tPropList& list, cIVX9PropOccupant* prop, bool keepOrder);
    static void DropNulls(tPropList& list);

    cIVX9LotManager* mLots = nullptr;
    cIVX9PropManager* mProps = nullptr;
    cIVX9PowerSimulator* mPower = nullptr;

    tPropList mNightProps;
    uint32 mSwitchProgress = 0;
    uint32 mPendingSwitch = kSwitchNone;
    uint32 mBatchSize = 0;
    uint32 mTickTime = 0;
    bool mNight = false;
    float mMinHourStep = 0.4f;
    float mLastHour = -100.0f;
    // Ordered by trigger id, so a saved city does not depend on hashing.
    std::map<uint32, tPropList> mTriggers;
    tPropList mDateProps;
    tPropList mTimeOfDayProps;
    tPropList mPowerProps;
    bool mSignsVisible = true;
    tPropList mSigns;
    std::mt19937 mShuffle;
};
