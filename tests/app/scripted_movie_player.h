// A movie player for the first screens' checks: it opens every file (320 x 240), names what it
// opened, and plays until a check says the movie has ended.
#pragma once

#include <string>
#include <vector>

#include "gameui/vx9_movie_player.h"

namespace apptest {

// The names of the files opened, in order.
inline std::vector<std::string> gOpenedMovies;
// Set to end the movie playing at its next update.
inline bool gMovieEnds = false;

class ScriptedMoviePlayer : public cIVX9MoviePlayer {
public:
    bool Open(const std::string& path, int32& width, int32& height) override {
        gOpenedMovies.push_back(path.substr(path.rfind('/') + 1));
        width = 320;
        height = 240;
        return true;
    }
    void SetBounds(const cJNRect&) override {}
    void Play() override { playing = true; }
    bool Update() override {
        if (gMovieEnds)
            playing = false;
        gMovieEnds = false;
        return playing;
    }
    bool IsPlaying() const override { return playing; }
    void Close() override { playing = false; }
    bool playing = false;
};

} // namespace apptest
