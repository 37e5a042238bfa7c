#include "gameui/vx9_movie_player.h"

#include <algorithm>
#include <cmath>

namespace {

// The player of a program without a movie decoder: nothing opens.
class cNoMoviePlayer : public cIVX9MoviePlayer {
public:
    bool Open(const std::string&, int32&, int32&) override { return false; }
    void SetBounds(const cJNRect&) override {}
    void Play() override {}
    bool Update() override { return false; }
    bool IsPlaying() const override { return false; }
    void Close() override {}
};

std::unique_ptr<cIVX9MoviePlayer> MakeNoMoviePlayer() {
    return std::make_unique<cNoMoviePlayer>();
}

tVX9MoviePlayerFactory gFactory = &MakeNoMoviePlayer;

} // namespace

void VX9SetMoviePlayerFactory(tVX9MoviePlayerFactory factory) {
    gFactory = factory != nullptr ? factory : &MakeNoMoviePlayer;
}

std::unique_ptr<cIVX9MoviePlayer> VX9MakeMoviePlayer() {
    return gFactory();
}

cJNRect VX9MovieBounds(int32 portW, int32 portH, int32 movieW, int32 movieH, bool scaleUp) {
    int32 width = portW;
    int32 height = portH;
    if (scaleUp && movieW > 0 && movieH > 0) {
        const float sx = std::floor(0.5f + float(portW) / float(movieW));
        const float sy = std::floor(0.5f + float(portH) / float(movieH));
        // A movie more than half again as large as the port rounds to no factor at all; it plays
        // at its natural size instead of shrinking to nothing.
        const float s = std::max(1.0f, sx < sy ? sx : sy);
        width = int32(float(movieW) * s);
        height = int32(float(movieH) * s);
    }
    if ((width > portW || height > portH) && portW > 0 && portH > 0) {
        const float rw = float(movieW) / float(portW);
        const float rh = float(movieH) / float(portH);
        if (rh > rw) {
            width = int32(float(portW) * rh);
            height = movieH;
        } else {
            width = movieW;
            height = int32(float(portH) * rw);
        }
    }
    const int32 left = (portW - width) / 2;
    const int32 top = (portH - height) / 2;
    return cJNRect(left, top, left + width, top + height);
}
