#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "at_scope_end.h"
#include "framework/core/framework_fixture.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_class_tables.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "util/data/jn_fast_compression3.h"

namespace {

// What the application does in its pre-framework phase, with audio and the frame-rate display on:
// attach its four top-level directors to the root and start each.
void AttachLikeTheApplication() {
    static bool attached = false;
    if (attached)
        return;
    attached = true;
    cKWCOMDirector* root = JNGetCOMDllDirector();
    for (cJNCOMDllDirector* d :
         {VX9GetCOMDirector(), GetVX9AudioCOMDirector(),
          static_cast<cJNCOMDllDirector*>(cKWToolsCOMDirector::Get()), GetKWWWWCOMDllDirector()}) {
        root->AddDirector(d);
        d->OnStart(KWCOM());
    }
}

std::set<uint32> GameDirectorIds() {
    return {kVX9COMDirectorID,
            kVX9ScriptedWindowCOMDirectorID,
            kVX9GDriversCOMDirectorID,
            kFontCOMDirectorID,
            kKWDrawCOMDirectorID,
            kKWGraphicCOMDirectorID,
            kKWGraphicWin32COMDirectorID,
            kKWResManCOMDirectorID,
            kKWResourceCOMDirectorW32ID,
            kKWWinCOMDirectorID,
            kKWWin32COMDirectorID,
            kDravoCOMDirectorID,
            kVX9ResourceLibCOMDirectorID,
            kKWScriptCOMDirectorID,
            kKWUIScriptCOMDirectorID,
            kVX9AutomataCOMDirectorID,
            kVXLuaCOMDirectorID,
            kKWWWWCOMDirectorID,
            kKWWWWWin32COMDirectorID,
            kVX9AudioCOMDirectorID,
            kKWSoundCOMDirectorID,
            kKWSndSysMacCOMDirectorID,
            kQuavManCOMDirectorID,
            kFreshnessCOMDirectorID,
            kKWToolsCOMDirectorID};
}

// The ids of the directors directly under `d`; under the root, only the game's (other tests of
// this program may have hung their own directors there).
std::vector<uint32> ChildIds(const cJNCOMDllDirector& d) {
    const std::set<uint32> ours = GameDirectorIds();
    std::vector<uint32> ids;
    for (const cJNCOMDllDirector* child : d.Children())
        if (ours.count(child->GetDirectorID()))
            ids.push_back(child->GetDirectorID());
    return ids;
}

// The order in which a lookup asks the directors below `d`: descendants before their parent.
void LookupOrder(const cJNCOMDllDirector& d, std::vector<uint32>& order) {
    for (const cJNCOMDllDirector* child : d.Children()) {
        LookupOrder(*child, order);
        if (GameDirectorIds().count(child->GetDirectorID()))
            order.push_back(child->GetDirectorID());
    }
}

// Records every failed attempt to make a class of the tables.
std::vector<std::pair<uint32, uint32>> gFailures;
void RecordFailure(uint32 directorId, uint32 clsid) {
    gFailures.emplace_back(directorId, clsid);
}

struct ObserveFailures {
    ObserveFailures() {
        gFailures.clear();
        SetUnavailableClassObserver(RecordFailure);
    }
    ~ObserveFailures() { SetUnavailableClassObserver(nullptr); }
};

constexpr uint32 kProbeIID = 0x7e5700aa;

// An object a test factory makes in place of a class whose module is not built.
struct Probe : cJNUnknown {
    explicit Probe(uint32 clsid) : clsid(clsid) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kProbeIID) {
            *out = this;
            AddRef();
            return true;
        }
        return cJNUnknown::QueryInterface(iid, out);
    }
    uint32 clsid;
};

// A stand-in system service made by class id.
struct ProbeService : cJNSystemService {
    explicit ProbeService(uint32 serviceId) : cJNSystemService(serviceId, 0) {}
};

// Test factories that make objects only while a test has them switched on for their director;
// otherwise they fail exactly as the factories they replaced, so the directors look untouched to
// the other tests.
std::set<uint32> gProbesOn;
template <uint32 kDirectorId, uint32 kClsid> cIKWUnknown* MakeProbe() {
    if (!gProbesOn.count(kDirectorId)) {
        ReportUnavailableGameClass(kDirectorId, "test", kClsid, "test");
        return nullptr;
    }
    return static_cast<cJNUnknown*>(new Probe(kClsid));
}
template <uint32 kDirectorId, uint32 kClsid, uint32 kServiceId> cIKWUnknown* MakeProbeService() {
    if (!gProbesOn.count(kDirectorId)) {
        ReportUnavailableGameClass(kDirectorId, "test", kClsid, "test");
        return nullptr;
    }
    return static_cast<cIKWSystemService*>(new ProbeService(kServiceId));
}

struct ProbesOn {
    explicit ProbesOn(std::set<uint32> directors) { gProbesOn = std::move(directors); }
    ~ProbesOn() { gProbesOn.clear(); }
};

class GameDirectorsTest : public fwtest::FrameworkTest {
protected:
    GameDirectorsTest() { AttachLikeTheApplication(); }
};

} // namespace

TEST_F(GameDirectorsTest, TreeStandsUnderTheRootInStartUpOrder) {
    const cKWCOMDirector& root = *JNGetCOMDllDirector();
    EXPECT_EQ(ChildIds(root), (std::vector<uint32>{kVX9ScriptedWindowCOMDirectorID,
                                                   kVX9GDriversCOMDirectorID,
                                                   kFontCOMDirectorID,
                                                   kKWDrawCOMDirectorID,
                                                   kKWGraphicCOMDirectorID,
                                                   kKWResManCOMDirectorID,
                                                   kKWResourceCOMDirectorW32ID,
                                                   kKWWinCOMDirectorID,
                                                   kDravoCOMDirectorID,
                                                   kVX9ResourceLibCOMDirectorID,
                                                   kKWScriptCOMDirectorID,
                                                   kKWUIScriptCOMDirectorID,
                                                   kVX9AutomataCOMDirectorID,
                                                   kVXLuaCOMDirectorID,
                                                   kVX9COMDirectorID,
                                                   kVX9AudioCOMDirectorID,
                                                   kKWSoundCOMDirectorID,
                                                   kKWSndSysMacCOMDirectorID,
                                                   kQuavManCOMDirectorID,
                                                   kFreshnessCOMDirectorID,
                                                   kKWToolsCOMDirectorID,
                                                   kKWWWWCOMDirectorID}));
    EXPECT_EQ(ChildIds(*GetKWGraphicCOMDllDirector()), (std::vector<uint32>{kKWGraphicWin32COMDirectorID}));
    EXPECT_EQ(ChildIds(*GetKWWinCOMDllDirector()), (std::vector<uint32>{kKWWin32COMDirectorID}));
    EXPECT_EQ(ChildIds(*GetKWWWWCOMDllDirector()), (std::vector<uint32>{kKWWWWWin32COMDirectorID}));
    EXPECT_TRUE(VX9GetCOMDirector()->Children().empty()) << "the modules hang under the root";

    std::vector<uint32> order;
    LookupOrder(root, order);
    EXPECT_EQ(order, (std::vector<uint32>{kVX9ScriptedWindowCOMDirectorID,
                                          kVX9GDriversCOMDirectorID,
                                          kFontCOMDirectorID,
                                          kKWDrawCOMDirectorID,
                                          kKWGraphicWin32COMDirectorID,
                                          kKWGraphicCOMDirectorID,
                                          kKWResManCOMDirectorID,
                                          kKWResourceCOMDirectorW32ID,
                                          kKWWin32COMDirectorID,
                                          kKWWinCOMDirectorID,
                                          kDravoCOMDirectorID,
                                          kVX9ResourceLibCOMDirectorID,
                                          kKWScriptCOMDirectorID,
                                          kKWUIScriptCOMDirectorID,
                                          kVX9AutomataCOMDirectorID,
                                          kVXLuaCOMDirectorID,
                                          kVX9COMDirectorID,
                                          kVX9AudioCOMDirectorID,
                                          kKWSoundCOMDirectorID,
                                          kKWSndSysMacCOMDirectorID,
                                          kQuavManCOMDirectorID,
                                          kFreshnessCOMDirectorID,
                                          kKWToolsCOMDirectorID,
                                          kKWWWWWin32COMDirectorID,
                                          kKWWWWCOMDirectorID}));

    // Asking the game's director function again changes nothing, and so does attaching it again.
    const size_t before = root.Children().size();
    EXPECT_EQ(VX9GetCOMDirector(), VX9GetCOMDirector());
    EXPECT_FALSE(JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector()));
    EXPECT_EQ(root.Children().size(), before);
}

TEST_F(GameDirectorsTest, EveryClassIdIsServedOnceAcrossTheTree) {
    std::map<uint32, int> served;
    JNGetCOMDllDirector()->EnumClassObjects(
        [](uint32 clsid, uint32, void* ctx) { ++(*static_cast<std::map<uint32, int>*>(ctx))[clsid]; },
        &served);
    for (const tGameClassTable& table : GameClassTables())
        for (const tGameClassRow& row : table.Rows())
            EXPECT_EQ(served[row.clsid], row.clsid == 0x2ac45173 ? 2 : 1) << std::hex << row.clsid;
}

// Every id of every table reaches the director that serves it through the class registry. Those
// whose module is not built fail cleanly, each attempt reported once by the director that owns it.
TEST_F(GameDirectorsTest, EveryIdReachesItsDirectorThroughKWCOM) {
    cIKWCOM* com = KWCOM();
    ASSERT_EQ(com, fw->GetCOMObject());
    int failed = 0;
    for (const tGameClassTable& table : GameClassTables()) {
        for (const tGameClassRow& row : table.Rows()) {
            SCOPED_TRACE(testing::Message() << row.name << std::hex << " 0x" << row.clsid);
            ObserveFailures observe;
            void* out = &observe;
            if (row.clsid == kJNFastCompression3CLSID) {
                ASSERT_TRUE(com->GetClassObject(row.clsid, kIKWCompressorIID, &out));
                auto* compressor = static_cast<cIKWCompressor*>(out);
                EXPECT_GT(compressor->GetMaxLengthRequiredForCompressedData(100), 100u);
                compressor->Release();
                EXPECT_TRUE(gFailures.empty());
                continue;
            }
            EXPECT_FALSE(com->GetClassObject(row.clsid, kIKWUnknownIID, &out));
            EXPECT_EQ(out, &observe) << "out untouched";
            ++failed;
            if (row.clsid == 0x2ac45173) {
                // The scripted-window director is asked first; the window director after it fails.
                EXPECT_EQ(gFailures, (std::vector<std::pair<uint32, uint32>>{
                                         {kVX9ScriptedWindowCOMDirectorID, row.clsid},
                                         {kKWWinCOMDirectorID, row.clsid}}));
            } else {
                EXPECT_EQ(gFailures, (std::vector<std::pair<uint32, uint32>>{{table.directorId, row.clsid}}));
            }
        }
    }
    EXPECT_EQ(failed,
              191 + 17 + 1 + 3 + 5 + 1 + 2 + 15 + 4 + 30 + 1 + 3 + 25 + 2 + 4 + 30 + 1 + 6 + 10 + 5 - 1);
}

TEST_F(GameDirectorsTest, FailedAttemptWritesOneConsoleLineNamingTheClassId) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    // One file per process: another test program may run beside this one in the same folder.
    const std::string path =
        std::string(tmp ? tmp : "/tmp") + "/game_directors_console_" + std::to_string(getpid()) + ".log";
    std::remove(path.c_str());
    ASSERT_TRUE(platform::SetConsoleLogFile(path));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    void* out = nullptr;
    EXPECT_FALSE(KWCOM()->GetClassObject(kVX9HistoryWarehouseCLSID, kIKWUnknownIID, &out));
    EXPECT_FALSE(KWCOM()->GetClassObject(kVX9WinBuildingChooserCLSID, kIKWUnknownIID, &out));
    platform::SetConsoleLogFile("");
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("0x89efa536"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("cVX9HistoryWarehouse"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("0xe918c70c"), std::string::npos) << lines[1];
    std::remove(path.c_str());
}

// A module takes over its class id in the director that serves it with one call; the id and the
// director stay the same, and an id the director does not serve cannot be taken over there.
TEST_F(GameDirectorsTest, ModuleInstallsItsRealFactoryInPlace) {
    constexpr uint32 kCity = kVX9CityCLSID;
    constexpr uint32 kCandidates = kVX9WinIMECandidateListCLSID;
    ASSERT_TRUE(VX9GetCOMDirector()->ReplaceCls(kCity, &MakeProbe<kVX9COMDirectorID, kCity>));
    ASSERT_TRUE(GetKWWinCOMDllDirector()->ReplaceCls(kKWWinIMECandidateListCLSID,
                                                     &MakeProbe<kKWWinCOMDirectorID, kCandidates>));
    EXPECT_FALSE(GetKWWinCOMDllDirector()->ReplaceCls(kCity, &MakeProbe<kKWWinCOMDirectorID, kCity>))
        << "the window director does not serve the city";
    EXPECT_FALSE(GetKWWinCOMDllDirector()->HasCls(kCity));
    EXPECT_FALSE(
        VX9GetCOMDirector()->ReplaceCls(kCity, static_cast<cJNCOMDllDirector::tPlainFactory>(nullptr)));

    ObserveFailures observe;
    ProbesOn on({kVX9COMDirectorID, kKWWinCOMDirectorID});
    cJNAutoRefCount<Probe> made;
    ASSERT_TRUE(KWCOM()->GetClassObject(kCity, kProbeIID, made.AsPPVoidParam()));
    EXPECT_EQ(made->clsid, kCity);
    EXPECT_EQ(made->RefCount(), 1u);
    // The window director's candidate list now makes objects, yet the scripted-window director is
    // still asked first; only when it fails does the lookup fall through.
    ASSERT_TRUE(KWCOM()->GetClassObject(kCandidates, kProbeIID, made.AsPPVoidParam()));
    EXPECT_EQ(gFailures,
              (std::vector<std::pair<uint32, uint32>>{{kVX9ScriptedWindowCOMDirectorID, kCandidates}}));
    gFailures.clear();
    ASSERT_TRUE(VX9GetVX9ScriptedWindowCOMDirector()->ReplaceCls(
        kCandidates, &MakeProbe<kVX9ScriptedWindowCOMDirectorID, kCandidates>));
    gProbesOn.insert(kVX9ScriptedWindowCOMDirectorID);
    ASSERT_TRUE(KWCOM()->GetClassObject(kCandidates, kProbeIID, made.AsPPVoidParam()));
    EXPECT_TRUE(gFailures.empty());
    // Asked for an interface it lacks, the new object is dropped and the lookup fails.
    void* out = nullptr;
    EXPECT_FALSE(KWCOM()->GetClassObject(kCity, 0x7e57ffff, &out));
    EXPECT_EQ(out, nullptr);
}

// The directors' starts add the draw system, the exemplar cache and the UI script service as
// system services once their classes can be made, and add nothing while they cannot.
TEST_F(GameDirectorsTest, StartsAddTheirServicesWhenTheClassesExist) {
    constexpr uint32 kDrawService = 0x7e570101, kCacheService = 0x7e570102, kUIService = 0x7e570103;
    GetKWDrawCOMDllDirector()->ReplaceCls(
        kKWDrawSystemCLSID, &MakeProbeService<kKWDrawCOMDirectorID, kKWDrawSystemCLSID, kDrawService>);
    GetVX9ResourceLibCOMDirector()->ReplaceCls(
        kVXExemplarCacheCLSID,
        &MakeProbeService<kVX9ResourceLibCOMDirectorID, kVXExemplarCacheCLSID, kCacheService>);
    GetKWUIScriptCOMDirector()->ReplaceCls(
        kKWUIScriptServiceCLSID,
        &MakeProbeService<kKWUIScriptCOMDirectorID, kKWUIScriptServiceCLSID, kUIService>);
    auto startAll = [] {
        EXPECT_TRUE(GetKWDrawCOMDllDirector()->OnStart(KWCOM()));
        EXPECT_TRUE(GetVX9ResourceLibCOMDirector()->OnStart(nullptr)) << "uses its own registry";
        EXPECT_TRUE(GetKWUIScriptCOMDirector()->OnStart(KWCOM()));
    };
    auto has = [this](uint32 serviceId) {
        cJNAutoRefCount<cIKWSystemService> s;
        return fw->GetSystemService(serviceId, kIKWSystemServiceIID, s.AsPPVoidParam());
    };

    startAll();
    EXPECT_FALSE(has(kDrawService));
    EXPECT_FALSE(has(kCacheService));
    EXPECT_FALSE(has(kUIService));
    {
        ProbesOn on({kKWDrawCOMDirectorID, kVX9ResourceLibCOMDirectorID, kKWUIScriptCOMDirectorID});
        startAll();
    }
    EXPECT_TRUE(has(kDrawService));
    EXPECT_TRUE(has(kCacheService));
    EXPECT_TRUE(has(kUIService));
    // The resource library's start also made it a framework hook.
    EXPECT_TRUE(fw->RemoveHook(static_cast<cIKWFrameWorkHooks*>(
        static_cast<cVX9ResourceLibCOMDirector*>(GetVX9ResourceLibCOMDirector()))));
}

namespace {

constexpr uint32 kFakeManagerService = kKWPersistResourceManagerServiceID;

// A resource manager as the framework holds it: a service whose resource-manager face records the
// factories it is asked to make and refuses them (the director does not look at the answer). Every
// other operation has nothing and answers so.
struct FakeResourceManager : cIKWPersistResourceManager, cJNSystemService {
    FakeResourceManager() : cJNSystemService(kFakeManagerService, 0) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWPersistResourceManagerIID) {
            *out = static_cast<cIKWPersistResourceManager*>(this);
            AddRef();
            return true;
        }
        return cJNSystemService::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool RegisterObjectFactory(uint32 factoryClassId, uint32 type,
                               cIKWPersistResourceFactory* factory) override {
        registered.push_back({factoryClassId, type, factory});
        return false;
    }
    struct Registration {
        uint32 factoryClassId, type;
        cIKWPersistResourceFactory* factory;
        bool operator==(const Registration&) const = default;
    };
    std::vector<Registration> registered;

    bool GetResource(const cKWPersistResourceKey&, uint32, void**, uint32, cIKWUnknown*) override {
        return false;
    }
    bool GetPrivateResource(const cKWPersistResourceKey&, uint32, void**, uint32, cIKWUnknown*) override {
        return false;
    }
    bool GetNewResource(const cKWPersistResourceKey&, uint32, void**, uint32, cIKWUnknown*) override {
        return false;
    }
    bool GetNewResource(uint32, uint32, void**, uint32, cIKWUnknown*) override { return false; }
    bool RegisterResource(const cKWPersistResourceKey&, cIKWPersistResource&) override { return false; }
    bool RegisterResource(cIKWPersistResource*) override { return false; }
    bool UnregisterResource(const cKWPersistResourceKey&) override { return false; }
    bool HasRegisteredResource(const cKWPersistResourceKey&) override { return false; }
    bool Save(const cKWPersistResourceKey&, cIKWPersistDBSegment&) override { return false; }
    bool Save(cIKWPersistResourceKeyList&, cIKWPersistDBSegment&) override { return false; }
    bool SaveResource(cIKWPersistResource*, const cKWPersistResourceKey&, cIKWPersistDBSegment&) override {
        return false;
    }
    bool TestForKey(const cKWPersistResourceKey&) override { return false; }
    uint32 GetResourceList(cIKWPersistResourceKeyList**, cIKWPersistResourceKeyFilter*) override { return 0; }
    uint32 GetResourceListForType(cIKWPersistResourceKeyList**, uint32) override { return 0; }
    uint32 GetAvailableResourceList(cIKWPersistResourceKeyList**, cIKWPersistResourceKeyFilter*) override {
        return 0;
    }
    uint32 GetAvailableResourceListForType(cIKWPersistResourceKeyList**, uint32) override { return 0; }
    bool UnregisterObjectFactory(uint32) override { return false; }
    bool FindObjectFactory(const cIKWPersistResource&, cIKWPersistResourceFactory**) override {
        return false;
    }
    bool FindObjectFactory(const cKWPersistResourceKey&, cIKWPersistResourceFactory**) override {
        return false;
    }
    bool FindObjectFactory(uint32, cIKWPersistResourceFactory**) override { return false; }
    uint32 GetFactoryCount() override { return 0; }
    cIKWPersistResourceFactory* GetFactoryByIndex(uint32) override { return nullptr; }
    bool RegisterDBSegment(cIKWPersistDBSegment&) override { return false; }
    bool RegisterDBSegmentFront(cIKWPersistDBSegment&) override { return false; }
    bool RegisterDBSegmentBack(cIKWPersistDBSegment&) override { return false; }
    bool UnregisterDBSegment(cIKWPersistDBSegment&) override { return false; }
    bool TestDBSegment(cIKWPersistDBSegment&) override { return false; }
    bool FindDBSegment(const cKWPersistResourceKey&, cIKWPersistDBSegment**) override { return false; }
    bool FindDBSegment(uint32, cIKWPersistDBSegment**) override { return false; }
    uint32 GetSegmentCount() override { return 0; }
    cIKWPersistDBSegment* GetSegmentByIndex(uint32) override { return nullptr; }
    uint32 EnumerateDBSegments(cIKWPersistDBSegment**, uint32& count) override { return count = 0; }
    void EnumerateDBSegments(tSegmentCallback, void*) override {}
    bool OpenDBRecord(const cKWPersistResourceKey&, cIKWPersistDBRecord**, bool) override { return false; }
    bool CloseDBRecord(const cKWPersistResourceKey&, cIKWPersistDBRecord**) override { return false; }
    bool AddCacheStrategy(cIKWPersistCacheStrategy*) override { return false; }
    bool RemoveCacheStrategy(cIKWPersistCacheStrategy*) override { return false; }
    bool IsGarbageCollectionActive() override { return false; }
    bool SetGarbageCollectionActive(bool) override { return false; }
    bool ForceGarbageCollection() override { return false; }
};

} // namespace

// Whatever resource manager the framework holds is asked, through its own interface, to make the
// two factories from their class ids; the director needs nothing installed by the manager's module.
TEST_F(GameDirectorsTest, ResourceLibraryRegistersTheExemplarFactoriesBeforeTheApplicationStarts) {
    auto* lib = static_cast<cVX9ResourceLibCOMDirector*>(GetVX9ResourceLibCOMDirector());
    EXPECT_FALSE(lib->PreAppInit()) << "no resource manager";

    auto* manager = new FakeResourceManager;
    ASSERT_TRUE(fw->AddSystemService(manager));
    const uint32 refs = manager->RefCount();
    // A manager that makes neither factory (the answers are false) still lets start-up go on.
    EXPECT_TRUE(lib->PreAppInit());
    using Registration = FakeResourceManager::Registration;
    EXPECT_EQ(manager->registered,
              (std::vector<Registration>{
                  {kVXResExemplarFactoryCLSID, kExemplarResourceType, nullptr},
                  {kVXResExemplarCohortFactoryCLSID, kExemplarCohortResourceType, nullptr}}));
    EXPECT_EQ(manager->RefCount(), refs) << "the lookup's reference is given back";
    EXPECT_TRUE(lib->PostAppInit());
    EXPECT_TRUE(lib->PreAppShutdown());
}

TEST_F(GameDirectorsTest, AudioDirectorIsAHookAndToolsRunTheirChecksAfterInit) {
    // The application's attach in this program's first framework made the hooks; start again here.
    EXPECT_TRUE(GetVX9AudioCOMDirector()->OnStart(KWCOM()));
    EXPECT_TRUE(fw->RemoveHook(static_cast<cIKWFrameWorkHooks*>(GetVX9AudioCOMDirector())));
    std::vector<uint32> order;
    LookupOrder(*JNGetCOMDllDirector(), order);
    EXPECT_EQ(std::count(order.begin(), order.end(), kKWSoundCOMDirectorID), 1)
        << "starting the audio director again attaches nothing twice";
    EXPECT_TRUE(cKWToolsCOMDirector::Get()->PostAppInit());
}
