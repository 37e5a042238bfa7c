#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "framework/object/unknown_list.h"
#include "props/props_world.h"
#include "props/vx_property_help.h"
#include "util/text/jn_string.h"

namespace {

using namespace propstest;

class ExemplarChain : public PropsWorld {
protected:
    // exemplar -> cohort -> top, each setting some ids.
    void SetUp() override {
        top = NewCohort(CohortKey(1));
        top->AddProperty(0x10, 1u, false);
        top->AddProperty(0x20, 100u, false);
        top->AddProperty(0x30, 300u, false);
        cohort = NewCohort(CohortKey(2));
        ASSERT_TRUE(cohort->SetParent(top.get(), false));
        cohort->AddProperty(0x20, 200u, false);
        exemplar = NewExemplar(ExemplarKey(3));
        ASSERT_TRUE(exemplar->SetCohort(cohort.get(), false));
        exemplar->AddProperty(0x40, 400u, false);
        Deliver();
        log.seen.clear();
    }
    cJNAutoRefCount<cVXResExemplarCohort> top, cohort;
    cJNAutoRefCount<cVXResExemplar> exemplar;
};

TEST_F(ExemplarChain, LooksUpThroughThreeLevelsWithOverrides) {
    EXPECT_EQ(U32Of(*exemplar, 0x10), 1u) << "set only at the top";
    EXPECT_EQ(U32Of(*exemplar, 0x20), 200u) << "the nearer cohort wins";
    EXPECT_EQ(U32Of(*exemplar, 0x40), 400u);
    EXPECT_TRUE(exemplar->HasProperty(0x30));
    EXPECT_FALSE(exemplar->IsPropertyLocal(0x30));
    EXPECT_TRUE(exemplar->IsPropertyLocal(0x40));
    uint32 viaHelp = 0;
    EXPECT_TRUE(cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), 0x10, viaHelp));
    EXPECT_EQ(viaHelp, 1u);

    exemplar->AddProperty(0x20, 5u, false);
    EXPECT_EQ(U32Of(*exemplar, 0x20), 5u);
    EXPECT_FALSE(exemplar->RemoveProperty(0x10, true)) << "only inherited";
    EXPECT_TRUE(exemplar->RemoveProperty(0x20, false));
    EXPECT_EQ(U32Of(*exemplar, 0x20), 200u) << "removing the override exposes the cohort again";
    exemplar->AddProperty(0x20, 6u, false);
    EXPECT_TRUE(exemplar->RemoveAllProperties(false));
    EXPECT_FALSE(exemplar->HasProperty(0x40));
    EXPECT_EQ(U32Of(*exemplar, 0x30), 300u);
    EXPECT_EQ(U32Of(*exemplar, 0x20), 200u) << "with the own properties gone the cohort's show again";

    // Text set at the top reads through the whole chain.
    cVXPropertyHelp::SetPropertyValue(top->AsIVXPropertyHolder(), 0x50, cJNString("harbour"));
    cohort->RefreshFromParent(false);
    exemplar->RefreshFromParent(false);
    cJNString text;
    EXPECT_TRUE(exemplar->AsIVXPropertyHolder()->GetProperty(0x50, text));
    EXPECT_STREQ(text.ToChar(), "harbour");
    EXPECT_FALSE(exemplar->AsIVXPropertyHolder()->GetProperty(0x51, text));
}

TEST_F(ExemplarChain, LargeViewsAnswerLikeTheirTablesThroughEveryChange) {
    // Views past the size at which they are indexed, changed by every path that changes a view:
    // own properties added and replaced one by one, removed, all removed, a parent's change
    // refreshed into the child, a new parent. After each step every id (present or not, some
    // with the same low bits) answers what the own tables and the ancestry say.
    std::mt19937 rng(5);
    std::vector<uint32> ids;
    for (uint32 i = 0; i < 300; ++i)
        ids.push_back(i < 100 ? i * 0x10000u + 0x50 : rng());
    std::map<uint32, uint32> own, inherited; // the exemplar's own values; the cohort chain's
    inherited = {{0x10, 1u}, {0x20, 200u}, {0x30, 300u}};
    own = {{0x40, 400u}};
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        for (uint32 id : ids) {
            uint32 value = 0;
            const bool found = exemplar->AsIVXPropertyHolder()->GetProperty(id, value);
            const auto o = own.find(id);
            const auto in = inherited.find(id);
            const bool expected = o != own.end() || in != inherited.end();
            ASSERT_EQ(found, expected) << std::hex << id;
            if (expected)
                ASSERT_EQ(value, o != own.end() ? o->second : in->second) << std::hex << id;
            ASSERT_EQ(exemplar->HasProperty(id), expected);
        }
    };
    std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
    for (uint32 n = 0; n < 250; ++n) {
        const uint32 id = ids[pick(rng)];
        exemplar->AddProperty(id, n, false);
        own[id] = n;
        if (n % 25 == 0)
            check("adding");
    }
    check("added");
    for (uint32 n = 0; n < 60; ++n) {
        const uint32 id = ids[pick(rng)];
        EXPECT_EQ(exemplar->RemoveProperty(id, false), own.erase(id) == 1);
    }
    check("removed");
    for (uint32 n = 0; n < 40; ++n) {
        const uint32 id = ids[n];
        cohort->AddProperty(id, 7000 + n, false);
        inherited[id] = 7000 + n;
    }
    exemplar->RefreshFromParent(false); // what the cache does on the cohort's change message
    check("the cohort changed");
    ASSERT_TRUE(exemplar->SetCohort(top.get(), false));
    inherited = {{0x10, 1u}, {0x20, 100u}, {0x30, 300u}};
    check("a new parent");
    EXPECT_TRUE(exemplar->RemoveAllProperties(false));
    own.clear();
    check("all removed");
}

// A property of a class of its own that answers every u32 read with its own figure: a typed read
// through a holder must reach its override, never the stored value underneath.
class OverridingProperty : public cVXProperty {
public:
    explicit OverridingProperty(uint32 id, uint32 answer) : cVXProperty(id), answer(answer) {
        SetValUint32(1);
    }
    bool GetValUint32(uint32& out) const override {
        out = answer;
        return true;
    }
    uint32 answer;
};

TEST_F(ExemplarChain, TypedReadsOfAnIndexedViewFollowEachPropertysClassThroughChanges) {
    // Enough own properties for the view to be indexed.
    for (uint32 i = 0; i < 20; ++i)
        exemplar->AddProperty(0x1000 + i * 0x100, i, false);
    const auto own = [&](cIVXProperty* p) {
        cJNAutoRefCount<cIVXProperty> held(p);
        ASSERT_TRUE(exemplar->AddProperty(held.get(), false));
    };
    const auto plain = [](uint32 id, uint32 value) {
        auto* p = new cVXProperty(id);
        p->SetValUint32(value);
        return p;
    };
    constexpr uint32 kId = 0x1850;
    own(plain(kId, 8));
    EXPECT_EQ(U32Of(*exemplar, kId), 8u);
    EXPECT_EQ(U32Of(*exemplar, 0x1000 + 5 * 0x100), 5u);

    // The same id given another object in place, both ways.
    own(new OverridingProperty(kId, 77));
    EXPECT_EQ(U32Of(*exemplar, kId), 77u) << "a plain property replaced by one of another class";
    own(plain(kId, 9));
    EXPECT_EQ(U32Of(*exemplar, kId), 9u) << "and back";
    own(new OverridingProperty(kId, 78));
    EXPECT_EQ(U32Of(*exemplar, kId), 78u);

    // Entries inserted in front move it along the view.
    for (uint32 i = 0; i < 10; ++i)
        exemplar->AddProperty(0x500 + i, 900 + i, false);
    EXPECT_EQ(U32Of(*exemplar, kId), 78u) << "after entries were inserted before it";
    EXPECT_EQ(U32Of(*exemplar, 0x505), 905u);

    // Inherited from the cohort, and exposed again when the exemplar's own entry goes.
    cJNAutoRefCount<cIVXProperty> inherited(new OverridingProperty(0x30, 79));
    cohort->AddProperty(inherited.get(), false);
    exemplar->RefreshFromParent(false);
    EXPECT_EQ(U32Of(*exemplar, 0x30), 79u) << "inherited";
    own(plain(0x30, 10));
    EXPECT_EQ(U32Of(*exemplar, 0x30), 10u);
    EXPECT_TRUE(exemplar->RemoveProperty(0x30, false));
    EXPECT_EQ(U32Of(*exemplar, 0x30), 79u) << "the override removed, the inherited one shows";

    // Plain properties: a value changed through the shared object is seen at once, and values of
    // other types convert as the variant converts them.
    cIVXProperty* shared = exemplar->GetProperty(0x1000 + 3 * 0x100);
    ASSERT_NE(shared, nullptr);
    shared->GetPropertyValue()->SetValUint32(1234);
    EXPECT_EQ(U32Of(*exemplar, 0x1000 + 3 * 0x100), 1234u);
    shared->GetPropertyValue()->SetValFloat32(42.0f);
    uint32 expected = 0, value = 0;
    ASSERT_TRUE(shared->GetPropertyValue()->GetValUint32(expected));
    EXPECT_TRUE(exemplar->AsIVXPropertyHolder()->GetProperty(0x1000 + 3 * 0x100, value));
    EXPECT_EQ(value, expected);
    EXPECT_EQ(value, 42u);
}

TEST_F(ExemplarChain, ListsTheWholeViewDescending) {
    cJNAutoRefCount<cIKWUnknownList> list;
    ASSERT_TRUE(exemplar->GetPropertyList(list.AsPPTypeParam()));
    std::vector<uint32> ids;
    for (uint32 i = 0; i < list->Size(); ++i) {
        cJNAutoRefCount<cIVXProperty> p;
        list->GetElement(i, kIVXPropertyIID, p.AsPPVoidParam());
        ids.push_back(p->GetPropertyID());
    }
    EXPECT_EQ(ids, (std::vector<uint32>{0x40, 0x30, 0x20, 0x10}));
    EXPECT_EQ(exemplar->GetProperty(0x30), top->GetProperty(0x30)) << "shared, not copied";
}

TEST_F(ExemplarChain, ChangesArePostedOnlyWhenAsked) {
    exemplar->AddProperty(0x50, 1u, true);
    exemplar->SetCohort(cohort.get(), true); // the current cohort: nothing happens
    top->RemoveAllProperties(true);
    cJNAutoRefCount<cVXResExemplar> bare = NewExemplar(ExemplarKey(9));
    bare->RemoveAllProperties(true); // nothing of its own: no message
    EXPECT_TRUE(log.seen.empty()) << "posted, not sent";
    Deliver();
    const std::vector<std::tuple<uint32, uint32, uint32>> expected{{kMessageExemplarChanged, 0x100, 3},
                                                                   {kMessageExemplarCohortChanged, 0x200, 1}};
    EXPECT_EQ(log.seen, expected);
}

TEST_F(ExemplarChain, RefusesAParentThatWouldCloseACycle) {
    EXPECT_FALSE(top->SetParent(cohort.get(), false));
    EXPECT_FALSE(top->SetParent(top.get(), false));
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_TRUE(exemplar->CompactProperties());
}

TEST_F(ExemplarChain, AnswersItsInterfacesButNotTheBareUnknown) {
    void* out = nullptr;
    EXPECT_FALSE(exemplar->QueryInterface(kIKWUnknownIID, &out));
    ASSERT_TRUE(exemplar->QueryInterface(kIKWPersistResourceIID, &out));
    static_cast<cIKWPersistResource*>(out)->Release();
    cJNString tag;
    exemplar->AddProperty(0x10, 0u, false);
    exemplar->AddProperty(0x20, cJNString("Tower"), false);
    exemplar->DebugInstanceTag(tag);
    EXPECT_STREQ(tag.ToChar(), " Exemplar (Other) 'Tower'");
}

} // namespace
