// A small city for the simulators' tests: the terrain tests' world (resources for tuning exemplars,
// message server 2 with a log of what is posted, a real city and a real terrain of the size asked
// for), the city's real scheduler on a fake monotonic clock, one day to every frame, and the random
// generators' clock seam pinned so that every seed "from the clock" is the same from run to run.
// Everything is taken away again at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "city/grid/sim_grid_classes.h"
#include "city/simulator/vx9_simulator.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "os/fake_clock.h"
#include "sim/sim_classes.h"
#include "terrain/terrain_world.h"
#include "util/io/jn_mem_stream.h"
#include "util/system/random/jn_random_clock.h"
#include "util/text/jn_string.h"

namespace simtest {

// The bytes an object writes.
template <typename tObject> std::vector<uint8> Record(const tObject& object) {
    cJNMemOStream out;
    EXPECT_TRUE(object.Write(out));
    return {out.GetData(), out.GetData() + out.GetSize()};
}

template <typename tObject> bool ReadRecord(tObject& object, const std::vector<uint8>& bytes) {
    cJNMemIStream in(bytes.data(), uint32(bytes.size()));
    return object.Read(in);
}

class SimCity : public terraintest::TerrainWorld {
protected:
    static constexpr uint32 kDayMs = 10;

    SimCity() {
        // The saved maps come back through the object model.
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        VX9RegisterSimGridClasses();
        VX9RegisterSimClasses();
        JNSetRandomClockSource({[] { return 0x12345678u; }, [] { return 0x9ABCu; }});
    }
    ~SimCity() override {
        StopScheduler();
        JNResetRandomClockSource();
    }

    // A started city of `cells` x `cells` cells with flat ground at `height` and its scheduler
    // running, established, at a day every frame.
    void StartCity(int32 cells = 64, float height = 100.0f) {
        Start(cells, cells);
        Flat(height);
        scheduler = new cVX9Simulator;
        scheduler->SetMessageServer(server);
        scheduler->Init();
        scheduler->SetDayLengths(kDayMs, kDayMs, kDayMs);
        QP::spSimulator = scheduler;
        scheduler->SetCityEstablished(true);
        scheduler->HiddenResume();
        scheduler->SetSimSpeed(2);
    }
    void StopScheduler() {
        if (!scheduler)
            return;
        QP::spSimulator = nullptr;
        scheduler->Shutdown();
        scheduler = nullptr;
    }
    // Runs the scheduler frame by frame until `days` days have passed (the agents get their
    // messages as the dates go by), delivering what was posted after each frame.
    void RunDays(uint32 days) {
        const uint32 end = scheduler->GetSimDateNumber() + days;
        for (uint32 guard = 0; scheduler->GetSimDateNumber() < end && guard < days * 8 + 16; ++guard) {
            clock.AdvanceMs(kDayMs);
            scheduler->OnTick(0);
            server->OnTick(0);
        }
    }
    // Lowers the vertices of the half-open cell-vertex rectangle below the sea and floods them.
    void Sea(int32 x0, int32 z0, int32 x1, int32 z1) {
        for (int32 x = x0; x < x1; ++x)
            for (int32 z = z0; z < z1; ++z)
                terrain->Vertex(terrain->GetVertIndex(x, z)).altitude = terrain->GetSeaLevel() - 20.0f;
        water->ResetWaterToSeaLevel(terrain->CityRect());
        terrain->FindMinAndMaxHeights();
    }
    int32 Month() const {
        int32 month = 0;
        scheduler->GetSimDate(nullptr, &month, nullptr, nullptr, nullptr);
        return month;
    }

    // Saves the object as the root record of a city file of its own and reads it back as the city
    // loads it (its references resolved); null when it could not be read.
    template <typename tFace> cJNAutoRefCount<tFace> SavedAndLoaded(cIKWSerializable* object, uint32 iid) {
        constexpr uint32 kRootType = 0x51A17E57;
        const cJNString path((folder.Path() + "City - Sim.vx9").c_str());
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
        EXPECT_NE(segment, nullptr);
        if (!segment)
            return {};
        {
            cVX9AutoSaveStream root(segment, kRootType, 0, 0, 1);
            EXPECT_TRUE(root.IsOpen() && VX9WriteKWSerializable(*root.GetStream(), object));
        }
        EXPECT_TRUE(VX9CommitSaveGame(segment, temporary, path));
        cJNAutoRefCount<tFace> loaded;
        segment = VX9OpenSaveGame(path, false, true);
        EXPECT_NE(segment, nullptr);
        if (!segment)
            return {};
        {
            cJNAutoRefCount<cIVX9DBSegment> city;
            if (segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()) && city->LoadClassObjects()) {
                cVX9AutoLoadStream root(segment, kRootType, 0, 0);
                if (root.IsOpen())
                    VX9ReadKWSerializable(*root.GetStream(), iid, loaded.AsPPVoidParam(), false);
            }
        }
        EXPECT_TRUE(VX9CloseSaveGame(segment));
        return loaded;
    }

    PersistTestFolder folder;
    FakeMonotonicClock clock;
    cJNAutoRefCount<cVX9Simulator> scheduler;
};

} // namespace simtest
