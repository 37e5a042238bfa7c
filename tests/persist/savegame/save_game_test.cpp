#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "persist/savegame/savegame_fixture.h"
#include "persist/savegame/vx9_db_segment.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "util/io/file_size_limit.h"
#include "util/text/jn_encoding.h"

using namespace savetest;

namespace {

class SaveGameHelpersTest : public SaveGameTest {
protected:
    // A saved city of its own whose regional-city record carries the serial number.
    cJNString SaveCity(const cJNString& path, uint32 serial) {
        cNode* node = Make(1, 1, 1);
        EXPECT_TRUE(SaveRoots(path, {node}));
        cJNAutoRefCount<cRegionalCity> city(new cRegionalCity);
        city->serial = serial;
        EXPECT_TRUE(VX9WriteRegionalCity(path, city));
        return path;
    }
    uint32 SerialIn(const cJNString& path) {
        cIVX9RegionalCity* city = nullptr;
        if (!VX9ReadRegionalCity(path, city))
            return 0xFFFFFFFF;
        const uint32 serial = city->GetCitySerialNumber();
        city->Release();
        return serial;
    }
    std::vector<uint8> FileBytes(const cJNString& path) {
        std::ifstream in(path.Data(), std::ios::binary);
        return std::vector<uint8>(std::istreambuf_iterator<char>(in), {});
    }
};

} // namespace

TEST_F(SaveGameHelpersTest, OnlyLoadSaveVersions62To65Open) {
    struct Case {
        uint32 version;
        bool opens;
    } cases[] = {{61, false}, {62, true}, {65, true}, {66, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const cJNString path = PathOf("City - Version " + std::to_string(c.version) + ".vx9");
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, true, false);
        ASSERT_NE(segment, nullptr);
        uint8 bytes[4];
        store_le32(bytes, c.version);
        ASSERT_TRUE(segment->WriteRecord(kVX9LoadSaveVersionKey, bytes, 4));
        ASSERT_TRUE(VX9CloseSaveGame(segment));
        cIKWPersistDBSegment* opened = VX9OpenSaveGame(path, false, true);
        EXPECT_EQ(opened != nullptr, c.opens);
        if (opened) {
            EXPECT_EQ(VX9ReadAppLoadSaveVersion(opened), c.version);
            EXPECT_TRUE(VX9CloseSaveGame(opened));
        }
    }
    // A file without the record counts as the current version.
    cIKWPersistDBSegment* fresh = VX9OpenSaveGame(PathOf("City - Fresh.vx9"), true, true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(VX9ReadAppLoadSaveVersion(fresh), kVX9LoadSaveVersion);
    EXPECT_TRUE(VX9CloseSaveGame(fresh));

    cJNAutoRefCount<cVX9DBSegment> closed(new cVX9DBSegment);
    EXPECT_FALSE(VX9CloseSaveGame(closed)) << "not open: the caller keeps its reference";
}

TEST_F(SaveGameHelpersTest, BinaryAndStringRecordsCopyOutWhole) {
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(PathOf("City - Records.vx9"), true, false);
    ASSERT_NE(segment, nullptr);
    const cKWPersistResourceKey key(1, 2, 3);
    const std::vector<uint8> bytes = {1, 2, 3, 4, 5};
    ASSERT_TRUE(segment->WriteRecord(key, bytes.data(), 5));
    std::vector<uint8> out = {9};
    EXPECT_FALSE(VX9ReadBinaryRecord(segment, key, out, 4));
    EXPECT_EQ(out, std::vector<uint8>{9}) << "left as it was";
    EXPECT_FALSE(VX9ReadBinaryRecord(segment, cKWPersistResourceKey(7, 7, 7), out, 100));
    EXPECT_TRUE(VX9ReadBinaryRecord(segment, key, out, 5));
    EXPECT_EQ(out, bytes);
    const cJNString loose = PathOf("thumbnail.bin");
    EXPECT_EQ(VX9ReadBinaryRecord(segment, key, loose), 5u);
    EXPECT_EQ(FileBytes(loose), bytes);
    const cJNString never = PathOf("never.bin");
    EXPECT_EQ(VX9ReadBinaryRecord(segment, cKWPersistResourceKey(7, 7, 7), never), kJNInvalidSize);
    EXPECT_FALSE(cJNFile::FileExists(never));

    cJNString text;
    EXPECT_TRUE(VX9WriteStringRecord(segment, 4, 5, cJNString("Mayor")));
    EXPECT_TRUE(VX9ReadStringRecord(segment, 4, 5, text));
    EXPECT_STREQ(text.Data(), "Mayor");
    EXPECT_FALSE(VX9ReadStringRecord(segment, 4, 6, text));
    EXPECT_TRUE(VX9CloseSaveGame(segment));
}

TEST_F(SaveGameHelpersTest, SerialNumbersKeepTheSecondsAboveFourRandomBits) {
    constexpr int64 kEpoch = 949276800; // 31 January 2000, 00:00:00
    EXPECT_EQ(VX9MakeCitySerialNumber(kEpoch, 0), 0u);
    EXPECT_EQ(VX9MakeCitySerialNumber(kEpoch + 10, 0x13), (10u << 4) | 3u);
    EXPECT_EQ(VX9MakeCitySerialNumber(kEpoch + 1, 0xFFFFFFFF), (1u << 4) | 0xFu) << "all four bits";
    EXPECT_EQ(VX9MakeCitySerialNumber(kEpoch + (int64(1) << 28) + 5, 0), 5u << 4) << "modulo 2^28 seconds";
    const uint32 a = VX9CreateCitySerialNumber();
    const uint32 b = VX9CreateCitySerialNumber();
    EXPECT_LE((b >> 4) - (a >> 4), 1u);
}

TEST_F(SaveGameHelpersTest, SerialNumbersNeverRepeatWithinOneSecond) {
    struct Case {
        uint32 made, last, next;
    };
    const Case cases[] = {
        {0x120u, 0u, 0x120u},          // the first one
        {0x125u, 0x120u, 0x125u},      // later: as made
        {0x123u, 0x123u, 0x124u},      // the same: the one after
        {0x121u, 0x12Fu, 0x130u},      // earlier in the same second: after the last
        {0x00000005u, 0xFFFFFFF0u, 0x00000005u}, // the seconds wrapped: later
    };
    for (const Case& c : cases)
        EXPECT_EQ(VX9NextCitySerialNumber(c.made, c.last), c.next) << std::hex << c.made << " after " << c.last;
    std::set<uint32> seen;
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(seen.insert(VX9CreateCitySerialNumber()).second) << "serial " << i << " repeated";
}

TEST_F(SaveGameHelpersTest, SavePathsCountUpPastOtherCitiesFilesAndReuseTheCitysOwn) {
    const cJNString where(folder.Path().c_str());
    cJNString path;
    VX9CreateSavePathForCity(where, cJNString("New  Town/ "), 100, path);
    EXPECT_EQ(std::string(path.Data()), folder.Path() + "City - New Town.vx9") << "no '/', one blank";
    SaveCity(path, 100);
    EXPECT_EQ(SerialIn(path), 100u);

    cJNString second;
    VX9CreateSavePathForCity(where, cJNString("New Town"), 200, second);
    EXPECT_EQ(std::string(second.Data()), folder.Path() + "City - New Town (2).vx9");
    SaveCity(second, 200);
    cJNString third;
    VX9CreateSavePathForCity(where, cJNString("New Town"), 300, third);
    EXPECT_EQ(std::string(third.Data()), folder.Path() + "City - New Town (3).vx9");

    cJNString again;
    VX9CreateSavePathForCity(where, cJNString("New Town"), 200, again);
    EXPECT_EQ(std::string(again.Data()), std::string(second.Data())) << "the city's own file";

    // A file whose owner is unknown (serial 0) is never written over.
    SaveCity(third, 0);
    cJNString fourth;
    VX9CreateSavePathForCity(where, cJNString("New Town"), 300, fourth);
    EXPECT_EQ(std::string(fourth.Data()), folder.Path() + "City - New Town (4).vx9");
    // Nor by a city that has no serial number itself.
    cJNString unnumbered;
    VX9CreateSavePathForCity(where, cJNString("New Town"), 0, unnumbered);
    EXPECT_EQ(std::string(unnumbered.Data()), folder.Path() + "City - New Town (4).vx9");
}

TEST_F(SaveGameHelpersTest, RegionalCityWritesRefuseFilesTheyCannotParseOrThatBelongToAnotherCity) {
    cJNAutoRefCount<cRegionalCity> city(new cRegionalCity);
    city->serial = 77;

    const cJNString notes = PathOf("notes.txt");
    { std::ofstream(notes.Data()) << "not a saved city"; }
    EXPECT_FALSE(VX9WriteRegionalCity(notes, city));
    EXPECT_EQ(FileBytes(notes), std::vector<uint8>({'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e', 'd', ' ', 'c',
                                                    'i', 't', 'y'}));

    const cJNString other = SaveCity(PathOf("City - Other.vx9"), 55);
    const std::vector<uint8> before = FileBytes(other);
    EXPECT_FALSE(VX9WriteRegionalCity(other, city));
    EXPECT_EQ(FileBytes(other), before);

    // The city's own file: the record is replaced and the city's objects stay loadable.
    const cJNString own = SaveCity(PathOf("City - Own.vx9"), 77);
    city->reference = Make(2, 3, 4);
    EXPECT_FALSE(VX9WriteRegionalCity(own, city)) << "references would replace the file's object index";
    city->reference = nullptr;
    EXPECT_TRUE(VX9WriteRegionalCity(own, city));
    EXPECT_EQ(SerialIn(own), 77u);
    EXPECT_TRUE(LoadRoots(own).ok());

    // A new file holds only the record.
    const cJNString fresh = PathOf("City - Fresh.vx9");
    EXPECT_TRUE(VX9WriteRegionalCity(fresh, city));
    EXPECT_EQ(SerialIn(fresh), 77u);
}

// However long a city's name, its save path names a file the system can create, the counter
// included: a long name is cut, never the extension or the counter.
TEST_F(SaveGameHelpersTest, LongCityNamesStillGiveFileNamesThatCanBeSaved) {
    const cJNString where(folder.Path().c_str());
    // Names of one letter repeated, then one of two-byte letters that a cut must not split.
    for (const auto& [length, letter] : {std::pair{240u, "a"}, std::pair{300u, "b"}, std::pair{511u, "c"},
                                         std::pair{200u, "\xC3\xA9"}}) {
        SCOPED_TRACE(length);
        std::string name;
        for (uint32 i = 0; i < length; ++i)
            name += letter;
        cJNString first;
        VX9CreateSavePathForCity(where, cJNString(name.c_str()), 10 + uint32(length), first);
        const std::filesystem::path path(first.Data());
        EXPECT_LE(path.filename().string().size(), 255u);
        EXPECT_TRUE(UTF8IsStringValid(first.Data(), first.Strlen()));
        EXPECT_EQ(path.extension(), ".vx9");
        EXPECT_EQ(path.parent_path().string() + "/", folder.Path());
        SaveCity(first, 10 + uint32(length));
        EXPECT_EQ(SerialIn(first), 10 + length);

        cJNString second;
        VX9CreateSavePathForCity(where, cJNString(name.c_str()), 20 + uint32(length), second);
        const std::filesystem::path other(second.Data());
        EXPECT_NE(other, path);
        EXPECT_LE(other.filename().string().size(), 255u);
        EXPECT_TRUE(UTF8IsStringValid(second.Data(), second.Strlen()));
        EXPECT_EQ(other.extension(), ".vx9");
        EXPECT_NE(other.filename().string().find(" (2)"), std::string::npos);
        SaveCity(second, 20 + uint32(length));
        EXPECT_EQ(SerialIn(second), 20 + length);
        EXPECT_EQ(SerialIn(first), 10 + length) << "the first city's file is its own still";
    }
}

// The cut of a long name: a name of two-byte letters loses whole letters (the names cities have
// always been saved under), and a name of stray continuation bytes, which has no letter to keep
// whole, is cut at the room left rather than to nothing.
TEST_F(SaveGameHelpersTest, ALongNameIsCutAtTheRoomLeftAndNeverToNothing) {
    const cJNString where(folder.Path().c_str());
    const size_t room = 255 - std::strlen("City - ") - std::strlen(".vx9");
    std::string letters;
    for (int i = 0; i < 200; ++i)
        letters += "\xC3\xA9";
    const std::string stray(300, '\x80');
    for (const auto& [name, kept] : {std::pair{letters, letters.substr(0, room - room % 2)},
                                      std::pair{stray, stray.substr(0, room)}}) {
        cJNString path;
        VX9CreateSavePathForCityCopy(where, cJNString(name.c_str()), 1, path);
        EXPECT_EQ(std::filesystem::path(path.Data()).filename().string(), "City - " + kept + ".vx9");
    }
}

// The regional-city record of a neighbour's file rewritten on a disk that fills: the write fails,
// the neighbour's file stays as it was and loads, and nothing is left beside it.
TEST_F(SaveGameHelpersTest, ARegionalCityWriteOnAFullDiskLeavesTheFileAsItWas) {
    const cJNString own = SaveCity(PathOf("City - Neighbour.vx9"), 91);
    const std::vector<uint8> before = FileBytes(own);
    cJNAutoRefCount<cRegionalCity> city(new cRegionalCity);
    city->serial = 91;
    for (const uint64 limit : {uint64(0), uint64(before.size() / 2)}) {
        SCOPED_TRACE(limit);
        {
            FileSizeLimit full{rlim_t(limit)};
            EXPECT_FALSE(VX9WriteRegionalCity(own, city));
        }
        EXPECT_EQ(FileBytes(own), before);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(own.Data()).parent_path()))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"City - Neighbour.vx9"});
    }
    EXPECT_TRUE(LoadRoots(own).ok());
    EXPECT_TRUE(VX9WriteRegionalCity(own, city)) << "with room again";
}

// A neighbour's file that the region's record is rewritten into keeps the group and the permissions
// the player gave it, as the city's own file does when the city is saved.
TEST_F(SaveGameHelpersTest, ARegionalCityWriteKeepsTheGroupAndPermissionsOfTheFile) {
    const cJNString own = SaveCity(PathOf("City - Shared.vx9"), 93);
    const std::string path = own.Data();
    // A group other than the writer's own, when there is one to give (the tests may run as root).
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const gid_t group = before.st_gid == 0 && ::getuid() == 0 ? gid_t(1) : before.st_gid;
    ASSERT_EQ(::chown(path.c_str(), uid_t(-1), group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);

    cJNAutoRefCount<cRegionalCity> city(new cRegionalCity);
    city->serial = 93;
    ASSERT_TRUE(VX9WriteRegionalCity(own, city));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(SerialIn(own), 93u);
}
