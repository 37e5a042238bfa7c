// Where the intro's movies play in the port: stretched over it, or scaled up by the whole factor
// that fits best, falling back to the smallest rectangle of the port's shape that holds the movie.
#include "gameui/vx9_movie_player.h"

#include <gtest/gtest.h>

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
    };
    for (const auto& c : cases) {
        const cJNRect r = VX9MovieBounds(c.portW, c.portH, c.movieW, c.movieH, c.scaleUp);
        EXPECT_EQ(r.left, c.expected.left) << c.movieW << "x" << c.movieH << " in " << c.portW << "x" << c.portH;
        EXPECT_EQ(r.top, c.expected.top) << c.movieW << "x" << c.movieH;
        EXPECT_EQ(r.right, c.expected.right) << c.movieW << "x" << c.movieH;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.movieW << "x" << c.movieH;
    }
}
