// The walk's own count of the blocks a run leaves alive: what a failure leaves is caught however many
// times the run is made again, and blocks a store of the machine's leaves in every run, failure or
// not, are not taken for the failure's. Blocks the GL driver keeps are counted apart where the walk
// forgives them, and only those: a block the code under test leaves beside them is still caught.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <list>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "app/offscreen_display.h"
#include "platform/desktop/gl_window.h"

using namespace allocfail;

namespace {

// Blocks kept to the program's end: alive, and reachable.
std::list<int> gKept;
int gRuns = 0;

// Keeps a block whenever an allocation of its own fails.
bool KeepsABlockWhenItFails() {
    try {
        std::vector<int> a(4), b(4);
        return true;
    } catch (const std::bad_alloc&) {
        gKept.push_back(1);
        return false;
    }
}

// From its fourth run on keeps a block in every run, whatever fails: a store that goes on growing.
bool KeepsABlockEveryRunFromTheFourth() {
    try {
        if (++gRuns >= 4)
            gKept.push_back(gRuns);
        std::vector<int> a(4), b(4);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Only its first allocation fails: a failure the walk sees does not stop it here (the expected
// failure is caught on its way), and one run shows what the check does.
void WalkKeepingABlockWhenItFails() {
    WalkAllocations(
        KeepsABlockWhenItFails, [](Outcome) {}, 200, [] {}, 1);
}

TEST(AllocationWalk, BlocksAFailureLeavesAreCaughtThoughTheRunIsMadeAgain) {
    if (!LiveBlocksCounted())
        GTEST_SKIP() << "no count of the heap's blocks in this build";
    EXPECT_NONFATAL_FAILURE(WalkKeepingABlockWhenItFails(), "heap blocks left alive");
}

TEST(AllocationWalk, BlocksEveryRunLeavesAreNotTakenForTheFailures) {
    if (!LiveBlocksCounted())
        GTEST_SKIP() << "no count of the heap's blocks in this build";
    gRuns = 0;
    // Its second allocation fails: the store has grown before.
    const Tally tally = WalkAllocations(
        KeepsABlockEveryRunFromTheFourth, [](Outcome) {}, 200, [] {}, 0, 2);
    EXPECT_EQ(tally.leftByEveryAllocation, 0) << "the run that counts the allocations is the third";
    EXPECT_EQ(tally.leftByTheMachine, 1u);
}

// The GL calls that compile a shader, of the current context.
using CreateShader = unsigned (*)(unsigned);
using ShaderSource = void (*)(unsigned, int, const char* const*, const int*);
using CompileShader = void (*)(unsigned);
using GetShaderiv = void (*)(unsigned, unsigned, int*);
using DeleteShader = void (*)(unsigned);
CreateShader gCreateShader = nullptr;
ShaderSource gShaderSource = nullptr;
CompileShader gCompileShader = nullptr;
GetShaderiv gGetShaderiv = nullptr;
DeleteShader gDeleteShader = nullptr;
// The shaders kept.
std::vector<unsigned> gShaders;

// Compiles a fragment shader and keeps it: the driver makes blocks of its own for it (its source,
// its code) and keeps them while it lives. False when it did not compile.
bool KeepAShader() {
    constexpr unsigned kFragmentShader = 0x8B30, kCompileStatus = 0x8B81;
    static const char* const kSource = "void main() { gl_FragColor = vec4(0.25, 0.5, 0.75, 1.0); }";
    const unsigned shader = gCreateShader(kFragmentShader);
    gShaderSource(shader, 1, &kSource, nullptr);
    gCompileShader(shader);
    int compiled = 0;
    gGetShaderiv(shader, kCompileStatus, &compiled);
    gShaders.push_back(shader);
    return compiled != 0;
}

// Under a failure the driver keeps a shader more; a run with every allocation made keeps none.
bool TheDriverKeepsAShaderWhenItFails() {
    try {
        std::vector<int> a(4), b(4);
        return true;
    } catch (const std::bad_alloc&) {
        EXPECT_TRUE(KeepAShader());
        return false;
    }
}

// Under a failure the driver keeps a shader more, and the code a block of its own beside it.
bool BothKeepABlockWhenItFails() {
    try {
        std::vector<int> a(4), b(4);
        return true;
    } catch (const std::bad_alloc&) {
        EXPECT_TRUE(KeepAShader());
        gKept.push_back(1);
        return false;
    }
}

// The driver's messages for a call in error, each keeping a block of the code's own.
using Enable = void (*)(unsigned);
using DebugProc = void (*)(unsigned, unsigned, unsigned, unsigned, int, const char*, const void*);
using DebugMessageCallback = void (*)(DebugProc, const void*);
Enable gEnable = nullptr;
int gMessages = 0;

void KeepABlockForEachMessage(unsigned, unsigned, unsigned, unsigned, int, const char*, const void*) {
    ++gMessages;
    gKept.push_back(1);
}

// Under a failure the code makes a call in error: the driver tells it, from inside the call.
bool AMessageKeepsABlockWhenItFails() {
    try {
        std::vector<int> a(4), b(4);
        return true;
    } catch (const std::bad_alloc&) {
        constexpr unsigned kNoSuchCapability = 0x1234;
        gEnable(kNoSuchCapability);
        return false;
    }
}

// Only the operation's first allocation fails.
Tally WalkFailingTheFirst(bool (*op)(), DriverBlocks driver) {
    return WalkAllocations(
        op, [](Outcome) {}, 200, [] {}, 1, 1, {}, driver);
}

// A GL context on the offscreen display, its calls that compile a shader at hand.
class GLDriverBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!LiveBlocksCounted())
            GTEST_SKIP() << "no count of the heap's blocks in this build";
        mDisplay.emplace();
        std::string error;
        ASSERT_TRUE(platform::CreateMainWindow("walk", 0, 64, 64, false, 0, error)) << error;
        platform::GLContextInfo info;
        ASSERT_TRUE(platform::CreateGLContext(24, info, error)) << error;
        gCreateShader = reinterpret_cast<CreateShader>(platform::GLProcAddress("glCreateShader"));
        gShaderSource = reinterpret_cast<ShaderSource>(platform::GLProcAddress("glShaderSource"));
        gCompileShader = reinterpret_cast<CompileShader>(platform::GLProcAddress("glCompileShader"));
        gGetShaderiv = reinterpret_cast<GetShaderiv>(platform::GLProcAddress("glGetShaderiv"));
        gDeleteShader = reinterpret_cast<DeleteShader>(platform::GLProcAddress("glDeleteShader"));
        ASSERT_TRUE(gCreateShader && gShaderSource && gCompileShader && gGetShaderiv && gDeleteShader);
        gShaders.reserve(64); // made before the walk counts: only the driver's blocks grow in its runs
        ASSERT_TRUE(DriverBlocksCounted().Told()) << "no GL driver loaded from a \"/dri/\" folder";
    }
    void TearDown() override {
        if (platform::HasGLContext())
            for (const unsigned shader : gShaders)
                gDeleteShader(shader);
        gShaders.clear();
        gKept.clear();
        platform::DestroyMainWindow();
        mDisplay.reset();
    }

private:
    std::optional<OffscreenDisplay> mDisplay;
};

// The driver's blocks are real blocks left alive: a walk that holds them against its runs fails.
TEST_F(GLDriverBlocks, AreLeftAliveAndHeldAgainstAWalkThatDoesNotForgiveThem) {
    EXPECT_NONFATAL_FAILURE(
        WalkFailingTheFirst(&TheDriverKeepsAShaderWhenItFails, DriverBlocks::kHeldAgainst),
        "heap blocks left alive");
    EXPECT_FALSE(gShaders.empty());
}

// Forgiven, they fail no run, and the walk's output says how many there were.
TEST_F(GLDriverBlocks, AreForgivenAndCountedOnTheOutput) {
    const Tally tally = WalkFailingTheFirst(&TheDriverKeepsAShaderWhenItFails, DriverBlocks::kForgiven);
    EXPECT_EQ(tally.tried, 1u);
    EXPECT_TRUE(tally.driverToldApart);
    EXPECT_GT(tally.forgivenToTheDriver, 0);
    EXPECT_NE(::testing::PrintToString(tally).find("the GL driver's store grew by " +
                                                   std::to_string(tally.forgivenToTheDriver) + " blocks"),
              std::string::npos);
}

// Only the driver's are forgiven: the code's own block, made in the same run, is still caught.
TEST_F(GLDriverBlocks, ABlockLeftBesideThemIsStillCaught) {
    EXPECT_NONFATAL_FAILURE(WalkFailingTheFirst(&BothKeepABlockWhenItFails, DriverBlocks::kForgiven),
                            "heap blocks left alive");
}

// A block the code makes inside a call of the driver's (in the callback of the driver's messages,
// which the driver calls from inside the call in error) is the code's: the frame that made the
// block decides, not the driver's frames below it.
TEST_F(GLDriverBlocks, ABlockTheCodeMakesInsideADriverCallIsStillCaught) {
    gEnable = reinterpret_cast<Enable>(platform::GLProcAddress("glEnable"));
    const auto callback =
        reinterpret_cast<DebugMessageCallback>(platform::GLProcAddress("glDebugMessageCallback"));
    ASSERT_TRUE(gEnable && callback);
    // In place of the game's own (the display's debug context sends every message, as they come).
    callback(&KeepABlockForEachMessage, nullptr);
    gMessages = 0;
    EXPECT_NONFATAL_FAILURE(WalkFailingTheFirst(&AMessageKeepsABlockWhenItFails, DriverBlocks::kForgiven),
                            "heap blocks left alive");
    EXPECT_GT(gMessages, 0) << "the driver sent no message for the call in error";
}

} // namespace
