// cVX9PropDeveloper: the city component that fills the optional prop slots of lots and streets
// over time, one tract of 8 x 8 cells per idle or day message in an endless pass over the city. The
// number of developed props in a tract follows the average occupancy of its livable lots and is
// divided among the prop requesters by their shares; props that no longer fit are removed, and all
// optional props of a lot that stops being livable go at once.
//
// The same component drives the prop timers, night switching and signs (cVX9PropTimers), which it
// owns, hands its messages to and keeps in its stored record.
//
// Stored form (version 5): u16 version, s8 scan state, the tract scan (s8 state, s32 x, s32 z, u32
// step, four s32 x1, z1, x2, z2), u8 wealth requester made, u32 requester count and the requesters
// as object references, the lot manager, prop manager and network lot manager as object
// references, then the timers' fields. Version 4 records end before the sign setting. A record is
// read whole or not at all; references that do not resolve are left out of the timers' lists, while
// a requester that does not resolve keeps its place as an empty entry (props store requester
// indices), which asks for no share and owns no prop.
#pragma once

#include <cstdint>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "framework/messages/kw_message2.h"
#include "occupants/developer/vx9_prop_developer_interface.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "util/data/scanning_iterator.h"
#include "util/io/kw_stream.h"
#include "util/system/random/jn_random_super.h"

class cIVX9Lot;
class cIVX9LotManager;
class cIVX9NetworkLotManager;
class cIVX9PowerSimulator;
class cIVX9PropManager;
class cIVX9PropOccupant;
class cIVX9Simulator;
struct cVX9LotConfigurationObject;

// Written on every prop the developer creates: the index of the requester it was made for.
inline constexpr uint32 kVX9PropertyPropRequesterIndex = 0x89A1C16C;
// On prop exemplars: the satisfaction id of the requester the prop serves.
inline constexpr uint32 kVX9PropertyRequesterSatisfactionId = 0x49A1E05A;
// The developer's own queued lot update: data words 1 and 2 the lot's cell.
inline constexpr uint32 kVX9MsgPropDeveloperLotUpdate = 0xCA5E5027;

// The city starts and stops its prop developer through the city component face.
class cVX9PropDeveloper final : public cIVX9PropDeveloper,
                                public cIKWMessageTarget2,
                                public cIKWSerializable,
                                public cIVX9CityComponent {
public:
    static constexpr uint16 kStoredVersion = 5;
    static constexpr uint16 kOldestVersion = 4;
    static constexpr uint32 kTickPriority = 192;

    cVX9PropDeveloper();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    void AddPropRequester(cIVX9PropRequester* requester) override;
    void RemovePropRequester(cIVX9PropRequester* requester) override;
    void UpdateAllOptionalProps() override;
    void ShowSignsAndLabels(bool visible) override { mTimers.ShowSignsAndLabels(visible); }
    void ToggleSignsAndLabels() override { ShowSignsAndLabels(!AreSignsAndLabelsVisible()); }
    bool AreSignsAndLabelsVisible() const override { return mTimers.AreSignsAndLabelsVisible(); }

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // Develops tract (tx, tz): cells 8 tx to 8 tx + 7 by 8 tz to 8 tz + 7.
    void DevelopTract(int32 tx, int32 tz);
    // Seeds the generator of this component's draws and that of the night-switch shuffle (seeded
    // from the clock at construction).
    void SetSeed(uint32 seed);
    // The message server used for notifications and the queued lot update (QP::spMS2 when unset).
    void SetMessageServer(cIKWMessageServer2* server);

    // For inspection.
    const std::vector<cIVX9PropRequester*>& Requesters() const { return mRequesters; }
    const ScanningIterator& TractScan() const { return mScan; }
    int8 ScanState() const { return mScanState; }
    bool IsInitialised() const { return mInitialised; }
    bool WealthRequesterMade() const { return mWealthRequesterMade; }
    cVX9PropTimers& Timers() { return mTimers; }
    const cVX9PropTimers& Timers() const { return mTimers; }

private:
    struct PropSlot {
        int32 x = 0;
        int32 z = 0;
        const std::vector<cVX9LotConfigurationObject>* objects = nullptr;
        uint32 index = 0;
        cIVX9PropOccupant* prop = nullptr; // one reference while filled
    };

    ~cVX9PropDeveloper();
    void IdleDevelopment();
    // Tries to make a prop for requester `index` in the slot; false when none was made.
    bool CreatePropFor(uint32 index, cIVX9PropRequester* requester, const PropSlot& slot);
    void OnLotStateChanged(cIVX9Lot* copy);
    void RemoveOptionalProps(cIVX9Lot* lot);
    void PostLotUpdate(int32 x, int32 z);
    void ReleaseRequester(cIVX9PropRequester* requester);
    void ReleaseRequesters();
    void ReleaseManagers();
    void Subscribe(bool on);

    bool mInitialised = false;
    uint32 mRefCount = 0;
    int8 mScanState = 0;
    ScanningIterator mScan;
    cJNRandomSuper mGenerator;
    bool mWealthRequesterMade = false;
    std::vector<cIVX9PropRequester*> mRequesters;
    cIVX9LotManager* mLotManager = nullptr;
    cIVX9PropManager* mPropManager = nullptr;
    cIVX9PowerSimulator* mPowerSimulator = nullptr;
    cIVX9NetworkLotManager* mNetworkLotManager = nullptr;
    cVX9PropTimers mTimers;
    cIKWMessageServer2* mMessageServer = nullptr;
    cIVX9Simulator* mScheduler = nullptr;
    // Developments in progress, and the requesters removed meanwhile (released when they end).
    uint32 mDeveloping = 0;
    std::vector<cIVX9PropRequester*> mDeferredReleases;
    bool mTicking = false;
};

cIKWUnknown* KWCOM_CreatecVX9PropDeveloper();
uint32 KWCOM_cVX9PropDeveloperCLSID();
