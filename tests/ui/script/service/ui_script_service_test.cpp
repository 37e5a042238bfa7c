// The UI script service building windows from scripts: the window tree from "children" and
// "/children", "define", the result set, failures that leave no window behind, the bounds on
// nesting, and the plain custom window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "at_scope_end.h"
#include "os/alerts.h"
#include "ui/script/fakes/script_world.h"
#include "ui/script/legacy/kw_win_custom.h"
#include "ui/script/terp/kw_script_terp.h"
#include "util/data/kw_variant.h"

namespace uiscripttest {
namespace {

class UIScriptServiceTest : public ScriptWorld {
protected:
    cIKWWin* Child(cIKWWin* parent, uint32 id) { return parent->GetChildWindowFromID(id); }

    // What the console was told while `work` ran (a file of the test's own).
    template <class tWork> std::string Console(const std::string& name, tWork work) {
        const std::string path = testing::TempDir() + "ui_script_service_" + name + "_" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        std::remove(path.c_str());
        EXPECT_TRUE(platform::SetConsoleLogFile(path));
        {
            const AtScopeEnd undo([] { platform::SetConsoleLogFile(""); });
            work();
        }
        std::ifstream in(path);
        std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        return said;
    }
};

TEST_F(UIScriptServiceTest, APanelWithTwoChildrenIsBuiltUnderTheParentGiven) {
    const uint32 before = Main()->GetChildCount();
    auto set = Run("<LEGACY clsid=KWWinCustom id=1 area=(0,0,40,30)>\n<children>\n"
                   "  <LEGACY clsid=KWWinCustom id=2 area=(1,1,5,5)>\n"
                   "  <LEGACY clsid=0x478d1e6f id=3 area=\"( 6, 6, 9, 9)\">\n</children>\n"
                   "<LEGACY clsid=KWWinCustom id=4>\n");
    ASSERT_NE(set.get(), nullptr);
    EXPECT_EQ(set->GetSize(), 4u);
    EXPECT_EQ(Main()->GetChildCount(), before + 2);
    cIKWWin* panel = Child(Main(), 1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel, set->GetByIDAsIKWWin(1));
    EXPECT_EQ(panel->GetChildCount(), 2u);
    ASSERT_NE(Child(panel, 3), nullptr);
    EXPECT_EQ(*Child(panel, 3)->GetArea(), cJNRect(6, 6, 9, 9));
    EXPECT_NE(Child(Main(), 4), nullptr);
    // The set owns its windows: letting it go takes them down.
    set = nullptr;
    EXPECT_EQ(Main()->GetChildCount(), before);
}

TEST_F(UIScriptServiceTest, AFailedRunLeavesNoWindowBehind) {
    const uint32 before = Main()->GetChildCount();
    EXPECT_EQ(Run("<LEGACY clsid=KWWinCustom id=1><children><LEGACY clsid=KWWinCustom id=2>"
                  "</children><LEGACY clsid=KWWinCustom id=3 =>")
                  .get(),
              nullptr);
    EXPECT_EQ(Main()->GetChildCount(), before);
    EXPECT_EQ(service->ParentDepth(), 0u);
    // The service is ready for the next run.
    auto set = Run("<LEGACY clsid=KWWinCustom id=7>");
    ASSERT_NE(set.get(), nullptr);
    EXPECT_NE(Child(Main(), 7), nullptr);
}

TEST_F(UIScriptServiceTest, AWindowTagLeftBrokenDoesNotSpoilTheNextRuns) {
    // The control of the broken tag goes before the interpreter lets go of its vocabulary.
    for (const char* broken : {"<LEGACY id=5=6>", "<LEGACY clsid=KWWinCustom id=5 =>", "<LEGACY id"}) {
        Run(broken);
        auto set = Run("<LEGACY clsid=KWWinCustom id=8 winflag_visible=no>");
        ASSERT_NE(set.get(), nullptr) << broken;
        EXPECT_FALSE(set->GetByIDAsIKWWin(8)->IsVisible()) << broken;
    }
}

// Runs past a bound fail whole, and the console says which bound, naming it: the caller only sees
// that no window came. Nesting is said once a run, however deep the script goes on.
TEST_F(UIScriptServiceTest, NestingDeeperThanTheBoundFailsTheRun) {
    const uint32 before = Main()->GetChildCount();
    std::string deep;
    for (size_t i = 0; i < cKWUIScriptService::kMaxNesting + 3; ++i)
        deep += "<LEGACY clsid=KWWinCustom><children>";
    const std::string said = Console("nesting", [&] { EXPECT_EQ(Run(deep).get(), nullptr); });
    EXPECT_EQ(Main()->GetChildCount(), before);
    const std::string refusal = "A UI script was refused: its windows nest deeper than the " +
                                std::to_string(cKWUIScriptService::kMaxNesting) + " levels the toolkit takes";
    const size_t first = said.find(refusal);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(refusal, first + 1), std::string::npos) << "told once: " << said;
    std::string fits;
    for (size_t i = 0; i + 2 < cKWUIScriptService::kMaxNesting; ++i)
        fits += "<LEGACY clsid=KWWinCustom><children>";
    EXPECT_EQ(Console("fits", [&] { EXPECT_NE(Run(fits).get(), nullptr); }), "");
}

TEST_F(UIScriptServiceTest, MoreControlsThanTheBoundFailTheRun) {
    // Tags without a class make controls without windows: the bound is reached cheaply.
    std::string many;
    for (size_t i = 0; i < cKWUIScriptService::kMaxControls; ++i)
        many += "<LEGACY>";
    auto set = Run(many);
    ASSERT_NE(set.get(), nullptr);
    EXPECT_EQ(set->GetSize(), cKWUIScriptService::kMaxControls);
    set = nullptr;
    const uint32 before = Main()->GetChildCount();
    const std::string said =
        Console("controls", [&] { EXPECT_EQ(Run("<LEGACY clsid=KWWinCustom id=1>" + many + many).get(), nullptr); });
    EXPECT_EQ(Main()->GetChildCount(), before) << "the window made before the bound went with the run";
    const std::string refusal = "A UI script was refused: it makes more than the " +
                                std::to_string(cKWUIScriptService::kMaxControls) + " windows a script may make";
    const size_t first = said.find(refusal);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(refusal, first + 1), std::string::npos) << "told once: " << said;
    EXPECT_NE(Run("<LEGACY clsid=KWWinCustom id=2>").get(), nullptr) << "the next run starts afresh";
}

TEST_F(UIScriptServiceTest, AScriptFileBuildsItsWindowsAndAMissingOneBuildsNothing) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/ui_script_service_test.txt";
    std::ofstream(path) << "<LEGACY clsid=KWWinCustom id=6 area=(1,2,3,4)>";
    cIKWScriptableControlSet* set = service->ExecuteScriptFile(cJNString(path.c_str()));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->GetByIDAsIKWWin(6), nullptr);
    EXPECT_EQ(*set->GetByIDAsIKWWin(6)->GetArea(), cJNRect(1, 2, 3, 4));
    set->Release();
    std::remove(path.c_str());
    service->SetLegacyParent(Main());
    EXPECT_EQ(service->ExecuteScriptFile(cJNString(path.c_str())), nullptr);
    EXPECT_EQ(service->ParentDepth(), 0u) << "the legacy parent of a run that read nothing goes too";
}

TEST_F(UIScriptServiceTest, ChildrenTagsFollowThePendingParent) {
    struct Case {
        const char* name;
        std::string script;
        uint32 parentOf3; // id of the window that holds window 3 (0: the main window)
    } cases[] = {
        {"children twice pushes once",
         "<LEGACY clsid=KWWinCustom id=1><children><children>"
         "<LEGACY clsid=KWWinCustom id=3>",
         1},
        {"/children on an empty stack does nothing", "</children></children><LEGACY clsid=KWWinCustom id=3>",
         0},
        {"children after a tag that made nothing pushes the last control made",
         "<LEGACY clsid=KWWinCustom id=1><bogus><0x1234><children><LEGACY clsid=KWWinCustom id=3>", 1},
        {"/children then children pushes the new top again",
         "<LEGACY clsid=KWWinCustom id=1><children><LEGACY clsid=KWWinCustom id=2><children>"
         "</children><children><LEGACY clsid=KWWinCustom id=3>",
         1},
        {"children at the start pushes nothing", "<children><LEGACY clsid=KWWinCustom id=3>", 0},
    };
    for (const auto& c : cases) {
        auto set = Run(c.script);
        ASSERT_NE(set.get(), nullptr) << c.name;
        cIKWWin* three = set->GetByIDAsIKWWin(3);
        ASSERT_NE(three, nullptr) << c.name;
        cIKWWin* expected = c.parentOf3 == 0 ? Main() : set->GetByIDAsIKWWin(c.parentOf3);
        EXPECT_EQ(three->GetParentWin(), expected) << c.name;
    }
}

TEST_F(UIScriptServiceTest, DefineGivesAWordAValueForTheRestOfTheRunOnly) {
    auto set = Run("<define name=foo val=5><LEGACY clsid=KWWinCustom id=foo>"
                   "<define name=\"bar\" val=0x20><LEGACY clsid=KWWinCustom id=BAR>"
                   "<define name=5 val=6><LEGACY clsid=KWWinCustom id=5>"
                   "<define name=\"bar\"><LEGACY clsid=KWWinCustom id=bar>");
    ASSERT_NE(set.get(), nullptr);
    EXPECT_NE(set->GetByID(5), nullptr);
    EXPECT_NE(set->GetByID(0x20), nullptr);
    EXPECT_EQ(set->GetSize(), 4u);
    EXPECT_EQ(set->GetByIndexAsIKWWin(3)->GetID(), 0u); // bar is no word any more: the id is not set
    auto next = Run("<LEGACY clsid=KWWinCustom id=foo>");
    ASSERT_NE(next.get(), nullptr);
    EXPECT_EQ(next->GetByIndexAsIKWWin(0)->GetID(), 0u);
}

TEST_F(UIScriptServiceTest, ATagWithoutAClassMakesAControlWithoutAWindow) {
    auto set = Run("<LEGACY id=4><LEGACY clsid=0 id=5><LEGACY clsid=KWWinCustom id=6>");
    ASSERT_NE(set.get(), nullptr);
    EXPECT_EQ(set->GetSize(), 3u);
    EXPECT_EQ(set->GetByIndexAsIKWWin(0), nullptr);
    EXPECT_EQ(set->GetByIndex(1)->GetID(), 0u);
    EXPECT_EQ(set->GetByID(6), set->GetByIndex(2));
    EXPECT_EQ(set->GetByIndex(3), nullptr);
}

TEST_F(UIScriptServiceTest, AClassThatCannotBeMadeFallsBackToTheCustomWindowKeepingItsIds) {
    auto set = Run("<LEGACY clsid=0x7e570001 id=1>");
    ASSERT_NE(set.get(), nullptr);
    cIKWWin* window = set->GetByIDAsIKWWin(1);
    ASSERT_NE(window, nullptr);
    void* out = nullptr;
    ASSERT_TRUE(window->QueryInterface(kIKWWinCustomIID, &out));
    static_cast<cIKWUnknown*>(out)->Release();
    cIKWVariant* clsid = nullptr;
    ASSERT_TRUE(window->GetParam(0xe85eebde, &clsid));
    EXPECT_EQ(clsid->GetValUint32(), 0x7e570001u);
    clsid->Release();
    cIKWVariant* iid = nullptr;
    EXPECT_FALSE(window->GetParam(0x08d6e462, &iid)); // no interface was named or known
}

TEST_F(UIScriptServiceTest, TheFirstWindowOfAnIdIsReturnedAndTheWindowsStay) {
    const uint32 before = Main()->GetChildCount();
    // CreateWindowFromScript reads a resource; without a resource manager nothing is made.
    EXPECT_EQ(service->CreateWindowFromScript(cKWPersistResourceKey(0, 0x96a006b0, 1), nullptr, 1), nullptr);
    EXPECT_EQ(service->ParentDepth(), 0u);
    auto set = Run("<LEGACY clsid=KWWinCustom id=1 area=(0,0,1,1)><LEGACY clsid=KWWinCustom id=1>");
    ASSERT_NE(set.get(), nullptr);
    EXPECT_EQ(set->GetByIDAsIKWWin(1), set->GetByIndexAsIKWWin(0));
    set->SetOwnControls(false);
    set = nullptr;
    EXPECT_EQ(Main()->GetChildCount(), before + 2);
}

TEST_F(UIScriptServiceTest, TheLegacyParentTakesTheTopLevelWindowsOfTheNextRunOnly) {
    auto host = Run("<LEGACY clsid=KWWinCustom id=9>");
    cIKWWin* parent = host->GetByIDAsIKWWin(9);
    service->SetLegacyParent(parent);
    auto set = Run("<LEGACY clsid=KWWinCustom id=1>");
    ASSERT_NE(set.get(), nullptr);
    EXPECT_EQ(set->GetByIDAsIKWWin(1)->GetParentWin(), parent);
    auto next = Run("<LEGACY clsid=KWWinCustom id=2>");
    EXPECT_EQ(next->GetByIDAsIKWWin(2)->GetParentWin(), Main());
    // The legacy parent does not own the window it was given.
    set = nullptr;
    next = nullptr;
    EXPECT_EQ(parent->GetParentWin(), Main());
}

TEST_F(UIScriptServiceTest, TheSetOffersEventsFromTheLastControlWhoseAreaHoldsThePoint) {
    auto set = Run("<LEGACY clsid=KWWinCustom id=1 area=(0,0,10,10)><LEGACY clsid=KWWinCustom id=2 "
                   "area=(5,5,20,20)><LEGACY id=3>");
    ASSERT_EQ(set->GetSize(), 3u);
    cJNPoint inside(10, 10), outside(30, 30);
    EXPECT_FALSE(set->ControlEvent(inside, 1)); // taken by control 2, answered false all the same
    EXPECT_FALSE(set->ControlEvent(outside, 1));
    EXPECT_TRUE(set->Render(nullptr));
    void* face = nullptr;
    ASSERT_TRUE(set->QueryInterface(kIKWRenderControlSetIID, &face));
    auto* render = static_cast<cIKWRenderControlSet*>(face);
    EXPECT_FALSE(render->ControlEvent(outside, 1));
    EXPECT_TRUE(render->Render(nullptr));
    render->Release();
    EXPECT_TRUE(set->ThroughClass(kIKWLegacyControlIID, nullptr));
    EXPECT_TRUE(set->ThroughClass(0x7e57ffff, nullptr)); // no control answers: true
    EXPECT_FALSE(set->Insert(nullptr));
    EXPECT_EQ(set->GetByIndex(99), nullptr);
}

// A window whose Init asks the service for more windows while the script that makes it is read.
class NestingWin : public cKWWin {
public:
    bool Init() override {
        if (GetFlag(kWinFlagInit))
            return true;
        nested = sService->ExecuteScriptString(cJNString("<LEGACY clsid=KWWinCustom id=9>"));
        made = sService->CreateWindowFromScript(cKWPersistResourceKey(0, 0x96a006b0, 1), this, 9);
        return cKWWin::Init();
    }
    static inline cKWUIScriptService* sService = nullptr;
    static inline cIKWScriptableControlSet* nested = nullptr;
    static inline cIKWWin* made = nullptr;
};

cIKWUnknown* MakeNestingWin() {
    return static_cast<cIKWWin*>(new NestingWin);
}

TEST_F(UIScriptServiceTest, ARunAskedForWhileAScriptIsReadIsRefusedAndTheScriptGoesOn) {
    constexpr uint32 kNestingClass = 0x7e570077;
    TestClasses().AddCls(kNestingClass, &MakeNestingWin);
    NestingWin::sService = service;
    auto set = Run("<LEGACY clsid=KWWinCustom id=1><children><LEGACY clsid=0x7e570077 id=2>"
                   "<LEGACY clsid=KWWinCustom id=3></children><LEGACY clsid=KWWinCustom id=4>");
    EXPECT_EQ(NestingWin::nested, nullptr);
    EXPECT_EQ(NestingWin::made, nullptr);
    ASSERT_NE(set.get(), nullptr);
    EXPECT_EQ(set->GetSize(), 4u);
    ASSERT_NE(set->GetByIDAsIKWWin(3), nullptr);
    EXPECT_EQ(set->GetByIDAsIKWWin(3)->GetParentWin(), set->GetByIDAsIKWWin(1)) << "the parents stay";
    EXPECT_EQ(set->GetByIDAsIKWWin(4)->GetParentWin(), Main());
    EXPECT_EQ(service->ParentDepth(), 0u);
    EXPECT_EQ(static_cast<cKWScriptTerp*>(service->GetScriptInterpreter())->GetVocabularyCount(), 1u)
        << "the run ended as a run ends";
    EXPECT_NE(Run("<LEGACY clsid=KWWinCustom id=7>").get(), nullptr);
}

TEST_F(UIScriptServiceTest, TheCustomWindowHandsMessagesToItsParentInItsCoordinates) {
    auto set = Run("<LEGACY clsid=KWWinCustom id=1 area=(0,0,50,40)><children>"
                   "<LEGACY clsid=KWWinCustom id=2 area=(10,20,30,30)>");
    auto* outer = new uitest::ProbeWin(journal, "outer");
    outer->SetArea(cJNRect(0, 0, 60, 60));
    ASSERT_TRUE(Main()->ChildAdd(outer));
    cIKWWin* panel = set->GetByIDAsIKWWin(1);
    cIKWWin* inner = set->GetByIDAsIKWWin(2);
    Main()->ChildRemove(panel);
    outer->ChildAdd(panel);
    ClearJournal();
    // Both custom windows forward: the inner adds (10,20), the panel (0,0), the probe records.
    for (uint32 kind : {nKWWinMsg::kMouseDownL, nKWWinMsg::kMouseDownR, nKWWinMsg::kMouseUpR}) {
        cKWMessage m{kind, nKWWinMsg::Word(int32(3)), nKWWinMsg::Word(int32(-4)), 0};
        inner->DoMessage(m);
    }
    EXPECT_EQ(journal, (uitest::WinJournal{"outer downL 13,16", "outer downR 13,16"}));
    cKWMessage command{nKWWinMsg::kCommand, 77, 0, 0};
    EXPECT_TRUE(inner->DoMessage(command) || !journal.empty());
    Main()->ChildDelete(outer);
}

TEST_F(UIScriptServiceTest, TheCustomWindowMovesMessagesAtTheEndsOfTheRangeWithoutOverflow) {
    // A script may place a window anywhere in the 32-bit range: a wheel message's coordinates stop
    // at the range's end, a button message's keep their low 16 bits as the sum wraps.
    auto set = Run("<LEGACY clsid=KWWinCustom id=2 area=(2147483600,-2147483600,2147483647,-2147483590)>");
    auto* outer = new uitest::ProbeWin(journal, "outer");
    ASSERT_TRUE(Main()->ChildAdd(outer));
    cIKWWin* inner = set->GetByIDAsIKWWin(2);
    ASSERT_NE(inner, nullptr);
    Main()->ChildRemove(inner);
    outer->ChildAdd(inner);
    ClearJournal();
    cKWMessage wheel{nKWWinMsg::kMouseWheel, nKWWinMsg::Word(int32(100)), nKWWinMsg::Word(int32(-100)), 0};
    inner->DoMessage(wheel);
    cKWMessage down{nKWWinMsg::kMouseDownL, nKWWinMsg::Word(int32(100)), nKWWinMsg::Word(int32(-100)), 0};
    inner->DoMessage(down);
    EXPECT_EQ(journal, (uitest::WinJournal{"outer wheel 2147483647,-2147483648 0 0",
                                           "outer downL " + std::to_string(int16(uint16(2147483700u))) + "," +
                                               std::to_string(int16(uint16(uint32(-2147483700ll))))}));
    Main()->ChildDelete(outer);
}

TEST_F(UIScriptServiceTest, TheCustomWindowPaintsItsFillColourAndPassesItsKeysToItsTarget) {
    auto set = Run("<LEGACY clsid=KWWinCustom id=1 area=(10,10,30,20) fillcolor=(40,160,80)>");
    ASSERT_NE(set.get(), nullptr);
    screen.Clear(0xff000000u);
    manager->Plot();
    EXPECT_EQ(screen.Pixel(10, 10), 0xff28a050u);
    EXPECT_EQ(screen.Pixel(29, 19), 0xff28a050u);
    EXPECT_EQ(screen.Pixel(30, 19), 0xff000000u) << "nothing outside its area";

    // Its keys go to its notification target as key messages.
    auto* listener = new uitest::ProbeWin(journal, "listener");
    ASSERT_TRUE(Main()->ChildAdd(listener));
    cIKWWin* window = set->GetByIDAsIKWWin(1);
    window->SetNotificationTarget(listener);
    ClearJournal();
    window->KWOnKeyDown(65, 2);
    window->KWOnKeyUp(65, 2);
    EXPECT_EQ(journal, (uitest::WinJournal{"listener key 65", "listener keyup 65"}));
    window->SetNotificationTarget(nullptr);
    EXPECT_FALSE(window->KWOnKeyDown(65, 0)) << "no one to tell";
    Main()->ChildDelete(listener);
}

} // namespace
} // namespace uiscripttest
