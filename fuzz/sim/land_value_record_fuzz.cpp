// Arbitrary bytes as the land value simulator's saved record in a saved city. The city file holds,
// as class objects, the maps a record may name: objects 1 and 2 byte maps of 2-cell tracts over a
// 16 x 16-cell city, 3 a float map of 8-cell tracts, 4 a byte map of 4-cell tracts (one that does
// not work tract for tract with the others); the input is the record as it stands in the file
// (u16 version, three object references, u8 needs-update, u8 average, f32 average altitude). The
// record is read as the city loads it. Nothing may crash, hang, read outside the record or leak;
// a record that is taken has intrinsic and total maps both or neither, of the same tracts, and
// survives Init, a month and a pass of idle steps (no terrain is open) and land value queries
// anywhere; after Init its maps cover the city's tracts.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes seeds as the simulator writes its
// record over those objects, for the committed corpus.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "city/grid/city_cell_extent.h"
#include "city/grid/sim_grid_classes.h"
#include "city/grid/vx9_sim_grid.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "common/fuzz_scratch_file.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "ground/auto_ref_count.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "sim/land_value/vx9_land_value_simulator.h"
#include "sim/saved_city_record.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kRootType = 0x1A4D0001, kRecordType = 0x1A4D0002;
constexpr int32 kCells = 16;

void Start() {
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        VX9RegisterSimGridClasses();
        // A city of 16 x 16 cells for the maps the simulator makes, so that the maps of the file
        // fit it or not as the record names them.
        VX9SetCityCellExtentSource([](tVX9CityCellExtent& extent) {
            extent = tVX9CityCellExtent{kCells, kCells};
            return true;
        });
        return fw;
    }();
    (void)framework;
}

void U16(std::vector<uint8>& b, uint16 v) {
    b.push_back(uint8(v));
    b.push_back(uint8(v >> 8));
}
void U32(std::vector<uint8>& b, uint32 v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8(v >> (8 * i)));
}
void F32(std::vector<uint8>& b, float f) {
    uint32 bits = 0;
    std::memcpy(&bits, &f, 4);
    U32(b, bits);
}

template <typename T> cJNAutoRefCount<cVX9SimGrid<T>> Map(uint32 typeTag, int32 tractSize, uint8 fill) {
    cJNAutoRefCount<cVX9SimGrid<T>> grid(new cVX9SimGrid<T>(typeTag));
    grid->Init();
    grid->SetTractSize(tractSize, tVX9CityCellExtent{kCells, kCells});
    for (int32 tx = 0; tx < grid->GetTractCountX(); ++tx)
        for (int32 tz = 0; tz < grid->GetTractCountZ(); ++tz)
            grid->SetTractValue(tx, tz, T(fill + tx + 3 * tz));
    return grid;
}

// The city file: the four maps as objects 1 to 4 (named in that order by the root record) and the
// record's bytes.
bool WriteCity(const cJNString& path, const uint8* record, size_t size) {
    auto a = Map<uint8>(kVX9SimGridUint8CLSID, 2, 20);
    auto b = Map<uint8>(kVX9SimGridUint8CLSID, 2, 40);
    auto slope = Map<float>(kVX9SimGridFloat32CLSID, 8, 1);
    auto coarse = Map<uint8>(kVX9SimGridUint8CLSID, 4, 60);
    return simfuzz::WriteRecordCity(path, kRootType, kRecordType,
                                    {static_cast<cIKWUnknown*>(static_cast<cIVX9SimGrid<uint8>*>(a.get())),
                                     static_cast<cIKWUnknown*>(static_cast<cIVX9SimGrid<uint8>*>(b.get())),
                                     static_cast<cIKWUnknown*>(static_cast<cIVX9SimGrid<float>*>(slope.get())),
                                     static_cast<cIKWUnknown*>(static_cast<cIVX9SimGrid<uint8>*>(coarse.get()))},
                                    record, size);
}

void Exercise(cVX9LandValueSimulator& sim) {
    const cIVX9SimGrid<uint8>* intrinsic = sim.GetIntrinsicLandValueMap();
    const cIVX9SimGrid<uint8>* total = sim.GetTotalLandValueMap();
    if ((intrinsic == nullptr) != (total == nullptr))
        std::abort();
    if (intrinsic && (intrinsic->GetTractSize() != total->GetTractSize() ||
                      intrinsic->GetTractCountX() != total->GetTractCountX() ||
                      intrinsic->GetTractCountZ() != total->GetTractCountZ()))
        std::abort();
    if (!std::isfinite(sim.AverageAltitude()))
        std::abort();
    sim.Init();
    for (const cIVX9SimGrid<uint8>* map : {sim.GetIntrinsicLandValueMap(), sim.GetTotalLandValueMap()}) {
        const int32 t = map->GetTractSize();
        if (t < 1 || map->GetTractCountX() != (kCells + t - 1) / t ||
            map->GetTractCountZ() != (kCells + t - 1) / t)
            std::abort();
    }
    cJNAutoRefCount<cJNMessage2Standard> month(new cJNMessage2Standard);
    month->SetType(kVX9MsgSimulatorMonth);
    sim.DoMessage(month);
    for (int i = 0; i < 64 && sim.PassStep() != cVX9LandValueSimulator::kStepComplete; ++i)
        sim.DoIdle(1000);
    for (int32 p : {-100000, -1, 0, 7, 15, 16, 1 << 20})
        (void)sim.GetLandValueType(p, kCells - 1 - p);
    sim.Shutdown();
}

// Loads the file's record into a new simulator as the city does.
void Load(const cJNString& path) {
    simfuzz::LoadRecordCity(path, kRecordType, [](cIKWIStream& stream) {
        cJNAutoRefCount<cVX9LandValueSimulator> sim(new cVX9LandValueSimulator);
        if (sim->Read(stream))
            Exercise(*sim);
    });
}

void Ref(std::vector<uint8>& b, uint32 id, uint32 clsid) {
    U32(b, id);
    if (id != 0)
        U32(b, clsid);
}

void WriteSeeds(const std::string& folder) {
    struct Seed {
        const char* name;
        uint32 intrinsic, total, slope;
        uint8 needsUpdate;
    };
    for (const Seed& s : {Seed{"maps", 1, 2, 3, 0}, Seed{"due", 2, 1, 3, 1}, Seed{"no_maps", 0, 0, 0, 1},
                          Seed{"mismatched", 1, 4, 3, 0}, Seed{"one_map_twice", 4, 4, 3, 0}}) {
        std::vector<uint8> bytes;
        U16(bytes, 1);
        Ref(bytes, s.intrinsic, kVX9SimGridUint8CLSID);
        Ref(bytes, s.total, kVX9SimGridUint8CLSID);
        Ref(bytes, s.slope, kVX9SimGridFloat32CLSID);
        bytes.push_back(s.needsUpdate);
        bytes.push_back(37);
        F32(bytes, 112.5f);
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
    static const cJNString path(fuzzfile::ScratchPath("land_value_record_fuzz").c_str());
    if (!WriteCity(path, data, size))
        return 0;
    Load(path);
    return 0;
}
