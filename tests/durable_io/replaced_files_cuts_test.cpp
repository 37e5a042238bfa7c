// The files other than a saved city that the game and its tools replace (a picture such as a
// screenshot, the game's preferences, the platform's settings, an ini file, the data packer's
// packed files and copies, a packed file edited where it lies): each reaches the disk in an order
// that keeps the old file or the new one whole (beside the old one, synced, renamed over it and its
// folder synced), so that every state a power cut leaves reads as the one or the other; and a write
// whose sync fails is reported as a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/preferences_file.h"
#include "app_interface/vx9_preferences.h"
#include "at_scope_end.h"
#include "durable_io/call_log.h"
#include "durable_io/cut_states.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "os/preferences_store.h"
#include "persist/packed/dbpf_store.h"
#include "tools/data_packer/data_packer.h"
#include "util/io/io_test_folder.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_string.h"

namespace {

namespace fs = std::filesystem;
using durable::Loaded;

class ReplacedFiles : public ::testing::Test {
protected:
    ReplacedFiles() {
    }

    std::string In(const std::string& name) const { return folder + "/" + name; }

    // Runs `write` (which replaces `target`, there already), checks the order of its calls and
    // reads every state a cut could leave with `read`.
    void ExpectEveryCutReadable(const std::string& target, const std::function<bool()>& write,
                                const std::function<Loaded()>& read) {
        const durable::Files before = durable::FilesUnder(folder);
        ASSERT_TRUE(durable::FileIn(before, target).has_value()) << "no old file at " << target;
        std::vector<durable::Call> calls;
        {
            const durable::CallLog log(folder);
            ASSERT_TRUE(write());
            calls = log.Calls();
        }
        ASSERT_FALSE(calls.empty()) << "the write's calls were not seen";
        EXPECT_EQ(durable::OrderFaults(calls, target), "") << durable::Describe(calls);
        EXPECT_EQ(durable::CutFaults(folder, before, calls, read), "");
        EXPECT_EQ(read(), Loaded::kNew);
    }

    // Runs `write` while the syncs of files, then of folders (for a writer that renames), fail: it
    // must fail, and leave the old file (a failed sync of the folder may leave the new one,
    // complete).
    void ExpectFailedSyncsTold(const std::function<bool()>& write, const std::function<Loaded()>& read,
                               bool renames = true) {
        for (const auto fault : {durable::SyncFault::kFiles, durable::SyncFault::kFolders}) {
            if (fault == durable::SyncFault::kFolders && !renames)
                continue;
            SCOPED_TRACE(fault == durable::SyncFault::kFiles ? "the file's sync fails"
                                                             : "the folder's sync fails");
            const uint64_t refused = durable::CallLog::SyncsRefused();
            std::vector<std::string> names;
            for (const auto& [path, bytes] : durable::FilesUnder(folder))
                names.push_back(path);
            {
                const durable::CallLog log(folder, fault);
                EXPECT_FALSE(write()) << "a write whose sync failed reported success";
            }
            std::vector<std::string> after;
            for (const auto& [path, bytes] : durable::FilesUnder(folder))
                after.push_back(path);
            EXPECT_EQ(after, names) << "the failed write left other files behind";
            EXPECT_GT(durable::CallLog::SyncsRefused(), refused) << "no sync was made";
            const Loaded left = read();
            if (fault == durable::SyncFault::kFiles)
                EXPECT_EQ(left, Loaded::kOld) << durable::NameOf(left);
            else
                EXPECT_TRUE(left == Loaded::kOld || left == Loaded::kNew) << durable::NameOf(left);
        }
    }

    const TestFolder scratch{"replaced_files"};
    std::string folder = scratch.Canonical();
};

struct Released {
    template <typename T>
    void operator()(T* object) const {
        object->Release();
    }
};
template <typename T>
using Held = std::unique_ptr<T, Released>;

Held<cKWBuffer> Picture(uint8 shade) {
    Held<cKWBuffer> buffer(new cKWBuffer);
    buffer->AddRef();
    EXPECT_TRUE(buffer->Init(64, 48, cKWDravoFactory::ColorTypeOf(9)));
    for (int32 y = 0; y < 48; ++y)
        for (int32 x = 0; x < 64; ++x)
            buffer->SetPixel(
                x, y, buffer->ConvertRGBAValueToNative(uint8(x * 3 + shade), uint8(y * 5), shade, 0xFF));
    return buffer;
}

std::vector<uint32> PixelsOf(cIKWBuffer* buffer) {
    std::vector<uint32> pixels;
    const cJNRect& area = *buffer->GetBufferArea();
    for (int32 y = area.top; y < area.bottom; ++y)
        for (int32 x = area.left; x < area.right; ++x)
            pixels.push_back(buffer->GetPixel(x, y));
    return pixels;
}

TEST_F(ReplacedFiles, APictureIsOldOrNewAfterACut) {
    Held<cKWDravoFactory> factory(new cKWDravoFactory);
    factory->AddRef();
    const Held<cKWBuffer> old = Picture(10), fresh = Picture(200);
    for (const char* name : {"shot.png", "shot.bmp"}) {
        SCOPED_TRACE(name);
        const std::string target = In(name);
        ASSERT_TRUE(factory->SaveToFile(cJNString(target.c_str()), old.get(), 100));
        const auto read = [&] {
            cIKWBuffer* made = nullptr;
            if (!factory->LoadFromFile(cJNString(target.c_str()), &made, 9))
                return Loaded::kRefused;
            const Held<cIKWBuffer> loaded(made);
            const std::vector<uint32> pixels = PixelsOf(loaded.get());
            return pixels == PixelsOf(old.get()) ? Loaded::kOld
                   : pixels == PixelsOf(fresh.get()) ? Loaded::kNew
                                                     : Loaded::kDamaged;
        };
        const auto write = [&] { return factory->SaveToFile(cJNString(target.c_str()), fresh.get(), 100); };
        ExpectEveryCutReadable(target, write, read);
        ASSERT_TRUE(factory->SaveToFile(cJNString(target.c_str()), old.get(), 100));
        ExpectFailedSyncsTold(write, read);
    }
}

TEST_F(ReplacedFiles, ThePreferencesAreOldOrNewAfterACut) {
    const std::string target = In("Veldrane 4.cfg");
    VX9Preferences old, fresh;
    old.video.width = 1024;
    fresh.video.width = 1600;
    ASSERT_TRUE(WritePreferencesFile(cJNString(target.c_str()), old));
    const auto read = [&] {
        VX9Preferences back;
        std::string why;
        if (!ReadPreferencesFile(cJNString(target.c_str()), back, why))
            return Loaded::kRefused;
        return back.video.width == 1024   ? Loaded::kOld
               : back.video.width == 1600 ? Loaded::kNew
                                          : Loaded::kDamaged;
    };
    const auto write = [&] { return WritePreferencesFile(cJNString(target.c_str()), fresh); };
    ExpectEveryCutReadable(target, write, read);
    ASSERT_TRUE(WritePreferencesFile(cJNString(target.c_str()), old));
    ExpectFailedSyncsTold(write, read);
}

TEST_F(ReplacedFiles, ThePlatformSettingsAreOldOrNewAfterACut) {
    const std::string target = In("platform.conf");
    const AtScopeEnd forget([] { platform::SetPreferencesFilePath(""); });
    platform::SetPreferencesFilePath(target);
    MacPreferences::PutInteger("width", 1024);
    ASSERT_TRUE(MacPreferences::Synchronize());
    const auto read = [&] {
        platform::SetPreferencesFilePath(target); // forgets the values: the next read is the file's
        const int32 width = MacPreferences::GetInteger("width", 0);
        return width == 1024   ? Loaded::kOld
               : width == 1600 ? Loaded::kNew
               : width == 0    ? Loaded::kRefused
                               : Loaded::kDamaged;
    };
    const auto write = [&] {
        platform::SetPreferencesFilePath(target);
        MacPreferences::PutInteger("width", 1600);
        return MacPreferences::Synchronize();
    };
    ExpectEveryCutReadable(target, write, read);
    platform::SetPreferencesFilePath(target);
    MacPreferences::PutInteger("width", 1024);
    ASSERT_TRUE(MacPreferences::Synchronize());
    ExpectFailedSyncsTold(write, read);
}

TEST_F(ReplacedFiles, AnIniFileIsOldOrNewAfterACut) {
    const std::string target = In("game.ini");
    const auto put = [&](int32 value) {
        cJNIniFile ini{cJNString(target.c_str())};
        return ini.WriteNumber(cJNString("Video"), cJNString("Width"), value);
    };
    ASSERT_TRUE(put(1024));
    const auto read = [&] {
        cJNIniFile ini{cJNString(target.c_str())};
        int32 value = 0;
        if (!ini.ReadNumber(cJNString("Video"), cJNString("Width"), value))
            return Loaded::kRefused;
        return value == 1024 ? Loaded::kOld : value == 1600 ? Loaded::kNew : Loaded::kDamaged;
    };
    ExpectEveryCutReadable(target, [&] { return put(1600); }, read);
    ASSERT_TRUE(put(1024));
    ExpectFailedSyncsTold([&] { return put(1600); }, read);
}

// The packer's sources: one packed file of one record, and a file copied into the data folder.
void WriteSources(const std::string& sources, const std::string& text) {
    fs::create_directories(sources + "/records/Test.dat");
    fs::create_directories(sources + "/data_folder");
    std::ofstream(sources + "/records/Test.dat/one.record") << "Resource=0x00000001,0x00000002,0x00000003\n"
                                                            << text;
    std::ofstream(sources + "/data_folder/readme.txt") << text;
}

TEST_F(ReplacedFiles, ThePackersFilesAreOldOrNewAfterACut) {
    const std::string sources = In("sources"), out = In("out");
    const std::string data = out + "/data";
    fs::create_directories(out); // the folder watched; the packer makes the data folder in it
    const auto pack = [&](bool failing = false) {
        std::vector<tVXPackError> errors;
        const bool packed = VXPackDataFolder(sources, data, out, errors);
        if (!failing)
            for (const tVXPackError& error : errors)
                ADD_FAILURE() << VXPackErrorText(sources, error);
        return packed;
    };
    const std::string packed = data + "/Test.dat", copied = data + "/readme.txt";
    // The text of the files before the pack (none before the first) and after it.
    std::optional<std::string> was;
    std::string now;
    const auto classify = [&](const std::optional<std::string>& text) {
        return text == was   ? Loaded::kOld
               : text == now ? Loaded::kNew
               : !text       ? Loaded::kRefused
                             : Loaded::kDamaged;
    };
    const auto readPacked = [&] {
        if (!fs::exists(packed))
            return classify(std::nullopt);
        cKWDBPFStore store;
        std::vector<uint8> bytes;
        if (!store.SetPath(cJNString(packed.c_str())) || !store.Open(false) ||
            !store.ReadRecord(cKWDBPFKeyTGI{1, 2, 3}, bytes))
            return Loaded::kRefused;
        return classify(std::string(bytes.begin(), bytes.end()));
    };
    const auto readCopy = [&] { return classify(durable::FileIn(durable::FilesUnder(out), copied)); };
    // The first pack makes the data folder; the second replaces its files. The sources stay as
    // they are in every state: only the packer's output is cut.
    for (const char* text : {"old text\n", "the new text\n"}) {
        SCOPED_TRACE(text);
        now = text;
        WriteSources(sources, now);
        const durable::Files before = durable::FilesUnder(out);
        std::vector<durable::Call> calls;
        {
            const durable::CallLog log(out);
            ASSERT_TRUE(pack());
            calls = log.Calls();
        }
        ASSERT_FALSE(calls.empty());
        for (const std::string& target : {packed, copied})
            EXPECT_EQ(durable::OrderFaults(calls, target), "") << durable::Describe(calls);
        EXPECT_EQ(durable::CutFaults(out, before, calls, readPacked), "");
        EXPECT_EQ(durable::CutFaults(out, before, calls, readCopy), "");
        was = now;
    }

    was = "old text\n";
    WriteSources(sources, *was);
    ASSERT_TRUE(pack());
    WriteSources(sources, now);
    {
        const durable::CallLog log(out, durable::SyncFault::kFiles);
        EXPECT_FALSE(pack(true)) << "a pack whose syncs failed reported success";
    }
    // Each file is the old one or the new one, whole: the packer goes on to the next file after one
    // that failed, and the files it replaced stay.
    for (const Loaded left : {readPacked(), readCopy()})
        EXPECT_TRUE(left == Loaded::kOld || left == Loaded::kNew) << durable::NameOf(left);
}

// A packed file edited where it lies: a record added (written in place, the header last), or one
// added, one replaced and one deleted (the holes left make the close compact the file into a new
// one). Each cut leaves the records as they were or as they are now, and an edit whose syncs fail
// says so and leaves one of the two.
TEST_F(ReplacedFiles, APackedFileEditedInPlaceIsOldOrNewAfterACut) {
    const std::string path = In("edited.dat");
    const cKWDBPFKeyTGI a{1, 1, 1}, b{1, 1, 2}, c{1, 1, 3};
    using Records = std::map<uint32, std::string>;
    const auto store = [](cKWDBPFStore& db, const cKWDBPFKeyTGI& key, const std::string& text) {
        return db.StoreRecord(key, text.data(), uint32(text.size()), false);
    };
    const Records old{{1, "alpha"}, {3, std::string(3000, 'c')}};
    const auto makeOld = [&] {
        fs::remove(path);
        cKWDBPFStore db;
        return db.SetPath(cJNString(path.c_str())) && db.Open(true) && store(db, a, old.at(1)) &&
               store(db, c, old.at(3)) && db.Close();
    };
    struct Edit {
        const char* what;
        bool replaces;
        Records fresh;
    };
    const Edit edits[] = {
        {"a record added", false, {{1, "alpha"}, {2, "beta"}, {3, std::string(3000, 'c')}}},
        {"added, replaced and deleted", true, {{1, std::string(5000, 'A')}, {2, "beta"}}},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        const auto read = [&] {
            cKWDBPFStore db;
            if (!db.SetPath(cJNString(path.c_str())) || !db.Open(false))
                return Loaded::kRefused;
            std::vector<uint8> bytes;
            Records records;
            for (const cKWDBPFKeyTGI& key : db.Keys()) {
                if (!db.ReadRecord(key, bytes))
                    return Loaded::kRefused;
                records[key.instance] = std::string(bytes.begin(), bytes.end());
            }
            return records == old ? Loaded::kOld : records == edit.fresh ? Loaded::kNew : Loaded::kDamaged;
        };
        const auto change = [&] {
            cKWDBPFStore db;
            bool ok = db.SetPath(cJNString(path.c_str())) && db.Open(true) && store(db, b, "beta");
            if (edit.replaces)
                ok = ok && store(db, a, edit.fresh.at(1)) && db.DeleteRecord(c);
            return db.Close() && ok;
        };
        ASSERT_TRUE(makeOld());
        const durable::Files before = durable::FilesUnder(folder);
        std::vector<durable::Call> calls;
        {
            const durable::CallLog log(folder);
            ASSERT_TRUE(change());
            calls = log.Calls();
        }
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(durable::CutFaults(folder, before, calls, read), "") << durable::Describe(calls);
        EXPECT_EQ(read(), Loaded::kNew);

        ASSERT_TRUE(makeOld());
        ExpectFailedSyncsTold(change, read, edit.replaces);
    }
}

} // namespace
