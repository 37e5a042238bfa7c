// Props of every kind read back from damaged records (bytes changed or cut at random, seeded) and then
// put through the life a loaded city gives them: started, filed, shown, ticked with steps of zero,
// below zero, huge and not a number, switched, hidden, taken out, shut down and let go. Nothing may
// fail under the sanitizers, and nothing they registered may outlive them: no tickable, overlay,
// effect or controller is left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "occupants/damaged_record.h"
#include "occupants/props/prop_world.h"
#include "occupants/props/vx9_prop_occupant_automata_controller.h"
#include "occupants/props/vx9_prop_occupant_burnt_building.h"
#include "occupants/props/vx9_prop_occupant_terrain_decal.h"
#include "occupants/props/vx9_prop_occupant_visual_effect.h"
#include "props/vx_property_help.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

namespace proplifetest {

using proptest::PropWorld;

std::vector<uint8> RecordOf(const cIKWSerializable& object) {
    cJNMemOStream out;
    EXPECT_TRUE(object.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

class LoadedPropLife : public PropWorld {
protected:
    // A shown, ticking and switched prop of each kind as a saved city holds it.
    std::vector<std::pair<int, std::vector<uint8>>> Records() {
        std::vector<std::pair<int, std::vector<uint8>>> records;
        const float lo[3] = {90, 0, 90}, hi[3] = {110, 5, 110};
        {
            cJNAutoRefCount<cVX9PropOccupant> prop(new cVX9PropOccupant);
            prop->SetBoundingBox(lo, hi);
            prop->SetSimulatorDateRange(365, 4, 3, 10);
            prop->SetTimeOfDayRange(20.0f, 6.0f);
            records.emplace_back(0, RecordOf(*prop));
        }
        {
            cJNAutoRefCount<cVX9PropOccupantTerrainDecal> decal(new cVX9PropOccupantTerrainDecal);
            decal->Init();
            decal->SetDecalTexture(cKWPersistResourceKey(0x7AB50E44, 0x100, 0x55), 8.0f);
            const float at[3] = {100, 0, 100};
            decal->SetPosition(at);
            decal->SetOpacityFade(2.0f, cIVX9PropOccupantTerrainDecal::kCompletionRemoveProp, 1.0f, 0.0f);
            records.emplace_back(1, RecordOf(*decal));
            decal->Shutdown();
        }
        {
            cJNAutoRefCount<cVX9PropOccupantVisualEffect> effect(new cVX9PropOccupantVisualEffect);
            effect->SetBoundingBox(lo, hi);
            effect->SetEffectType("smoke");
            effect->StartEffect(true);
            records.emplace_back(2, RecordOf(*effect));
            effect->Shutdown();
        }
        {
            cJNAutoRefCount<cVX9PropOccupantAutomataController> controller(
                new cVX9PropOccupantAutomataController);
            controller->SetBoundingBox(lo, hi);
            controller->SetControllerTemplate("boats");
            controller->ActivateController(true);
            records.emplace_back(3, RecordOf(*controller));
            controller->Shutdown();
        }
        {
            cJNAutoRefCount<cVX9PropOccupantBurntBuilding> ruin(new cVX9PropOccupantBurntBuilding);
            ruin->SetBoundingBox(lo, hi);
            records.emplace_back(4, RecordOf(*ruin));
        }
        return records;
    }

    static cJNAutoRefCount<cVX9PropOccupant> Make(int kind) {
        switch (kind) {
        case 0:
            return cJNAutoRefCount<cVX9PropOccupant>(new cVX9PropOccupant);
        case 1:
            return cJNAutoRefCount<cVX9PropOccupant>(new cVX9PropOccupantTerrainDecal);
        case 2:
            return cJNAutoRefCount<cVX9PropOccupant>(new cVX9PropOccupantVisualEffect);
        case 3:
            return cJNAutoRefCount<cVX9PropOccupant>(new cVX9PropOccupantAutomataController);
        default:
            return cJNAutoRefCount<cVX9PropOccupant>(new cVX9PropOccupantBurntBuilding);
        }
    }

    // One animation tick of any length, as the tick manager would hand it to what is registered.
    void Tick(float ms) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(kVX9MessageAnimationTick);
        message->SetData2(ms > 0.0f && ms < 4e6f ? static_cast<uint32>(ms * 1000.0f) : 0);
        uint32 bits;
        std::memcpy(&bits, &ms, sizeof bits);
        message->SetData3(bits);
        std::vector<cIKWMessageTarget2*> targets;
        for (auto& entry : ticks->targets)
            targets.push_back(entry.second);
        for (cIKWMessageTarget2* target : targets)
            if (ticks->IsRegistered(target))
                target->DoMessage(message);
    }

    // What a loaded city does with the prop, then its end.
    void Live(cJNAutoRefCount<cVX9PropOccupant> prop) {
        const float steps[] = {0.0f, -16.0f, 33.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), 2500.0f};
        prop->Init();
        prop->PlaceInOccupantManager(true);
        prop->SetFlag(kVX9OccupantFlagModelsInRenderer);
        for (float step : steps) {
            Tick(step);
            Deliver();
            prop->SetState(rng() % 3);
        }
        prop->ClearFlag(kVX9OccupantFlagModelsInRenderer);
        Tick(16.0f);
        prop->PlaceInOccupantManager(false);
        prop->Shutdown();
        prop = nullptr;
        Deliver();
    }

    std::mt19937 rng{0x5EED};
};

TEST_F(LoadedPropLife, DamagedRecordsOfEveryKindLiveAndEndCleanly) {
    int read = 0;
    for (const auto& [kind, good] : Records()) {
        SCOPED_TRACE(kind);
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8> bytes = occtest::DamagedRecord(good, round, rng);
            cJNAutoRefCount<cVX9PropOccupant> prop = Make(kind);
            cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
            if (!static_cast<cIKWSerializable*>(prop.get())->Read(in)) {
                EXPECT_NE(round, 0) << "the undamaged record reads";
                continue;
            }
            ++read;
            Live(prop);
            EXPECT_TRUE(ticks->targets.empty()) << "a tickable outlived its prop in round " << round;
            EXPECT_TRUE(terrain.staticDecals.decals.empty() && terrain.dynamicDecals.decals.empty())
                << "an overlay outlived its decal in round " << round;
            EXPECT_TRUE(controllers.live.empty()) << "a controller outlived its prop in round " << round;
            EXPECT_EQ(manager->GetOccupantCount(), 0u);
        }
    }
    EXPECT_GT(read, 1000) << "most damage is to values, which still read";
    size_t made = 0, gone = 0;
    for (const std::string& line : effects.journal) {
        made += line.rfind("made ", 0) == 0;
        gone += line.rfind("gone ", 0) == 0;
    }
    EXPECT_EQ(made, gone) << "every effect made is let go";
}

} // namespace proplifetest
