// Plants and lot base textures read back from damaged records (bytes changed or cut
// at random, seeded) and then put through what a loaded city does with them: started, filed, shown,
// their models built and brought up to date, moved, hidden, taken out, shut down and let go. Nothing
// may fail under the sanitizers and the manager must be left empty.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ground/auto_ref_count.h"
#include "occupants/city_fakes.h"
#include "occupants/damaged_record.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/lots/vx9_lot_base_texture_occupant.h"
#include "util/io/jn_mem_stream.h"

namespace kindlifetest {

using Entry = cIVX9LotBaseTextureOccupant::LotBaseTextureSpecification;

std::vector<uint8> RecordOf(const cIKWSerializable& object) {
    cJNMemOStream out;
    EXPECT_TRUE(object.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

class LoadedKindLife : public occtest::CityWorld {
protected:
    std::vector<std::pair<int, std::vector<uint8>>> Records() {
        std::vector<std::pair<int, std::vector<uint8>>> records;
        {
            cJNAutoRefCount<cVX9FloraOccupant> plant(new cVX9FloraOccupant);
            plant->SetFloraType(0x1234);
            const float at[3] = {200, 5, 300};
            plant->SetPosition(at);
            plant->SetState(3);
            records.emplace_back(0, RecordOf(*plant));
        }
        {
            cJNAutoRefCount<cVX9LotBaseTextureOccupant> ground(new cVX9LotBaseTextureOccupant);
            std::vector<Entry> entries(6);
            for (size_t i = 0; i < entries.size(); ++i) {
                entries[i].textureId = 0x100 + uint32(i);
                entries[i].x = uint8(10 + i % 3);
                entries[i].z = uint8(20 + i / 3);
                entries[i].alpha = i % 2 ? 255 : 128;
                entries[i].frame = 0;
            }
            ground->SetTextureSpecification(entries.data(), uint32(entries.size()), nullptr);
            records.emplace_back(1, RecordOf(*ground));
        }
        return records;
    }

    static cJNAutoRefCount<cVX9Occupant> Make(int kind) {
        switch (kind) {
        case 0:
            return cJNAutoRefCount<cVX9Occupant>(new cVX9FloraOccupant);
        default:
            return cJNAutoRefCount<cVX9Occupant>(new cVX9LotBaseTextureOccupant);
        }
    }

    // Whether the manager took the occupant (a record may claim that it is filed already).
    bool Live(int kind, cJNAutoRefCount<cVX9Occupant> o) {
        o->Init();
        const bool filed = manager->InsertOccupant(o.get(), 0);
        o->SetFlag(kVX9OccupantFlagModelsInRenderer);
        if (kind == 1) {
            auto* ground = static_cast<cVX9LotBaseTextureOccupant*>(o.get());
            ground->LoadModels(true);
            bool changed = false;
            terrain.flat = float(rng() % 50);
            ground->UpdateVertexAltitudes(true, rng() % 2, &changed);
            bool opaque = false;
            ground->IsCellCovered(11, 21, &opaque);
        }
        VX9Rect<int32> cells;
        o->GetBoundingCityCells(cells);
        manager->MoveOccupant(o.get(), true);
        Deliver();
        o->ClearFlag(kVX9OccupantFlagModelsInRenderer);
        EXPECT_EQ(manager->RemoveOccupant(o.get(), true, 0), filed);
        Deliver();
        return filed;
    }

    std::mt19937 rng{0xF10A};
};

TEST_F(LoadedKindLife, DamagedRecordsOfPlantsGroundAndWallsLiveAndEndCleanly) {
    int read = 0;
    for (const auto& [kind, good] : Records()) {
        SCOPED_TRACE(kind);
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8> bytes = occtest::DamagedRecord(good, round, rng);
            cJNAutoRefCount<cVX9Occupant> o = Make(kind);
            cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
            if (!static_cast<cIKWSerializable*>(o.get())->Read(in)) {
                EXPECT_NE(round, 0) << "the undamaged record reads";
                continue;
            }
            ++read;
            if (Live(kind, o))
                EXPECT_FALSE(o->IsFlagSet(kVX9OccupantFlagInManager));
            EXPECT_EQ(manager->GetOccupantCount(), 0u) << "round " << round;
        }
    }
    EXPECT_GT(read, 300) << "most damage is to values, which still read";
}

} // namespace kindlifetest
