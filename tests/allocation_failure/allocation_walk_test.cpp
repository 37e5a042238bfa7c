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

// A GL context on the offscreen display, and a shader compiled in it and kept: the driver makes
// blocks of its own for it (the shader's source and code) and keeps them while the shader lives.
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
        if (gDeleteShader != nullptr)
            for (const unsigned shader : gShaders)
                gDeleteShader(shader);
        gShaders.clear();
        gKept.clear();
        platform::DestroyMainWindow();
        mDisplay.reset();
    }

public:
    using CreateShader = unsigned (*)(unsigned);
    using ShaderSource = void (*)(unsigned, int, const char* const*, const int*);
    using CompileShader = void (*)(unsigned);
    using GetShaderiv = void (*)(unsigned, unsigned, int*);
    using DeleteShader = void (*)(unsigned);
    static inline CreateShader gCreateShader = nullptr;
    static inline ShaderSource gShaderSource = nullptr;
    static inline CompileShader gCompileShader = nullptr;
    static inline GetShaderiv gGetShaderiv = nullptr;
    static inline DeleteShader gDeleteShader = nullptr;
    static inline std::vector<unsigned> gShaders;

    // Compiles a fragment shader and keeps it; false when it did not compile.
    static bool KeepAShader() {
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
    static bool TheDriverKeepsAShaderWhenItFails() {
        try {
            std::vector<int> a(4), b(4);
            return true;
        } catch (const std::bad_alloc&) {
            EXPECT_TRUE(KeepAShader());
            return false;
        }
    }
    // Under a failure the driver keeps a shader more, and the code a block of its own beside it.
    static bool BothKeepABlockWhenItFails() {
        try {
            std::vector<int> a(4), b(4);
            return true;
        } catch (const std::bad_alloc&) {
            EXPECT_TRUE(KeepAShader());
            gKept.push_back(1);
            return false;
        }
    }
    static Tally Walk(bool (*op)(), DriverBlocks driver) {
        return WalkAllocations(
            op, [](Outcome) {}, 200, [] {}, 1, 1, {}, driver);
    }

private:
    std::optional<OffscreenDisplay> mDisplay;
};

TEST_F(GLDriverBlocks, AreLeftAliveAndHeldAgainstAWalkThatDoesNotForgiveThem) {
    EXPECT_NONFATAL_FAILURE(Walk(&TheDriverKeepsAShaderWhenItFails, DriverBlocks::kHeldAgainst),
                            "heap blocks left alive");
    EXPECT_FALSE(gShaders.empty());
}

TEST_F(GLDriverBlocks, AreForgivenAndCountedOnTheOutput) {
    const Tally tally = Walk(&TheDriverKeepsAShaderWhenItFails, DriverBlocks::kForgiven);
    EXPECT_EQ(tally.tried, 1u);
    EXPECT_EQ(tally.madeAgain, 0u);
    EXPECT_TRUE(tally.driverToldApart);
    EXPECT_GT(tally.forgivenToTheDriver, 0);
    EXPECT_NE(::testing::PrintToString(tally).find("the GL driver's store grew by " +
                                                   std::to_string(tally.forgivenToTheDriver) + " blocks"),
              std::string::npos);
}

TEST_F(GLDriverBlocks, ABlockLeftBesideThemIsStillCaught) {
    EXPECT_NONFATAL_FAILURE(Walk(&BothKeepABlockWhenItFails, DriverBlocks::kForgiven), "heap blocks left alive");
}

} // namespace
