#include <gtest/gtest.h>

#include "framework/commands/kw_command_parameter_set.h"
#include "ground/auto_ref_count.h"
#include "util/text/jn_string.h"

namespace {

cJNVariant Text(const char* s) {
    cJNVariant v;
    v.SetValString(cJNString(s));
    return v;
}

class ParameterSetTest : public ::testing::Test {
protected:
    cJNAutoRefCount<cKWCommandParameterSet> set{new cKWCommandParameterSet};
};

TEST_F(ParameterSetTest, AppendNumbersFromZeroAndContinuesAboveTheStatus) {
    EXPECT_EQ(set->GetFirstParameterID(), kKWCommandNoParameterID);
    set->AppendParameter(cJNVariant(int32(-5)));
    set->AppendParameter(cJNVariant(2.5));
    set->AppendParameter(Text("word"));
    set->SetStatusParameterValue(kKWCommandStatusNotYet);
    set->AppendParameter(cJNVariant(true));

    std::vector<uint32> ids;
    for (uint32 id = set->GetFirstParameterID(); id != kKWCommandNoParameterID; id = set->GetNextParameterID(id))
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<uint32>{0, 1, 2, kKWCommandStatusParameterID, kKWCommandStatusParameterID + 1}));
    EXPECT_EQ(set->GetParameterCount(), 5u);

    EXPECT_EQ((*set)[0].GetValSint32(), -5);
    EXPECT_DOUBLE_EQ((*set)[1].GetValFloat64(), 2.5);
    cJNString text;
    EXPECT_TRUE((*set)[2].GetValString(text));
    EXPECT_STREQ(text.ToChar(), "word");
    EXPECT_EQ((*set)[kKWCommandStatusParameterID].GetType(), tagJNVariant::Sint32);
    EXPECT_EQ((*set)[kKWCommandStatusParameterID].GetValSint32(), 1);
}

TEST_F(ParameterSetTest, AbsentIdsReadEmptyAndInsertNothing) {
    set->SetParameter(4, cJNVariant(int32(9)));
    (*set)[3].SetValSint32(77); // lands in the spare only
    EXPECT_EQ(set->GetParameterCount(), 1u);
    EXPECT_EQ(set->GetParameter(3), nullptr);
    EXPECT_EQ((*set)[3].GetType(), tagJNVariant::Empty); // the earlier write does not show through
    EXPECT_EQ((*set)[3].GetValSint32(), 0);
    EXPECT_EQ(set->GetNextParameterID(3), kKWCommandNoParameterID); // 3 is absent, although 4 exists
    EXPECT_EQ(set->GetNextParameterID(4), kKWCommandNoParameterID);
    ASSERT_NE(set->GetParameter(4), nullptr);
    set->RemoveParameter(4);
    EXPECT_EQ(set->GetParameterCount(), 0u);
}

TEST_F(ParameterSetTest, SetParameterCountGrowsWithEmptiesAndShrinksFromTheTop) {
    set->SetParameter(0, Text("a"));
    set->SetStatusParameterValue(0);
    set->SetParameterCount(4);
    EXPECT_EQ(set->GetParameterCount(), 4u);
    EXPECT_EQ((*set)[kKWCommandStatusParameterID + 2].GetType(), tagJNVariant::Empty);
    set->SetParameterCount(1);
    EXPECT_EQ(set->GetFirstParameterID(), 0u);
    EXPECT_EQ(set->GetParameter(kKWCommandStatusParameterID), nullptr);
    set->SetParameterCount(0);
    EXPECT_EQ(set->GetParameterCount(), 0u);
}

TEST_F(ParameterSetTest, CompareParameterStringMatchesWholeTexts) {
    set->SetParameter(0, Text("Alpha"));
    set->SetParameter(1, Text("Betamax"));
    EXPECT_TRUE(set->CompareParameterString(0, "Alpha", true));
    EXPECT_FALSE(set->CompareParameterString(0, "alpha", true));
    EXPECT_TRUE(set->CompareParameterString(0, "alpha", false));
    EXPECT_FALSE(set->CompareParameterString(1, "Beta", false)); // a prefix is not equal
    EXPECT_FALSE(set->CompareParameterString(7, "Alpha", false));
    EXPECT_TRUE(set->CompareParameterString(kKWCommandAnyParameterID, "BETAMAX", false));
    EXPECT_FALSE(set->CompareParameterString(kKWCommandAnyParameterID, "BETA", false));
    EXPECT_FALSE(set->CompareParameterString(kKWCommandAnyParameterID, nullptr, false));

    cJNAutoRefCount<cKWCommandParameterSet> empty(new cKWCommandParameterSet);
    EXPECT_FALSE(empty->CompareParameterString(kKWCommandAnyParameterID, "", false));
}

TEST_F(ParameterSetTest, ValidateParameterAcceptsOnlyTheAnyTypeCode) {
    set->SetParameter(2, cJNVariant(int32(1)));
    EXPECT_TRUE(set->ValidateParameter(2, kKWCommandAnyParameterType));
    EXPECT_FALSE(set->ValidateParameter(2, tagJNVariant::Sint32));
    EXPECT_FALSE(set->ValidateParameter(3, kKWCommandAnyParameterType));
}

TEST_F(ParameterSetTest, QueryInterfaceAnswersItsIds) {
    for (uint32 iid : {kIKWCommandParameterSetIID, kKWCommandParameterSetIID2, kIKWUnknownIID}) {
        void* out = nullptr;
        ASSERT_TRUE(set->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, static_cast<cIKWCommandParameterSet*>(set.get()));
        set->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(set->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(set->RefCount(), 1u);
}

} // namespace
