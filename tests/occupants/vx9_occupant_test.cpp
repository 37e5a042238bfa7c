#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "at_scope_end.h"
#include "occupants/occupant_world.h"
#include "occupants/test_placeable.h"
#include "occupants/vx9_occupant.h"
#include "occupants/vx9_placeable_object.h"
#include "props/vx_property_help.h"
#include "util/io/jn_mem_stream.h"

using occtest::OccupantWorld;
using propstest::ExemplarKey;

namespace {

// An occupant with a box of its own that counts the calls of SetAllFlags.
class BoxedOccupant : public cVX9Occupant {
public:
    BoxedOccupant(float x0, float z0, float x1, float z1) : mBox{x0, 0, z0, x1, 0, z1} {}
    void GetBoundingBox(float min[3], float max[3]) const override {
        for (int i = 0; i < 3; ++i) {
            min[i] = mBox[i];
            max[i] = mBox[3 + i];
        }
    }
    void SetAllFlags(uint32 flags) override {
        ++setAllFlagsCalls;
        cVX9Occupant::SetAllFlags(flags);
    }
    float mBox[6];
    int setAllFlagsCalls = 0;
};

occtest::TestPlaceable gPlaceable;

// A new occupant held by the test.
cJNAutoRefCount<cVX9Occupant> NewOccupant() {
    return cJNAutoRefCount<cVX9Occupant>(new cVX9Occupant);
}

} // namespace

class Occupant : public OccupantWorld {};

TEST_F(Occupant, LifeMessagesComeOnceAndInOrder) {
    auto occupant = NewOccupant();
    EXPECT_TRUE(occupant->Shutdown());
    EXPECT_TRUE(Delivered().empty()) << "never initialised: nothing to announce";
    EXPECT_TRUE(occupant->Init());
    EXPECT_TRUE(occupant->Init());
    EXPECT_TRUE(occupant->IsInitialized());
    occupant->SetVisibility(false, true);
    occupant->SetVisibility(false, true);
    occupant->AddOccupantGroup(0x1234);
    occupant->AddOccupantGroup(0x1234);
    occupant->SetHighlight(3, true);
    occupant->Shutdown();
    occupant->Shutdown();
    EXPECT_EQ(Delivered(),
              (std::vector<uint32>{kVX9MsgOccupantCreated, kVX9MsgOccupantChanged, kVX9MsgOccupantGroupAdded,
                                   kVX9MsgOccupantChanged, kVX9MsgOccupantDestroyed}));

    // The layout: occupant, visible, type, extra.
    occupant->Init();
    occupant->SetVisibility(true, false);
    occupant->AddOccupantGroup(0x99);
    Deliver();
    ASSERT_EQ(messages.seen.size(), 2u);
    const occtest::Seen expected{kVX9MsgOccupantGroupAdded, static_cast<cIVX9Occupant*>(occupant.get()), 1,
                                 kVX9OccupantTypeDefault, 0x99};
    EXPECT_EQ(messages.seen[1], expected);
    occupant->Shutdown();
}

TEST_F(Occupant, HighlightOfALoadedOccupantIsClearedAtInitWithoutACreatedMessage) {
    auto original = NewOccupant();
    original->SetHighlight(5, false);
    cJNMemOStream out;
    ASSERT_TRUE(original->Write(out));
    auto loaded = NewOccupant();
    cJNMemIStream in(out.GetData(), out.GetSize());
    ASSERT_TRUE(loaded->Read(in));
    EXPECT_EQ(loaded->GetHighlight(), 5);
    EXPECT_FALSE(loaded->IsInitialized());
    loaded->Init();
    EXPECT_EQ(loaded->GetHighlight(), 0);
    Deliver();
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].type, kVX9MsgOccupantHighlighted);
    EXPECT_EQ(messages.seen[0].visible, 5u) << "word 2: the previous level";
    EXPECT_EQ(messages.seen[0].occupantType, 0u) << "word 3: the new level";
    loaded->Shutdown();
}

TEST_F(Occupant, HighlightAndVisibilityAnnounceOnlyRealChanges) {
    auto occupant = NewOccupant();
    occupant->SetHighlight(3, true);
    EXPECT_EQ(occupant->GetHighlight(), 3);
    EXPECT_TRUE(Delivered().empty()) << "not initialised: stored, not announced";
    occupant->Init();
    Delivered();
    occupant->SetHighlight(19, true);
    EXPECT_EQ(occupant->GetHighlight(), 3);
    occupant->SetVisibility(true, true);
    EXPECT_TRUE(Delivered().empty()) << "level 19 keeps its low bits, 3; visible was visible";
    occupant->SetHighlight(4, true);
    EXPECT_EQ(Delivered(), (std::vector<uint32>{kVX9MsgOccupantChanged}));
    occupant->Shutdown();
}

TEST_F(Occupant, RemovalLocksCountPerMaskAndNeverWrap) {
    auto occupant = NewOccupant();
    occupant->SetRemovalFlags(3);
    EXPECT_FALSE(occupant->CanRemove(2));
    EXPECT_FALSE(occupant->CanRemove(1));
    occupant->UnsetRemovalFlags(1);
    EXPECT_TRUE(occupant->CanRemove(1));
    EXPECT_FALSE(occupant->CanRemove(2));
    EXPECT_TRUE(occupant->CanRemove(3)) << "with bit 0x1 in the mask only its own counter is asked";
    EXPECT_TRUE(occupant->CanRemove(0));
    occupant->UnsetRemovalFlags(2);
    occupant->UnsetRemovalFlags(2);
    EXPECT_TRUE(occupant->CanRemove(2)) << "giving back more than was taken stops at 0";

    for (int i = 0; i < 300; ++i)
        occupant->SetRemovalFlags(1);
    for (int i = 0; i < 299; ++i)
        occupant->UnsetRemovalFlags(1);
    EXPECT_FALSE(occupant->CanRemove(1)) << "256 locks do not wrap to none";
    occupant->UnsetRemovalFlags(1);
    EXPECT_TRUE(occupant->CanRemove(1));
}

TEST_F(Occupant, FlagsGoThroughSetAllFlagsOnlyWhenTheyChange) {
    cJNAutoRefCount<BoxedOccupant> held(new BoxedOccupant(0, 0, 0, 0));
    BoxedOccupant& occupant = *held;
    EXPECT_EQ(occupant.GetFlags(), kVX9OccupantFlagVisible);
    occupant.SetFlag(kVX9OccupantFlagVisible);
    occupant.ClearFlag(kVX9OccupantFlagRubble);
    EXPECT_EQ(occupant.setAllFlagsCalls, 0);
    occupant.SetFlag(kVX9OccupantFlagRubble | kVX9OccupantFlagVisible);
    occupant.ClearFlag(kVX9OccupantFlagVisible);
    EXPECT_EQ(occupant.setAllFlagsCalls, 2);
    EXPECT_TRUE(occupant.IsFlagSet(kVX9OccupantFlagRubble));
    EXPECT_TRUE(occupant.IsFlagSet(0)) << "no bits asked: true";
    EXPECT_FALSE(occupant.IsFlagSet(kVX9OccupantFlagRubble | kVX9OccupantFlagVisible));
    occupant.SetVisibility(true, false);
    EXPECT_EQ(occupant.setAllFlagsCalls, 2) << "visibility writes the byte directly";
}

TEST_F(Occupant, BoundingCityCellsInsetTheBox) {
    const struct {
        float x0, z0, x1, z1;
        VX9Rect<int32> cells;
    } rows[] = {
        {32, 32, 48, 48, {2, 2, 2, 2}},
        {31.995f, 0, 32, 16, {2, 0, 1, 0}}, // an empty rectangle
        {-16, 0, 0.5f, 15.99f, {-1, 0, 0, 0}},
        {0, 0, 0, 0, {0, 0, -1, -1}},
    };
    for (const auto& r : rows) {
        BoxedOccupant occupant(r.x0, r.z0, r.x1, r.z1);
        VX9Rect<int32> cells;
        occupant.GetBoundingCityCells(cells);
        EXPECT_EQ(cells, r.cells) << r.x0 << ", " << r.z0;
    }
}

TEST_F(Occupant, GroupsComeFromTheOwnTableOrTheDefaultExemplar) {
    auto exemplar = NewExemplar(ExemplarKey(9));
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyOccupantGroups,
                                      std::vector<uint32>{0x10, 0, 0x20});
    Store(ExemplarKey(9), Bytes(*exemplar));
    EXPECT_TRUE(cVX9Occupant::IsOccupantGroup(ExemplarKey(9), 0x20));
    EXPECT_FALSE(cVX9Occupant::IsOccupantGroup(ExemplarKey(9), 0x30));
    std::vector<uint32> listed{7};
    cVX9Occupant::GetOccupantGroups(ExemplarKey(9), listed);
    EXPECT_EQ(listed, (std::vector<uint32>{0x10, 0, 0x20})) << "zeros included";
    cVX9Occupant::GetOccupantGroups(ExemplarKey(10), listed);
    EXPECT_TRUE(listed.empty());

    auto occupant = NewOccupant();
    std::set<uint32> groups{1};
    EXPECT_FALSE(occupant->GetOccupantGroups(groups));
    EXPECT_TRUE(groups.empty());
    occupant->SetDefaultExemplar(LoadExemplar(ExemplarKey(9)));
    EXPECT_TRUE(occupant->IsOccupantGroup(0x10));
    EXPECT_TRUE(occupant->GetOccupantGroups(groups));
    EXPECT_EQ(groups, (std::set<uint32>{0x10, 0x20})) << "zeros left out";
    occupant->AddOccupantGroup(0x20);
    occupant->AddOccupantGroup(0x30);
    EXPECT_TRUE(occupant->IsOccupantGroup(0x30));
    EXPECT_TRUE(occupant->IsOccupantGroup(0x10)) << "the own list starts from the inherited one";
    // The new list is the occupant's own: the exemplar it shares with others is left as it was.
    EXPECT_NE(cVXPropertyHolder::Find(occupant->OwnTable(), kVX9PropertyOccupantGroups), nullptr);
    auto twin = NewOccupant();
    twin->SetDefaultExemplar(occupant->GetDefaultExemplar());
    EXPECT_FALSE(twin->IsOccupantGroup(0x30));
    EXPECT_TRUE(twin->IsOccupantGroup(0x20));
}

TEST_F(Occupant, SavedAndLoadedWithItsFlagsBoxLocksAndExemplar) {
    auto exemplar = NewExemplar(ExemplarKey(4));
    Store(ExemplarKey(4), Bytes(*exemplar));
    auto occupant = NewOccupant();
    occupant->SetAllFlags(0x27);
    occupant->SetRemovalFlags(3);
    occupant->SetRemovalFlags(1);
    const uint8 box[4] = {1, 2, 3, 4};
    uint8 got[4] = {9, 9, 9, 9};
    EXPECT_FALSE(occupant->GetOccupantManagerBBox(got));
    EXPECT_EQ(got[0], 9);
    occupant->SetOccupantManagerBBox(box);
    occupant->SetDefaultExemplar(LoadExemplar(ExemplarKey(4)));

    cJNMemOStream out;
    ASSERT_TRUE(occupant->Write(out));
    const std::vector<uint8> head(out.GetData(), out.GetData() + 14);
    EXPECT_EQ(head, (std::vector<uint8>{4, 0, 1, 2, 0, 0x05, 0x25, 0x89, 0x75, 0x74, 1, 2, 3, 4}))
        << "version, locks (mask 1 high byte), highlight, flags 0x27 saved as 0x05, type, box";

    auto back = NewOccupant();
    cJNMemIStream in(out.GetData(), out.GetSize());
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(in.GetAvailable(), 0u);
    EXPECT_EQ(back->GetFlags(), 0x05u);
    EXPECT_EQ(back->GetRemovalLockCount(1), 2);
    EXPECT_EQ(back->GetRemovalLockCount(2), 1);
    EXPECT_TRUE(back->GetOccupantManagerBBox(got));
    EXPECT_EQ(std::vector<uint8>(got, got + 4), std::vector<uint8>(box, box + 4));
    ASSERT_NE(back->GetDefaultExemplar(), nullptr);
    EXPECT_EQ(back->GetKWCLSID(), 0xA9BC9AB6u);

    std::vector<uint8> old(out.GetData(), out.GetData() + out.GetSize());
    old[0] = 3;
    auto refused = NewOccupant();
    refused->SetAllFlags(0x44);
    cJNMemIStream in3(old.data(), static_cast<uint32>(old.size()));
    EXPECT_FALSE(refused->Read(in3));
    EXPECT_EQ(refused->GetFlags(), 0x44u) << "version 3 changes nothing";
    cJNMemIStream cut(out.GetData(), 9);
    EXPECT_FALSE(refused->Read(cut));
    EXPECT_EQ(refused->GetFlags(), 0x44u);
}

TEST_F(Occupant, PlaceableObjectsAreHeldAndMoveMessagesSentAtOnceWithOne) {
    auto occupant = NewOccupant();
    EXPECT_EQ(occupant->GetOrCreatePlaceableObject(), nullptr) << "no renderer: no object";
    occupant->PostOccupantMessage(kVX9MsgOccupantMoved, 0);
    EXPECT_TRUE(messages.seen.empty()) << "posted, not sent";
    EXPECT_EQ(Delivered(), (std::vector<uint32>{kVX9MsgOccupantMoved}));

    VX9SetPlaceableObjectMaker([]() -> cIVX93DPlaceableObject* {
        gPlaceable.AddRef();
        return &gPlaceable;
    });
    const AtScopeEnd undoPlaceableObjectMaker([] { VX9SetPlaceableObjectMaker(nullptr); });
    EXPECT_EQ(occupant->GetOrCreatePlaceableObject(), &gPlaceable);
    EXPECT_EQ(occupant->GetOrCreatePlaceableObject(), &gPlaceable);
    EXPECT_EQ(gPlaceable.refs, 1u);
    occupant->PostOccupantMessage(kVX9MsgOccupantMoved, 0);
    EXPECT_EQ(messages.Types(), (std::vector<uint32>{kVX9MsgOccupantMoved})) << "sent at once";
    occupant->SetPlaceableObject(nullptr);
    EXPECT_EQ(gPlaceable.refs, 0u);
    occupant->SetPlaceableObject(&gPlaceable);
    EXPECT_EQ(gPlaceable.refs, 1u);
    occupant = cJNAutoRefCount<cVX9Occupant>();
    EXPECT_EQ(gPlaceable.refs, 0u) << "released with the occupant";
}

TEST_F(Occupant, AnswersItsInterfaces) {
    cJNAutoRefCount<cIKWUnknown> made(KWCOM_CreatecVX9Occupant());
    EXPECT_EQ(KWCOM_cVX9OccupantCLSID(), 0xA9BC9AB6u);
    cJNAutoRefCount<cIVX9Occupant> occupant;
    ASSERT_TRUE(made->QueryInterface(kIVX9OccupantIID, occupant.AsPPVoidParam()));
    cJNAutoRefCount<cIKWSerializable> serial;
    ASSERT_TRUE(made->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()));
    EXPECT_EQ(serial->GetKWCLSID(), 0xA9BC9AB6u);
    cJNAutoRefCount<cIVXExemplarPropertyHolder> holder;
    EXPECT_TRUE(made->QueryInterface(kIVXExemplarPropertyHolderIID, holder.AsPPVoidParam()));
    EXPECT_NE(occupant->AsPropertyHolder(), nullptr);
    void* none = nullptr;
    EXPECT_FALSE(made->QueryInterface(0x12345678, &none));
}
