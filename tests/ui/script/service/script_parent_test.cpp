// The window a caller hands the service as the parent of a script's windows: used for two runs in a
// row, and gone (its own set let go) before, during or after the run that builds under it.
#include <gtest/gtest.h>

#include "ui/script/fakes/script_world.h"

namespace uiscripttest {
namespace {

class ScriptParentTest : public ScriptWorld {
protected:
    // A window of its own set, under the main window, to build under.
    cIKWWin* MakeHost() {
        host = Run("<LEGACY clsid=KWWinCustom id=9 area=(0,0,40,40)>");
        return host.get() != nullptr ? host->GetByIDAsIKWWin(9) : nullptr;
    }

    cJNAutoRefCount<cIKWScriptableControlSet> host;
};

constexpr const char* kPanel = "<LEGACY clsid=KWWinCustom id=1 area=(0,0,20,20)><children>"
                               "<LEGACY clsid=KWWinCustom id=2 area=(1,1,5,5)></children>"
                               "<LEGACY clsid=KWWinCustom id=3>";

TEST_F(ScriptParentTest, TwoRunsInARowOnTheSameParentBothBuildUnderIt) {
    cIKWWin* parent = MakeHost();
    ASSERT_NE(parent, nullptr);
    service->SetLegacyParent(parent);
    auto first = Run(kPanel);
    service->SetLegacyParent(parent);
    auto second = Run(kPanel);
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    for (auto* set : {first.get(), second.get()}) {
        EXPECT_EQ(set->GetByIDAsIKWWin(1)->GetParentWin(), parent);
        EXPECT_EQ(set->GetByIDAsIKWWin(2)->GetParentWin(), set->GetByIDAsIKWWin(1));
        EXPECT_EQ(set->GetByIDAsIKWWin(3)->GetParentWin(), parent);
    }
    EXPECT_EQ(parent->GetChildCount(), 4u);
    EXPECT_EQ(service->ParentDepth(), 0u);
    first = nullptr;
    EXPECT_EQ(parent->GetChildCount(), 2u);
    second = nullptr;
    EXPECT_EQ(parent->GetChildCount(), 0u);
}

TEST_F(ScriptParentTest, AParentGoneWhileItsScriptsWindowsAreHeldLeavesThemSafeToLetGo) {
    const uint32 before = Main()->GetChildCount();
    cIKWWin* parent = MakeHost();
    ASSERT_NE(parent, nullptr);
    service->SetLegacyParent(parent);
    auto set = Run(kPanel);
    ASSERT_NE(set.get(), nullptr);
    ASSERT_EQ(set->GetByIDAsIKWWin(1)->GetParentWin(), parent);
    host = nullptr; // the parent goes with its set, the script's windows still held
    set = nullptr;
    EXPECT_EQ(Main()->GetChildCount(), before);
    // The service goes on building.
    EXPECT_NE(Run("<LEGACY clsid=KWWinCustom id=5>").get(), nullptr);
}

TEST_F(ScriptParentTest, AParentGoneBeforeTheRunTakesNoWindows) {
    const uint32 before = Main()->GetChildCount();
    cIKWWin* parent = MakeHost();
    ASSERT_NE(parent, nullptr);
    service->SetLegacyParent(parent);
    host = nullptr;
    auto set = Run(kPanel);
    if (set.get() != nullptr) {
        // Whatever was made stands where it can be seen and let go, not in a window that went.
        for (uint32 id : {1u, 3u}) {
            cIKWWin* w = set->GetByIDAsIKWWin(id);
            if (w != nullptr)
                EXPECT_TRUE(w->GetParentWin() == nullptr || w->GetParentWin() == Main()) << id;
        }
    }
    set = nullptr;
    EXPECT_EQ(Main()->GetChildCount(), before);
    EXPECT_EQ(service->ParentDepth(), 0u);
}

// A window that, when the script makes it, lets go of the set holding the parent it is built under,
// as a window's set-up may close the dialog it belongs to.
class ClosingWin : public cKWWin {
public:
    bool Init() override {
        if (!GetFlag(kWinFlagInit) && sHost != nullptr)
            *sHost = nullptr;
        return cKWWin::Init();
    }
    static inline cJNAutoRefCount<cIKWScriptableControlSet>* sHost = nullptr;
};

cIKWUnknown* MakeClosingWin() {
    return static_cast<cIKWWin*>(new ClosingWin);
}

TEST_F(ScriptParentTest, AParentGoneWhileTheScriptBuildsUnderItLeavesNothingDangling) {
    constexpr uint32 kClosingClass = 0x7e570078;
    TestClasses().AddCls(kClosingClass, &MakeClosingWin);
    const uint32 before = Main()->GetChildCount();
    cIKWWin* parent = MakeHost();
    ASSERT_NE(parent, nullptr);
    ClosingWin::sHost = &host;
    service->SetLegacyParent(parent);
    auto set = Run("<LEGACY clsid=KWWinCustom id=1><LEGACY clsid=0x7e570078 id=2>"
                   "<LEGACY clsid=KWWinCustom id=3><children><LEGACY clsid=KWWinCustom id=4></children>");
    ClosingWin::sHost = nullptr;
    EXPECT_EQ(host.get(), nullptr);
    if (set.get() != nullptr)
        for (uint32 i = 0; i < set->GetSize(); ++i)
            if (cIKWWin* w = set->GetByIndexAsIKWWin(i)) {
                w->GetParentWin();
                w->IsVisible();
            }
    set = nullptr;
    EXPECT_EQ(Main()->GetChildCount(), before);
    EXPECT_EQ(service->ParentDepth(), 0u);
    EXPECT_NE(Run("<LEGACY clsid=KWWinCustom id=5>").get(), nullptr);
}

} // namespace
} // namespace uiscripttest
