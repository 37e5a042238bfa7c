// cVX9FloraSimulator: the life of the city's trees and plants. Each month it visits a share of the
// city's 2 x 2-cell tracts in a shuffled order (the whole city once every months-per-pass months)
// and ages every plant it finds there: seedling, young, mature, old; an old plant starts over as a
// seedling of its type, a plant on ground its type no longer likes dies, and a mature plant drops
// seeds around itself. While the city is being shaped (not yet founded, or forced by the cheat)
// seeds fall and random seeds are sown across the map; once it is founded that stops, and only
// types that do not rest then still die on poor ground. A seed that lands by a plant of the same
// cluster chain merges with it into one plant of the next type. New buildings and surface networks
// clear the plants under them, a change of the ground lifts, lowers or removes them, burnt plants
// turn into the burnt type and go a few a day, and the flora of an obliterated city is handed to
// the next city founded on its tile.
//
// Every draw comes from the simulator's own generator (seeded from the clock seam unless SetSeed
// is called), saved with the record, so a city saved and loaded carries on as it would have.
//
// Stored form (version 2, the only one read): u16 version; four u8 bools (flora enabled,
// propagation active, propagation forced, preserve on terrain change); f32 city size X and Z; s32
// cell counts X and Z; u32 current date, months per pass, tracts per month, seeds per month; u8
// keep-walk; the tract walk; the generator; the burnt plants (u32 count, object references); f32
// removal accumulators A and B. A record that does not fit (a walk over another rectangle than its
// cell counts give, values out of range) is refused and leaves the simulator as it was.
#pragma once

#include <list>

#include "city/city/vx9_city_component.h"
#include "framework/messages/kw_message2.h"
#include "sim/flora/flora_scoring.h"
#include "sim/flora/vx9_flora_types.h"
#include "sim/frame/sim_agent_registration.h"
#include "sim/services/vx9_flora_simulator_interface.h"
#include "util/data/jn_containers.h"
#include "util/data/random_iterator.h"
#include "util/io/kw_stream.h"
#include "util/system/random/jn_random.h"

class cIKWCommandParameterSet;
class cIVX9OccupantManager;
class cIVX9OccupantFilter;

inline constexpr uint32 kVX9FloraSimulatorCLSIDValue = 0xC990C034;
inline constexpr uint32 kVX9FloraTuningGroup = 0x7A4A8458;
inline constexpr uint32 kVX9FloraTuningInstance = 0x1A2FDB6A;
// The burnt plants' type.
inline constexpr uint32 kVX9FloraBurntType = 0x29CFF3CB;
// The command "PlaceFlora": parameter 0 the type (0: the best for the place), 1 and 2 x and z.
inline constexpr uint32 kVX9CommandPlaceFlora = 0xAB99A64B;
inline constexpr const char* kVX9CommandPlaceFloraName = "PlaceFlora";
// The flora cheat: "<word> on|off|preserve [off]|propogation [off]|blast clusters seeds spread".
inline constexpr uint32 kVX9CheatCodeMakeFloraAvailable = 0x095BDC9C;
inline constexpr const char* kVX9CheatCodeMakeFloraAvailableString = "Greenwood";
// The most clusters and seeds a cluster the cheat's "blast" sows.
inline constexpr uint32 kVX9FloraBlastMaxClusters = 256;
inline constexpr uint32 kVX9FloraBlastMaxSeeds = 256;
// The obliterated-flora records: the count (group 1, instance 1) and one per plant (group 2,
// instance = its index).
inline constexpr uint32 kVX9ObliteratedFloraType = 0xC9BB3FC6;
inline constexpr uint32 kVX9ObliteratedFloraCountGroup = 0xC9BB3FC7;
inline constexpr uint32 kVX9ObliteratedFloraGroup = 0x4A664F83;

cIKWUnknown* KWCOM_CreatecVX9FloraSimulator();
uint32 KWCOM_cVX9FloraSimulatorCLSID();

class cVX9FloraSimulator final : public cIVX9FloraSimulator,
                                 public cIKWMessageTarget2,
                                 public cIKWSerializable,
                                 public cIVX9CityComponent,
                                 public cIVX9ObliterationSource {
public:
    static constexpr uint16 kStoredVersion = 2;

    // Everything the record holds but the burnt plants, in its order.
    struct tState {
        bool enabled = true, propagationActive = true, propagationForced = false, preserve = false;
        float sizeX = 1.0f, sizeZ = 1.0f;
        int32 cellsX = 1, cellsZ = 1;
        uint32 currentDate = 0, monthsPerPass = 6, tractsPerMonth = 1, seedsPerMonth = 5;
        uint8 keepWalk = 0;
        RandomIterator walk;
        cJNRandom random;
        float accumulatorA = 0.0f, accumulatorB = 0.0f;
    };

    cVX9FloraSimulator();
    ~cVX9FloraSimulator();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    // The flora types.
    cVX9StaticFloraData* GetStaticFloraData(uint32 type) const override { return mTypes.Get(type); }
    void GetAllFloraTypes(uint32* types, uint32& count) const override;
    void GetAllFloraTypes(std::vector<uint32>& types) const override { types = mTypes.Types(); }
    void GetAllFloraFamilyTypes(std::vector<uint32>& families) const override { families = mTypes.Families(); }
    bool IsFloraTypeValid(uint32 type) const override { return mTypes.IsValid(type); }
    bool IsFloraFamilyTypeValid(uint32 id) const override { return mTypes.IsFamilyValid(id); }
    uint32 GetFloraTypesByFilter(std::unordered_set<uint32>& out, cIVX9FloraTypeFilter* filter) const override;
    uint32 GetFloraTypesByFamily(std::unordered_set<uint32>& out, uint32 family) const override {
        return mTypes.TypesOfFamily(out, family);
    }
    uint8 GetFloraBrushFlags(uint32 type) const override;
    uint32 GetBestFloraTypeForLocation(float x, float z, float& score) const override;
    cVX9FloraTypes& Types() { return mTypes; }

    // Planting and taking plants away.
    bool LocationIsOKForNewFlora(uint32 type, float x, float z, cIVX9Occupant* ignore) override;
    bool AddNewFloraOccupant(uint32 type, const float position[3], bool skipChecks) override;
    bool PlantFloraOccupant(uint32 type, const float position[3], cIVX9Occupant** out) override;
    bool AddNewFloraOccupant(cIVX9Occupant* occupant) override;
    bool DemolishFloraOccupant(cIVX9Occupant* occupant, uint32 reason) override;
    bool DemolishFloraInCellArea(const VX9Rect<int32>& cells, uint32 reason) override;
    bool DemolishFloraInBoundingBox(const float* min3, const float* max3, uint32 reason) override;
    bool KillFloraOccupant(cIVX9Occupant* occupant) override;
    bool SaveObliterated(cIKWPersistDBSegment* segment) override;
    bool LoadObliterated(cIKWPersistDBSegment* segment);

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9FloraSimulatorCLSIDValue; }

    // The steps the clock and the messages drive; public for the tests.
    void DoMonthlySimulation();
    void DoDailySimulation();
    void SimulateExistingFloraOccupant(cIVX9Occupant* occupant);
    bool DropSeed(uint32 type, float x, float z);
    void DoTerrainAltitudeChange(const VX9Rect<int32>& cells);
    void EnableFlora(bool on);
    // The flora cheat's text (its first word the cheat's own); false when it did nothing.
    bool DoFloraCheat(const char* text);
    // The command "PlaceFlora"; false when it planted nothing.
    bool DoPlaceFloraCommand(cIKWCommandParameterSet* input);
    void ReadSimulatorTunableValues();
    // The current date as the month message gives it (tests).
    void SetCurrentDate(uint32 day) { mState.currentDate = day; }
    // Reseeds the generator (tests; a game seeds it from the clock).
    void SetSeed(uint32 seed) { mState.random.Seed(seed); }
    const tState& State() const { return mState; }
    const ilist<cIVX9Occupant*>& BurntFlora() const { return mBurnt; }

private:
    void ResetWalk();
    void UpdateDerivedCounts();
    tVX9FloraPlace Place() const;
    bool InsideCity(float x, float z) const;
    float LotSavvyAltitude(float x, float z, bool* onLot) const;
    float SeaLevel() const;
    cIVX9Occupant* AddFlora(uint32 type, const float position[3], bool skipChecks);
    void MergeIntoClusters(uint32& type, float position[3]);
    void DoOccupantInserted(cIVX9Occupant* occupant, uint32 occupantType);
    void DoOccupantRemoved(cIVX9Occupant* occupant);
    void AdjustFloraPositionFromTerrainChange(cIVX9Occupant* occupant);
    void RemoveBurntFlora(uint32 count);
    void ReleaseBurnt();
    bool RemoveFromCity(cIVX9Occupant* occupant);
    // Takes every plant of the list still in the city away and gives the list back; false when
    // any could not be.
    bool RemoveListed(cIVX9OccupantManager* occupants, std::list<cIVX9Occupant*>& found);
    void RegisterCheatAndCommand(bool on);

    uint32 mRefCount = 0;
    bool mInitialised = false;
    bool mLoaded = false;
    bool mCheatRegistered = false;
    bool mCommandRegistered = false;
    cVX9SimAgentRegistration mRegistration;
    cIVX9OccupantFilter* mBlockingFilter = nullptr;
    cVX9FloraTypes mTypes;
    tState mState;
    ilist<cIVX9Occupant*> mBurnt; // one reference each
    // Tunables.
    float mRemovalRate = 1.0f, mRemovalAmount = 4.0f, mBandScale = 0.08f;
    int32 mSeedsPerArea = 5;
};
