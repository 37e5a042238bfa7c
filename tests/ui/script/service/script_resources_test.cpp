// Scripts read from the resource manager: the screen-size variant of a script, a script that is not
// there, and the interpreter reading a record whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "os/alerts.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "ui/script/fakes/script_world.h"
#include "ui/script/service/kw_ui_script_service.h"

namespace uiscripttest {
namespace {

class ScriptResourcesTest : public ScriptWorld {
protected:
    ScriptResourcesTest() {
        rm = new cKWPersistResourceManager;
        segment = new cRamSegment;
        rm->RegisterDBSegment(*segment);
        fw->AddSystemService(rm);
        JNDropServiceCaches();
    }
    ~ScriptResourcesTest() override {
        fw->RemoveSystemService(rm);
        JNDropServiceCaches();
    }
    void Put(uint32 group, uint32 instance, const std::string& text) {
        segment->mRecords[cKWPersistResourceKey(0, group, instance)] =
            std::vector<uint8>(text.begin(), text.end());
    }

    cJNAutoRefCount<cKWPersistResourceManager> rm;
    cJNAutoRefCount<cRamSegment> segment;
};

TEST_F(ScriptResourcesTest, TheScreenSizeVariantIsReadWhenThereIsOne) {
    // The screen is 64 by 48: the variant's group is the hexadecimal reading of "00640048".
    Put(0x96a006b0, 7, "<LEGACY clsid=KWWinCustom id=1><LEGACY clsid=KWWinCustom id=2>");
    Put(0x00640048, 7, "<LEGACY clsid=KWWinCustom id=2 area=(1,2,3,4)>");
    Put(0x96a006b0, 8, "<LEGACY clsid=KWWinCustom id=1><LEGACY clsid=KWWinCustom id=2>");
    const uint32 before = Main()->GetChildCount();
    cIKWWin* variant = service->CreateWindowFromScript(cKWPersistResourceKey(0, 0x96a006b0, 7), nullptr, 2);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(*variant->GetArea(), cJNRect(1, 2, 3, 4));
    EXPECT_EQ(variant->GetParentWin(), Main());
    EXPECT_EQ(Main()->GetChildCount(), before + 1);
    // No variant for 8: the script itself; both of its windows stay, the one asked for comes back.
    cIKWWin* plain = service->CreateWindowFromScript(cKWPersistResourceKey(0, 0x96a006b0, 8), nullptr, 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Main()->GetChildCount(), before + 3);
    // A missing script and a missing id give nothing; the parent given is not kept for the next run.
    auto host = Run("<LEGACY clsid=KWWinCustom id=50>");
    cIKWWin* parent = host->GetByIndexAsIKWWin(0);
    EXPECT_EQ(service->CreateWindowFromScript(cKWPersistResourceKey(0, 0x96a006b0, 9), parent, 1), nullptr);
    EXPECT_EQ(service->CreateWindowFromScript(cKWPersistResourceKey(0, 0x96a006b0, 8), parent, 99), nullptr);
    EXPECT_EQ(parent->GetChildCount(), 2u);
    auto next = Run("<LEGACY clsid=KWWinCustom id=51>");
    EXPECT_EQ(next->GetByIndexAsIKWWin(0)->GetParentWin(), Main());
    void* out = nullptr;
    EXPECT_TRUE(service->CreateWindowFromScript(cKWPersistResourceKey(0, 0x96a006b0, 8), nullptr, 2,
                                                kIKWWinIID, &out));
    static_cast<cIKWWin*>(out)->Release();
    for (cIKWWin* w : {variant, plain}) {
        Main()->ChildDelete(w);
        w->Release();
    }
}

// A script's window made under the one made before, over and over (as the window commands let a
// script do), goes no deeper than the bound: the toolkit walks the tree by recursion, and a chain
// of twenty thousand windows ran the stack out when it was painted.
TEST_F(ScriptResourcesTest, WindowsMadeEachUnderTheLastStopAtTheDepthBound) {
    Put(0x96a006b0, 5, "<LEGACY clsid=KWWinCustom id=1>");
    const cKWPersistResourceKey key(0, 0x96a006b0, 5);
    std::vector<cIKWWin*> made;
    cIKWWin* parent = Main();
    for (size_t depth = 0; depth < cKWUIScriptService::kMaxParentDepth; ++depth) {
        cIKWWin* window = service->CreateWindowFromScript(key, parent, 1);
        ASSERT_NE(window, nullptr) << "under a parent " << depth << " deep";
        EXPECT_EQ(window->GetParentWin(), parent);
        made.push_back(window);
        parent = window;
    }
    // Refused, and the console says why: the caller, a script's window command, sees only that no
    // window came.
    const std::string console = testing::TempDir() + "depth_bound_console.log";
    std::remove(console.c_str());
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    EXPECT_EQ(service->CreateWindowFromScript(key, parent, 1), nullptr);
    platform::SetConsoleLogFile("");
    std::ifstream in(console);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(console.c_str());
    EXPECT_NE(
        said.find(
            "The window of UI script 0x00000000/0x96a006b0/0x00000005 was not made: its parent lies too "
            "deep in its window tree"),
        std::string::npos)
        << said;
    EXPECT_EQ(parent->GetChildCount(), 0u) << "nothing was made under the deepest window";
    cIKWWin* beside = service->CreateWindowFromScript(key, made[10], 1);
    ASSERT_NE(beside, nullptr) << "shallower parents still take windows";
    beside->Release();
    Main()->ChildDelete(made.front());
    for (cIKWWin* window : made)
        window->Release();
}

TEST_F(ScriptResourcesTest, TheInterpreterReadsARecordWhole) {
    Put(0x96a006b0, 3, "<LEGACY clsid=KWWinCustom id=3 caption=\"from a record\">");
    cIKWScriptableControlSet* set = service->ExecuteScriptResource(cKWPersistResourceKey(0, 0x96a006b0, 3));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(std::string(set->GetByIndexAsIKWWin(0)->GetCaption()->Data()), "from a record");
    set->Release();
    EXPECT_EQ(service->ExecuteScriptResource(cKWPersistResourceKey(0, 0x96a006b0, 4)), nullptr);
}

} // namespace
} // namespace uiscripttest
