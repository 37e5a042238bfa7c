// Saving and loading the open city with the real application object: the round trip keeps the date,
// the clock and every component; a failure at any step of a save leaves the previous save in place
// and loadable; a load puts back a backup left between the renames and refuses damaged files.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_file_replacement.h"
#include "app/game/vx9_game_utilities.h"
#include "app/unowned_target2.h"
#include "app_interface/vx9_preferences.h"
#include "at_scope_end.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "occupants/developer/vx9_prop_developer.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_com_serializer.h"
#include "persist/savegame/vx9_save_game.h"
#include "props/vx_property_help.h"
#include "render/renderer/vx9_3d_render.h"
#include "terrain/lnd_terrain.h"
#include "util/io/file_size_limit.h"

using namespace citylife;

namespace {

class CitySaveLoad : public CityAppTest {};

TEST_F(CitySaveLoad, ANeverSavedCityIsSavedUnderItsNameAndLoadsBackWhole) {
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    city->SetCityDescription(cJNString("by the water"));
    RunDays(30);
    const CityState before = StateOf(city);
    EXPECT_EQ(SavePathOfCity(), "");

    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(SavePathOfCity(), CityPath());
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    ASSERT_NE(app->GetCityDBSegment(), nullptr) << "the saved file is the city's resource segment";

    ASSERT_TRUE(app->CloseCity());
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_EQ(app->GetCityDBSegment(), nullptr);

    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    ASSERT_NE(app->GetCity(), nullptr);
    EXPECT_EQ(StateOf(app->GetCity()), before);
    EXPECT_TRUE(AsCity(app->GetCity())->IsInitialised());
    EXPECT_EQ(SavePathOfCity(), CityPath());
    EXPECT_NE(app->GetCityDBSegment(), nullptr);

    // The loaded city runs on.
    RunDays(2);
    EXPECT_GE(StateOf(app->GetCity()).date, before.date + 2);
}

// The steps a save can fail at: writing the new file (the file-size limit cuts it off, as a full
// disk would), removing a stale backup, making the backup, moving the new file into place.
enum class Step { kWriteTemporary, kRemoveStaleBackup, kMakeBackup, kMoveNewFile };

eVX9CityFileStep gFailingStep;
bool FailStep(eVX9CityFileStep step) {
    return step != gFailingStep;
}

TEST_F(CitySaveLoad, AFailureAtAnyStepOfASaveLeavesThePreviousSaveLoadable) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(3);
    ASSERT_TRUE(app->SaveCity(false));
    const std::string path = CityPath();
    const CityState previous = StateOf(app->GetCity());
    const uint64 previousSize = std::filesystem::file_size(path);

    for (Step step : {Step::kWriteTemporary, Step::kRemoveStaleBackup, Step::kMakeBackup, Step::kMoveNewFile}) {
        SCOPED_TRACE(static_cast<int>(step));
        RunDays(2);
        ASSERT_NE(StateOf(app->GetCity()).date, previous.date);
        bool saved = true;
        switch (step) {
        case Step::kWriteTemporary: {
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = previousSize / 2;
            auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            saved = app->SaveCity(false);
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
            break;
        }
        case Step::kRemoveStaleBackup:
            std::ofstream(VX9CityBackupPath(path)) << "stale";
            gFailingStep = eVX9CityFileStep::kRemoveOldBackup;
            break;
        case Step::kMakeBackup:
            gFailingStep = eVX9CityFileStep::kMakeBackup;
            break;
        case Step::kMoveNewFile:
            gFailingStep = eVX9CityFileStep::kMoveNewFile;
            break;
        }
        if (step != Step::kWriteTemporary) {
            VX9SetCityFileStepHook(&FailStep);
            saved = app->SaveCity(false);
            VX9SetCityFileStepHook(nullptr);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(SavePathOfCity(), path) << "the city keeps its file";
        EXPECT_NE(app->GetCityDBSegment(), nullptr) << "the previous file is registered again";
        std::vector<std::string> expected{"City - Lakeside.vx9"};
        if (step == Step::kRemoveStaleBackup)
            expected.push_back("City - Lakeside.vx9_");
        EXPECT_EQ(FilesIn(regionsFolder), expected) << "no temporary file is left";
        std::filesystem::remove(VX9CityBackupPath(path));

        // The previous save loads, as it was.
        ASSERT_TRUE(app->LoadCity(cJNString(path.c_str()), nullptr));
        EXPECT_EQ(StateOf(app->GetCity()), previous);
        AsCity(app->GetCity())->GetSimulator()->SetSimSpeed(2);
        Run(2);
    }

    // With nothing in the way the next save goes through and replaces the file.
    RunDays(2);
    const CityState latest = StateOf(app->GetCity());
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    ASSERT_TRUE(app->LoadCity(cJNString(path.c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()).date, latest.date);
}

// A save that fails after it made the folder for its file takes the folder away again: the disk is
// left as it was. The save tried again makes it again.
TEST_F(CitySaveLoad, AFailedSaveTakesAwayTheFolderItMadeForItsFile) {
    ASSERT_NE(MakeCity(), nullptr);
    const std::string made = regionsFolder + "Elsewhere";
    const std::string path = made + "/City - Lakeside.vx9";
    app->GetCity()->SetCitySaveFilePath(cJNString(path.c_str()));
    gFailingStep = eVX9CityFileStep::kMoveNewFile;
    VX9SetCityFileStepHook(&FailStep);
    const bool saved = app->SaveCity(false);
    VX9SetCityFileStepHook(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(std::filesystem::exists(made));

    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_TRUE(std::filesystem::exists(path));
}

// A disk that fills up at any byte of a save: a save that reports failure leaves the previous file
// byte for byte and nothing beside it; one that reports success has written the city whole. The
// limit goes from nothing to a little more than the file takes.
TEST_F(CitySaveLoad, ADiskFullAtAnyByteOfASaveKeepsThePreviousFileOrWritesTheWholeCity) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(2);
    ASSERT_TRUE(app->SaveCity(false));
    const std::string path = CityPath();
    const auto bytesOf = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const uint64 size = std::filesystem::file_size(path);
    const uint64 step = std::max<uint64>(size / 29, 1);
    int failed = 0;
    bool lastSaved = false;
    for (uint64 limit = 0; limit < size + 3 * step; limit += step) {
        SCOPED_TRACE("the disk full at " + std::to_string(limit) + " of " + std::to_string(size));
        RunDays(1);
        const CityState now = StateOf(app->GetCity());
        const std::string previous = bytesOf(path);
        bool saved = false;
        {
            const FileSizeLimit full{rlim_t(limit)};
            saved = app->SaveCity(false);
        }
        lastSaved = saved;
        ASSERT_NE(app->GetCity(), nullptr) << "the city stays open";
        EXPECT_EQ(SavePathOfCity(), path);
        EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"})
            << "something of the save is left beside the file";
        if (!saved) {
            ++failed;
            EXPECT_TRUE(bytesOf(path) == previous) << "a failed save changed the previous file";
            continue;
        }
        ASSERT_TRUE(app->LoadCity(cJNString(path.c_str()), nullptr)) << "a save that reported success";
        EXPECT_EQ(StateOf(app->GetCity()), now);
        AsCity(app->GetCity())->GetSimulator()->SetSimSpeed(2);
    }
    EXPECT_GT(failed, 20) << "the disk stopped too few of the saves";
    EXPECT_TRUE(lastSaved) << "the save with room enough failed";
}

// Two copies of the game (-AllowMultipleInstances) saving new cities of one name into one folder
// both choose the first free name; the one that finishes second must not replace the other's file.
// Here the other copy's file takes the name while this save is being written: this save goes under
// the next free name, and the other file stays as it was.
std::string gOtherCopysFile;
bool OtherCopySavesFirst(eVX9CityFileStep step) {
    if (step == eVX9CityFileStep::kMoveNewFile && !gOtherCopysFile.empty())
        std::ofstream(std::exchange(gOtherCopysFile, std::string()), std::ios::binary) << "another copy's city";
    return true;
}

TEST_F(CitySaveLoad, ANewFileNeverReplacesOneAnotherCopySavedUnderItsNameMeanwhile) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(2);
    const CityState before = StateOf(app->GetCity());
    gOtherCopysFile = CityPath();
    VX9SetCityFileStepHook(&OtherCopySavesFirst);
    const AtScopeEnd undoCityFileStepHook([] { VX9SetCityFileStepHook(nullptr); });
    const bool saved = app->SaveCity(false);
    VX9SetCityFileStepHook(nullptr);
    ASSERT_TRUE(saved);
    std::ifstream other(CityPath(), std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(other), std::istreambuf_iterator<char>()) ==
                "another copy's city")
        << "the other copy's file is as it wrote it";
    const std::string second = regionsFolder + "City - Lakeside (2).vx9";
    EXPECT_EQ(SavePathOfCity(), second);
    EXPECT_EQ(FilesIn(regionsFolder), (std::vector<std::string>{"City - Lakeside (2).vx9", "City - Lakeside.vx9"}));
    ASSERT_TRUE(app->LoadCity(cJNString(second.c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()), before);
}

// A city never saved whose regions folder cannot be made (a file has its name): the save fails and
// the city stays open, still without a file.
TEST_F(CitySaveLoad, ASaveIntoAFolderThatCannotBeMadeFailsAndKeepsTheCityOpen) {
    std::filesystem::remove_all(regionsFolder);
    std::ofstream(regionsFolder.substr(0, regionsFolder.size() - 1)) << "a file";
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    EXPECT_FALSE(app->SaveCity(false));
    EXPECT_EQ(app->GetCity(), city);
    EXPECT_EQ(SavePathOfCity(), "");
    EXPECT_EQ(app->GetCityDBSegment(), nullptr);
    RunDays(1);
}

// A city opened in place of another within one call (a load over the open city, the rebuild of an
// obliterated city) comes up with no frame drawn in between: the city view must not go on with the
// closed city's ground, which has let go of its vertices.
TEST_F(CitySaveLoad, ACityOpenedInPlaceOfAnotherWithGroundDrawsOnItsOwnGround) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    const auto viewGround = [] {
        return QP::spRenderer != nullptr ? static_cast<cVX93DRender*>(QP::spRenderer)->GetDrawContext()->terrain
                                         : nullptr;
    };
    ASSERT_NE(QP::spTerrain, nullptr);
    EXPECT_EQ(viewGround(), QP::spTerrain);

    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr)) << "loaded over the open city";
    ASSERT_NE(QP::spTerrain, nullptr);
    EXPECT_EQ(viewGround(), QP::spTerrain);
    float altitude = 0.0f;
    EXPECT_TRUE(QP::spTerrain->GetAltitudeAtVertex(64, 64, altitude));

    ASSERT_TRUE(app->DoCityObliteration());
    ASSERT_NE(QP::spTerrain, nullptr);
    EXPECT_EQ(viewGround(), QP::spTerrain);
    Run(2);
    EXPECT_EQ(viewGround(), QP::spTerrain);
}

TEST_F(CitySaveLoad, ALoadPutsBackTheBackupOfASaveCutOffBetweenItsRenames) {
    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    const CityState saved = StateOf(app->GetCity());
    ASSERT_TRUE(app->CloseCity());
    std::filesystem::rename(CityPath(), VX9CityBackupPath(CityPath()));

    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()), saved);
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
}

// Rewrites one record of a saved city in place.
void WriteRecord(const std::string& path, const cKWPersistResourceKey& key, const std::vector<uint8>& bytes) {
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(path.c_str()), true, false);
    ASSERT_NE(segment, nullptr);
    segment->WriteRecord(key, bytes.data(), static_cast<uint32>(bytes.size()));
    EXPECT_TRUE(VX9CloseSaveGame(segment));
}

// Changes one 16-bit word of a saved city's record in place, the rest of it as it was.
void SetRecordWord(const std::string& path, const cKWPersistResourceKey& key, uint32 at, uint16 value) {
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(path.c_str()), false, false);
    ASSERT_NE(segment, nullptr);
    std::vector<uint8> bytes(segment->GetRecordSize(key));
    ASSERT_GE(bytes.size(), at + 2u);
    uint32 got = uint32(bytes.size());
    ASSERT_NE(segment->ReadRecord(key, bytes.data(), got), kJNInvalidSize);
    VX9CloseSaveGame(segment);
    bytes[at] = uint8(value);
    bytes[at + 1] = uint8(value >> 8);
    WriteRecord(path, key, bytes);
}

TEST_F(CitySaveLoad, DamagedOrForeignFilesDoNotLoadAndLeaveNoCityOpen) {
    // A small city with ground (one founded without a size has none).
    app->GetNewCitySpecification()->citySize = 1024.0f;
    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    const std::string good = CityPath();
    // The ground's altitudes are a record of their own; damaged, they refuse the city (a city opened
    // on a new ground would lose its own at the next save).
    const cKWPersistResourceKey altitudes(kLNDAltitudeRecordType, kLNDTerrainRecordGroup, 1);
    {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(good.c_str()), false, false);
        ASSERT_NE(segment, nullptr);
        EXPECT_TRUE(segment->TestForRecord(altitudes)) << "the city is saved with its ground";
        VX9CloseSaveGame(segment);
    }
    const uint32 segmentsBefore = QP::spRM->GetSegmentCount();

    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"load-save version 61", [](const std::string& p) { WriteRecord(p, kVX9LoadSaveVersionKey, {61, 0, 0, 0}); }},
        {"load-save version 66", [](const std::string& p) { WriteRecord(p, kVX9LoadSaveVersionKey, {66, 0, 0, 0}); }},
        {"application stream version 2",
         [](const std::string& p) { WriteRecord(p, kVX9AppRecordKey, {2, 0, 2, 0}); }},
        {"application record version 3",
         [](const std::string& p) { WriteRecord(p, kVX9AppRecordKey, {1, 0, 3, 0}); }},
        // The whole application record with only its stream's or its own version word changed.
        {"the saved application record under stream version 2",
         [](const std::string& p) { SetRecordWord(p, kVX9AppRecordKey, 0, 2); }},
        {"the saved application record as version 3",
         [](const std::string& p) { SetRecordWord(p, kVX9AppRecordKey, 2, 3); }},
        {"no application record",
         [](const std::string& p) {
             cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(p.c_str()), true, false);
             ASSERT_NE(segment, nullptr);
             segment->DeleteRecord(kVX9AppRecordKey);
             VX9CloseSaveGame(segment);
         }},
        {"ground altitudes cut short",
         [&](const std::string& p) { WriteRecord(p, altitudes, {2, 0, 0, 0, 0x80, 0x3F, 0, 0}); }},
        {"a ground altitude not a number",
         [&](const std::string& p) {
             cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(p.c_str()), false, false);
             ASSERT_NE(segment, nullptr);
             std::vector<uint8> bytes(segment->GetRecordSize(altitudes));
             ASSERT_GE(bytes.size(), 10u);
             uint32 got = uint32(bytes.size());
             ASSERT_NE(segment->ReadRecord(altitudes, bytes.data(), got), kJNInvalidSize);
             VX9CloseSaveGame(segment);
             const uint8 nan[4] = {0, 0, 0xC0, 0x7F};
             std::copy(nan, nan + 4, bytes.begin() + 6);
             WriteRecord(p, altitudes, bytes);
         }},
        // Whole ground records of a smaller city: the city would start on a new ground and lose
        // what the file holds at its next save.
        {"ground of another city's size",
         [&](const std::string& p) {
             const uint32 side = 33, n = side * side;
             auto put32 = [](std::vector<uint8>& b, uint32 v) {
                 for (int i = 0; i < 4; ++i)
                     b.push_back(uint8(v >> (8 * i)));
             };
             std::vector<uint8> misc = {2, 0}, heights = {2, 0}, flags = {1, 0};
             for (uint32 v : {side, side, 0u, 0x41F00000u, 0x41F00000u, 0x43FA0000u})
                 put32(misc, v);
             for (uint32 i = 0; i < n; ++i) {
                 put32(heights, 0x41F00000u); // 30.0
                 flags.insert(flags.end(), {0, 0});
             }
             WriteRecord(p, cKWPersistResourceKey(kLNDMiscRecordType, kLNDTerrainRecordGroup, 3), misc);
             WriteRecord(p, altitudes, heights);
             WriteRecord(p, cKWPersistResourceKey(kLNDVertexFlagsRecordType, kLNDTerrainRecordGroup, 2), flags);
         }},
        {"truncated file",
         [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2); }},
        {"not a saved city", [](const std::string& p) { std::ofstream(p) << "hello"; }},
        {"missing file", [](const std::string& p) { std::filesystem::remove(p); }},
        {"a folder",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = regionsFolder + "damaged.vx9";
        std::filesystem::remove_all(path);
        std::filesystem::copy_file(good, path, std::filesystem::copy_options::overwrite_existing);
        c.damage(path);
        EXPECT_FALSE(app->LoadCity(cJNString(path.c_str()), nullptr));
        EXPECT_EQ(app->GetCity(), nullptr);
        EXPECT_EQ(QP::spCity, nullptr);
        EXPECT_EQ(app->GetCityDBSegment(), nullptr);
        EXPECT_EQ(QP::spRM->GetSegmentCount(), segmentsBefore);
    }
    // A file without its load-save version record is taken as the current version.
    const std::string versionless = regionsFolder + "versionless.vx9";
    std::filesystem::copy_file(good, versionless);
    {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(versionless.c_str()), true, false);
        ASSERT_NE(segment, nullptr);
        segment->DeleteRecord(kVX9LoadSaveVersionKey);
        VX9CloseSaveGame(segment);
    }
    EXPECT_TRUE(app->LoadCity(cJNString(versionless.c_str()), nullptr));
}

TEST_F(CitySaveLoad, ALoadThatFailsSaysWhyOnTheConsole) {
    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    const std::string good = CityPath();
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"cut short", [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2); },
         "index record lies outside the file"},
        {"another program's file", [](const std::string& p) { std::ofstream(p) << "hello"; },
         "not a packed database file"},
        {"missing", [](const std::string& p) { std::filesystem::remove(p); }, "No such file or directory"},
        {"a folder",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         "the file could not be read"},
        {"saved by an older game", [](const std::string& p) { WriteRecord(p, kVX9LoadSaveVersionKey, {61, 0, 0, 0}); },
         "load-save version 61"},
        {"saved by a newer game", [](const std::string& p) { WriteRecord(p, kVX9LoadSaveVersionKey, {66, 0, 0, 0}); },
         "load-save version 66"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = regionsFolder + "damaged.vx9";
        std::filesystem::remove_all(path);
        std::filesystem::copy_file(good, path, std::filesystem::copy_options::overwrite_existing);
        c.damage(path);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app->LoadCity(cJNString(path.c_str()), nullptr));
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_NE(console.find("The city " + path + " could not be loaded: "), std::string::npos) << console;
        EXPECT_NE(console.find(c.reason), std::string::npos) << console;
    }
}

// What the city's components hear as a city is founded, saved, closed and loaded: each message in
// its order with its words, the sent ones inside the call and the posted ones delivered before the
// call returns (a close's last one with the next frame).
struct LifeListener : UnownedTarget2 {
    static constexpr uint32 kTypes[] = {kVX9MsgCityPreInit,       kVX9MsgCityPostInit1,    kVX9MsgCityInited,
                                        kVX9MsgCityPostInit2,     kVX9MsgCityReady,        kVX9MsgCityShuttingDown,
                                        kVX9MsgCityShutDown,      kVX9MsgLoadBegin,        kVX9MsgLoadRead,
                                        kVX9MsgLoadDone,          kVX9MsgSaveBegin,        kVX9MsgSaveBegun,
                                        kVX9MsgSaveRecordsWritten, kVX9MsgSaveRecordsDone};
    LifeListener() {
        for (uint32 type : kTypes)
            QP::spMS2->AddNotification(this, type);
    }
    ~LifeListener() {
        for (uint32 type : kTypes)
            QP::spMS2->RemoveNotification(this, type);
    }
    bool DoMessage(cIKWMessage2* message) override {
        auto* m = static_cast<cIKWMessage2Standard*>(message);
        const uint32 type = m->GetType();
        char line[160];
        if (type >= kVX9MsgLoadBegin && type <= kVX9MsgSaveBegun) {
            // Saves and loads: the segment, the paths and (saves) the save flag.
            const bool save = type >= kVX9MsgSaveBegin;
            auto text = [](void* p) { return p ? static_cast<cJNString*>(p)->str() : std::string("-"); };
            const std::string second = text(m->GetVoid2());
            std::snprintf(line, sizeof line, "%08X %s %s %s %u", type, m->GetVoid1() ? "segment" : "-",
                          second.size() > 4 && second.substr(second.size() - 4) == ".vx9" ? "file" : "other",
                          save ? text(m->GetVoid3()).c_str() : "", save ? m->GetData4() : 0);
        } else {
            std::snprintf(line, sizeof line, "%08X %s %u", type, m->GetVoid1() ? "city" : "-", m->GetData2());
        }
        heard.push_back(line);
        return true;
    }
    std::vector<std::string> Take() { return std::exchange(heard, {}); }
    std::vector<std::string> heard;
};

TEST_F(CitySaveLoad, ComponentsHearTheCitysLifeInOrder) {
    LifeListener listener;
    auto hex = [](uint32 v) {
        char t[9];
        std::snprintf(t, sizeof t, "%08X", v);
        return std::string(t);
    };
    auto city = [&](uint32 type, uint32 data2) { return hex(type) + " city " + std::to_string(data2); };
    ASSERT_TRUE(app->NewCity());
    const std::vector<std::string> founded{city(kVX9MsgCityPreInit, 1), city(kVX9MsgCityPostInit1, 0),
                                           city(kVX9MsgCityInited, 1), city(kVX9MsgCityPostInit2, 0),
                                           city(kVX9MsgCityReady, 0)};
    EXPECT_EQ(listener.Take(), founded);
    app->GetCity()->SetCityName(cJNString("Lakeside"));

    ASSERT_TRUE(app->SaveCity(true));
    const std::string final = CityPath();
    const std::vector<std::string> saved{
        hex(kVX9MsgSaveBegin) + " segment other " + final + " 1",
        hex(kVX9MsgSaveBegun) + " segment other " + final + " 1",
        hex(kVX9MsgSaveRecordsWritten) + " segment other " + final + " 1",
        hex(kVX9MsgSaveRecordsDone) + " - other " + final + " 1"};
    EXPECT_EQ(listener.Take(), saved) << "the first path is the temporary file's";

    ASSERT_TRUE(app->CloseCity());
    std::vector<std::string> closed = listener.Take();
    Run(1);
    for (const std::string& later : listener.Take())
        closed.push_back(later);
    EXPECT_EQ(closed, (std::vector<std::string>{city(kVX9MsgCityShuttingDown, 0), city(kVX9MsgCityShutDown, 0)}));

    ASSERT_TRUE(app->LoadCity(cJNString(final.c_str()), nullptr));
    const std::vector<std::string> loaded{
        hex(kVX9MsgLoadBegin) + " segment file  0", hex(kVX9MsgLoadRead) + " segment file  0",
        hex(kVX9MsgLoadDone) + " segment file  0",  city(kVX9MsgCityPreInit, 0),
        city(kVX9MsgCityPostInit1, 0),              city(kVX9MsgCityInited, 0),
        city(kVX9MsgCityPostInit2, 0),              city(kVX9MsgCityReady, 0)};
    EXPECT_EQ(listener.Take(), loaded);
    ASSERT_TRUE(app->CloseCity());
}

TEST_F(CitySaveLoad, TheModuleRecordHoldsFourUnknownVersions) {
    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(CityPath().c_str()), false, true);
    ASSERT_NE(segment, nullptr);
    std::vector<uint8> bytes;
    EXPECT_TRUE(VX9ReadBinaryRecord(segment, kVX9ModuleVersionKey, bytes, 64));
    EXPECT_EQ(bytes, (std::vector<uint8>{3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    VX9CloseSaveGame(segment);
}

} // namespace

namespace {

// The application's game pause holds the open city's scheduler and 24-hour clock while a save or a
// request runs, and lets them go afterwards.
TEST_F(CitySaveLoad, TheGamePauseHoldsTheSchedulerAndTheClockOfTheOpenCity) {
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    cIVX9Simulator* sim = city->GetSimulator();
    cIVX924HourClock* hours = city->Get24HourClock();
    ASSERT_NE(sim, nullptr);
    ASSERT_NE(hours, nullptr);
    ASSERT_FALSE(sim->IsHiddenPaused());
    {
        cVX9AutoGamePause pause(false, true, true, true);
        EXPECT_TRUE(sim->IsHiddenPaused());
        EXPECT_TRUE(hours->IsHiddenPaused());
        const uint32 date = sim->GetSimDateNumber();
        Run(20);
        EXPECT_EQ(sim->GetSimDateNumber(), date) << "no simulated day passes while the game is paused";
    }
    EXPECT_FALSE(sim->IsHiddenPaused());
    EXPECT_FALSE(hours->IsHiddenPaused());
    // Only the parts asked for are paused.
    VX9GamePause(true, false, false, false, true);
    EXPECT_FALSE(sim->IsHiddenPaused());
    EXPECT_TRUE(hours->IsHiddenPaused());
    VX9GamePause(false, false, false, false, true);
    EXPECT_FALSE(hours->IsHiddenPaused());
    // A save pauses and resumes the same way.
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_FALSE(sim->IsHiddenPaused());
    EXPECT_FALSE(hours->IsHiddenPaused());
}

// The time of day travels with the city: a city saved at dusk opens at dusk, as the view shows it
// (the visual time, which the file does not hold) from the moment the load returns, with its clock
// running or halted.
TEST_F(CitySaveLoad, ACitySavedAtDuskOpensAtDusk) {
    // The view's light follows the clock, as the game's first run sets it from the graphics rules
    // (the tests' world has none, which would hold the light at noon).
    ASSERT_NE(QP::spPreferences, nullptr);
    QP::spPreferences->view.dayNightMode = 0;
    for (bool halted : {false, true}) {
        SCOPED_TRACE(halted ? "clock halted" : "clock running");
        cIVX9City* city = MakeCity();
        ASSERT_NE(city, nullptr);
        cIVX924HourClock* hours = city->Get24HourClock();
        ASSERT_NE(hours, nullptr);
        hours->SetHour(20);
        hours->SetMinute(30);
        Run(20);
        if (halted)
            hours->Pause(true);
        const uint32 hour = hours->GetHour();
        const uint32 minute = hours->GetMinute();
        ASSERT_TRUE(hours->IsNight());
        ASSERT_TRUE(app->SaveCity(false));
        ASSERT_TRUE(app->CloseCity());

        ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
        ASSERT_NE(app->GetCity(), nullptr);
        cIVX924HourClock* loaded = app->GetCity()->Get24HourClock();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetHour(), hour);
        EXPECT_EQ(loaded->GetMinute(), minute);
        EXPECT_EQ(loaded->IsPaused(), halted);
        EXPECT_EQ(loaded->GetVisualHour(), hour) << "the view shows the city's hour, not noon";
        EXPECT_EQ(loaded->GetVisualMinute(), minute);
        EXPECT_TRUE(loaded->IsNight());
        ASSERT_TRUE(app->CloseCity());
        std::filesystem::remove(CityPath());
    }
}

} // namespace

namespace {

// A modal pop-up may be shown only with a city open whose interface is not locked and no modal run
// going on; the flush guard of a long operation discards the input queued meanwhile.
TEST_F(CitySaveLoad, PopUpsAreSafeWithAnUnlockedCityAndTheFlushGuardDropsQueuedInput) {
    EXPECT_FALSE(VX9GetPopupModalDialogsSafe()) << "no city";
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    EXPECT_TRUE(VX9GetPopupModalDialogsSafe());
    city->UIIncreaseLockCount();
    EXPECT_FALSE(VX9GetPopupModalDialogsSafe()) << "the city's interface is locked";
    city->UIDecreaseLockCount();
    EXPECT_TRUE(VX9GetPopupModalDialogsSafe());

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    { cVX9AutoFlushInputMessageQueue shortOne(60000); }
    EXPECT_TRUE(SDL_HasEvent(SDL_KEYDOWN)) << "a short operation leaves the queue alone";
    { cVX9AutoFlushInputMessageQueue longOne(0); }
    EXPECT_FALSE(SDL_HasEvent(SDL_KEYDOWN)) << "input given during a long operation is dropped";
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace

// A record of the open city's file, read as a file, goes with the file it came from: once the save
// has replaced that file, and after the close, reading it fails plainly, and releasing it is safe.
TEST_F(CitySaveLoad, ARecordOfTheCitysFileReadAsAFileFailsPlainlyOnceTheFileIsReplaced) {
    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    cIKWFile* file = nullptr;
    ASSERT_TRUE(VX9GetResourceAsFile(cKWPersistResourceKey(0x49dd6f4c, 0x49dd6f4e, 1), &file, false));
    ASSERT_NE(file, nullptr);
    const uint32 length = file->Length();
    ASSERT_GT(length, 2u);
    std::string text(length, '\0');
    ASSERT_TRUE(file->Read(text.data(), length));

    ASSERT_TRUE(app->SaveCity(false));
    for (bool closed : {false, true}) {
        if (closed) {
            ASSERT_TRUE(app->CloseCity());
            Run(2);
        }
        file->SeekToBegin();
        EXPECT_EQ(file->Length(), 0xffffffffu) << closed;
        EXPECT_FALSE(file->Read(text.data(), length)) << closed;
    }
    file->Release();
    EXPECT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr)) << "the saved file is whole";
}

// A saved city with bytes damaged anywhere either loads and plays on, or does not load and leaves no
// city, no segment and nothing half open behind; the game goes on in either case.
TEST_F(CitySaveLoad, ACityFileDamagedAnywhereLoadsWholeOrNotAtAll) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(3);
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    std::string bytes;
    {
        std::ifstream in(CityPath(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 96u);
    const uint32 segmentsBefore = QP::spRM->GetSegmentCount();
    const std::string path = regionsFolder + "damaged.vx9";
    const size_t stride = std::max<size_t>(1, bytes.size() / 150);
    int loaded = 0;
    for (size_t at = 0; at < bytes.size(); at += stride) {
        for (const uint32 pattern : {0x000000ffu, 0xffffffffu}) {
            std::string damaged = bytes;
            for (size_t i = 0; i < 4 && at + i < damaged.size(); ++i)
                damaged[at + i] = char(uint8(damaged[at + i]) ^ uint8(pattern >> (8 * i)));
            std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
            SCOPED_TRACE(testing::Message() << "offset " << at << " pattern " << std::hex << pattern);
            if (app->LoadCity(cJNString(path.c_str()), nullptr)) {
                ++loaded;
                ASSERT_NE(app->GetCity(), nullptr);
                Run(3);
                ASSERT_TRUE(app->CloseCity());
            } else {
                ASSERT_EQ(app->GetCity(), nullptr);
                ASSERT_EQ(app->GetCityDBSegment(), nullptr);
            }
            ASSERT_EQ(QP::spRM->GetSegmentCount(), segmentsBefore);
        }
    }
    EXPECT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr)) << "the undamaged file still loads";
    RecordProperty("damaged files that loaded", loaded);
}

namespace {

// Every key a saved city holds.
std::vector<cKWPersistResourceKey> KeysOf(const std::string& path) {
    std::vector<cKWPersistResourceKey> keys;
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(path.c_str()), false, false);
    if (segment == nullptr)
        return keys;
    cKWPersistResourceKeyList list;
    segment->GetResourceKeyList(&list, nullptr);
    for (uint32 i = 0; i < list.Size(); ++i)
        keys.push_back(list.GetKey(i));
    VX9CloseSaveGame(segment);
    return keys;
}

} // namespace

// A saved city missing any one of its records (an object class, the object index, a component's
// own record) either loads and plays on, saves and loads again, or does not load and leaves nothing
// open; a city whose objects are not all read never opens as if it were whole.
TEST_F(CitySaveLoad, ACityFileMissingAnyRecordLoadsWholeOrNotAtAll) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(3);
    const CityState saved = StateOf(app->GetCity());
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    const std::string good = CityPath();
    const std::vector<cKWPersistResourceKey> keys = KeysOf(good);
    ASSERT_GT(keys.size(), 4u);
    const uint32 segmentsBefore = QP::spRM->GetSegmentCount();
    const std::string path = regionsFolder + "missing.vx9";
    for (const cKWPersistResourceKey& key : keys) {
        SCOPED_TRACE(testing::Message() << std::hex << key.mType << "/" << key.mGroup << "/" << key.mInstance);
        std::filesystem::copy_file(good, path, std::filesystem::copy_options::overwrite_existing);
        {
            cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(path.c_str()), true, false);
            ASSERT_NE(segment, nullptr);
            ASSERT_TRUE(segment->DeleteRecord(key));
            ASSERT_TRUE(VX9CloseSaveGame(segment));
        }
        // The ground's records (its sizes, heights and vertex flags; not the edges its neighbours
        // read, nor the sea level, which files of earlier builds lack) are the city's ground: a
        // city opened without one of them gets a new ground, and loses its own at the next save.
        const bool ground = key.mGroup == kLNDTerrainRecordGroup &&
                            ((key.mType == kLNDMiscRecordType && key.mInstance == 3) ||
                             key.mType == kLNDVertexFlagsRecordType ||
                             (key.mType == kLNDAltitudeRecordType && key.mInstance == 1));
        if (key.mGroup == cVX9COMSerializer::kClassRecordGroup || ground) {
            EXPECT_FALSE(app->LoadCity(cJNString(path.c_str()), nullptr)) << "objects or ground of the city are missing";
        } else if (app->LoadCity(cJNString(path.c_str()), nullptr)) {
            ASSERT_NE(app->GetCity(), nullptr);
            EXPECT_EQ(StateOf(app->GetCity()).date, saved.date);
            Run(3);
            ASSERT_TRUE(app->CloseCity());
            continue;
        }
        ASSERT_EQ(app->GetCity(), nullptr);
        ASSERT_EQ(app->GetCityDBSegment(), nullptr);
        ASSERT_EQ(QP::spRM->GetSegmentCount(), segmentsBefore);
    }
}

namespace {

// A street lamp that lights up at night, standing at (x, z).
cJNAutoRefCount<cVX9PropOccupant> NightLamp(float x, float z) {
    cJNAutoRefCount<cVX9PropOccupant> lamp(new cVX9PropOccupant);
    lamp->SetPropType(0x5200);
    const float lo[3] = {x - 1, 0, z - 1}, hi[3] = {x + 1, 3, z + 1};
    lamp->SetBoundingBox(lo, hi);
    cVXPropertyHelp::SetPropertyValue(lamp->AsPropertyHolder(), kVX9PropertyNightChange, uint8(1));
    return lamp;
}

// Where the night-change props of the open city's prop developer stand (x of their centre).
std::vector<float> NightLampsOf(cIVX9City* city) {
    std::vector<float> xs;
    auto* developer = static_cast<cVX9PropDeveloper*>(AsCity(city)->GetPropDeveloper());
    if (developer == nullptr)
        return xs;
    for (cIVX9PropOccupant* lamp : developer->Timers().NightChangeProps()) {
        float position[3];
        lamp->AsOccupant()->GetPosition(position);
        xs.push_back(position[0]);
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

} // namespace

// The announcements of a prop placed or removed are posted: a save made at once still writes the
// prop developer's lists as they are a moment later.
TEST_F(CitySaveLoad, PropsPlacedOrRemovedJustBeforeASaveAreInTheDevelopersListsAfterLoading) {
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    auto kept = NightLamp(100, 100), removed = NightLamp(200, 100), placed = NightLamp(300, 100);
    ASSERT_TRUE(kept->PlaceInOccupantManager(true));
    ASSERT_TRUE(removed->PlaceInOccupantManager(true));
    Run(1);
    ASSERT_EQ(NightLampsOf(city), (std::vector<float>{100, 200}));

    ASSERT_TRUE(placed->PlaceInOccupantManager(true));
    ASSERT_TRUE(removed->PlaceInOccupantManager(false));
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(NightLampsOf(app->GetCity()), (std::vector<float>{100, 300}));
    ASSERT_TRUE(app->CloseCity());

    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    ASSERT_NE(app->GetCity(), nullptr);
    EXPECT_EQ(NightLampsOf(app->GetCity()), (std::vector<float>{100, 300}));
}
