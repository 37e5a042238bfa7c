// The prop occupant: one prop placed in the city. It keeps a world-space box, an orientation and an
// owning lot's tag, a state that chooses what the renderer shows, and the timer machine of the prop
// interface: four condition bits (time of day, date window, effect trigger, power) and a random
// chance rolled each time all four come true. It advances its animated models on the animation tick.
//
// Cities hold tens of thousands of props, so the state is packed: the type is a 16-bit index into
// a process-wide table of the type ids props have used, times are tenths of an hour in bytes and the
// date window is allocated only while one is set.
//
// Stored form, version 6 (little-endian): u16 version, the occupant record, u32 prop type id,
// 3 x f32 box minimum, 3 x f32 box maximum, s8 orientation, u8 state, u8 time-of-day start and end
// (tenths of an hour), u8 has-date-window, [u32 period, u32 duration, u32 start day number, u32 end
// day number], u8 random chance, u8 usage, u32 lot tag, u8 timer bits. Records of version 5 and
// older have no timer bits and read with all four set.
#pragma once

#include <atomic>
#include <memory>

#include "framework/messages/kw_message2.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/vx9_occupant.h"
#include "util/data/jn_fast_allocator.h"

class cJNRandomSuper;

inline constexpr uint32 kVX9NoLotTag = 0xFFFFFFFF;
// A prop whose exemplar has this property shows its state as the frame of its animated models.
inline constexpr uint32 kVX9PropertyStateIsAnimationFrame = 0x4A70D491;

class cVX9PropOccupant : public cIVX9PropOccupant, public cIKWMessageTarget2, public cVX9Occupant {
public:
    static constexpr uint16 kVersion = 6;

    cVX9PropOccupant();
    ~cVX9PropOccupant() override;

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

    // cIKWUnknown (every face shares the occupant's reference count).
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }

    // cIVX9PropOccupant
    cIVX9Occupant* AsOccupant() override { return this; }
    void SetBoundingBox(const float min[3], const float max[3]) override;
    cVX9PropPlacementProperties* GetPropPlacementProperties() override { return nullptr; }
    void SetPropPlacementProperties(cVX9PropPlacementProperties*) override {}
    uint32 GetPropType() const override;
    void SetPropType(uint32 type) override;
    int32 GetOrientation() const override { return mOrientation; }
    bool SetOrientation(int32 orientation) override;
    void SetState(uint32 state) override;
    uint8 GetState() const override { return mPropState.load(std::memory_order_relaxed); }
    void SetTimeOfDayRange(float start, float end) override;
    void GetTimeOfDayRange(float& start, float& end) const override;
    void SetSimulatorDateRange(uint32 period, uint32 duration, uint8 month, uint8 day) override;
    void TickSimulatorDate(const cIKWDate& today) override;
    void SetRandomChance(uint8 percent) override { mRandomChance = percent; }
    uint8 GetRandomChance() const override { return mRandomChance; }
    uint8 GetPropTimerBitfield() const override { return mTimerBits; }
    bool GetPropTimerState(tPropTimerMask mask) const override { return (mTimerBits & mask) != 0; }
    void SetPropTimerState(tPropTimerMask mask, bool on) override;
    uint8 GetPropUsage() const override { return mUsage; }
    void SetPropUsage(uint8 usage) override { mUsage = usage; }
    void SetSize(const float size[3]) override;
    bool PlaceInOccupantManager(bool place) override;
    bool PlaceInRenderer(bool show) override;

    // cIKWMessageTarget2: the animation tick. Always true.
    bool DoMessage(cIKWMessage2* message) override;

    // cIVX9Occupant
    bool Init() override;
    bool Shutdown() override;
    void GetPosition(float out[3]) const override;
    void SetPosition(const float in[3]) override;
    void GetBoundingBox(float min[3], float max[3]) const override;
    bool GetLotTag(uint32& tag) const override;
    void SetLotTag(uint32 tag) override { mLotTag = tag; }

    // cIKWSerializable
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9PropOccupantCLSID; }

    // The date window's dates as day numbers (0 when there is no window).
    uint32 GetDateWindowStart() const;
    uint32 GetDateWindowEnd() const;
    bool HasDateWindow() const { return mDateWindow != nullptr; }
    // Whether the prop was read from a stream (and has not been made anew since).
    bool WasLoaded() const { return (mState & kStateLoaded) != 0; }

    // The index of a type in the shared type table, appending it first when it is new. Index 0
    // holds type 0, the type of a prop that was never given one.
    static uint16 GetPropTypeIndex(uint32 type);
    // The generator of every prop's random-chance roll (seeded from the time at first use).
    static cJNRandomSuper& Random();

    static cJNFastAllocator<cVX9PropOccupant> sAllocator;

protected:
    // Whether the renderer holds every model of the placeable object (true without a renderer).
    static bool AllModelsInRenderer(const cIVX93DPlaceableObject& placeable);

    struct DateWindow {
        uint32 period = 0;
        uint32 duration = 1;
        uint32 start = 0; // day numbers; 0 until the window is placed on a date, and until then
        uint32 end = 0;   // `end` keeps the window's month and day (month << 8 | day)
    };

    // Calls fn(instance) for every model of the placeable object that answers the animated face.
    template <class Fn> void ForEachAnimatedModel(Fn fn);
    // Places a date window on `today`: an occurrence already running is active at once.
    void PlaceDateWindow(uint32 today);
    // The base state change (the message and the animation frames), for variants that replace it.
    void ChangeState(uint32 state);

    float mBoxMin[3] = {0.0f, 0.0f, 0.0f};
    float mBoxMax[3] = {0.0f, 0.0f, 0.0f};
    std::unique_ptr<DateWindow> mDateWindow;
    uint32 mLotTag = kVX9NoLotTag;
    uint16 mTypeIndex = 0;
    uint8 mTimeOfDayStart = 0; // tenths of an hour
    uint8 mTimeOfDayEnd = 0;
    uint8 mTimerBits = 0;
    uint8 mOrientation = 0;
    uint8 mRandomChance = 100;
    // Atomic: the model loader's worker reads it (to pick the models of the state) while the timers
    // switch the prop on the main thread.
    std::atomic<uint8> mPropState{0};
    uint8 mUsage = 0;
};

cIKWUnknown* KWCOM_CreatecVX9PropOccupant();
uint32 KWCOM_cVX9PropOccupantCLSID();
