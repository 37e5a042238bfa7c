#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "props/props_world.h"
#include "props/vx_property.h"
#include "util/text/jn_string.h"

namespace {

using namespace propstest;

// One value of each kind a property can hold, set through the variant's own setters.
struct ValueCase {
    const char* name;
    std::function<void(cIKWVariant&)> set;
};

std::vector<ValueCase> Values() {
    const uint32 words[3] = {11, 22, 33};
    const float floats[2] = {1.5f, 2.5f};
    return {
        {"empty", [](cIKWVariant&) {}},
        {"uint32", [](cIKWVariant& v) { v.SetValUint32(0xFFFFFFFFu); }},
        {"uint32 zero", [](cIKWVariant& v) { v.SetValUint32(0); }},
        {"sint32 negative", [](cIKWVariant& v) { v.SetValSint32(-5); }},
        {"bool", [](cIKWVariant& v) { v.SetValBool(true); }},
        {"uint8", [](cIKWVariant& v) { v.SetValUint8(200); }},
        {"sint64 large", [](cIKWVariant& v) { v.SetValSint64(int64(1) << 40); }},
        {"float", [](cIKWVariant& v) { v.SetValFloat32(42.75f); }},
        {"float negative", [](cIKWVariant& v) { v.SetValFloat32(-3.5f); }},
        {"float huge", [](cIKWVariant& v) { v.SetValFloat32(1e30f); }},
        {"float nan", [](cIKWVariant& v) { v.SetValFloat32(std::numeric_limits<float>::quiet_NaN()); }},
        {"double", [](cIKWVariant& v) { v.SetValFloat64(7.25); }},
        {"text number", [](cIKWVariant& v) { v.SetValString(cJNString("123")); }},
        {"text word", [](cIKWVariant& v) { v.SetValString(cJNString("harbour")); }},
        {"text empty", [](cIKWVariant& v) { v.SetValString(cJNString("")); }},
        {"uint32 array", [words](cIKWVariant& v) { v.RefUint32(words, 3); }},
        {"uint32 array of one", [words](cIKWVariant& v) { v.RefUint32(words, 1); }},
        {"float array", [floats](cIKWVariant& v) { v.RefFloat32(floats, 2); }},
    };
}

// What a typed u32 read of the property itself answers: found, and the value left in a word that
// started as 0xDEADBEEF.
std::pair<bool, uint32> OwnRead(const cIVXProperty& p) {
    uint32 value = 0xDEADBEEF;
    const bool found = p.GetPropertyValue()->GetValUint32(value);
    return {found, value};
}

std::pair<bool, uint32> HolderRead(const cIVXPropertyHolder& holder, uint32 id) {
    uint32 value = 0xDEADBEEF;
    const bool found = holder.GetProperty(id, value);
    return {found, value};
}

::testing::AssertionResult SameRead(std::pair<bool, uint32> got, std::pair<bool, uint32> want) {
    if (got == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "found " << got.first << " value " << got.second
                                         << ", the property says " << want.first << " value " << want.second;
}

class ExemplarTypedReads : public PropsWorld {};

TEST_F(ExemplarTypedReads, EveryValueKindReadsAsTheU32ThePropertyItselfAnswers) {
    // The same values in views too small for an index and in views past it, own and inherited, at
    // the extreme ids, and every route of the u32 read must give what the
    // property's own read gives, found or not, and must leave the caller's word alone when it is
    // not found.
    const std::vector<ValueCase> cases = Values();
    for (const uint32 filler : {0u, 40u}) {
        SCOPED_TRACE(filler ? "indexed view" : "small view");
        auto cohort = NewCohort(CohortKey(1));
        auto exemplar = NewExemplar(ExemplarKey(2));
        ASSERT_TRUE(exemplar->SetCohort(cohort.get(), false));
        for (uint32 i = 0; i < filler; ++i) {
            exemplar->AddProperty(0x70000000 + i, i, false);
            cohort->AddProperty(0x60000000 + i, i, false);
        }
        std::vector<uint32> ids;
        for (uint32 i = 0; i < cases.size(); ++i)
            ids.push_back(0x1000 + i * 0x10000);
        ids[0] = 0;
        ids[1] = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            cJNAutoRefCount<cIVXProperty> p(new cVXProperty(ids[i]));
            cases[i].set(*p->GetPropertyValue());
            // Odd cases sit in the cohort and are inherited, even ones are the exemplar's own.
            ASSERT_TRUE((i % 2 ? cohort->AsIVXPropertyHolder() : exemplar->AsIVXPropertyHolder())
                            ->AddProperty(p.get(), false));
        }
        exemplar->RefreshFromParent(false);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            cIVXProperty* p = exemplar->GetProperty(ids[i]);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(SameRead(HolderRead(*exemplar->AsIVXPropertyHolder(), ids[i]), OwnRead(*p)));
        }
        EXPECT_EQ(HolderRead(*exemplar->AsIVXPropertyHolder(), 0xFFFFFFFEu),
                  std::make_pair(false, 0xDEADBEEFu));
        EXPECT_EQ(HolderRead(*exemplar->AsIVXPropertyHolder(), 1), std::make_pair(false, 0xDEADBEEFu));
    }
}

} // namespace

namespace {

TEST_F(ExemplarTypedReads, AChainAtTheAncestryLimitStillInheritsAndOneLevelMoreIsRefused) {
    // Cohorts linked one under the other as deep as a chain may go: each sees the top's value and
    // its own, one more level is refused like a cycle, and compacting the deepest walks the whole
    // chain and ends.
    std::vector<cJNAutoRefCount<cVXResExemplarCohort>> chain;
    chain.push_back(NewCohort(CohortKey(1)));
    chain[0]->AddProperty(0xFFFFFFFFu, 7u, false);
    chain[0]->AddProperty(0u, 8u, false);
    for (uint32 depth = 1; depth <= cVXExemplarResource::kMaxAncestry; ++depth) {
        chain.push_back(NewCohort(CohortKey(1 + depth)));
        ASSERT_TRUE(chain[depth]->SetParent(chain[depth - 1].get(), false)) << depth;
        chain[depth]->AddProperty(0x100 + depth, depth, false);
    }
    cVXResExemplarCohort& deepest = *chain.back();
    EXPECT_EQ(U32Of(deepest, 0xFFFFFFFFu), 7u);
    EXPECT_EQ(U32Of(deepest, 0u), 8u);
    EXPECT_EQ(U32Of(deepest, 0x101), 1u);
    EXPECT_EQ(U32Of(deepest, 0x100 + cVXExemplarResource::kMaxAncestry), cVXExemplarResource::kMaxAncestry);

    auto exemplar = NewExemplar(ExemplarKey(1));
    EXPECT_FALSE(exemplar->SetCohort(&deepest, false)) << "one level beyond the limit";
    EXPECT_EQ(exemplar->GetCohort(), nullptr);
    EXPECT_TRUE(exemplar->SetCohort(chain[chain.size() - 2].get(), false));
    EXPECT_EQ(U32Of(*exemplar, 0xFFFFFFFFu), 7u);
    EXPECT_FALSE(chain[0]->SetParent(&deepest, false)) << "closing the chain into a ring";
    EXPECT_TRUE(exemplar->AsIVXPropertyHolder()->CompactProperties());
    EXPECT_EQ(U32Of(*exemplar, 0x100 + 200), 200u);
}

} // namespace
