// The city component that owns the network tools: one per network type while the city is open
// (pipe, power line and subway wait for their own tools), the removal of network pieces through
// them (at once or queued), the list of pieces managed as a whole (prebuilt models), which it
// saves with the city, and the check after terrain edits that removes surface pieces no longer
// sitting on the ground.
//
// Saved with the city: u16 version 1, u32 count, count object references (network pieces).
// The removal queue keeps each occupant once, in the order it was first queued.
//
// No construction crew is saved with a city: pieces a city was saved with while they were being
// built are finished (usable, opaque) when the city read from its file has started.
//
// The start switch -RoadDrag:x1,z1,x2,z2 drags a road between the two cells once the city has
// started (previewed, priced and built as the player's drag is) and says on the console how it went.
#pragma once

#include <vector>

#include "networks/remap/vx9_network_remap_tables.h"
#include "city/city/vx9_city_component.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_manager_interface.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "util/io/kw_stream.h"

class cVX9NetworkManager final : public cIVX9NetworkManager,
                                 public cIKWMessageTarget2,
                                 public cIKWSerializable,
                                 public cIVX9CityComponent {
public:
    static constexpr uint16 kVersion = 1;
    static constexpr uint32 kMsgTerrainRedisplay = 0x278E6003;
    static constexpr uint32 kMsgCityShuttingDown = 0x26D31EC2;
    static constexpr uint32 kMsgOccupantInserted = 0x99EF1142;
    static constexpr uint32 kMsgOccupantRemoved = 0x99EF1143;
    static constexpr uint32 kMsgLongTerrainBegin = 0xEA3B0AF1;
    static constexpr uint32 kMsgLongTerrainEnd = 0x6A3B0AFD;
    static constexpr uint32 kMsgCityInited = 0x26D31EC1;

    cVX9NetworkManager();
    cVX9NetworkManager(const cVX9NetworkManager&) = delete;
    cVX9NetworkManager& operator=(const cVX9NetworkManager&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool IsInitialized() const { return mInitialized; }
    // The texture, shadow and path rewrites of the network ini, read at Init.
    cVX9NetworkRemapTables& RemapTables() { return mRemaps; }
    cVX9NetworkTool* GetNetworkTool(uint32 type, bool create) override;
    void DestroyNetworkOccupants(const std::vector<cIVX9Occupant*>& occupants) override;
    void QueueRemovals(bool on) override;
    const char* GetEnglishNetworkName(uint32 type) const override;

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    // Refuses (false) a stream already in error, another version, or a reference that cannot be
    // read; the references read before stay.
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9NetworkManagerClassID; }

    const std::vector<cJNAutoRefCount<cIVX9NetworkOccupant>>& ManagedPieces() const { return mManaged; }
    size_t QueuedRemovals() const { return mQueue.size(); }
    // Makes every piece of the city that is not usable yet (and no preview) usable; how many.
    uint32 FinishLoadedConstruction();

private:
    ~cVX9NetworkManager();
    void ProcessTerrainChange(cIKWMessage2Standard* message);
    void ReleaseTools();
    void Subscribe(bool on);
    void ReplayDragSwitch();

    uint32 mRefs = 0;
    bool mInitialized = false;
    bool mQueueing = false;
    bool mTerrainOperation = false;
    std::vector<cJNAutoRefCount<cIVX9NetworkOccupant>> mManaged;
    std::vector<cJNAutoRefCount<cIVX9Occupant>> mQueue;
    cVX9NetworkTool* mTools[13] = {};
    cVX9NetworkRemapTables mRemaps;
};

cIKWUnknown* KWCOM_CreatecVX9NetworkManager();
uint32 KWCOM_cVX9NetworkManagerCLSID();
