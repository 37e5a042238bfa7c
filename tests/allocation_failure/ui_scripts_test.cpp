// A UI script run with one allocation after another failing: the run gives its whole tree of
// windows, or nothing and no window left behind; and the next run with memory to spare builds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "allocation_failure/allocation_walk.h"
#include "ui/script/fakes/script_world.h"

using namespace allocfail;

namespace {

class UIScriptsUnderFailingAllocations : public uiscripttest::ScriptWorld {};

TEST_F(UIScriptsUnderFailingAllocations, ARunBuildsTheWholeTreeOrNothing) {
    const std::string script =
        "<define name=PANEL val=0x10>\n"
        "<LEGACY clsid=KWWinCustom id=PANEL area=(0,0,60,40) caption=\"a panel\">\n"
        "<children>\n"
        "  <LEGACY clsid=KWWinCustom id=2 area=(1,1,20,20) caption=\"first of its children\">\n"
        "  <LEGACY clsid=KWWinCustom id=3 area=(2,2,9,9)>\n"
        "  <children><LEGACY clsid=KWWinCustom id=4 caption=\"inner\"></children>\n"
        "</children>\n"
        "<LEGACY clsid=KWWinCustom id=5 caption=\"second top window\">\n";
    const uint32 before = Main()->GetChildCount();
    cJNAutoRefCount<cIKWScriptableControlSet> set;
    const Tally tally = WalkAllocations([&] { return bool(set = Run(script)); },
                                        [&](Outcome outcome) {
                                            if (set) {
                                                EXPECT_EQ(outcome, Outcome::kSucceeded);
                                                EXPECT_EQ(set->GetSize(), 5u);
                                                EXPECT_EQ(Main()->GetChildCount(), before + 2);
                                                cIKWWin* panel = Main()->GetChildWindowFromID(0x10);
                                                ASSERT_NE(panel, nullptr);
                                                EXPECT_EQ(panel->GetChildCount(), 2u);
                                                cIKWWin* inner = panel->GetChildWindowFromIDRecursive(4);
                                                ASSERT_NE(inner, nullptr);
                                                ASSERT_NE(inner->GetCaption(), nullptr);
                                                EXPECT_EQ(std::string(inner->GetCaption()->Data()), "inner");
                                            }
                                            set = nullptr;
                                            EXPECT_EQ(Main()->GetChildCount(), before)
                                                << "windows left behind";
                                            EXPECT_EQ(service->ParentDepth(), 0u);
                                        });
    std::printf("UI script: %s\n", ::testing::PrintToString(tally).c_str());
}

} // namespace
