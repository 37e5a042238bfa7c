// A city founded, saved and loaded with one allocation after another failing. A save that cannot
// be made leaves the city in memory as it was, the file it was saved to before byte for byte as it
// was and no file beside it; a founding or a load that cannot be made leaves no city half open. Each
// may be tried again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_message_pumps.h"
#include "at_scope_end.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "one_processor.h"
#include "open_handles.h"
#include "os/alerts.h"
#include "persist/packed/dbpf_store.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/savegame/vx9_save_game.h"
#include "render/renderer/vx9_3d_render.h"
#include "script/lua/lua5_support.h"
#include "script/server/kw_lua_script_server.h"
#include "util/data/ref_compression.h"

using namespace allocfail;
using namespace citylife;

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every record of a packed file, by key, as its bytes read back (stored compressed or not).
using Records = std::map<std::tuple<uint32, uint32, uint32>, std::string>;
Records RecordsOf(const std::string& path) {
    Records records;
    auto* segment = new cKWDBSegmentPackedFile();
    segment->AddRef();
    const cJNString name(path.c_str());
    if (segment->Init(1, &name, false) && segment->Open(true, false)) {
        cKWPersistResourceKeyList keys;
        segment->GetResourceKeyList(&keys, nullptr);
        for (uint32 i = 0; i < keys.Size(); ++i) {
            const cKWPersistResourceKey& key = keys.GetKey(i);
            uint32 size = 0;
            const uint32 total = segment->ReadRecord(key, nullptr, size);
            std::string bytes(total == kJNInvalidSize ? 0 : total, '\0');
            size = total;
            if (!bytes.empty())
                segment->ReadRecord(key, bytes.data(), size);
            records[{key.mType, key.mGroup, key.mInstance}] = bytes;
        }
        segment->Close();
    }
    segment->Shutdown();
    segment->Release();
    return records;
}

class CityFilesUnderFailingAllocations : public CityAppTest {
protected:
    void SetUp() override {
        // A fixed time in the packed file's header, so that two saves compare byte by byte.
        cKWDBPFStore::SetClock([]() -> uint32 { return 1234567; });
        // One processor for the game and the threads it starts: the work a save or a load shares
        // out (checksums, compression, the encoders' tables kept for each processor) is then done
        // on this thread in the same order every run, so that each run makes the allocations the
        // first run counted, whatever the machine and its load.
        mOneProcessor.emplace();
        CityAppTest::SetUp();
    }
    void TearDown() override {
        CityAppTest::TearDown();
        mOneProcessor.reset();
        cKWDBPFStore::SetClock(nullptr);
    }
    std::optional<cOneProcessor> mOneProcessor;
    // The game's script state collects its garbage, which a run may have left at another moment,
    // and the workers that compressed or read records for it let go of their turns.
    void Settle() {
        WaitForTheHeapToHoldStill();
        cJNAutoRefCount<cIKWLuaScriptServer> scripts;
        if (fw->GetSystemService(kKWLuaScriptServerServiceID, kIKWLuaScriptServerIID,
                                 scripts.AsPPVoidParam()) &&
            scripts->GetLua() != nullptr)
            lua_gc(scripts->GetLua()->AsIKWLua5Thread()->GetContext(), LUA_GCCOLLECT, 0);
    }
};

TEST_F(CityFilesUnderFailingAllocations, AFailedSaveChangesNothing) {
    // The records are compressed on this thread alone: every allocation of the save is walked, and
    // no helper's turn ends after the save does.
    JNSetRefEncoderThreads(1);
    const AtScopeEnd helpersBack([] { JNSetRefEncoderThreads(0); });
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(3);
    ASSERT_TRUE(app->SaveCity(false));
    const std::string saved = Bytes(CityPath());
    ASSERT_FALSE(saved.empty());
    const CityState state = StateOf(app->GetCity());
    const std::string path = SavePathOfCity();

    cVX9City* city = AsCity(app->GetCity());
    ASSERT_FALSE(city->GetSimulator()->IsHiddenPaused());
    const Records records = RecordsOf(CityPath());
    ASSERT_FALSE(records.empty());
    const std::string log = folder.UserDirectory() + "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(log));
    const AtScopeEnd noLog([] { platform::SetConsoleLogFile(""); });
    const OpenHandles handles = OpenHandles::Now();
    const std::string noMemory = std::string(": ") + std::strerror(ENOMEM);
    const Tally tally =
        WalkAllocations([&] { return app->SaveCity(false); },
                        [&](Outcome outcome) {
                            const std::string console = Bytes(log);
                            std::filesystem::resize_file(log, 0);
                            ASSERT_EQ(app->GetCity(), city);
                            // A save that failed says so, and why: memory ran short. (One that
                            // lets std::bad_alloc out leaves the saying to its caller.)
                            if (outcome == Outcome::kFailed)
                                EXPECT_NE(console.find(noMemory), std::string::npos) << console;
                            EXPECT_EQ(OpenHandles::Now().descriptors, handles.descriptors)
                                << "a file left open";
                            // The city's file is its resource segment again, saved or not.
                            EXPECT_NE(app->GetCityDBSegment(), nullptr)
                                << "the city's file left unregistered";
                            // The save's pause is over.
                            EXPECT_FALSE(city->GetSimulator()->IsHiddenPaused());
                            EXPECT_FALSE(city->Get24HourClock()->IsHiddenPaused());
                            EXPECT_EQ(StateOf(app->GetCity()), state);
                            EXPECT_EQ(SavePathOfCity(), path);
                            if (outcome == Outcome::kSucceeded) {
                                // A record that could not be compressed is stored as it is.
                                EXPECT_TRUE(RecordsOf(CityPath()) == records) << "other records saved";
                                // Saved again, the file is the one the next run starts from.
                                if (Bytes(CityPath()) != saved) {
                                    EXPECT_TRUE(app->SaveCity(false));
                                    EXPECT_TRUE(Bytes(CityPath()) == saved);
                                }
                            } else {
                                EXPECT_TRUE(Bytes(CityPath()) == saved) << "the saved file changed";
                            }
                            EXPECT_EQ(LeftoversBeside({"City - Lakeside.vx9"}), std::vector<std::string>());
                        },
                        400, [&] { Settle(); });
    std::printf("save: %s\n", ::testing::PrintToString(tally).c_str());
}

// The memory runs out part way through a save and stays out until the save is over: even the
// clean-up after the failure can allocate nothing. The file saved before is as it was, nothing is
// left beside it, nothing the save made stays alive, and the next save with memory to spare works.
TEST_F(CityFilesUnderFailingAllocations, ASaveWithNoMemoryLeftChangesNothing) {
    JNSetRefEncoderThreads(1);
    const AtScopeEnd helpersBack([] { JNSetRefEncoderThreads(0); });
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(3);
    uint64_t total = 0;
    for (int round = 0; round < 3; ++round) {
        const CountedAllocations counted;
        ASSERT_TRUE(app->SaveCity(false));
        total = counted.Count();
    }
    const std::string saved = Bytes(CityPath());
    ASSERT_FALSE(saved.empty());
    const char* scratch = std::getenv("VELDRANE_TEST_TMP");
    const auto log = std::filesystem::path(scratch != nullptr ? scratch : ".") /
                     ("save_lines_" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(log);
    ASSERT_TRUE(platform::SetConsoleLogFile(log.string()));
    const AtScopeEnd logGone([&] {
        platform::SetConsoleLogFile("");
        std::filesystem::remove(log);
    });
    bool started = false;
    for (const uint64_t n : allocfail::Spread(total, 40)) {
        SCOPED_TRACE(testing::Message() << "every allocation of the save from allocation " << n << " (of "
                                        << total << ") on fails");
        Settle();
        const int64_t live = LiveBlocks();
        bool ok = false;
        bool threw = false;
        try {
            const FailingAllocation failing(n, true);
            ok = app->SaveCity(false);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        // Only a save that could not get under way (its first steps, which undo nothing) lets the
        // failure out to its caller; one that started and failed says so, or, with no memory to
        // say it, is told as a lost line once memory is back.
        if (threw)
            EXPECT_FALSE(started) << "the save let the failure out after it got under way";
        started = started || !threw;
        ASSERT_TRUE(MacDebug::MessageToConsole("Memory is back."));
        if (!ok && !threw) {
            const std::string said = Bytes(log.string());
            EXPECT_TRUE(said.find("The city could not be saved") != std::string::npos ||
                        said.find("no memory left to write") != std::string::npos)
                << said;
        }
        std::filesystem::resize_file(log, 0);
        if (!ok)
            EXPECT_TRUE(Bytes(CityPath()) == saved) << "the saved file changed";
        EXPECT_EQ(LeftoversBeside({"City - Lakeside.vx9"}), std::vector<std::string>());
        Settle();
        // As the shared walk does: up to two seconds for a worker on a busy machine to let go of
        // what it still holds (a block left alive for good stays above).
        int64_t now = LiveBlocks();
        for (int i = 0; i < 100 && LiveBlocksCounted() && now > live; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Settle();
            now = LiveBlocks();
        }
        if (LiveBlocksCounted())
            EXPECT_LE(now, live) << "heap blocks left alive";
        EXPECT_TRUE(app->SaveCity(false)) << "saved again with memory to spare";
        EXPECT_NE(app->GetCityDBSegment(), nullptr);
        if (HasFailure())
            return;
    }
}

// A save into folders that are not there yet, with the memory running out part way: whatever step
// it stops at, the folders it made for the file go again, as they do after any failed save.
TEST_F(CityFilesUnderFailingAllocations, ASaveOutOfMemoryTakesAwayTheFoldersItMade) {
    JNSetRefEncoderThreads(1);
    const AtScopeEnd helpersBack([] { JNSetRefEncoderThreads(0); });
    ASSERT_NE(MakeCity(), nullptr);
    const std::string outer = regionsFolder + "Valley";
    const std::string file = outer + "/Lakes/City - Lakeside.vx9";
    const auto aimAtNewFolders = [&] {
        std::filesystem::remove_all(outer);
        app->GetCity()->SetCitySaveFilePath(cJNString(file.c_str()));
    };
    aimAtNewFolders();
    uint64_t total = 0;
    {
        const CountedAllocations counted;
        ASSERT_TRUE(app->SaveCity(false));
        total = counted.Count();
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    int failed = 0;
    for (const uint64_t n : allocfail::Spread(total, 12)) {
        SCOPED_TRACE(testing::Message() << "every allocation from " << n << " (of " << total << ") on fails");
        aimAtNewFolders();
        bool ok = false;
        try {
            const FailingAllocation failing(n, true);
            ok = app->SaveCity(false);
        } catch (const std::bad_alloc&) {
        }
        if (!ok) {
            ++failed;
            EXPECT_FALSE(std::filesystem::exists(outer)) << "the folders made for the file stayed";
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(failed, 0) << "no save failed";
}

// The allocations a load had made when its city's view asked for its renderer: those of reading
// the file and making the city's objects. Starting the view and the city comes after them.
uint64 gAllocationsBeforeTheView = 0;
cIKWUnknown* MarkedRenderer() {
    if (gAllocationsBeforeTheView == 0)
        gAllocationsBeforeTheView = AllocationsSoFar();
    return KWCOM_CreatecVX93DRender();
}

class CityLoadsUnderFailingAllocations : public CityFilesUnderFailingAllocations {
protected:
    void SetUp() override {
        CityFilesUnderFailingAllocations::SetUp();
        ASSERT_NE(MakeCity(), nullptr);
        RunDays(3);
        ASSERT_TRUE(app->SaveCity(false));
        saved = Bytes(CityPath());
        state = StateOf(app->GetCity());
        ASSERT_TRUE(app->CloseCity());
        path = cJNString(CityPath().c_str());
        ASSERT_TRUE(VX9GetCOMDirector()->ReplaceCls(kVX93DRenderCLSID, &MarkedRenderer));
        // Counted as the walk counts: after two loads, which fill what the first ones fill.
        for (int round = 0; round < 3; ++round) {
            gAllocationsBeforeTheView = 0;
            const CountedAllocations counted;
            ASSERT_TRUE(Load());
            ASSERT_TRUE(app->CloseCity());
        }
        ASSERT_GT(gAllocationsBeforeTheView, 100u);
    }
    void TearDown() override {
        VX9GetCOMDirector()->ReplaceCls(kVX93DRenderCLSID, &KWCOM_CreatecVX93DRender);
        CityFilesUnderFailingAllocations::TearDown();
    }
    bool Load() { return app->LoadCity(path, nullptr); }

    cJNString path; // made beforehand: the walk fails the load's own allocations
    std::string saved;
    CityState state;
};

TEST_F(CityLoadsUnderFailingAllocations, AFailedReadLeavesNoCity) {
    const Tally tally =
        WalkAllocations([&] { return Load(); },
                        [&](Outcome outcome) {
                            EXPECT_NE(outcome, Outcome::kThrew) << "the load let the failure out";
                            if (outcome == Outcome::kSucceeded) {
                                EXPECT_EQ(StateOf(app->GetCity()), state);
                                EXPECT_TRUE(app->CloseCity());
                            }
                            EXPECT_EQ(app->GetCity(), nullptr);
                            EXPECT_TRUE(Bytes(CityPath()) == saved) << "the saved file changed";
                            EXPECT_EQ(LeftoversBeside({"City - Lakeside.vx9"}), std::vector<std::string>());
                        },
                        // A few short of the view's start: a load's count varies by an allocation or two.
                        400, [&] { Settle(); }, gAllocationsBeforeTheView - gAllocationsBeforeTheView / 20);
    std::printf("load: %s (the first %llu walked)\n", ::testing::PrintToString(tally).c_str(),
                static_cast<unsigned long long>(gAllocationsBeforeTheView));
}

// Once the file is read the city's view and the city itself start: a start that runs out of memory
// part way closes the city again, its view and every pointer the game keeps to either with it, and
// says why. Nothing the city or its view made stays behind (the walk counts the heap's blocks).
TEST_F(CityLoadsUnderFailingAllocations, AFailedStartClosesTheCityAndItsView) {
    const std::string log = folder.UserDirectory() + "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(log));
    const AtScopeEnd noLog([] { platform::SetConsoleLogFile(""); });
    const Tally tally = WalkAllocations(
        [&] { return Load(); },
        [&](Outcome outcome) {
            const std::string console = Bytes(log);
            std::filesystem::resize_file(log, 0);
            EXPECT_NE(outcome, Outcome::kThrew) << "the load let the failure out";
            if (outcome == Outcome::kSucceeded) {
                EXPECT_EQ(StateOf(app->GetCity()), state);
                EXPECT_NE(QP::spRenderer, nullptr) << "the city's view is not running";
                EXPECT_TRUE(app->CloseCity());
            } else {
                EXPECT_NE(console.find("could not be loaded: "), std::string::npos) << console;
            }
            // A close's last message holds the city until it is delivered.
            VX9PumpCityMessages();
            EXPECT_EQ(app->GetCity(), nullptr);
            EXPECT_EQ(QP::spCity, nullptr);
            EXPECT_EQ(QP::spTerrain, nullptr);
            EXPECT_EQ(QP::spRenderer, nullptr);
            EXPECT_EQ(QP::spModelMaker, nullptr);
            EXPECT_EQ(QP::spLightingManager, nullptr);
            EXPECT_EQ(app->GetCityDBSegment(), nullptr);
            EXPECT_TRUE(Bytes(CityPath()) == saved) << "the saved file changed";
        },
        400, [&] { Settle(); }, 0, gAllocationsBeforeTheView - gAllocationsBeforeTheView / 20);
    std::printf("start: %s (from the %lluth on)\n", ::testing::PrintToString(tally).c_str(),
                static_cast<unsigned long long>(gAllocationsBeforeTheView - gAllocationsBeforeTheView / 20));
}

} // namespace

namespace {

// A new city founded with one allocation after another failing: a founding that runs out of memory
// fails and says so, closes as far as it got (the city, its view and every pointer the game keeps to
// either), and the game goes on: the next founding succeeds.
TEST_F(CityFilesUnderFailingAllocations, AFailedFoundingLeavesNoCity) {
    const std::string log = folder.UserDirectory() + "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(log));
    const AtScopeEnd noLog([] { platform::SetConsoleLogFile(""); });
    const Tally tally = WalkAllocations(
        [&] { return app->NewCity(); },
        [&](Outcome outcome) {
            const std::string console = Bytes(log);
            std::filesystem::resize_file(log, 0);
            EXPECT_NE(outcome, Outcome::kThrew) << "the founding let the failure out";
            if (outcome == Outcome::kSucceeded) {
                EXPECT_NE(app->GetCity(), nullptr);
                EXPECT_NE(QP::spRenderer, nullptr) << "the city's view is not running";
                EXPECT_TRUE(app->CloseCity());
            } else if (outcome == Outcome::kFailed) {
                EXPECT_NE(console.find("The new city could not be founded: Cannot allocate memory."),
                          std::string::npos)
                    << console;
            }
            VX9PumpCityMessages();
            EXPECT_EQ(app->GetCity(), nullptr);
            EXPECT_EQ(QP::spCity, nullptr);
            EXPECT_EQ(QP::spTerrain, nullptr);
            EXPECT_EQ(QP::spRenderer, nullptr);
            EXPECT_EQ(QP::spModelMaker, nullptr);
            EXPECT_EQ(QP::spLightingManager, nullptr);
        },
        400, [&] { Settle(); });
    std::printf("found: %s\n", ::testing::PrintToString(tally).c_str());
}

} // namespace

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The allocations an obliteration had made once its snapshot was read back, the last step before
// the old city closes.
uint64 gAllocationsWithTheSnapshot = 0;
cIKWPersistDBSegment* MarkedSnapshot(const cJNString& path) {
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, false);
    if (gAllocationsWithTheSnapshot == 0)
        gAllocationsWithTheSnapshot = AllocationsSoFar();
    return segment;
}

// A saved city obliterated (its ground kept, the rest founded again and saved over its file) with
// one allocation after another failing while the snapshot of what it keeps is made and read back:
// an obliteration that cannot be made there fails, lets nothing out, leaves the city open as it was
// and its file byte for byte as it was, and no snapshot beside the file. (The walk stops before
// the old city closes.)
TEST_F(CityFilesUnderFailingAllocations, AnObliterationWithoutMemoryForItsSnapshotTouchesNothing) {
    ASSERT_NE(MakeCity(), nullptr);
    app->GetCity()->SetEstablished(true);
    RunDays(3);
    ASSERT_TRUE(app->SaveCity(false));
    const std::string saved = Bytes(CityPath());
    const CityState state = StateOf(app->GetCity());
    const cJNString path(CityPath().c_str());
    const auto restore = [&] {
        app->CloseCity();
        VX9PumpCityMessages();
        WriteBytes(CityPath(), saved);
        ASSERT_TRUE(app->LoadCity(path, nullptr));
    };
    for (int round = 0; round < 3; ++round) {
        gAllocationsWithTheSnapshot = 0;
        {
            const CountedAllocations counted;
            ASSERT_TRUE(app->DoCityObliteration(&MarkedSnapshot));
        }
        restore();
    }
    ASSERT_GT(gAllocationsWithTheSnapshot, 20u);
    const uint64 walked = gAllocationsWithTheSnapshot - gAllocationsWithTheSnapshot / 20;
    const Tally tally = WalkAllocations(
        [&] { return app->DoCityObliteration(&MarkedSnapshot); },
        [&](Outcome outcome) {
            EXPECT_NE(outcome, Outcome::kThrew) << "the obliteration let the failure out";
            if (outcome != Outcome::kSucceeded) {
                EXPECT_TRUE(Bytes(CityPath()) == saved) << "the city's file changed";
                ASSERT_NE(app->GetCity(), nullptr) << "the city closed";
                EXPECT_TRUE(app->GetCity()->GetEstablished());
                EXPECT_EQ(StateOf(app->GetCity()), state);
            }
            EXPECT_EQ(LeftoversBeside({"City - Lakeside.vx9"}), std::vector<std::string>());
            // The next run starts from the established city of the file.
            restore();
        },
        // A few short of the snapshot's end: an obliteration's count varies by an allocation or two.
        400, [&] { Settle(); }, walked);
    std::printf("obliterate: %s (the first %llu walked)\n", ::testing::PrintToString(tally).c_str(),
                static_cast<unsigned long long>(walked));
}

// The memory runs out while the snapshot is made and read back, and stays out until the
// obliteration is over: the snapshot's segment is given up with nothing more written (a segment
// shut down would save and flush the file, which needs memory too). The city stays open, its file
// as it was, nothing is left beside it, open or alive, and the obliteration works once there is
// memory again.
TEST_F(CityFilesUnderFailingAllocations, AnObliterationWithNoMemoryLeftForItsSnapshotTouchesNothing) {
    ASSERT_NE(MakeCity(), nullptr);
    app->GetCity()->SetEstablished(true);
    RunDays(3);
    ASSERT_TRUE(app->SaveCity(false));
    const std::string saved = Bytes(CityPath());
    const cJNString path(CityPath().c_str());
    const auto restore = [&] {
        app->CloseCity();
        VX9PumpCityMessages();
        WriteBytes(CityPath(), saved);
        ASSERT_TRUE(app->LoadCity(path, nullptr));
    };
    for (int round = 0; round < 3; ++round) {
        gAllocationsWithTheSnapshot = 0;
        {
            const CountedAllocations counted;
            ASSERT_TRUE(app->DoCityObliteration(&MarkedSnapshot));
        }
        restore();
    }
    ASSERT_GT(gAllocationsWithTheSnapshot, 20u);
    const uint64 walked = gAllocationsWithTheSnapshot - gAllocationsWithTheSnapshot / 20;
    const OpenHandles handles = OpenHandles::Now();
    for (const uint64_t n : allocfail::Spread(walked, 30)) {
        SCOPED_TRACE(testing::Message() << "every allocation of the obliteration from allocation " << n
                                        << " (of the first " << walked << ") on fails");
        Settle();
        const int64_t live = LiveBlocks();
        bool ok = false;
        bool threw = false;
        try {
            const FailingAllocation failing(n, true);
            ok = app->DoCityObliteration(&MarkedSnapshot);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        EXPECT_FALSE(threw) << "the obliteration let the failure out";
        ASSERT_FALSE(ok);
        ASSERT_NE(app->GetCity(), nullptr) << "the city closed";
        EXPECT_TRUE(app->GetCity()->GetEstablished());
        EXPECT_TRUE(Bytes(CityPath()) == saved) << "the city's file changed";
        EXPECT_EQ(LeftoversBeside({"City - Lakeside.vx9"}), std::vector<std::string>());
        EXPECT_EQ(OpenHandles::Now().descriptors, handles.descriptors) << "a file left open";
        // The pause's messages posted before the memory ran out are delivered at the next tick.
        VX9PumpCityMessages();
        Settle();
        int64_t now = LiveBlocks();
        for (int i = 0; i < 100 && LiveBlocksCounted() && now > live; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Settle();
            now = LiveBlocks();
        }
        if (LiveBlocksCounted())
            EXPECT_LE(now, live) << "heap blocks left alive";
        if (HasFailure())
            return;
    }
    EXPECT_TRUE(app->DoCityObliteration(&MarkedSnapshot)) << "obliterated with memory to spare";
}

} // namespace
