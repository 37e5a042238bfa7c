#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "occupants/props/prop_occupant_classes.h"
#include "occupants/props/prop_world.h"
#include "occupants/props/vx9_prop_occupant_automata_controller.h"
#include "occupants/props/vx9_prop_occupant_burnt_building.h"
#include "occupants/props/vx9_prop_occupant_terrain_decal.h"
#include "occupants/props/vx9_prop_occupant_visual_effect.h"
#include "props/vx_property_help.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

using proptest::FakeController;
using proptest::FakeOverlayManager;
using proptest::PropWorld;
using Action = cIVX9PropOccupantTerrainDecal::tCompletionAction;

namespace {

int gDecalsDestroyed = 0;

// A decal that counts its destruction (it has no allocator of its own, so it also exercises the
// decal's operator new with a larger request).
class CountedDecal : public cVX9PropOccupantTerrainDecal {
public:
    ~CountedDecal() override { ++gDecalsDestroyed; }
};

std::vector<uint8> VariantRecordBytes(const cIKWSerializable& object) {
    cJNMemOStream out;
    EXPECT_TRUE(object.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

bool ReadInto(cIKWSerializable& object, const std::vector<uint8>& bytes) {
    cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
    return object.Read(in) && in.GetAvailable() == 0;
}

void SetString(cIVXPropertyHolder* holder, uint32 id, const char* text) {
    cVXPropertyHelp::SetPropertyValue(holder, id, cJNString(text));
}

const cKWPersistResourceKey kTexture(0x7AB50E44, 0x100, 0x55);

} // namespace

class Decal : public PropWorld {
protected:
    // A decal of size 8 at (100, 0, 100), filed in the occupant manager, with the given fade.
    cJNAutoRefCount<CountedDecal> Placed(float duration, Action action, float from, float to) {
        cJNAutoRefCount<CountedDecal> decal(new CountedDecal);
        decal->Init();
        decal->SetDecalTexture(kTexture, 8.0f);
        const float at[3] = {100, 0, 100};
        decal->SetPosition(at);
        decal->SetOpacityFade(duration, action, from, to);
        EXPECT_TRUE(decal->PlaceInOccupantManager(true));
        return decal;
    }
    // The overlay of a decal in whichever overlay manager holds it.
    FakeOverlayManager::Decal* OverlayOf(const cVX9PropOccupantTerrainDecal& decal) {
        for (FakeOverlayManager* m : {&terrain.staticDecals, &terrain.dynamicDecals})
            if (auto it = m->decals.find(decal.GetOverlayId()); it != m->decals.end())
                return &it->second;
        return nullptr;
    }
};

TEST_F(Decal, ShownDecalsGetAnOverlayOfTheirFadesKind) {
    struct Case {
        float duration;
        FakeOverlayManager* expected;
    } cases[] = {{20.0f, &terrain.staticDecals}, {2.0f, &terrain.dynamicDecals}}; // rates 0.05 and 0.5
    for (const Case& c : cases) {
        auto decal = Placed(c.duration, Action::kCompletionKeep, 0.0f, 1.0f);
        EXPECT_EQ(decal->GetOverlayId(), 0xFFFFFFFFu) << "no overlay until the renderer shows it";
        decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
        ASSERT_EQ(c.expected->decals.count(decal->GetOverlayId()), 1u) << c.duration;
        const auto& overlay = c.expected->decals[decal->GetOverlayId()];
        EXPECT_EQ(overlay.texture, kTexture);
        EXPECT_FLOAT_EQ(overlay.info.size, 8.0f);
        EXPECT_FLOAT_EQ(overlay.info.centre[0], 100.0f);
        decal->ClearFlag(kVX9OccupantFlagModelsInRenderer);
        EXPECT_FALSE(c.expected->decals[decal->GetOverlayId()].enabled);
        decal->SetDecalSize(12.0f);
        EXPECT_FLOAT_EQ(c.expected->decals[decal->GetOverlayId()].info.size, 12.0f);
        decal->PlaceInOccupantManager(false);
        decal->Shutdown();
        EXPECT_TRUE(c.expected->decals.empty()) << "shutdown removes the overlay";
    }

    // Without a texture instance or a size there is never an overlay.
    cJNAutoRefCount<CountedDecal> bare(new CountedDecal);
    bare->Init();
    bare->SetFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_EQ(bare->GetOverlayId(), 0xFFFFFFFFu);
    bare->Shutdown();
}

TEST_F(Decal, AFadeEndsAfterItsDurationAndStopsTicking) {
    auto decal = Placed(2.0f, Action::kCompletionKeep, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(decal->GetFadeRate(), -0.5f);
    EXPECT_TRUE(ticks->IsRegistered(decal.get()));
    decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
    ticks->Tick(1000.0f);
    EXPECT_NEAR(OverlayOf(*decal)->alpha, 0.5f, 1e-5f);
    ticks->Tick(999.0f);
    Deliver();
    EXPECT_TRUE(ticks->IsRegistered(decal.get())) << "not ended before 2000 ms";
    ticks->Tick(1.0f);
    Deliver();
    EXPECT_FALSE(ticks->IsRegistered(decal.get()));
    EXPECT_EQ(ticks->changedWhileWalking, 0);
    EXPECT_FLOAT_EQ(OverlayOf(*decal)->alpha, decal->GetOpacity()) << "the last value applied stays";
    EXPECT_NEAR(decal->GetOpacity(), 0.0005f, 1e-5f);
    decal->PlaceInOccupantManager(false);
    decal->Shutdown();
}

TEST_F(Decal, CompletionActionOneRemovesTheOverlayButTheDecalStaysFiled) {
    auto decal = Placed(1.0f, Action::kCompletionRemoveOverlay, 1.0f, 0.0f);
    decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
    ticks->Tick(1500.0f);
    Deliver();
    EXPECT_TRUE(terrain.dynamicDecals.decals.empty());
    EXPECT_EQ(decal->GetOverlayId(), 0xFFFFFFFFu);
    EXPECT_TRUE(decal->IsFlagSet(kVX9OccupantFlagInManager));
    EXPECT_EQ(ticks->changedWhileWalking, 0);
    decal->PlaceInOccupantManager(false);
    decal->Shutdown();
}

TEST_F(Decal, CompletionActionTwoRemovesTheDecalAfterTheTickWalk) {
    gDecalsDestroyed = 0;
    CountedDecal* decal = Placed(1.0f, Action::kCompletionRemoveProp, 1.0f, 0.0f).get();
    EXPECT_TRUE(decal->HoldsItself());
    decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
    Delivered();
    // The owner let go: the manager's and the decal's own references keep it.
    ticks->Tick(1500.0f);
    EXPECT_EQ(ticks->changedWhileWalking, 0);
    EXPECT_EQ(gDecalsDestroyed, 0) << "nothing is released inside the tick";
    EXPECT_TRUE(decal->IsFlagSet(kVX9OccupantFlagInManager));
    // The fade-ended message takes it out of the city; the announcements let it go.
    EXPECT_EQ(Delivered(), std::vector<uint32>{});
    EXPECT_EQ(Delivered(), (std::vector<uint32>{kVX9MsgOccupantRemoved, kVX9MsgOccupantDestroyed}));
    Deliver();
    EXPECT_EQ(gDecalsDestroyed, 1);
    EXPECT_TRUE(terrain.dynamicDecals.decals.empty());
    EXPECT_TRUE(ticks->targets.empty());
}

// A fade to the value it starts at has nothing to do: it ends at once, stops ticking and takes its
// completion action, whatever its duration and whether or not it is shown yet.
TEST_F(Decal, AFadeToItsStartingValueEndsAtOnce) {
    const struct {
        float duration;
        Action action;
        bool shown;
    } cases[] = {
        {2.0f, Action::kCompletionKeep, true},         {0.0f, Action::kCompletionKeep, false},
        {2.0f, Action::kCompletionRemoveOverlay, true}, {-1.0f, Action::kCompletionRemoveOverlay, true},
        {2.0f, Action::kCompletionRemoveProp, true},    {0.0f, Action::kCompletionRemoveProp, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " " << int(c.action) << " " << c.shown);
        gDecalsDestroyed = 0;
        cJNAutoRefCount<CountedDecal> decal = Placed(c.duration, c.action, 0.6f, 0.6f);
        if (c.shown)
            decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
        CountedDecal* const raw = decal.get();
        decal = nullptr; // the owner lets go, as the ones that fade a decal out do
        ticks->Tick(16.0f);
        for (int i = 0; i < 3; ++i)
            Deliver();
        EXPECT_TRUE(ticks->targets.empty()) << "still ticking";
        if (c.action == Action::kCompletionRemoveProp) {
            EXPECT_EQ(gDecalsDestroyed, 1) << "never taken out of the city";
            EXPECT_EQ(manager->GetOccupantCount(), 0u);
            continue;
        }
        EXPECT_EQ(gDecalsDestroyed, 0);
        EXPECT_EQ(raw->GetOverlayId() == 0xFFFFFFFFu, c.action == Action::kCompletionRemoveOverlay || !c.shown);
        cJNAutoRefCount<CountedDecal> held(raw);
        held->PlaceInOccupantManager(false);
        held->Shutdown();
        held = nullptr;
        Deliver();
    }

    // Saved after its fade ended and before the end was heard: loaded, the decal still ends it.
    std::vector<uint8> bytes;
    {
        auto decal = Placed(1.0f, Action::kCompletionRemoveProp, 1.0f, 0.0f);
        decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
        ticks->Tick(1500.0f);
        bytes = VariantRecordBytes(*decal);
        decal->PlaceInOccupantManager(false);
        decal->Shutdown();
    }
    for (int i = 0; i < 3; ++i)
        Deliver();
    gDecalsDestroyed = 0;
    {
        cJNAutoRefCount<CountedDecal> loaded(new CountedDecal);
        ASSERT_TRUE(ReadInto(*loaded, bytes));
        loaded->ClearFlag(kVX9OccupantFlagInManager); // filed anew here
        ASSERT_TRUE(loaded->PlaceInOccupantManager(true));
    }
    ticks->Tick(16.0f);
    for (int i = 0; i < 3; ++i)
        Deliver();
    EXPECT_EQ(gDecalsDestroyed, 1);
    EXPECT_TRUE(ticks->targets.empty());
}

// A decal without a texture or of no size can never be laid on the ground, so its fade has
// nothing to run on: it ends at once and takes its completion action, shown or not, rather than
// ticking without end (and a decal that was to remove itself staying in the city holding itself).
TEST_F(Decal, AFadeThatCanNeverBeShownEndsAtOnce) {
    const cKWPersistResourceKey noTexture(0x7AB50E44, 0x100, 0);
    const struct {
        const char* what;
        const cKWPersistResourceKey* texture;
        float size;
        Action action;
        bool shown;
    } cases[] = {
        {"no texture, to leave", &noTexture, 8.0f, Action::kCompletionRemoveProp, true},
        {"no texture, hidden, to leave", &noTexture, 8.0f, Action::kCompletionRemoveProp, false},
        {"size 0, to leave", &kTexture, 0.0f, Action::kCompletionRemoveProp, true},
        {"negative size, to leave", &kTexture, -4.0f, Action::kCompletionRemoveProp, true},
        {"size no number, to leave", &kTexture, std::nanf(""), Action::kCompletionRemoveProp, true},
        {"no texture, to keep", &noTexture, 8.0f, Action::kCompletionKeep, true},
        {"size 0, overlay to go", &kTexture, 0.0f, Action::kCompletionRemoveOverlay, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gDecalsDestroyed = 0;
        cJNAutoRefCount<CountedDecal> decal(new CountedDecal);
        decal->Init();
        decal->SetDecalTexture(*c.texture, c.size);
        const float at[3] = {100, 0, 100};
        decal->SetPosition(at);
        decal->SetOpacityFade(2.0f, c.action, 1.0f, 0.0f);
        // (A box turned inside out or of no numbers is not filed; such a decal still holds itself.)
        EXPECT_EQ(decal->PlaceInOccupantManager(true), c.size >= 0.0f);
        if (c.shown)
            decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
        EXPECT_EQ(decal->GetOverlayId(), 0xFFFFFFFFu);
        CountedDecal* const raw = decal.get();
        decal = nullptr; // the owner lets go
        ticks->Tick(16.0f);
        for (int i = 0; i < 3; ++i)
            Deliver();
        EXPECT_TRUE(ticks->targets.empty()) << "still ticking";
        if (c.action == Action::kCompletionRemoveProp) {
            EXPECT_EQ(gDecalsDestroyed, 1) << "never taken out of the city";
            EXPECT_EQ(manager->GetOccupantCount(), 0u);
            continue;
        }
        EXPECT_EQ(gDecalsDestroyed, 0);
        cJNAutoRefCount<CountedDecal> held(raw);
        held->PlaceInOccupantManager(false);
        held->Shutdown();
        held = nullptr;
        Deliver();
    }
    EXPECT_TRUE(terrain.staticDecals.decals.empty());
    EXPECT_TRUE(terrain.dynamicDecals.decals.empty());
}

// The same for a decal the overlay manager refuses to lay (its texture is not there): it is given no
// overlay when shown, and never will be, so its fade ends at once.
TEST_F(Decal, AFadeWhoseOverlayIsRefusedEndsAtOnce) {
    const cKWPersistResourceKey missing(0x7AB50E44, 0x100, 0x66);
    terrain.staticDecals.missingTexture = missing;
    terrain.dynamicDecals.missingTexture = missing;
    gDecalsDestroyed = 0;
    cJNAutoRefCount<CountedDecal> decal(new CountedDecal);
    decal->Init();
    decal->SetDecalTexture(missing, 8.0f);
    const float at[3] = {100, 0, 100};
    decal->SetPosition(at);
    decal->SetOpacityFade(2.0f, Action::kCompletionRemoveProp, 1.0f, 0.0f);
    ASSERT_TRUE(decal->PlaceInOccupantManager(true));
    decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_EQ(decal->GetOverlayId(), 0xFFFFFFFFu);
    decal = nullptr; // the owner lets go
    ticks->Tick(16.0f);
    for (int i = 0; i < 3; ++i)
        Deliver();
    EXPECT_TRUE(ticks->targets.empty()) << "still ticking";
    EXPECT_EQ(gDecalsDestroyed, 1) << "never taken out of the city";
    EXPECT_EQ(manager->GetOccupantCount(), 0u);
}

// A fade started while the end of the one before is still on its way is not ended by it.
TEST_F(Decal, ANewFadeIsNotEndedByTheEndOfTheOneBefore) {
    auto decal = Placed(1.0f, Action::kCompletionKeep, 0.0f, 1.0f);
    decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
    ticks->Tick(1500.0f); // the fade in ends; its end is queued
    decal->SetOpacityFade(2.0f, Action::kCompletionRemoveOverlay, 1.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
        Deliver();
    EXPECT_TRUE(ticks->IsRegistered(decal.get()));
    ASSERT_NE(OverlayOf(*decal), nullptr) << "the fade out ended before it began";
    ticks->Tick(1000.0f);
    EXPECT_NEAR(OverlayOf(*decal)->alpha, 0.5f, 1e-5f);
    ticks->Tick(1000.0f);
    for (int i = 0; i < 3; ++i)
        Deliver();
    EXPECT_EQ(OverlayOf(*decal), nullptr);
    EXPECT_FALSE(ticks->IsRegistered(decal.get()));
    decal->PlaceInOccupantManager(false);
    decal->Shutdown();
}

TEST_F(Decal, ADecalShutDownAndLetGoWhileItsFadeEndIsQueuedGoesWhenItArrives) {
    // Never filed, so only its owner and the queued message hold it; the message finds it shut down.
    gDecalsDestroyed = 0;
    {
        cJNAutoRefCount<CountedDecal> decal(new CountedDecal);
        decal->Init();
        decal->SetDecalTexture(kTexture, 8.0f);
        decal->SetOpacityFade(1.0f, Action::kCompletionRemoveOverlay, 1.0f, 0.0f);
        decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
        ASSERT_NE(OverlayOf(*decal), nullptr);
        ticks->Tick(1500.0f); // the fade ends; its message waits for the tick walk to be over
        decal->Shutdown();
        EXPECT_TRUE(terrain.dynamicDecals.decals.empty());
    }
    EXPECT_EQ(gDecalsDestroyed, 0) << "the queued message holds it";
    Deliver();
    EXPECT_EQ(gDecalsDestroyed, 1);
    EXPECT_TRUE(terrain.dynamicDecals.decals.empty());
    EXPECT_TRUE(ticks->targets.empty());
}

TEST_F(Decal, TheSelfReferenceOfALoadedDecalIsBalanced) {
    gDecalsDestroyed = 0;
    std::vector<uint8> bytes;
    {
        auto decal = Placed(1.0f, Action::kCompletionRemoveProp, 1.0f, 0.0f);
        decal->SetFlag(kVX9OccupantFlagRubble);
        bytes = VariantRecordBytes(*decal);
        decal->PlaceInOccupantManager(false);
        decal->Shutdown();
    }
    Deliver();
    EXPECT_EQ(gDecalsDestroyed, 1) << "the saved decal's own reference was given back";

    // A decal read mid-fade whose city is then refused is let go by the loader unstarted: the
    // mark's reference is not taken yet, and the decal goes with the loader's.
    {
        cJNAutoRefCount<CountedDecal> refused(new CountedDecal);
        ASSERT_TRUE(ReadInto(*refused, bytes));
        EXPECT_TRUE(refused->HoldsItself());
    }
    EXPECT_EQ(gDecalsDestroyed, 2) << "a decal of a refused load does not keep itself";

    // Loaded: the mark brings its reference once the decal is initialised, and it ticks again.
    cJNAutoRefCount<CountedDecal> loaded(new CountedDecal);
    ASSERT_TRUE(ReadInto(*loaded, bytes));
    EXPECT_EQ(VariantRecordBytes(*loaded), bytes);
    EXPECT_TRUE(loaded->HoldsItself());
    EXPECT_TRUE(loaded->IsFlagSet(kVX9OccupantFlagRubble));
    loaded->ClearFlag(kVX9OccupantFlagInManager); // the saved mark of where it was; filed anew here
    ASSERT_TRUE(loaded->PlaceInOccupantManager(true));
    Deliver(); // the announcement lets go of its reference
    EXPECT_EQ(loaded->AddRef(), 4u) << "the test's, the manager's, the decal's own, and this one";
    loaded->Release();
    EXPECT_TRUE(ticks->IsRegistered(loaded.get()));
    loaded->SetFlag(kVX9OccupantFlagModelsInRenderer);
    loaded = nullptr;
    ticks->Tick(2000.0f);
    for (int i = 0; i < 3; ++i)
        Deliver();
    EXPECT_EQ(gDecalsDestroyed, 3);

    // A loaded decal that is only shut down gives back the same reference.
    cJNAutoRefCount<CountedDecal> again(new CountedDecal);
    ASSERT_TRUE(ReadInto(*again, bytes));
    again->Shutdown();
    EXPECT_EQ(again->AddRef(), 2u);
    again->Release();
    again = nullptr;
    EXPECT_EQ(gDecalsDestroyed, 4);

    // Read twice, the mark's reference is taken once; read again from a record without the mark,
    // the decal gives it back.
    std::vector<uint8> unmarked;
    {
        auto decal = Placed(1.0f, Action::kCompletionKeep, 1.0f, 0.0f);
        ASSERT_FALSE(decal->HoldsItself());
        unmarked = VariantRecordBytes(*decal);
        decal->PlaceInOccupantManager(false);
        decal->Shutdown();
    }
    Deliver();
    cJNAutoRefCount<CountedDecal> twice(new CountedDecal);
    ASSERT_TRUE(ReadInto(*twice, bytes));
    ASSERT_TRUE(ReadInto(*twice, bytes));
    EXPECT_TRUE(twice->HoldsItself());
    ASSERT_TRUE(twice->Init());
    ASSERT_TRUE(ReadInto(*twice, bytes));
    EXPECT_EQ(twice->AddRef(), 3u) << "the test's, the decal's own, and this one";
    twice->Release();
    ASSERT_TRUE(ReadInto(*twice, unmarked));
    EXPECT_FALSE(twice->HoldsItself());
    EXPECT_EQ(twice->AddRef(), 2u) << "the test's and this one";
    twice->Release();
    twice->Shutdown();
}

// A decal that is to leave the city when its fade ends, taken out by someone else (a bulldozer, a
// city being cleared) while that end is queued: it goes once, and the end finds nothing to redo.
TEST_F(Decal, ADecalTakenOutWhileItsEndIsQueuedGoesOnce) {
    for (bool shutDown : {true, false}) {
        SCOPED_TRACE(shutDown);
        gDecalsDestroyed = 0;
        CountedDecal* decal = Placed(1.0f, Action::kCompletionRemoveProp, 1.0f, 0.0f).get();
        decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
        Deliver();
        ticks->Tick(1500.0f); // the fade ends; its end waits in the queue
        ASSERT_TRUE(manager->RemoveOccupant(decal->AsOccupant(), shutDown, 0));
        for (int i = 0; i < 4; ++i)
            Deliver();
        EXPECT_EQ(gDecalsDestroyed, 1);
        EXPECT_EQ(manager->GetOccupantCount(), 0u);
        EXPECT_TRUE(terrain.dynamicDecals.decals.empty());
        EXPECT_TRUE(ticks->targets.empty());
    }
}

class EffectProp : public PropWorld {
protected:
    cJNAutoRefCount<cVX9PropOccupantVisualEffect> NewEffect() {
        return cJNAutoRefCount<cVX9PropOccupantVisualEffect>(new cVX9PropOccupantVisualEffect);
    }
    std::vector<std::string> Journal() {
        std::vector<std::string> j;
        j.swap(effects.journal);
        return j;
    }
};

TEST_F(EffectProp, PerStateNamesChooseTheEffect) {
    auto prop = NewEffect();
    SetString(prop.get(), kVX9PropertyStateEffectNames, "smoke");
    SetString(prop.get(), kVX9PropertyStateEffectNames + 1, "off");
    SetString(prop.get(), kVX9PropertyStateEffectNames + 2, "fire");
    SetString(prop.get(), kVX9PropertyStateEffectNames + 4, "not counted: 3 is missing");
    prop->Init();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"made smoke"}));
    float min[3], max[3];
    prop->GetBoundingBox(min, max);
    EXPECT_FLOAT_EQ(max[0] - min[0], 16.0f) << "the default size";

    prop->SetFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"start smoke 0"}));
    prop->SetState(1); // "off": no effect
    EXPECT_EQ(Journal(), (std::vector<std::string>{"stop smoke 0", "gone smoke"}));
    EXPECT_EQ(prop->GetEffect(), nullptr);
    prop->SetState(2);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"made fire", "start fire 0"}));
    prop->SetState(4); // past the three names: no effect, the name stays
    EXPECT_EQ(Journal(), (std::vector<std::string>{"stop fire 0", "gone fire"}));
    EXPECT_STREQ(prop->GetEffectName().ToChar(), "fire");
    prop->SetState(0);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"made smoke", "start smoke 0"}));
    prop->ClearFlag(kVX9OccupantFlagModelsInRenderer);
    prop->SetFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"stop smoke 1", "start smoke 1"}));
    prop->Shutdown();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"stop smoke 0", "gone smoke"}));

    // Per-state ids; an effect that cannot be made leaves none.
    auto byId = NewEffect();
    cVXPropertyHelp::SetPropertyValue(byId.get(), kVX9PropertyStateEffectIds, uint32(7));
    cVXPropertyHelp::SetPropertyValue(byId.get(), kVX9PropertyStateEffectIds + 1, uint32(5000));
    byId->Init();
    byId->SetState(1);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"made #7", "gone #7"}));
    EXPECT_EQ(byId->GetEffect(), nullptr);
    EXPECT_TRUE(byId->IsRunning()) << "the next effect made starts";
    byId->Shutdown();
}

TEST_F(EffectProp, NamedEffectsFollowThePropsPlaceAndTurn) {
    auto prop = NewEffect();
    prop->Init();
    EXPECT_EQ(prop->GetEffect(), nullptr);
    prop->SetEffectType("sparks");
    ASSERT_NE(effects.last, nullptr);
    const float at[3] = {50, 2, 70};
    prop->SetPosition(at);
    prop->SetOrientation(1);
    const VX9EffectTransform& t = effects.last->transform;
    EXPECT_FLOAT_EQ(t.translation[0], 50.0f);
    EXPECT_FLOAT_EQ(t.translation[1], 2.0f);
    EXPECT_FLOAT_EQ(t.translation[2], 70.0f);
    EXPECT_NEAR(t.rotation[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(t.rotation[0][2], -1.0f, 1e-6f) << "a quarter turn the other way round";
    EXPECT_FALSE(prop->StopEffect(true)) << "not running yet";
    EXPECT_TRUE(prop->StartEffect(false));
    EXPECT_TRUE(prop->StopEffect(true));
    prop->SetEffectType(uint32(9));
    EXPECT_EQ(prop->GetEffectName().Strlen(), 0u);
    EXPECT_EQ(effects.last->name, "#9");
    prop->Shutdown();
}

TEST_F(EffectProp, OnlyVersionThreeRecordsAreRead) {
    auto prop = NewEffect();
    prop->SetEffectType("dust");
    std::vector<uint8> bytes = VariantRecordBytes(*prop);
    auto copy = NewEffect();
    ASSERT_TRUE(ReadInto(*copy, bytes));
    EXPECT_EQ(VariantRecordBytes(*copy), bytes);
    copy->Init();
    EXPECT_EQ(effects.last->name, "dust") << "a read effect is made again at Init";
    bytes[0] = 2;
    EXPECT_FALSE(ReadInto(*NewEffect(), bytes));
    copy->Shutdown();
    prop->Shutdown();
}

class ControllerProp : public PropWorld {};

TEST_F(ControllerProp, TemplatesFollowTheState) {
    cJNAutoRefCount<cVX9PropOccupantAutomataController> prop(new cVX9PropOccupantAutomataController);
    SetString(prop.get(), kVX9PropertyExemplarName, "crowd");
    prop->Init();
    EXPECT_EQ(controllers.made, std::vector<std::string>{"crowd"});
    EXPECT_TRUE(prop->IsActive());
    prop->SetState(2);
    EXPECT_EQ(controllers.made, (std::vector<std::string>{"crowd", "crowd_2"}));
    ASSERT_EQ(controllers.live.size(), 1u) << "the old controller left the manager";
    EXPECT_TRUE(static_cast<FakeController*>(controllers.live[0])->active) << "activity carried over";
    prop->SetState(0);
    EXPECT_EQ(controllers.made.back(), "crowd");
    EXPECT_FALSE(prop->ActivateController(false));
    EXPECT_FALSE(static_cast<FakeController*>(controllers.live[0])->active);
    prop->SetControllerTemplate("missing");
    EXPECT_EQ(prop->GetController(), nullptr);
    EXPECT_TRUE(controllers.live.empty());
    prop->SetControllerTemplate("parade");

    // Saved and read back, the controller is made again at Init from the stored template. (Property
    // values travel only in saved cities, so the exemplar name goes first.)
    prop->RemoveProperty(kVX9PropertyExemplarName, false);
    const std::vector<uint8> bytes = VariantRecordBytes(*prop);
    cJNAutoRefCount<cVX9PropOccupantAutomataController> copy(new cVX9PropOccupantAutomataController);
    ASSERT_TRUE(ReadInto(*copy, bytes));
    EXPECT_EQ(VariantRecordBytes(*copy), bytes);
    copy->Init();
    EXPECT_EQ(controllers.live.size(), 2u);
    prop->Shutdown();
    copy->Shutdown();
    EXPECT_TRUE(controllers.live.empty());
}

// The props the timers drive keep their state changes coming until the news of their removal
// arrives: a prop the city has shut down by then makes no new effect or controller for its new
// state (nothing would ever take it away), and filed again it makes the one of its state.
TEST_F(ControllerProp, ShutDownPropsMakeNothingForANewStateUntilStartedAgain) {
    cJNAutoRefCount<cVX9PropOccupantAutomataController> crowd(new cVX9PropOccupantAutomataController);
    SetString(crowd.get(), kVX9PropertyExemplarName, "crowd");
    cJNAutoRefCount<cVX9PropOccupantVisualEffect> smoke(new cVX9PropOccupantVisualEffect);
    SetString(smoke.get(), kVX9PropertyStateEffectNames, "smoke");
    SetString(smoke.get(), kVX9PropertyStateEffectNames + 1, "fire");
    cVX9PropOccupant* const props[] = {crowd.get(), smoke.get()};
    for (cVX9PropOccupant* prop : props) {
        ASSERT_TRUE(prop->PlaceInOccupantManager(true));
        prop->SetFlag(kVX9OccupantFlagModelsInRenderer);
        ASSERT_TRUE(manager->RemoveOccupant(prop->AsOccupant(), true, 0));
        Deliver();
        prop->SetState(1);
    }
    EXPECT_TRUE(controllers.live.empty()) << controllers.live.size() << " controllers for a prop gone";
    EXPECT_EQ(smoke->GetEffect(), nullptr);
    EXPECT_EQ(effects.journal.back(), "gone smoke");

    for (cVX9PropOccupant* prop : props) {
        prop->ClearFlag(kVX9OccupantFlagInManager);
        ASSERT_TRUE(prop->PlaceInOccupantManager(true));
    }
    ASSERT_EQ(controllers.live.size(), 1u);
    EXPECT_EQ(controllers.made.back(), "crowd_1");
    ASSERT_NE(smoke->GetEffect(), nullptr);
    EXPECT_EQ(effects.last->name, "fire");
    for (cVX9PropOccupant* prop : props) {
        prop->PlaceInOccupantManager(false);
        prop->Shutdown();
    }
    EXPECT_TRUE(controllers.live.empty());
    Deliver();
}

class BurntBuilding : public PropWorld {};

TEST_F(BurntBuilding, TakesTheBuildingsBoundsAndDrawsOneGroundQuad) {
    cJNAutoRefCount<cVX9PropOccupant> building(new cVX9PropOccupant);
    const float bmin[3] = {32, 4, 48}, bmax[3] = {64, 40, 96};
    building->SetBoundingBox(bmin, bmax);

    cJNAutoRefCount<cVX9PropOccupantBurntBuilding> ruin(new cVX9PropOccupantBurntBuilding);
    ruin->SetBoundsFromOccupant(building.get());
    ruin->Init();
    ASSERT_EQ(direct.asked.size(), 5u);
    for (const cKWPersistResourceKey& key : direct.asked)
        EXPECT_EQ(key, cKWPersistResourceKey(0x7AB50E44, 0x1ABE787D, 0xA9F0E710));
    const VX9GroundQuad* quad = ruin->GetQuad();
    ASSERT_NE(quad, nullptr);
    const float expected[4][3] = {{32, 4.1f, 48}, {64, 4.1f, 48}, {64, 4.1f, 96}, {32, 4.1f, 96}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(quad->corners[i][k], expected[i][k]);
    EXPECT_FLOAT_EQ(quad->textureOrigin[0], 2.0f);
    EXPECT_FLOAT_EQ(quad->textureOrigin[2], 3.0f);
    EXPECT_EQ(quad->depthOffset, 5);
    EXPECT_NE(quad->renderState, 0u);
    uint32 sort = 0;
    EXPECT_TRUE(ruin->GetSortValue(sort));
    EXPECT_EQ(sort, 22u) << "the first binding's word";

    ruin->SetFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_TRUE(direct.IsModelInserted(static_cast<cIVX9DirectModel*>(ruin.get())));
    ruin->Draw(nullptr, true);
    EXPECT_TRUE(direct.drawn.empty()) << "nothing in the translucent pass";
    ruin->Draw(nullptr, false);
    ASSERT_EQ(direct.drawn.size(), 1u);
    direct.zoom = 7;
    ruin->Draw(nullptr, false);
    EXPECT_EQ(direct.drawn.size(), 1u) << "no binding for that zoom";
    ruin->ClearFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_FALSE(direct.IsModelInserted(static_cast<cIVX9DirectModel*>(ruin.get())));

    // The record keeps the bounds; a loaded ruin builds its quad at Init.
    const std::vector<uint8> bytes = VariantRecordBytes(*ruin);
    cJNAutoRefCount<cVX9PropOccupantBurntBuilding> copy(new cVX9PropOccupantBurntBuilding);
    ASSERT_TRUE(ReadInto(*copy, bytes));
    EXPECT_EQ(VariantRecordBytes(*copy), bytes);
    copy->Init();
    ASSERT_NE(copy->GetQuad(), nullptr);
    EXPECT_FLOAT_EQ(copy->GetQuad()->corners[2][2], 96.0f);
    copy->SetFlag(kVX9OccupantFlagModelsInRenderer);
    ruin->Shutdown();
    copy->Shutdown();
    EXPECT_EQ(direct.bindings, 0) << "every binding given back";
    EXPECT_TRUE(direct.models.empty()) << "a ruin shut down is no longer drawn";
}

// Every kind, made by class id through the object model, announces its life in order and comes back
// from its record byte for byte with its flags.
class EveryKind : public PropWorld {
protected:
    EveryKind() {
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        EXPECT_TRUE(VX9RegisterPropOccupantClasses());
    }
};

TEST_F(EveryKind, LifeMessagesInOrderAndRecordsWithTheirFlags) {
    const uint32 kinds[] = {kVX9PropOccupantCLSID, kVX9PropOccupantTerrainDecalCLSID,
                            kVX9PropOccupantVisualEffectCLSID, kVX9PropOccupantAutomataControllerCLSID,
                            kVX9PropOccupantBurntBuildingCLSID};
    for (uint32 clsid : kinds) {
        SCOPED_TRACE(clsid);
        cJNAutoRefCount<cIVX9PropOccupant> prop;
        ASSERT_TRUE(KWCOM()->GetClassObject(clsid, kIVX9PropOccupantIID, prop.AsPPVoidParam()));
        cIVX9Occupant* occupant = prop->AsOccupant();
        EXPECT_EQ(occupant->GetType(), 0xA823821Eu);
        cJNAutoRefCount<cIKWSerializable> stored;
        ASSERT_TRUE(occupant->QueryInterface(kIKWSerializableIID, stored.AsPPVoidParam()));
        EXPECT_EQ(stored->GetKWCLSID(), clsid);

        const float size[3] = {8, 8, 8};
        prop->SetSize(size);
        const float at[3] = {200, 0, 300};
        occupant->SetPosition(at);
        prop->SetPropType(0x1000 + clsid % 7);
        prop->SetState(1);
        Delivered();
        ASSERT_TRUE(prop->PlaceInOccupantManager(true));
        occupant->SetVisibility(false, true);
        occupant->SetFlag(kVX9OccupantFlagRubble | kVX9OccupantFlagNetworkProp | kVX9OccupantFlagModelsInRenderer);
        const std::vector<uint8> bytes = VariantRecordBytes(*stored);
        EXPECT_TRUE(prop->PlaceInOccupantManager(false));
        occupant->Shutdown();
        EXPECT_EQ(Delivered(), (std::vector<uint32>{kVX9MsgOccupantCreated, kVX9MsgOccupantInserted,
                                                    kVX9MsgOccupantChanged, kVX9MsgOccupantRemoved,
                                                    kVX9MsgOccupantDestroyed}));

        cJNAutoRefCount<cIKWSerializable> copy;
        ASSERT_TRUE(KWCOM()->GetClassObject(clsid, kIKWSerializableIID, copy.AsPPVoidParam()));
        ASSERT_TRUE(ReadInto(*copy, bytes));
        EXPECT_EQ(VariantRecordBytes(*copy), bytes);
        cJNAutoRefCount<cIVX9Occupant> back;
        ASSERT_TRUE(copy->QueryInterface(kIVX9OccupantIID, back.AsPPVoidParam()));
        EXPECT_EQ(back->GetFlags(),
                  kVX9OccupantFlagInManager | kVX9OccupantFlagRubble | kVX9OccupantFlagNetworkProp)
            << "saved while filed and shown: where it was is kept, the renderer's flag is not";
        cJNAutoRefCount<cIVX9PropOccupant> backProp;
        ASSERT_TRUE(copy->QueryInterface(kIVX9PropOccupantIID, backProp.AsPPVoidParam()));
        EXPECT_EQ(backProp->GetState(), 1);
        EXPECT_EQ(backProp->GetPropType(), 0x1000 + clsid % 7);

        // Damaged records are refused whole, at every length.
        for (uint32 n = 0; n + 1 < bytes.size(); n += 3) {
            cJNAutoRefCount<cIKWSerializable> cut;
            ASSERT_TRUE(KWCOM()->GetClassObject(clsid, kIKWSerializableIID, cut.AsPPVoidParam()));
            cJNMemIStream part(bytes.data(), n);
            EXPECT_FALSE(cut->Read(part)) << n;
        }
        back->Shutdown();
        Deliver();
    }
}

// Each variant's record: u16 version 3, the whole prop record, then the variant's own fields.
TEST_F(EveryKind, VariantRecordsFollowThePropRecord) {
    cJNAutoRefCount<cVX9PropOccupantTerrainDecal> decal(new cVX9PropOccupantTerrainDecal);
    decal->Init();
    decal->SetDecalTexture(kTexture, 32.0f);
    const float at[3] = {100, 0, 200};
    decal->SetPosition(at);
    decal->SetOpacity(0.5f);
    decal->SetOpacityFade(2.0f, cIVX9PropOccupantTerrainDecal::kCompletionRemoveOverlay, 1.0f, 0.0f);
    ASSERT_TRUE(decal->IsTicking());
    cJNMemOStream decalFields;
    decalFields.SetUint32(0xFFFFFFFF); // no overlay yet
    for (uint32 v : {kTexture.mType, kTexture.mGroup, kTexture.mInstance})
        decalFields.SetUint32(v);
    for (float v : {32.0f, 100.0f, 200.0f, 0.5f, 1.0f, 0.0f, -0.5f}) // size, centre, opacity, fade
        decalFields.SetFloat32(v);
    decalFields.SetSint8(1); // completion action
    decalFields.SetUint8(0); // holds itself
    decalFields.SetUint8(1); // ticking

    cJNAutoRefCount<cVX9PropOccupantVisualEffect> effect(new cVX9PropOccupantVisualEffect);
    effect->SetEffectType("dust");
    cJNMemOStream effectFields;
    effectFields.SetUint8(0); // running: made, but never started
    effectFields.SetUint8(1); // first start
    effectFields.SetJNCharStr("dust");
    effectFields.SetUint32(0);

    cJNAutoRefCount<cVX9PropOccupantAutomataController> controller(new cVX9PropOccupantAutomataController);
    controller->SetControllerTemplate("crowd");
    controller->ActivateController(true);
    cJNMemOStream controllerFields;
    controllerFields.SetUint8(1);
    controllerFields.SetJNCharStr("crowd");

    cJNAutoRefCount<cVX9PropOccupant> building(new cVX9PropOccupant);
    const float lo[3] = {16, 1, 32}, hi[3] = {48, 20, 80};
    building->SetBoundingBox(lo, hi);
    cJNAutoRefCount<cVX9PropOccupantBurntBuilding> ruin(new cVX9PropOccupantBurntBuilding);
    ruin->SetBoundsFromOccupant(building.get());
    cJNMemOStream ruinFields;
    for (float v : {16.0f, 1.0f, 32.0f, 48.0f, 20.0f, 80.0f})
        ruinFields.SetFloat32(v);

    const struct {
        cVX9PropOccupant* prop;
        const cJNMemOStream& own;
        const char* what;
    } rows[] = {
        {decal.get(), decalFields, "terrain decal"},
        {effect.get(), effectFields, "visual effect"},
        {controller.get(), controllerFields, "automata controller"},
        {ruin.get(), ruinFields, "burnt building"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<uint8> bytes = VariantRecordBytes(*static_cast<cIKWSerializable*>(r.prop));
        cJNMemOStream expected;
        expected.SetUint16(3);
        ASSERT_TRUE(r.prop->cVX9PropOccupant::Write(expected));
        expected.SetVoid(r.own.GetData(), r.own.GetSize());
        EXPECT_EQ(bytes, std::vector<uint8>(expected.GetData(), expected.GetData() + expected.GetSize()));
    }
    decal->Shutdown();
    effect->Shutdown();
    controller->Shutdown();
    ruin->Shutdown();
}
