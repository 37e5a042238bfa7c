// The terrain viewer, run as a child process over the data folder the build made: it lights the land
// with the lighting content the data folder ships, so that the time of day shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "at_scope_end.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path Scratch() {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    fs::path folder = fs::path(tmp && *tmp ? tmp : ".") / "terrain_viewer";
    fs::create_directories(folder);
    return folder;
}

// Runs the viewer with the arguments, standard error into `errorFile`; its exit code, or -1. The
// viewer gets this program's environment without its choice of SDL video driver (the tests run under
// "dummy", which has no OpenGL), so that it picks the offscreen one itself, or with `videoDriver`
// when one is given.
int RunViewer(std::vector<std::string> args, const fs::path& errorFile, const char* videoDriver = nullptr) {
    args.insert(args.begin(), VELDRANE_TERRAIN_VIEWER);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string chosen = videoDriver ? std::string("SDL_VIDEODRIVER=") + videoDriver : std::string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 16) != "SDL_VIDEODRIVER=")
            env.push_back(*e);
    if (videoDriver)
        env.push_back(chosen.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// TMPDIR for the viewers the test runs, put back as it was when the test ends.
class TemporaryFolderForChildren {
public:
    explicit TemporaryFolderForChildren(const fs::path& folder) {
        const char* was = std::getenv("TMPDIR");
        mHad = was != nullptr;
        mWas = was ? was : "";
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderForChildren() {
        if (mHad)
            ::setenv("TMPDIR", mWas.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolderForChildren(const TemporaryFolderForChildren&) = delete;
    TemporaryFolderForChildren& operator=(const TemporaryFolderForChildren&) = delete;

private:
    bool mHad = false;
    std::string mWas;
};

// A new empty folder of the test's own in the scratch folder.
fs::path EmptyFolder(const std::string& name) {
    const fs::path folder = Scratch() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The name of an entry of `folder`, or "" when it holds none.
std::string FirstEntry(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        return entry.path().filename().string();
    return "";
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mean red, green and blue over the middle quarter of the picture (the land); false when the
// picture cannot be read.
bool MiddleColour(const fs::path& path, double rgb[3]) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    double sum[3] = {};
    uint32_t count = 0;
    for (uint32_t y = image.height * 3 / 8; y < image.height * 5 / 8; ++y)
        for (uint32_t x = image.width * 3 / 8; x < image.width * 5 / 8; ++x, ++count)
            for (int c = 0; c < 3; ++c)
                sum[c] += pixels[(size_t(y) * image.width + x) * 3 + size_t(c)];
    for (int c = 0; c < 3; ++c)
        rgb[c] = count ? sum[c] / count : 0.0;
    return count != 0;
}

// The mean of red, green and blue over the middle quarter of the picture (the land), or -1.
double MiddleBrightness(const fs::path& path) {
    double rgb[3];
    return MiddleColour(path, rgb) ? (rgb[0] + rgb[1] + rgb[2]) / 3.0 : -1.0;
}

// A grey picture of one level.
bool WriteGreyPicture(const fs::path& path, uint32_t side, png_byte level) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_GRAY;
    const std::vector<png_byte> pixels(size_t(side) * side, level);
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// An argument it cannot use ends it with 2 before anything starts, naming the argument and what it
// takes; a value out of range is refused, not clamped, and --help is no error.
TEST(TerrainViewer, ArgumentsItCannotUseAreNamedAndHelpIsNoError) {
    const fs::path errors = Scratch() / "arguments.log";
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"--cells"}, "--cells needs a value"},
        {{"--cells", "100"}, "--cells does not take \"100\": it takes 64, 128 or 256"},
        {{"--zoom", "9"}, "--zoom does not take \"9\": it takes 0 to 4"},
        {{"--rotation", "1x"}, "--rotation does not take \"1x\": it takes 0 to 3"},
        {{"--flat", "high"}, "--flat does not take \"high\": it takes a height"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunViewer(c.args, errors), 2) << c.says;
        const std::string text = ReadText(errors);
        EXPECT_NE(text.find("veldrane_terrain_viewer: " + c.says + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("usage: "), std::string::npos) << text;
    }
    EXPECT_EQ(RunViewer({"--cells", "64", "--help"}, errors), 0);
    EXPECT_EQ(ReadText(errors), "") << "the usage goes to standard output";
}

// A video driver the player chose is kept; one with no OpenGL ends the viewer with 1 and the reason,
// once it has let go of the 3D driver it made.
TEST(TerrainViewer, AVideoDriverWithoutOpenGLEndsItWithTheReason) {
    const fs::path folder = Scratch();
    const fs::path shot = folder / "dummy.png", errors = folder / "dummy.log";
    fs::remove(shot);
    EXPECT_EQ(RunViewer({"--data", VELDRANE_DATA_FOLDER, "--flat", "60", "--cells", "64", "--shot", shot.string()},
                        errors, "dummy"),
              1)
        << ReadText(errors);
    EXPECT_NE(ReadText(errors).find("no 800 x 600 window: "), std::string::npos) << ReadText(errors);
    EXPECT_FALSE(fs::exists(shot));
}

// A shot over an older one is written beside it and takes its name when whole: the old file is never
// emptied and written again in place, where a power cut would leave a part of a picture. (A second
// name of the old file keeps the old bytes.)
TEST(TerrainViewer, AShotReplacesTheOldOneWholeWithoutRewritingIt) {
    const fs::path folder = Scratch();
    const fs::path shot = folder / "again.png", kept = folder / "again-kept.png", errors = folder / "again.log";
    fs::remove(shot);
    fs::remove(kept);
    std::ofstream(shot, std::ios::binary) << "an older shot";
    // A shot the user shared keeps its permissions when a new one takes its place.
    fs::permissions(shot, fs::perms(0644));
    fs::create_hard_link(shot, kept);
    ASSERT_EQ(RunViewer({"--data", VELDRANE_DATA_FOLDER, "--flat", "60", "--cells", "64", "--shot", shot.string()},
                        errors),
              0)
        << ReadText(errors);
    EXPECT_GT(MiddleBrightness(shot), 0.0) << "the new shot is a picture";
    EXPECT_EQ(ReadText(kept), "an older shot") << "the old file was rewritten in place";
    EXPECT_EQ(fs::status(shot).permissions() & fs::perms::all, fs::perms(0644));
}

TEST(TerrainViewer, LightsTheLandWithTheShippedLightingSoDuskIsDarkerThanNoon) {
    const fs::path folder = Scratch();
    double brightness[2] = {};
    for (int dusk = 0; dusk < 2; ++dusk) {
        const fs::path shot = folder / (dusk ? "dusk.png" : "noon.png");
        const fs::path errors = folder / (dusk ? "dusk.log" : "noon.log");
        fs::remove(shot);
        std::vector<std::string> args = {"--data", VELDRANE_DATA_FOLDER, "--flat", "60", "--cells", "64",
                                         "--shot", shot.string()};
        if (dusk)
            args.push_back("--dusk");
        ASSERT_EQ(RunViewer(args, errors), 0) << ReadText(errors);
        EXPECT_EQ(ReadText(errors).find("Lighting: not found"), std::string::npos) << ReadText(errors);
        brightness[dusk] = MiddleBrightness(shot);
        ASSERT_GT(brightness[dusk], 0.0) << shot;
    }
    // Noon's white light against dusk's orange: the same flat land comes out clearly darker.
    EXPECT_LT(brightness[1], brightness[0] * 0.85) << "noon " << brightness[0] << ", dusk " << brightness[1];
}

TEST(TerrainViewer, MakesTheTerrainFromAGreyPicture) {
    // Black is the sea floor, white the highest ground the picture can give: the middle of the
    // view is water for one and grass-topped land for the other, not the flat ground of a picture
    // that was never read.
    const fs::path folder = Scratch();
    double colour[2][3] = {};
    for (int white = 0; white < 2; ++white) {
        const fs::path picture = folder / (white ? "white.png" : "black.png");
        const fs::path shot = folder / (white ? "white_shot.png" : "black_shot.png");
        const fs::path errors = folder / (white ? "white.log" : "black.log");
        ASSERT_TRUE(WriteGreyPicture(picture, 65, white ? 255 : 0));
        fs::remove(shot);
        const std::vector<std::string> args = {"--data", VELDRANE_DATA_FOLDER, "--image", picture.string(),
                                               "--cells", "64", "--shot", shot.string()};
        ASSERT_EQ(RunViewer(args, errors), 0) << ReadText(errors);
        EXPECT_EQ(ReadText(errors).find("cannot be read"), std::string::npos) << ReadText(errors);
        ASSERT_TRUE(MiddleColour(shot, colour[white])) << shot;
    }
    EXPECT_GT(colour[0][2], colour[0][0] + 20.0) << "black: the sea is blue";
    EXPECT_GT(colour[1][1], colour[1][2] + 10.0) << "white: the high ground is green";
}

// A picture of another size than the city's vertices is scaled to them: a small white one still
// makes high ground. One the viewer cannot read (cut short, no picture at all, missing) ends it
// with the reason and no shot; it went on with flat ground, wrote the shot and reported success.
TEST(TerrainViewer, ScalesAPictureOfAnotherSizeAndRefusesOneItCannotRead) {
    const fs::path folder = Scratch();
    const fs::path small = folder / "small.png", smallShot = folder / "small_shot.png";
    ASSERT_TRUE(WriteGreyPicture(small, 9, 255));
    fs::remove(smallShot);
    ASSERT_EQ(RunViewer({"--data", VELDRANE_DATA_FOLDER, "--image", small.string(), "--cells", "64", "--shot",
                         smallShot.string()},
                        folder / "small.log"),
              0)
        << ReadText(folder / "small.log");
    double colour[3] = {};
    ASSERT_TRUE(MiddleColour(smallShot, colour));
    EXPECT_GT(colour[1], colour[2] + 10.0) << "the high ground is green";

    const fs::path whole = folder / "whole.png";
    ASSERT_TRUE(WriteGreyPicture(whole, 65, 255));
    const std::string bytes = ReadText(whole);
    std::ofstream(folder / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(folder / "text.png", std::ios::binary) << "no picture at all";
    fs::remove(folder / "missing.png");
    for (const char* name : {"cut.png", "text.png", "missing.png"}) {
        const fs::path shot = folder / (std::string(name) + "_shot.png");
        const fs::path errors = folder / (std::string(name) + ".log");
        fs::remove(shot);
        EXPECT_EQ(RunViewer({"--data", VELDRANE_DATA_FOLDER, "--image", (folder / name).string(), "--cells", "64",
                             "--shot", shot.string()},
                            errors),
                  1)
            << name;
        const std::string said = ReadText(errors);
        EXPECT_NE(said.find(name), std::string::npos) << said;
        EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(shot)) << name;
    }
}

// A temporary folder named by TMPDIR that is not there (a session's folder long gone) is no reason
// to stop: the viewer keeps its settings in the system's temporary folder instead and shows the land.
TEST(TerrainViewer, ATemporaryFolderThatIsNotThereDoesNotStopIt) {
    const fs::path folder = Scratch();
    const fs::path shot = folder / "no_tmpdir.png";
    const fs::path errors = folder / "no_tmpdir.log";
    fs::remove(shot);
    const TemporaryFolderForChildren gone(folder / "gone");
    ASSERT_EQ(RunViewer({"--data", VELDRANE_DATA_FOLDER, "--flat", "60", "--cells", "64", "--shot", shot.string()},
                        errors),
              0)
        << ReadText(errors);
    EXPECT_GT(MiddleBrightness(shot), 0.0) << shot;
}

// The viewer keeps its display settings in a folder of its run's own and leaves nothing behind in
// the temporary folder: a fixed name there could be another user's file, and every run left one.
TEST(TerrainViewer, LeavesNothingInTheTemporaryFolder) {
    const fs::path folder = Scratch();
    const fs::path temporary = EmptyFolder("own_tmpdir");
    const fs::path shot = folder / "own_tmpdir.png", errors = folder / "own_tmpdir.log";
    const TemporaryFolderForChildren own(temporary);
    ASSERT_EQ(
        RunViewer({"--data", VELDRANE_DATA_FOLDER, "--flat", "60", "--cells", "64", "--shot", shot.string()},
                  errors),
        0)
        << ReadText(errors);
    EXPECT_GT(MiddleBrightness(shot), 0.0) << shot;
    EXPECT_EQ(FirstEntry(temporary), "") << "left in the temporary folder";
}

// A data folder whose listing fails part way (a failing disk, a network folder gone) ends the viewer
// with an answer, not a crash: it says so, and goes on with the packed files it found.
TEST(TerrainViewer, ADataFolderWhoseListingFailsPartWayIsToldNotACrash) {
    const fs::path folder = Scratch();
    const fs::path shot = folder / "listing.png";
    const fs::path errors = folder / "listing.log";
    const fs::path temporary = EmptyFolder("listing_tmpdir");
    const TemporaryFolderForChildren own(temporary);
    const AtScopeEnd restore([] {
        ::unsetenv("LD_PRELOAD");
        ::unsetenv("VELDRANE_FAILING_FOLDER");
    });
    ::setenv("LD_PRELOAD", VELDRANE_LISTING_FAULT, 1);
    ::setenv("VELDRANE_FAILING_FOLDER", VELDRANE_DATA_FOLDER, 1);
    const int code = RunViewer(
        {"--data", VELDRANE_DATA_FOLDER, "--flat", "60", "--cells", "64", "--shot", shot.string()}, errors);
    const std::string told = ReadText(errors);
    EXPECT_TRUE(code == 0 || code == 1) << "exit " << code << "\n" << told;
    EXPECT_NE(told.find("the listing of " + std::string(VELDRANE_DATA_FOLDER) + " stopped early: "),
              std::string::npos)
        << told;
    // Only the data folder's listing fails: the viewer's other folders come and go as usual.
    EXPECT_EQ(FirstEntry(temporary), "") << "left in the temporary folder";
}

} // namespace
