// Which keys are movies, and where the intro's movies play in the port: stretched over it, or
// scaled up by the whole factor that fits best, falling back to the smallest rectangle of the
// port's shape that holds the movie.
#include "gameui/vx9_movie_player.h"
#include "at_scope_end.h"
#include "gameui/vx9_movie_player_win.h"

#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"

TEST(MovieBounds, ScaledUpStretchedOrHeldAtNaturalSizeCentredInThePort) {
    const struct {
        int32 portW, portH, movieW, movieH;
        bool scaleUp;
        cJNRect expected;
    } cases[] = {
        {1024, 768, 320, 240, true, {32, 24, 992, 744}},  // three times
        {800, 600, 320, 240, true, {240, 180, 560, 420}}, // three times is too large: natural size
        {800, 600, 320, 240, false, {0, 0, 800, 600}},    // stretched over the port
        {1024, 768, 640, 480, true, {192, 144, 832, 624}}, // 1.6 and 1.6 round to 2: too large
        {800, 600, 300, 400, true, {133, 100, 666, 500}}, // twice is too tall: the port's shape around it
        {1024, 768, 0, 0, true, {0, 0, 1024, 768}},       // no natural size: the port
        // More than half again wider than the port: scaling up never shrinks it to nothing, and
        // the port's shape around it holds it whole.
        {800, 600, 2000, 1000, true, {-600, -450, 1400, 1050}},
        {800, 600, 1000, 2000, true, {-933, -700, 1733, 1300}},
    };
    for (const auto& c : cases) {
        const cJNRect r = VX9MovieBounds(c.portW, c.portH, c.movieW, c.movieH, c.scaleUp);
        EXPECT_EQ(r.left, c.expected.left) << c.movieW << "x" << c.movieH << " in " << c.portW << "x" << c.portH;
        EXPECT_EQ(r.top, c.expected.top) << c.movieW << "x" << c.movieH;
        EXPECT_EQ(r.right, c.expected.right) << c.movieW << "x" << c.movieH;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.movieW << "x" << c.movieH;
    }
}

// Only the three movie resources of group 1 name a file; a key of another type, group or instance
// is no movie and opens nothing.
TEST(MoviePlayerWindow, OnlyTheThreeMovieKeysNameAFile) {
    const struct {
        cKWPersistResourceKey key;
        const char* file;
    } cases[] = {
        {{kVX9MovieResourceType, 1, 1}, "VX9Intro.mov"}, {{kVX9MovieResourceType, 1, 2}, "BV_logo.mov"},
        {{kVX9MovieResourceType, 1, 3}, "Quenta.mov"},   {{kVX9MovieResourceType, 1, 4}, ""},
        {{kVX9MovieResourceType, 2, 1}, ""},            {{0x856ddbac, 1, 1}, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(cVX9BrindlePlayerWin::MovieFileName(c.key), c.file) << c.key.mType << "," << c.key.mGroup
                                                                          << "," << c.key.mInstance;
    static int opened = 0;
    VX9SetMoviePlayerFactory([]() -> std::unique_ptr<cIVX9MoviePlayer> {
        struct Counting final : cIVX9MoviePlayer {
            bool Open(const std::string&, int32&, int32&) override { return ++opened, false; }
            void SetBounds(const cJNRect&) override {}
            void Play() override {}
            bool Update() override { return false; }
            bool IsPlaying() const override { return false; }
            void Close() override {}
        };
        return std::make_unique<Counting>();
    });
    const AtScopeEnd undoMoviePlayerFactory([] { VX9SetMoviePlayerFactory(nullptr); });
    cJNAutoRefCount<cVX9BrindlePlayerWin> player(new cVX9BrindlePlayerWin);
    EXPECT_FALSE(player->QueueMovie(cKWPersistResourceKey(kVX9MovieResourceType, 2, 1), 0));
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(player->IsMovieOpen());
}
