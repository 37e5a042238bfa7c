// Saving a picture to a path: the file there is replaced whole by the new picture or, when the save
// fails at any step, left byte for byte as it was, and no file of the attempt stays beside it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "imagelib/dravo_test_support.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "util/io/jn_file.h"
#include "util/io/jn_temp_name.h"

namespace {

namespace fs = std::filesystem;

// A ready 32-bit buffer with varied pixels, reference count 1.
cKWBuffer* SavedPicture(int32 width, int32 height, uint32 type) {
    auto* buffer = new cKWBuffer;
    buffer->AddRef();
    EXPECT_TRUE(buffer->Init(uint32(width), uint32(height), cKWDravoFactory::ColorTypeOf(int32(type))));
    for (int32 y = 0; y < height; ++y)
        for (int32 x = 0; x < width; ++x)
            buffer->SetPixel(x, y, buffer->ConvertRGBAValueToNative(uint8(x * 7), uint8(y * 5), uint8(x ^ y), 0xFF));
    return buffer;
}

std::vector<char> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Fails the replacement step named in gRefused.
eJNReplacementStep gRefused = eJNReplacementStep::kSyncFile;
bool RefuseStep(eJNReplacementStep step, const std::string&) {
    return step != gRefused;
}

// Files may grow to `limit` bytes only (writes past it fail with EFBIG) while it lives.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &before);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit smaller = before;
        smaller.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &smaller);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
    }
    rlimit before{};
    void (*previous)(int) = nullptr;
};

class DravoFileSaveTest : public testing::Test {
protected:
    DravoFileSaveTest() {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        folder = fs::path(tmp != nullptr ? tmp : "/tmp") /
                 ("dravo_file_save_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        factory->AddRef();
    }
    ~DravoFileSaveTest() override {
        factory->Release();
        fs::remove_all(folder);
    }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    bool Save(const fs::path& path, cIKWBuffer* buffer, const cJNRect* area = nullptr) {
        const cJNString target(path.string().c_str());
        return area != nullptr ? factory->SaveToFile(target, buffer, *area, 100) : factory->SaveToFile(target, buffer, 100);
    }

    fs::path folder;
    cKWDravoFactory* factory = new cKWDravoFactory;
};

TEST_F(DravoFileSaveTest, AFailedSaveLeavesTheFileThereByteForByteAndNothingBesideIt) {
    cKWBuffer* picture = SavedPicture(200, 150, 9);
    // The GIF module writes its stamp as the write begins, and it cannot write 8-bit buffers.
    cKWBuffer* grey = SavedPicture(4, 4, 2);
    const cJNRect outside(300, 0, 400, 10);
    struct Case {
        const char* what;
        const char* name;
        cIKWBuffer* buffer;
        const cJNRect* area;
        bool refuseStep;
        eJNReplacementStep step;
        bool limitSize;
    };
    const Case cases[] = {
        {"an extension no module writes", "keep.xyz", picture, nullptr, false, {}, false},
        {"a name without an extension", "keep", picture, nullptr, false, {}, false},
        {"a buffer the module refuses after it began", "keep.gif", grey, nullptr, false, {}, false},
        {"an area outside the buffer", "keep.bmp", picture, &outside, false, {}, false},
        {"a write the system refuses", "keep.bmp", picture, nullptr, false, {}, true},
        {"a new file the disk does not sync", "keep.png", picture, nullptr, true, eJNReplacementStep::kSyncFile, false},
        {"a rename the system refuses", "keep.png", picture, nullptr, true, eJNReplacementStep::kRename, false},
    };
    std::vector<char> old(96 * 1024);
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = char(i * 31 + 7);
    for (const Case& c : cases) {
        const fs::path target = folder / c.name;
        WriteFileBytes(target, old);
        DravoFail("test", "no reason yet");
        bool saved = true;
        {
            gRefused = c.step;
            JNSetReplacementStepHook(c.refuseStep ? &RefuseStep : nullptr);
            if (c.limitSize) {
                const FileSizeLimit limit(4096);
                saved = Save(target, c.buffer, c.area);
            } else {
                saved = Save(target, c.buffer, c.area);
            }
            JNSetReplacementStepHook(nullptr);
        }
        EXPECT_FALSE(saved) << c.what;
        EXPECT_NE(std::string(DRAVO_lasterror()), "test: no reason yet") << c.what << ": the failure says why";
        const std::vector<char> after = FileBytes(target);
        EXPECT_TRUE(after == old) << c.what << ": the old file is whole, not " << after.size() << " bytes";
        EXPECT_EQ(Names(), std::set<std::string>{c.name}) << c.what << ": nothing of the attempt is left";
        fs::remove(target);
    }

    // Something that is no file under the name is not replaced.
    fs::create_directory(folder / "shot.png");
    EXPECT_FALSE(Save(folder / "shot.png", picture));
    EXPECT_TRUE(fs::is_directory(folder / "shot.png"));
    EXPECT_EQ(Names(), std::set<std::string>{"shot.png"});
    grey->Release();
    picture->Release();
}

TEST_F(DravoFileSaveTest, ASaveReplacesTheFileWholeAndKeepsItsPermissions) {
    cKWBuffer* picture = SavedPicture(40, 30, 9);
    const fs::path target = folder / "shot.bmp";
    WriteFileBytes(target, std::vector<char>(64 * 1024, 'x'));
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(Save(target, picture)) << DRAVO_lasterror();
    EXPECT_EQ(Names(), std::set<std::string>{"shot.bmp"});
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::vector<char> bytes = FileBytes(target);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 'B') << "the target's extension chose the module";
    EXPECT_LT(bytes.size(), 64u * 1024u) << "nothing of the longer file stays";
    cIKWBuffer* back = nullptr;
    ASSERT_TRUE(factory->LoadFromFile(cJNString(target.string().c_str()), &back, 9)) << DRAVO_lasterror();
    ASSERT_EQ(back->Width(), 40u);
    ASSERT_EQ(back->Height(), 30u);
    for (int32 y = 0; y < 30; ++y)
        for (int32 x = 0; x < 40; ++x)
            ASSERT_EQ(back->GetPixel(x, y), picture->GetPixel(x, y)) << x << "," << y;
    back->Release();

    // A new file, named with the other separator, lands in the folder the path names.
    fs::create_directory(folder / "sub");
    const std::string windowsStyle = folder.string() + "/sub\\new.png";
    ASSERT_TRUE(factory->SaveToFile(cJNString(windowsStyle.c_str()), picture, 100)) << DRAVO_lasterror();
    EXPECT_EQ(FileBytes(folder / "sub" / "new.png").at(1), 'P');
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 1);
    picture->Release();
}

// A save killed part way leaves its new file beside the picture; the next save of the picture
// removes those an hour old (a younger one may be another copy of the game's save under way). Only
// the names a save of that picture makes go: another picture's, and hidden files of other names,
// stay.
TEST_F(DravoFileSaveTest, ASaveRemovesWhatSavesOfThePictureCutShortLeftBeside) {
    cKWBuffer* picture = SavedPicture(20, 10, 9);
    const auto leftover = [&](const std::string& prefix, bool old) {
        std::string made;
        EXPECT_TRUE(JNCreateUniqueFile(folder.string() + "/", prefix, ".tmp", made));
        if (old)
            fs::last_write_time(made, fs::file_time_type::clock::now() - std::chrono::hours(2));
        return fs::path(made).filename().string();
    };
    const std::string stale = leftover(".shot.png.", true);
    const std::string young = leftover(".shot.png.", false);
    const std::string others = leftover(".other.png.", true);
    WriteFileBytes(folder / ".shot.png.notes", {'n'});
    fs::last_write_time(folder / ".shot.png.notes", fs::file_time_type::clock::now() - std::chrono::hours(2));
    ASSERT_TRUE(Save(folder / "shot.png", picture)) << DRAVO_lasterror();
    EXPECT_EQ(Names(), (std::set<std::string>{"shot.png", young, others, ".shot.png.notes"}));
    picture->Release();
}

} // namespace
