// Arbitrary bytes as the flora simulator's saved record in a saved city. The city file holds, as
// class objects, what the burnt list may name: objects 1 and 2 plants, 3 a map (no occupant at all);
// the input is the record as it stands in the file. The record is read as the city loads it.
// Nothing may crash, hang, read outside the record or leak; a record that is taken lists only
// plants in its burnt list, each once, and survives Init (no city is open), months and days of
// simulation, the cheat, a write and a shutdown.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes seeds as the simulator writes its
// record, with burnt lists over those objects, for the committed corpus.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "city/grid/city_cell_extent.h"
#include "city/grid/sim_grid_classes.h"
#include "city/grid/vx9_sim_grid.h"
#include "common/fuzz_scratch_file.h"
#include "framework/core/kw_framework.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "ground/auto_ref_count.h"
#include "occupants/filters/occupant_filter_classes.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "sim/flora/vx9_flora_simulator.h"
#include "sim/saved_city_record.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kRootType = 0x1A4D0011, kRecordType = 0x1A4D0012;

void Start() {
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        VX9RegisterSimGridClasses();
        VX9RegisterOccupantClasses();
        VX9SetCityCellExtentSource([](tVX9CityCellExtent& extent) {
            extent = tVX9CityCellExtent{16, 16};
            return true;
        });
        return fw;
    }();
    (void)framework;
}

// The city file: two plants and a map as objects 1 to 3 and the record's bytes.
bool WriteCity(const cJNString& path, const uint8* record, size_t size) {
    cJNAutoRefCount<cVX9FloraOccupant> a(new cVX9FloraOccupant), b(new cVX9FloraOccupant);
    const float at[3] = {40.0f, 100.0f, 40.0f};
    a->SetPosition(at);
    b->SetFloraType(kVX9FloraBurntType);
    cJNAutoRefCount<cVX9SimGrid<uint8>> map(new cVX9SimGrid<uint8>(kVX9SimGridUint8CLSID));
    map->Init();
    map->SetTractSize(2, tVX9CityCellExtent{16, 16});
    return simfuzz::WriteRecordCity(path, kRootType, kRecordType,
                                    {static_cast<cIKWUnknown*>(a->AsOccupant()), static_cast<cIKWUnknown*>(b->AsOccupant()),
                                     static_cast<cIKWUnknown*>(static_cast<cIVX9SimGrid<uint8>*>(map.get()))},
                                    record, size);
}

void Exercise(cVX9FloraSimulator& sim) {
    const auto& burnt = sim.BurntFlora();
    for (auto it = burnt.begin(); it != burnt.end(); ++it)
        if (!*it || (*it)->GetType() != kVX9OccupantTypeFlora || std::count(burnt.begin(), burnt.end(), *it) != 1)
            std::abort();
    sim.Init();
    for (int i = 0; i < 3; ++i)
        sim.DoMonthlySimulation();
    for (int i = 0; i < 8; ++i)
        sim.DoDailySimulation();
    sim.DoFloraCheat("Greenwood blast 3 3 50");
    sim.DoTerrainAltitudeChange(VX9Rect<int32>(0, 0, 15, 15));
    cJNMemOStream out;
    if (!sim.Write(out))
        std::abort();
    sim.Shutdown();
}

void Load(const cJNString& path) {
    simfuzz::LoadRecordCity(path, kRecordType, [](cIKWIStream& stream) {
        cJNAutoRefCount<cVX9FloraSimulator> sim(new cVX9FloraSimulator);
        if (sim->Read(stream))
            Exercise(*sim);
    });
}

void WriteSeeds(const std::string& folder) {
    // A simulator's own record (its burnt list empty on a plain stream): the last twelve bytes are
    // the list's count and the two accumulators.
    cJNAutoRefCount<cVX9FloraSimulator> sim(new cVX9FloraSimulator);
    sim->SetSeed(7);
    cJNMemOStream out;
    sim->Write(out);
    const std::vector<uint8> plain(out.GetData(), out.GetData() + out.GetSize());
    struct Seed {
        const char* name;
        std::vector<uint32> ids;
    };
    for (const Seed& s : {Seed{"none", {}}, Seed{"two_plants", {1, 2}}, Seed{"same_twice", {1, 1}},
                          Seed{"not_a_plant", {3}}, Seed{"null_entry", {0, 2}}}) {
        std::vector<uint8> bytes(plain.begin(), plain.end() - 12);
        auto u32 = [&bytes](uint32 v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8(v >> (8 * i)));
        };
        u32(uint32(s.ids.size()));
        for (uint32 id : s.ids) {
            u32(id);
            if (id != 0)
                u32(id == 3 ? kVX9SimGridUint8CLSID : KWCOM_cVX9FloraOccupantCLSID());
        }
        bytes.insert(bytes.end(), plain.end() - 8, plain.end());
        fuzzfile::WriteWhole(folder + "/" + s.name, bytes.data(), bytes.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Start();
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    Start();
    static const cJNString path(fuzzfile::ScratchPath("flora_record_fuzz").c_str());
    if (!WriteCity(path, data, size))
        return 0;
    Load(path);
    return 0;
}
