// One full pass of the prop developer over a 256 x 256 city (1,024 tracts of 8 x 8 cells, four
// livable lots of six optional slots in each), with 10,000 prop requesters (the wealth requester and
// 9,999 requesters of share 1) and, for comparison, with the wealth requester alone. The lots,
// the lot developer and the prop manager are small in-memory stand-ins; the props are real.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "city/city/vx9_city.h"
#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/developer/vx9_prop_developer.h"
#include "occupants/developer/vx9_prop_requester_interface.h"
#include "occupants/developer/vx9_wealth_requester.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"

namespace {

constexpr int32 kCells = 256;
constexpr uint32 kSlots = 6;
constexpr uint32 kFamily = 0xF000;
constexpr uint32 kKinds = 8; // satisfaction ids of the share requesters

#define FIXED_LIFETIME                                                                                       \
    uint32 AddRef() override {                                                                               \
        return 2;                                                                                            \
    }                                                                                                        \
    uint32 Release() override {                                                                              \
        return 1;                                                                                            \
    }                                                                                                        \
    bool QueryInterface(uint32, void**) override {                                                           \
        return false;                                                                                        \
    }

class Configuration final : public cIVX9LotConfiguration {
public:
    FIXED_LIFETIME
    const std::vector<cVX9LotConfigurationObject>* GetLotConfigurationObjectArray() const override {
        return &objects;
    }
    std::vector<cVX9LotConfigurationObject> objects;
};

class Lot final : public cIVX9Lot {
public:
    FIXED_LIFETIME
    void GetLocation(int32& ox, int32& oz) const override {
        ox = x;
        oz = z;
    }
    void GetSize(int32& w, int32& d) const override { w = d = 1; }
    uint32 GetState() const override { return kVX9LotStateOccupied; }
    bool IsInLivableState() const override { return true; }
    uint32 GetBuildingType(bool) const override { return 1; }
    float GetOccupancy() const override { return occupancy; }
    uint32 GetOccupantWealth() const override { return wealth; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return configuration; }
    int32 x = 0, z = 0;
    float occupancy = 1.0f;
    uint32 wealth = 1;
    Configuration* configuration = nullptr;
    std::vector<cIVX9Occupant*> props; // one reference each
};

class LotManager final : public cIVX9LotManager {
public:
    FIXED_LIFETIME
    LotManager() : grid(kCells * kCells, nullptr) {}
    cIVX9Lot* GetLot(int32 x, int32 z, bool) const override {
        return x >= 0 && z >= 0 && x < kCells && z < kCells ? grid[x * kCells + z] : nullptr;
    }
    std::vector<Lot*> grid;
};

class PropManager final : public cIVX9PropManager {
public:
    FIXED_LIFETIME
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool IsPropTypeValid(uint32 type) override { return profiles.count(type) != 0; }
    bool GetPropTypesByFamily(std::vector<uint32>& out, uint32 family) override {
        if (family != kFamily)
            return false;
        for (const auto& [type, profile] : profiles)
            out.push_back(type);
        return true;
    }
    const cIVX9PropOccupant::PropProfile& GetPropProfile(uint32 type) const override {
        static const cIVX9PropOccupant::PropProfile none{};
        const auto it = profiles.find(type);
        return it == profiles.end() ? none : it->second;
    }
    bool CreateProp(uint32 type, cIVX9PropOccupant*& out) override {
        auto* prop = new cVX9PropOccupant;
        prop->AddRef();
        prop->SetPropType(type);
        out = prop;
        return true;
    }
    bool GetLotProps(ilist<cIVX9Occupant*>& out, cIVX9Lot* lot) override {
        for (cIVX9Occupant* prop : static_cast<Lot*>(lot)->props) {
            prop->AddRef();
            out.push_back(prop);
        }
        return true;
    }
    bool AddLotProp(cIVX9Lot* lot, cIVX9Occupant* occupant) override {
        occupant->AddRef();
        static_cast<Lot*>(lot)->props.push_back(occupant);
        return true;
    }
    bool RemovePropA(cIVX9Occupant* occupant) override {
        uint32 tag = 0;
        occupant->GetLotTag(tag);
        float p[3];
        occupant->GetPosition(p);
        if (Lot* lot = lots->grid[int32(p[0] / 16) * kCells + int32(p[2] / 16)]) {
            auto& props = lot->props;
            for (auto it = props.begin(); it != props.end(); ++it)
                if (*it == occupant) {
                    props.erase(it);
                    occupant->Release();
                    break;
                }
        }
        return true;
    }
    bool GetStreetProps(ilist<cIVX9Occupant*>&, int32, int32) override { return true; }
    bool GetStreetProps(ilist<cIVX9Occupant*>&, const VX9Rect<int32>&) override { return true; }

    std::map<uint32, cIVX9PropOccupant::PropProfile> profiles;
    LotManager* lots = nullptr;
};

class LotDeveloper final : public cIVX9LotDeveloper {
public:
    FIXED_LIFETIME
    cIVX9PropOccupant* CreateLotProp(cIVX9Lot* lot, uint32 index, uint32 type) override {
        auto* l = static_cast<Lot*>(lot);
        cIVX9PropOccupant* prop = nullptr;
        props->CreateProp(type, prop);
        prop->AsOccupant()->SetLotTag(l->configuration->objects[index].objectId);
        const float lo[3] = {l->x * 16.0f + 4, 0, l->z * 16.0f + 4},
                    hi[3] = {l->x * 16.0f + 12, 2, l->z * 16.0f + 12};
        prop->SetBoundingBox(lo, hi);
        props->AddLotProp(lot, prop->AsOccupant());
        return prop;
    }
    PropManager* props = nullptr;
};

class ShareRequester final : public cIVX9PropRequester {
public:
    explicit ShareRequester(uint32 id) : mId(id) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        if (mRefs <= 1) {
            delete this;
            return 0;
        }
        return --mRefs;
    }
    uint32 GetRequestedShare(const VX9Rect<int32>&) const override { return 1; }
    uint32 GetRequesterSatisfactionId() const override { return mId; }
    bool UsesCustomPropSelector() const override { return false; }
    uint32 SelectProp(const std::vector<uint32>&, int32, int32) const override { return 0; }

private:
    uint32 mId;
    uint32 mRefs = 0;
};

struct City {
    explicit City(uint32 requesters) : city(new cVX9City), developer(new cVX9PropDeveloper) {
        city->SetSize(16.0f * kCells, 16.0f * kCells);
        props.lots = &lots;
        lotDeveloper.props = &props;
        for (uint32 wealth = 1; wealth <= 3; ++wealth)
            for (uint32 i = 0; i < 2; ++i) {
                cIVX9PropOccupant::PropProfile profile;
                profile.mRequesterSatisfactionId = kVX9WealthSatisfactionId;
                profile.mWealth = static_cast<uint8>(wealth);
                props.profiles[0x100 * wealth + i] = profile;
            }
        for (uint32 kind = 0; kind < kKinds; ++kind) {
            cIVX9PropOccupant::PropProfile profile;
            profile.mRequesterSatisfactionId = 0x7000 + kind;
            props.profiles[0x900 + kind] = profile;
        }
        uint32 tag = 1;
        for (int32 tx = 0; tx < kCells / 8; ++tx)
            for (int32 tz = 0; tz < kCells / 8; ++tz)
                for (int32 k = 0; k < 4; ++k) {
                    auto configuration = std::make_unique<Configuration>();
                    for (uint32 j = 0; j < kSlots; ++j)
                        configuration->objects.push_back(
                            {kVX9LotObjectKindProp, kVX9LotObjectFlagOptional, tag++, {kFamily}});
                    auto lot = std::make_unique<Lot>();
                    lot->x = tx * 8 + 1 + 3 * (k & 1);
                    lot->z = tz * 8 + 1 + 3 * (k >> 1);
                    lot->occupancy = 0.25f * float(1 + (tx + tz + k) % 4);
                    lot->wealth = 1 + uint32(tx + k) % 3;
                    lot->configuration = configuration.get();
                    lots.grid[lot->x * kCells + lot->z] = lot.get();
                    configurations.push_back(std::move(configuration));
                    lotList.push_back(std::move(lot));
                }
        QP::spLotManager = &lots;
        QP::spPropManager = &props;
        QP::spLotDeveloper = &lotDeveloper;
        developer->SetSeed(42);
        developer->Init();
        for (uint32 i = 1; i < requesters; ++i)
            developer->AddPropRequester(new ShareRequester(0x7000 + i % kKinds));
    }
    ~City() {
        developer->Shutdown();
        developer = nullptr;
        for (auto& lot : lotList)
            for (cIVX9Occupant* prop : lot->props)
                prop->Release();
        QP::spLotManager = nullptr;
        QP::spPropManager = nullptr;
        QP::spLotDeveloper = nullptr;
        city = nullptr;
    }
    std::size_t PropCount() const {
        std::size_t n = 0;
        for (const auto& lot : lotList)
            n += lot->props.size();
        return n;
    }

    cJNAutoRefCount<cVX9City> city;
    cJNAutoRefCount<cVX9PropDeveloper> developer;
    LotManager lots;
    PropManager props;
    LotDeveloper lotDeveloper;
    std::vector<std::unique_ptr<Configuration>> configurations;
    std::vector<std::unique_ptr<Lot>> lotList;
};

void FullPass(benchmark::State& state) {
    City city(static_cast<uint32>(state.range(0)));
    city.developer->UpdateAllOptionalProps(); // the first pass fills the city
    for (auto _ : state)
        city.developer->UpdateAllOptionalProps();
    state.counters["tracts"] = double((kCells / 8) * (kCells / 8));
    state.counters["props"] = double(city.PropCount());
    state.counters["requesters"] = double(city.developer->Requesters().size());
}

// The first pass over an empty city, which creates every prop.
void FirstPass(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto city = std::make_unique<City>(static_cast<uint32>(state.range(0)));
        state.ResumeTiming();
        city->developer->UpdateAllOptionalProps();
        state.PauseTiming();
        city.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(FullPass)->Arg(10000)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstPass)->Arg(10000)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
