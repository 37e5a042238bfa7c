// The movie player the intro's player window drives: open a file, play it into a rectangle of the
// screen, report its end, close it. No movie decoder is part of this program, so the player in use
// opens nothing: every movie counts as missing and the intro goes on as it does without one. A
// player that can play installs itself with VX9SetMoviePlayerFactory.
#pragma once

#include <memory>
#include <string>

#include "util/data/jn_geometry.h"

class cIVX9MoviePlayer {
public:
    virtual ~cIVX9MoviePlayer() = default;
    // Opens the file; its natural size in `width` and `height`. False leaves nothing open.
    virtual bool Open(const std::string& path, int32& width, int32& height) = 0;
    virtual void SetBounds(const cJNRect& bounds) = 0;
    // Starts the movie: IsPlaying is true from here on until it ends. A movie that does not start
    // counts as ended.
    virtual void Play() = 0;
    // Draws the current picture; false once the movie has ended.
    virtual bool Update() = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Close() = 0;
};

using tVX9MoviePlayerFactory = std::unique_ptr<cIVX9MoviePlayer> (*)();

// Installs the maker of players; null puts back the player that opens nothing.
void VX9SetMoviePlayerFactory(tVX9MoviePlayerFactory factory);
std::unique_ptr<cIVX9MoviePlayer> VX9MakeMoviePlayer();

// Where a movie of natural size movieW x movieH plays in a port of portW x portH: stretched over the
// port, or (scaleUp) enlarged by the whole factor that fits best; a scaled size larger than the port
// falls back to the smallest rectangle of the port's shape that holds the movie. Centred in the port.
cJNRect VX9MovieBounds(int32 portW, int32 portH, int32 movieW, int32 movieH, bool scaleUp);
