#include "app_interface/vx9_preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "app/game_folder.h"
#include "app/platform/platform_preference_keys.h"
#include "app/settings/preferences_file.h"
#include "app/started_app.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "gfx2d/system/recording_gdriver.h"
#include "os/preferences_store.h"
#include "persist/packed/dbpf_store.h"
#include "util/io/file_size_limit.h"
#include "util/io/jn_file.h"
#include "util/io/jn_temp_name.h"

namespace {

using tBlock = std::array<uint8, kVX9PreferencesBlockSize>;

tBlock Encode(const VX9Preferences& prefs) {
    tBlock block{};
    EncodePreferencesBlock(prefs, block);
    return block;
}

// A fixed clock for the packed file's header times, so that two saves can be compared byte by byte.
class FixedPackedClock {
public:
    FixedPackedClock() {
        cKWDBPFStore::SetClock([]() -> uint32 { return 1234567; });
    }
    ~FixedPackedClock() { cKWDBPFStore::SetClock(nullptr); }
};

// The record as the file stores it: the version word, then the block.
std::vector<uint8> RecordBytes(uint16 version, const std::vector<uint8>& block) {
    std::vector<uint8> bytes(2);
    store_le16(bytes.data(), version);
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

} // namespace

// The defaults land at the offsets of the stored layout, most significant byte first.
TEST(PreferencesBlock, DefaultsHaveTheStoredLayout) {
    const tBlock block = Encode(VX9Preferences());
    struct tCase {
        uint32 offset;
        std::vector<uint8> bytes;
    };
    const tCase cases[] = {
        {0, {0, 0, 0, 0}},                      // day/night, grid, padding
        {4, {1, 0, 0, 0}},                      // sound effects on
        {8, {0x00, 0x00, 0x04, 0x00}},          // sound volume 1024
        {12, {0x00, 0x00, 0x03, 0x20}},         // music volume 800
        {16, {0, 0, 0, 1}},                     // music on
        {24, {0, 0, 0, 1, 0, 0, 0, 1}},         // unread words 1
        {44, {1, 1}},                           // song flags
        {104, {0, 1, 1, 0}},                    // selection mode, audio system, defaults pending
        {1136, {0x42, 0x48, 0x00, 0x00}},       // CPU share 50.0f
        {1180, {1}},                            // tip of the day
        {1192, {0, 0, 0, 1}},                   // language id 1
        {1260, {1, 1, 0, 1}},                   // edge notice, unread, time display, IME
        {3836, {0x80, 0, 0, 0, 0x80, 0, 0, 0}}, // region view position not set
        {3844, {1, 1, 1, 0}},                   // region toggles, padding
        {3848, {1, 1, 1, 1}},                   // game options
        {3852, {1, 3, 3, 3, 3, 1, 1, 1, 1, 1, 3, 1, 1}},
        {3868, {0, 0, 0x04, 0x00, 0, 0, 0x03, 0x00, 0, 0, 0, 0}}, // 1024 x 768, depth 0
        {3880, {3, 0, 0, 0}},                                     // building load speed
    };
    for (const tCase& c : cases) {
        const std::vector<uint8> actual(block.begin() + c.offset, block.begin() + c.offset + c.bytes.size());
        EXPECT_EQ(actual, c.bytes) << "offset " << c.offset;
    }
}

TEST(PreferencesBlock, EveryFieldSurvivesARoundTrip) {
    // Fill the whole block with a pattern, read it, write it again: no byte may change, except that
    // fixed-size names are forced to end in NUL and padding is written as zero.
    tBlock pattern;
    for (uint32 i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8>(i * 7 + 3);
    VX9Preferences prefs;
    DecodePreferencesBlock(pattern, prefs);
    const tBlock once = Encode(prefs);
    VX9Preferences again;
    DecodePreferencesBlock(once, again);
    EXPECT_EQ(Encode(again), once);

    EXPECT_EQ(prefs.newCity.lastCityName.back(), '\0');
    EXPECT_EQ(prefs.newCity.lastMayorName.back(), '\0');
    EXPECT_EQ(prefs.app.languageName.back(), '\0');
    EXPECT_EQ(prefs.region.regionName.back(), '\0');
    EXPECT_EQ(prefs.video.width, load_be32(pattern.data() + 3868));
    EXPECT_EQ(prefs.app.windowPositions[199].y,
              static_cast<int32>(load_be32(pattern.data() + 1264 + 199 * 12 + 8)));
    for (uint32 padding : {2u, 3u, 5u, 107u, 1177u, 1189u, 3847u, 3865u, 3881u})
        EXPECT_EQ(once[padding], 0) << "padding at " << padding;

    // Every other byte goes back to the offset it was read from: a field read from or written to
    // another offset would read the files saved before as something else.
    const std::pair<uint32, uint32> paddingRuns[] = {{2, 4},       {5, 8},       {107, 108},
                                                     {1177, 1180}, {1181, 1184}, {1189, 1192},
                                                     {3847, 3848}, {3865, 3868}, {3881, 3884}};
    const uint32 nameEnds[] = {619, 1131, 1159, 1175, 1259, 3835};
    std::vector<uint32> moved;
    for (uint32 i = 0; i < once.size(); ++i) {
        bool zero = std::find(std::begin(nameEnds), std::end(nameEnds), i) != std::end(nameEnds);
        for (const auto& [begin, end] : paddingRuns)
            zero = zero || (i >= begin && i < end);
        if (once[i] != (zero ? 0 : pattern[i]))
            moved.push_back(i);
    }
    EXPECT_TRUE(moved.empty()) << moved.size() << " bytes differ, the first at offset " << moved.front();
}

TEST(PreferencesBlock, CPUShareGivesTheTickMilliseconds) {
    const struct {
        float share;
        uint32 milliseconds;
    } cases[] = {
        // Each step begins at a multiple of 101 / 8 = 12.625.
        {0.0f, 5},
        {-20.0f, 5},
        {12.5f, 5},
        {12.625f, 10},
        {25.25f, 15},
        {37.875f, 20},
        {50.0f, 20},
        {50.5f, 30},
        {63.125f, 45},
        {75.75f, 60},
        {88.375f, 80},
        {100.0f, 80},
        {1.0e9f, 80},
        {std::numeric_limits<float>::quiet_NaN(), 5},
        {-std::numeric_limits<float>::infinity(), 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimulatorMillisecondsForCPUShare(c.share), c.milliseconds) << "share " << c.share;
}

class PreferencesFileTest : public ::testing::Test {
protected:
    cJNString Path() const { return cJNString(path.c_str()); }
    std::string ReadBytes() const { return ReadFile(path); }

    GameFolder folder;
    std::string path = folder.root / "Veldrane 4.cfg";
    FixedPackedClock clock;
};

TEST_F(PreferencesFileTest, SavedFileReadsBackAndSavesByteIdentical) {
    VX9Preferences prefs;
    prefs.video.width = 1600;
    prefs.simulator.cpuShare = 75.5f;
    std::snprintf(prefs.newCity.lastCityName.data(), prefs.newCity.lastCityName.size(), "%s", "Port Ellis");
    prefs.app.windowPositions[3] = {0x1234, -40, 77};
    ASSERT_TRUE(WritePreferencesFile(Path(), prefs));
    const std::string first = ReadBytes();

    VX9Preferences read;
    std::string why;
    ASSERT_TRUE(ReadPreferencesFile(Path(), read, why)) << why;
    EXPECT_EQ(read.video.width, 1600u);
    EXPECT_EQ(read.simulator.cpuShare, 75.5f);
    EXPECT_STREQ(read.newCity.lastCityName.data(), "Port Ellis");
    EXPECT_EQ(read.app.windowPositions[3].x, -40);

    ASSERT_TRUE(WritePreferencesFile(Path(), read));
    EXPECT_EQ(ReadBytes(), first);
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder.root.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".prefs-", 0), std::string::npos) << entry.path();
}

// A first save is the player's alone; a save over a file the player opened to others keeps the
// permissions the player gave it.
TEST_F(PreferencesFileTest, ASaveKeepsThePermissionsOfTheFileItReplaces) {
    const auto permissions = [&] {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : mode_t(-1);
    };
    ASSERT_TRUE(WritePreferencesFile(Path(), VX9Preferences()));
    EXPECT_EQ(permissions(), 0600u);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(WritePreferencesFile(Path(), VX9Preferences()));
    EXPECT_EQ(permissions(), 0644u);
}

TEST_F(PreferencesFileTest, DamagedFilesLeaveTheDefaults) {
    VX9Preferences saved;
    saved.video.width = 1600;
    ASSERT_TRUE(WritePreferencesFile(Path(), saved));
    const std::string whole = ReadBytes();
    const tBlock encoded = Encode(saved);
    const std::vector<uint8> block(encoded.begin(), encoded.end());

    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"truncated file", [&] { folder.AddTextFile(path, whole.substr(0, whole.size() / 2)); }},
        {"empty file", [&] { folder.AddTextFile(path, ""); }},
        {"text file", [&] { folder.AddTextFile(path, "[Prefs]\nwidth=1600\n"); }},
        {"version 20",
         [&] {
             WritePacked(path, std::map<cKWPersistResourceKey, std::vector<uint8>>{
                                   {kVX9PreferencesKey, RecordBytes(20, block)}});
         }},
        {"short block",
         [&] {
             std::vector<uint8> shorter(block.begin(), block.end() - 1);
             WritePacked(path, std::map<cKWPersistResourceKey, std::vector<uint8>>{
                                   {kVX9PreferencesKey, RecordBytes(21, shorter)}});
         }},
        {"version word only",
         [&] {
             WritePacked(path, std::map<cKWPersistResourceKey, std::vector<uint8>>{
                                   {kVX9PreferencesKey, RecordBytes(21, {})}});
         }},
        {"other record",
         [&] {
             WritePacked(path, std::map<cKWPersistResourceKey, std::vector<uint8>>{
                                   {cKWPersistResourceKey(1, 2, 3), RecordBytes(21, block)}});
         }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(path);
        c.make();
        VX9Preferences prefs;
        std::string why;
        EXPECT_FALSE(ReadPreferencesFile(Path(), prefs, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(prefs.video.width, 1024u) << c.what;
    }
}

// A record that carries bytes after the block (a later version of the game may add some) gives the
// block and ignores the rest.
TEST_F(PreferencesFileTest, BytesAfterTheBlockAreIgnored) {
    VX9Preferences saved;
    saved.video.width = 1600;
    saved.simulator.cpuShare = 12.5f;
    const tBlock encoded = Encode(saved);
    for (size_t extra : {size_t(1), size_t(100000)}) {
        std::vector<uint8> longer(encoded.begin(), encoded.end());
        longer.resize(longer.size() + extra, 0xA5);
        std::filesystem::remove(path);
        WritePacked(path, std::map<cKWPersistResourceKey, std::vector<uint8>>{
                              {kVX9PreferencesKey, RecordBytes(21, longer)}});
        VX9Preferences read;
        std::string why;
        ASSERT_TRUE(ReadPreferencesFile(Path(), read, why)) << extra << " bytes after the block: " << why;
        EXPECT_EQ(read.video.width, 1600u);
        EXPECT_EQ(read.simulator.cpuShare, 12.5f);
    }
}

TEST_F(PreferencesFileTest, UnterminatedNamesEndInNulAfterReading) {
    tBlock block = Encode(VX9Preferences());
    for (uint32 offset : {108u, 620u, 1196u, 3772u})
        std::fill(block.begin() + offset, block.begin() + offset + (offset < 1000 ? 512 : 64), 'A');
    WritePacked(path,
                std::map<cKWPersistResourceKey, std::vector<uint8>>{
                    {kVX9PreferencesKey, RecordBytes(21, std::vector<uint8>(block.begin(), block.end()))}});
    VX9Preferences prefs;
    std::string why;
    ASSERT_TRUE(ReadPreferencesFile(Path(), prefs, why)) << why;
    EXPECT_EQ(std::strlen(prefs.newCity.lastCityName.data()), 511u);
    EXPECT_EQ(std::strlen(prefs.newCity.lastMayorName.data()), 511u);
    EXPECT_EQ(std::strlen(prefs.app.languageName.data()), 63u);
    EXPECT_EQ(std::strlen(prefs.region.regionName.data()), 63u);
}

TEST_F(PreferencesFileTest, SavingIntoAMissingFolderFailsAndWritesNothing) {
    const std::string missing = folder.root / "nowhere/Veldrane 4.cfg";
    EXPECT_FALSE(WritePreferencesFile(cJNString(missing.c_str()), VX9Preferences()));
    EXPECT_FALSE(std::filesystem::exists(folder.root / "nowhere"));
}

std::vector<std::pair<eJNReplacementStep, std::string>> gSteps;
eJNReplacementStep gFailing;
bool gFail = false;

// The new file is synced before it replaces the old one and the folder after, so that a power loss
// leaves the old preferences or the new ones; a step the disk refuses fails the save, and one that
// fails before the rename keeps the old preferences.
TEST_F(PreferencesFileTest, ASaveReachesTheDiskBeforeAndAfterItsRenameOrFails) {
    struct Hook {
        Hook() {
            JNSetReplacementStepHook([](eJNReplacementStep step, const std::string& at) {
                gSteps.emplace_back(step, at);
                return !gFail || step != gFailing;
            });
        }
        ~Hook() { JNSetReplacementStepHook(nullptr); }
    } hook;
    gSteps.clear();
    gFail = false;
    VX9Preferences saved;
    saved.video.width = 1600;
    ASSERT_TRUE(WritePreferencesFile(Path(), saved));
    const std::string dir = folder.root / "";
    ASSERT_EQ(gSteps.size(), 3u);
    EXPECT_EQ(gSteps[0].first, eJNReplacementStep::kSyncFile);
    EXPECT_EQ(gSteps[0].second.rfind(dir + ".prefs-", 0), 0u) << gSteps[0].second;
    EXPECT_EQ(gSteps[1], std::make_pair(eJNReplacementStep::kRename, path));
    EXPECT_EQ(gSteps[2], std::make_pair(eJNReplacementStep::kSyncFolder, dir));

    for (const eJNReplacementStep failing : {eJNReplacementStep::kSyncFile, eJNReplacementStep::kSyncFolder}) {
        SCOPED_TRACE(int(failing));
        gFail = true;
        gFailing = failing;
        VX9Preferences changed;
        changed.video.width = 800;
        EXPECT_FALSE(WritePreferencesFile(Path(), changed));
        gFail = false;
        VX9Preferences read;
        std::string why;
        ASSERT_TRUE(ReadPreferencesFile(Path(), read, why)) << why;
        EXPECT_EQ(read.video.width, failing == eJNReplacementStep::kSyncFile ? 1600u : 800u);
        for (const auto& entry : std::filesystem::directory_iterator(folder.root.path()))
            EXPECT_EQ(entry.path().filename().string().rfind(".prefs-", 0), std::string::npos) << entry.path();
    }
}

// A disk that fills at any point of the save (the record, the index, the header) fails it, with
// the system's reason for the player, and leaves the file that was there, readable as before.
TEST_F(PreferencesFileTest, ASaveOnAFullDiskFailsAndKeepsThePreviousFile) {
    VX9Preferences saved;
    saved.video.width = 1600;
    ASSERT_TRUE(WritePreferencesFile(Path(), saved));
    const std::string before = ReadBytes();
    VX9Preferences changed;
    changed.video.width = 800;
    for (rlim_t limit = 0; limit < before.size(); limit += 61) {
        SCOPED_TRACE(limit);
        {
            FileSizeLimit full{limit};
            errno = 0;
            EXPECT_FALSE(WritePreferencesFile(Path(), changed));
            EXPECT_EQ(errno, EFBIG) << std::strerror(errno);
        }
        EXPECT_EQ(ReadBytes(), before);
    }
    VX9Preferences read;
    std::string why;
    ASSERT_TRUE(ReadPreferencesFile(Path(), read, why)) << why;
    EXPECT_EQ(read.video.width, 1600u);
}

// A save cut short (the game killed while writing) leaves its new file behind; the next save that
// succeeds removes such files, and only those: a file of that name that is not an hour old may be
// the save of another copy of the game running beside this one, and a name the save never makes, a
// folder or a link is someone else's whatever it is called.
TEST_F(PreferencesFileTest, ASaveRemovesWhatSavesCutShortLeftAndNothingElse) {
    const std::string dir = folder.root / "";
    const auto age = [](const std::string& path) {
        const time_t then = std::time(nullptr) - 2 * 60 * 60;
        const struct timespec times[2] = {{then, 0}, {then, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    };
    // Two files as a save makes them, by the maker it uses: one two hours old, one new.
    std::string leftover, current;
    ASSERT_TRUE(JNCreateUniqueFile(dir, ".prefs-", ".tmp", leftover));
    ASSERT_TRUE(JNCreateUniqueFile(dir, ".prefs-", ".tmp", current));
    age(leftover);
    // Names a save never makes, all two hours old.
    const char* const others[] = {".prefs-1766000000_abcdefghij.tmp.bak", ".prefs-1766000000_ABCDEFGHIJ.tmp",
                                  "prefs-1766000000_abcdefghij.tmp",      ".prefs-1766000000_abcdefghi.tmp",
                                  ".prefs-17660x0000_abcdefghij.tmp",     ".prefs-_abcdefghij.tmp"};
    for (const char* name : others) {
        std::ofstream(dir + name) << "kept";
        age(dir + name);
    }
    // A folder and a link under a save's name.
    const std::string folderName = dir + ".prefs-1766000001_abcdefghij.tmp";
    const std::string linkName = dir + ".prefs-1766000002_abcdefghij.tmp";
    std::filesystem::create_directory(folderName);
    std::ofstream(dir + "elsewhere") << "kept";
    std::filesystem::create_symlink(dir + "elsewhere", linkName);
    age(dir + "elsewhere");
    age(folderName);
    age(linkName);

    ASSERT_TRUE(WritePreferencesFile(Path(), VX9Preferences()));
    EXPECT_FALSE(std::filesystem::exists(leftover)) << "a save cut short left it";
    EXPECT_TRUE(std::filesystem::exists(current)) << "not an hour old";
    for (const char* name : others)
        EXPECT_TRUE(std::filesystem::exists(dir + name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(folderName));
    EXPECT_TRUE(std::filesystem::is_symlink(linkName));
    EXPECT_EQ(ReadFile(dir + "elsewhere"), "kept");
    VX9Preferences read;
    std::string why;
    EXPECT_TRUE(ReadPreferencesFile(Path(), read, why)) << why;
}

// A stored size or depth no screen can have (a damaged file, or one from another machine, may hold
// any) does not stop the game: it starts at a size the display has, in a window when one fits and
// full screen otherwise, and so does the next start.
TEST(PreferencesAtStart, ASizeTheDisplayCannotOpenIsReplacedByOneItCan) {
    const struct {
        uint32 width, height, depth;
        uint8 fullScreen;
        uint32 shownWidth, shownHeight; // 0: any size the display has
        bool shownFullScreen;
    } cases[] = {{0, 0, 0, 0, 800, 600, false},
                 {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 0, true},
                 {70000, 70000, 64, 0, 0, 0, true},
                 {1024, 768, 64, 1, 1024, 768, true},
                 {5000, 4000, 16, 1, 0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.depth));
        GameFolder folder;
        AddStartingData(folder);
        VX9Preferences stored;
        stored.video.autoConfigPending = 0;
        stored.video.width = c.width;
        stored.video.height = c.height;
        stored.video.depth = c.depth;
        stored.video.fullScreen = c.fullScreen;
        const std::string path = folder.UserDirectory() + "Veldrane 4.cfg";
        std::filesystem::create_directories(folder.UserDirectory());
        ASSERT_TRUE(WritePreferencesFile(cJNString(path.c_str()), stored));
        for (int start = 0; start < 2; ++start) {
            StartedApp game(folder);
            ASSERT_TRUE(game.started) << "start " << start;
            nJNSysServ::tGraphicSystem gs;
            ASSERT_NE(static_cast<cIKWGraphicSystem*>(gs), nullptr);
            EXPECT_EQ(gs->IsFullScreenMode(), c.shownFullScreen);
            const cKWDisplayMetrics shown = gs->GetGameMetrics();
            const cKWDisplayMetrics screen = gs->GetScreenMetrics();
            if (c.shownWidth != 0) {
                EXPECT_EQ(shown.width, c.shownWidth);
                EXPECT_EQ(shown.height, c.shownHeight);
            }
            EXPECT_GE(shown.width, 800u);
            EXPECT_LE(shown.width, screen.width);
            EXPECT_GE(shown.height, 600u);
            EXPECT_LE(shown.height, screen.height);
            EXPECT_EQ(shown.bitsPerPixel, screen.bitsPerPixel);
        }
    }
}

// The recommended settings of the graphics rules become the video preferences at the first start.
// A setting past what the preferences' byte holds leaves the preference as it was, where 256 was
// kept as 0 and 300 as 44.
TEST(PreferencesAtStart, RecommendedSettingsPastAByteLeaveTheirPreference) {
    GameFolder folder;
    AddStartingData(folder);
    folder.AddTextFile(folder.DataDirectory() + "Graphics Rules.sgr",
                       "rule everywhere\n option 0 256\n option 1 2\n option 2 300\n option 3 255\nend\n");
    const VX9VideoPreferences standard;
    StartedApp game(folder);
    ASSERT_TRUE(game.started);
    const VX9VideoPreferences& video = game.app->GetPreferences()->video;
    EXPECT_EQ(video.autoConfigPending, 0) << "the recommendations were taken";
    EXPECT_EQ(video.visualEffects, standard.visualEffects);
    EXPECT_EQ(video.carsVells, 2);
    EXPECT_EQ(video.shadows, standard.shadows);
    EXPECT_EQ(video.textureQuality, 255);
}

// The first start takes the recommended settings, but the display mode the player chose (the window
// switch, which the set-up dialog's "play in a window" gives too) is what it saves, where the
// recommendation's full screen was saved over it.
TEST(PreferencesAtStart, TheFirstStartSavesTheDisplayModeThePlayerChose) {
    const struct {
        const char* commandLine;
        bool windowed;
    } cases[] = {{"-AllowMultipleInstances", false},
                 {"-AllowMultipleInstances -w", true},
                 {"-AllowMultipleInstances -f -w", true},
                 {"-AllowMultipleInstances -f", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        GameFolder folder;
        AddStartingData(folder);
        const std::string path = folder.UserDirectory() + "Veldrane 4.cfg";
        {
            StartedApp game(folder, c.commandLine);
            ASSERT_TRUE(game.started);
            nJNSysServ::tGraphicSystem gs;
            ASSERT_NE(static_cast<cIKWGraphicSystem*>(gs), nullptr);
            EXPECT_EQ(gs->IsFullScreenMode(), !c.windowed);
            EXPECT_EQ(game.app->GetPreferences()->video.fullScreen, c.windowed ? 0 : 1);
        }
        VX9Preferences saved;
        std::string why;
        ASSERT_TRUE(ReadPreferencesFile(cJNString(path.c_str()), saved, why)) << why;
        EXPECT_EQ(saved.video.autoConfigPending, 0) << "the recommendations were taken";
        EXPECT_EQ(saved.video.fullScreen, c.windowed ? 0 : 1);
    }
}

namespace {

// While a test asks for it, the object model makes a 3D driver for the software driver's class id
// (which no driver of the game has): one that lists its modes but opens none of them.
bool gDriverOpensNoMode = false;

cIKWUnknown* MakeDriverThatOpensNoMode() {
    if (!gDriverOpensNoMode)
        return nullptr;
    auto* driver = new gfx2dtest::RecordingDriver;
    driver->classId = kKWSoftwareDriverID;
    driver->failModes = true;
    return static_cast<cIKWGDriver*>(driver);
}

// A start whose window opens in no mode fails, and the next start tries the standard size: in the
// game's preferences, and in the custom size of the platform's preferences, which every start turns
// into the size switch over the stored size and which would otherwise fail every start to come.
TEST(PreferencesAtStart, AStartThatCanOpenNoModeResetsTheCustomSize) {
    static tFixedIdCOMDirector<0x6e6f6d64> director;
    static const bool registered = [] {
        director.AddCls(kKWSoftwareDriverID, &MakeDriverThatOpensNoMode);
        return JNGetCOMDllDirector()->AddDirector(&director);
    }();
    ASSERT_TRUE(registered);

    GameFolder folder;
    AddStartingData(folder);
    platform::ResetPreferencesStore();
    VX9Preferences stored;
    stored.video.autoConfigPending = 0;
    stored.video.softwareHardware = kVX9DriverSoftware;
    stored.video.fullScreen = 0;
    stored.video.width = 1000;
    stored.video.height = 700;
    const std::string path = folder.UserDirectory() + "Veldrane 4.cfg";
    std::filesystem::create_directories(folder.UserDirectory());
    ASSERT_TRUE(WritePreferencesFile(cJNString(path.c_str()), stored));
    MacPreferences::PutBoolean(kCustomResolutionKey, true);
    MacPreferences::PutInteger(kCustomWidthKey, 1000);
    MacPreferences::PutInteger(kCustomHeightKey, 700);
    ASSERT_TRUE(MacPreferences::Synchronize());

    gDriverOpensNoMode = true;
    bool started = true;
    {
        StartedApp game(folder);
        started = game.started;
    }
    gDriverOpensNoMode = false;
    EXPECT_FALSE(started);

    platform::ResetPreferencesStore(); // what the file holds
    EXPECT_TRUE(MacPreferences::GetBoolean(kCustomResolutionKey, false));
    EXPECT_EQ(MacPreferences::GetInteger(kCustomWidthKey, 0), 1024);
    EXPECT_EQ(MacPreferences::GetInteger(kCustomHeightKey, 0), 768);
    VX9Preferences saved;
    std::string why;
    ASSERT_TRUE(ReadPreferencesFile(cJNString(path.c_str()), saved, why)) << why;
    EXPECT_EQ(saved.video.width, 1024u);
    EXPECT_EQ(saved.video.height, 768u);
    platform::ResetPreferencesStore();
}

} // namespace
